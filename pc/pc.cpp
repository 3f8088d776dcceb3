/*
 * Runs the emulated PC's time-driven side: clock ticks, display refreshes, realtime pacing and the
 * time limit. Each has a next instant; schedule_next_event keeps the earliest, and on_time_event
 * handles those that are due. A refresh compares display memory with the last frame and hands
 * changes to the frontend and the sinks. The pacer calls back into card_waits, quiet_until and
 * idle to decide how long to sleep. Code that moves one of these instants outside on_time_event
 * must call schedule_next_event afterwards.
 */
#include "pc/pc.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>

#include "pc/dos/dos.h"
#include "pc/hardware.h"
#include "pc/keys.h"

namespace pc {

namespace {

// As the largest value it drops out of every std::min, so an event that is switched off needs no
// flag.
constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

// Local time since midnight in whole seconds, as nanoseconds: 01:00:30 gives 3,630 seconds' worth.
int64_t host_time_of_day_ns() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return (local.tm_hour * 3600LL + local.tm_min * 60LL + local.tm_sec) * kNsPerSecond;
}

}  // namespace

WallSource& host_wall_clock() {
  struct Host final : WallSource {
    // A steady clock, so setting the host's date does not disturb pacing.
    time_point now() const override { return std::chrono::steady_clock::now(); }
    void sleep_for(std::chrono::nanoseconds ns) override { std::this_thread::sleep_for(ns); }
  };
  static Host host;
  return host;
}

// The members are built from config_, since the parameter has been moved from; config_ must
// therefore stay declared ahead of them.
Pc::Pc(PcConfig config)
    : config_(std::move(config)),
      clock_(config_.pacing, config_.time_of_day_ns.value_or(host_time_of_day_ns()),
             config_.wall ? *config_.wall : host_wall_clock()),
      vram_(config_.adapter.mono_memory() ? 0x0000 : 0x8000),
      crt_(config_.adapter),
      video_bios_(config_.adapter, bda_, vram_),
      keyboard_bios_(bda_, keyboard_) {
  frame_ns_ = config_.adapter.frame_ns();
  dos_ = std::make_unique<Dos>(*this, config_.machine, bda_, config_.dir);
  power_on();
}

Pc::~Pc() = default;

void Pc::power_on() {
  vram_.blank_all();
  video_bios_.power_on();
  keyboard_bios_.reset_buffer();
  update_ticks();
  // No refresh falls due until frames_wanted_changed finds a frontend or a sink.
  next_refresh_ns_ = kNever;
  next_pace_ns_ = config_.pacing == Pacing::realtime ? Pacer::kStepNs : kNever;
  schedule_next_event();
}

// --- Time --------------------------------------------------------------------------------

void Pc::update_ticks() {
  int64_t tod = clock_.time_of_day_ns();
  int64_t ticks = ticks_at(tod);
  int64_t previous = bda_.dword(bda::kTickCount);
  int64_t today = ticks % kTicksPerDay;
  // The count is computed from the clock, not incremented, so a late call loses no ticks. A value
  // smaller than the stored one means that midnight has passed.
  if (today < previous) bda_.set_byte(bda::kMidnightFlag, 1);
  bda_.set_dword(bda::kTickCount, static_cast<uint32_t>(today));
  // Converts a time of day into time since power-on: with power-on at 10 s, a tick that starts at
  // 12 s is due at 2 s.
  next_tick_ns_ = tick_start_ns(ticks + 1) - clock_.time_of_day_at_power_on_ns();
}

void Pc::schedule_next_event() {
  next_event_ns_ =
      std::min({next_tick_ns_, next_refresh_ns_, next_pace_ns_, config_.max_time_ns.value_or(kNever)});
}

void Pc::on_time_event() {
  // Several events may be due at once, and each handler moves its own instant past now before the
  // schedule is renewed.
  int64_t now = clock_.now_ns();
  if (now >= next_tick_ns_) {
    update_ticks();
    speaker_.advance_to(now);
  }
  if (now >= next_refresh_ns_) refresh();
  if (config_.max_time_ns && now >= *config_.max_time_ns && !ending_) request_end(kEndedAsAskedStatus);
  if (now >= next_pace_ns_) pace();
  schedule_next_event();
  check_end();
}

void Pc::refresh() {
  int64_t now = clock_.now_ns();
  int64_t frame = now / frame_ns_;
  // Refreshes stay on multiples of the frame time, so a late one causes no drift: with frames of
  // 10 ns and now at 37, the next is at 40.
  next_refresh_ns_ = (frame + 1) * frame_ns_;
  if (!frontend_ && frame_sinks_.empty()) return;
  // With blink_frames at 16, frames 0 to 15 show blinking cells and 16 to 31 hide them.
  bool blink_on = (frame / config_.adapter.blink_frames) % 2 == 0;
  uint16_t cursor = bda_.word(bda::kCursorPos);
  uint16_t shape = bda_.word(bda::kCursorShape);
  RowSet damaged = 0;
  bool written = vram_.take_written();
  // Row by row comparison needs an earlier frame with the same number of rows; otherwise every row
  // counts as damaged.
  if (repaint_ || vram_.rows() != frame_.rows)
    damaged = all_rows(vram_.rows());
  else if (written)
    damaged = vram_.rows_differing(frame_.cells);
  // A turn of the phase changes how these rows look although none of their cells was written.
  if (blink_on != last_blink_on_) damaged |= vram_.rows_with_blink();
  repaint_ = false;
  if (damaged == 0 && blink_on == last_blink_on_ && cursor == last_cursor_ && shape == last_shape_) return;
  last_blink_on_ = blink_on;
  last_cursor_ = cursor;
  last_shape_ = shape;
  // Only the damaged rows are copied: the frame keeps the others from before.
  frame_.rows = vram_.rows();
  vram_.copy_rows(damaged, frame_.cells);
  frame_.damaged = damaged;
  // The high byte is the row and the low byte the column: 0x0C05 is row 12, column 5.
  frame_.cursor_row = cursor >> 8;
  frame_.cursor_column = cursor & 0xFF;
  frame_.cursor_visible = cursor_visible();
  frame_.blink_on = blink_on;
  frame_.adapter = &config_.adapter;
  if (frontend_) frontend_->present(frame_);
  for (FrameSink* sink : frame_sinks_) sink->frame(frame_, now);
}

// Built in a frame of its own, so taking a dump does not alter what the next refresh compares
// against.
Frame Pc::current_frame() const {
  Frame f;
  f.rows = vram_.rows();
  f.cells = vram_.visible_cells();
  uint16_t cursor = bda_.word(bda::kCursorPos);
  f.cursor_row = cursor >> 8;
  f.cursor_column = cursor & 0xFF;
  f.cursor_visible = cursor_visible();
  f.adapter = &config_.adapter;
  f.blink_on = (clock_.now_ns() / frame_ns_ / config_.adapter.blink_frames) % 2 == 0;
  f.damaged = all_rows(f.rows);
  return f;
}

void Pc::pace() {
  next_pace_ns_ = clock_.now_ns() + Pacer::kStepNs;
  // Sound is brought up to the present before the pacer may sleep.
  speaker_.advance_to(clock_.now_ns());
  pacer_.pace();
}

bool Pc::card_waits() const { return waits_.quiet() || spin_end_ns_ >= 0; }

bool Pc::end_pending() const { return pending_end_.load(std::memory_order_relaxed) != 0 && !ending_; }

void Pc::idle(int64_t ns) {
  if (frontend_)
    frontend_->idle(*this, ns);
  else if (ns > 0)
    clock_.wall().sleep_for(std::chrono::nanoseconds(ns));
}

void Pc::resumed() {
  repaint_ = true;
  if (frontend_) frontend_->resumed();
}

int64_t Pc::quiet_until() const {
  int64_t now = clock_.now_ns();
  if (speaker_.has_sinks()) return now;  // sound is rendered as emulated time passes
  // A busy loop's end takes precedence over the card's own wait; with neither, nothing is quiet
  // and the answer is now.
  int64_t until = spin_end_ns_ >= 0 ? spin_end_ns_ : waits_.quiet() ? waits_.quiet_until_ns() : now;
  until = std::min({until, next_input_ns_, config_.max_time_ns.value_or(kNever)});
  // Frame sinks alone set no bound, as they take frames at emulated instants and need no
  // wall-clock punctuality.
  if (frontend_) {
    // A frame still to be shown is shown on time, and so is a turn of the blink phase.
    if (repaint_ || vram_.written() || vram_.rows() != frame_.rows ||
        bda_.word(bda::kCursorPos) != last_cursor_ || bda_.word(bda::kCursorShape) != last_shape_)
      until = std::min(until, next_refresh_ns_);
    int64_t blink_frames = config_.adapter.blink_frames;
    // The start of the next blink phase: in frame 20, with 16 frames to a phase, that is frame 32.
    until = std::min(until, (now / frame_ns_ / blink_frames + 1) * blink_frames * frame_ns_);
  }
  return std::max(until, now);
}

int64_t Pc::spin_until(int64_t t_ns, int64_t iteration_ns) {
  iteration_ns = std::max<int64_t>(iteration_ns, 1);
  int64_t now = clock_.now_ns();
  // An instant already past still costs one pass, as a loop that tests its condition after the
  // work would.
  if (t_ns <= now) {
    spend(iteration_ns);
    return 1;
  }
  // Rounded up to whole passes: 1,000 ns at 300 ns each takes 4 passes and spends 1,200 ns.
  int64_t passes = (t_ns - now + iteration_ns - 1) / iteration_ns;
  int64_t total = passes * iteration_ns;
  // Nothing the card does shows before the loop ends (realtime pacing may sleep through it).
  struct Spin {
    int64_t& end;
    // The destructor also clears the mark when an exception leaves the loop; otherwise card_waits
    // would go on reporting a wait.
    ~Spin() { end = -1; }
  } spin{spin_end_ns_};
  spin_end_ns_ = now + total;
  // In steps that end at the machine's next event (a tick, a refresh, a pacing check, the
  // time limit), so that everything that happens meanwhile happens on time.
  while (total > 0) {
    // At least 1 ns, so the loop advances even when the next event is already due.
    int64_t step = std::min(total, std::max<int64_t>(next_event_ns_ - clock_.now_ns(), 1));
    spend(step);
    total -= step;
  }
  return passes;
}

// pending_end_ holds the status plus one, leaving zero to mean that no end is asked for: a stored
// 1 ends the run with status 0.
void Pc::take_end() { throw RunEnded{pending_end_.load(std::memory_order_relaxed) - 1}; }

// --- Step boundaries ------------------------------------------------------------------------

void Pc::boundary(bool poll) {
  waits_.boundary(poll);
  // A hook that itself reaches a step boundary does not start the hooks again.
  if (in_boundary_ || ending_) return;
  in_boundary_ = true;
  struct Reset {
    bool& flag;
    // Cleared on an exception too, or no hook would run afterwards.
    ~Reset() { flag = false; }
  } reset{in_boundary_};
  boundary_hooks_->run();
  check_end();
}

// --- Display --------------------------------------------------------------------------------

void Pc::set_frontend(Frontend* f) {
  frontend_ = f;
  frames_wanted_changed();
}

void Pc::add_frame_sink(FrameSink* sink) {
  frame_sinks_.push_back(sink);
  frames_wanted_changed();
}

void Pc::remove_frame_sink(FrameSink* sink) {
  std::erase(frame_sinks_, sink);
  frames_wanted_changed();
}

// A new audience starts from a whole frame at the next refresh; with none, no frame is built.
void Pc::frames_wanted_changed() {
  repaint_ = true;
  // Row 255, column 255 is on no screen, so the cursor counts as moved at the next refresh.
  last_cursor_ = 0xFFFF;
  bool wanted = frontend_ || !frame_sinks_.empty();
  next_refresh_ns_ = wanted ? (clock_.now_ns() / frame_ns_ + 1) * frame_ns_ : kNever;
  schedule_next_event();
}

// --- Ports ----------------------------------------------------------------------------------

uint8_t Pc::in(uint16_t port) {
  // The status is sampled before the read's cost is spent, so the value belongs to the instant the
  // read began.
  uint8_t v = crt_status_at(port, clock_.now_ns());
  ++port_reads_;
  spend(config_.machine.port_read_ns);
  return v;
}

void Pc::spin_port_until(uint16_t port, uint8_t mask, uint8_t want) {
  const int64_t c = std::max<int64_t>(config_.machine.port_read_ns, 1);
  // Every bit of the status changes within a frame, two edges a line: a wait that sees no
  // match in that many edges waits for what the port never shows.
  const int max_edges = 2 * config_.adapter.lines_per_frame + 2;
  for (int edge = 0; edge <= max_edges; ++edge) {
    if ((crt_.read(port, clock_.now_ns()) & mask) == want) {
      ++port_reads_;
      spend(c);
      return;
    }
    // The status stays as it is until the next edge of the horizontal or vertical retrace.
    int64_t reads = (crt_.to_next_edge_ns(clock_.now_ns()) + c - 1) / c;
    port_reads_ += static_cast<uint64_t>(reads);
    spend(reads * c);
  }
  throw std::logic_error("a wait on port " + std::to_string(port) + " for a status it never shows");
}

// --- Keyboard ---------------------------------------------------------------------------------

void Pc::key_press(uint16_t word) {
  waits_.key_came();
  trace_event("key", {{"key", key_name(word)}});
  // The word must be in the keyboard before the interrupt that fetches it.
  keyboard_.receive(word);
  keyboard_bios_.key_interrupt();
}

}  // namespace pc
