#include "pc/pc.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <thread>

#include "pc/dos/dos.h"
#include "pc/keys.h"

namespace pc {

namespace {

constexpr int64_t kNever = std::numeric_limits<int64_t>::max();
constexpr int64_t kPaceStepNs = 1'000'000;      // realtime: look at the wall clock each 1 ms
constexpr int64_t kSleepThresholdNs = 2'000'000;  // sleep once this far ahead
constexpr int64_t kStallNs = 250'000'000;        // this far behind: re-anchor, do not race
constexpr int64_t kInputPollNs = 20'000'000;     // input is read at least this often

int64_t host_time_of_day_ns() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return (local.tm_hour * 3600LL + local.tm_min * 60LL + local.tm_sec) * kNsPerSecond;
}

uint16_t page_size_for(int rows) { return static_cast<uint16_t>((rows * 160 + 255) / 256 * 256); }

}  // namespace

Pc::Pc(PcConfig config)
    : config_(std::move(config)),
      clock_(config_.pacing, config_.time_of_day_ns.value_or(host_time_of_day_ns())) {
  frame_ns_ = static_cast<int64_t>(1e9 / config_.adapter.refresh_hz());
  dos_ = std::make_unique<Dos>(*this, config_.dir);
  power_on();
}

Pc::~Pc() = default;

void Pc::power_on() {
  for (uint32_t off = 0; off < vram_.size(); off += 2) {
    vram_[off] = 0x20;
    vram_[off + 1] = 0x07;
  }
  bool mono = config_.adapter.mono_memory();
  bda_.set_byte(bda::kVideoMode, mono ? 7 : 3);
  bda_.set_word(bda::kColumns, 80);
  bda_.set_word(bda::kPageSize, page_size_for(25));
  bda_.set_word(bda::kPageOffset, 0);
  bda_.set_word(bda::kCursorPos, 0);
  bda_.set_word(bda::kCursorShape, mono ? 0x0B0C : 0x0607);
  bda_.set_byte(bda::kActivePage, 0);
  bda_.set_word(bda::kCrtcBase, static_cast<uint16_t>(0x300 | config_.adapter.crtc_base_low));
  bda_.set_byte(bda::kRowsMinusOne, 24);
  bda_.set_word(bda::kCharHeight, config_.adapter.active_lines / 25);
  bda_.set_word(bda::kKeyboardHead, bda::kKeyboardBuffer);
  bda_.set_word(bda::kKeyboardTail, bda::kKeyboardBuffer);
  text_rows_ = 25;
  update_ticks();
  next_refresh_ns_ = kNever;
  next_pace_ns_ = config_.pacing == Pacing::realtime ? kPaceStepNs : kNever;
  schedule_next_event();
}

// --- Time --------------------------------------------------------------------------------

void Pc::update_ticks() {
  int64_t tod = clock_.time_of_day_ns();
  int64_t ticks = ticks_at(tod);
  int64_t previous = bda_.dword(bda::kTickCount);
  int64_t today = ticks % kTicksPerDay;
  if (today < previous) bda_.set_byte(bda::kMidnightFlag, 1);
  bda_.set_dword(bda::kTickCount, static_cast<uint32_t>(today));
  next_tick_ns_ = tick_start_ns(ticks + 1) - clock_.time_of_day_at_power_on_ns();
}

void Pc::schedule_next_event() {
  next_event_ns_ = std::min({next_tick_ns_, next_refresh_ns_, next_pace_ns_,
                             config_.max_time_ns.value_or(kNever)});
}

void Pc::on_time_event() {
  int64_t now = clock_.now_ns();
  if (now >= next_tick_ns_) {
    update_ticks();
    speaker_.advance_to(now);
  }
  if (now >= next_refresh_ns_) refresh();
  if (config_.max_time_ns && now >= *config_.max_time_ns && !ending_)
    request_end(kHangupStatus);
  if (now >= next_pace_ns_) pace();
  schedule_next_event();
  check_end();
}

void Pc::refresh() {
  int64_t now = clock_.now_ns();
  int64_t frame = now / frame_ns_;
  next_refresh_ns_ = (frame + 1) * frame_ns_;
  if (!frontend_) return;
  bool blink_on = (frame / config_.adapter.blink_frames) % 2 == 0;
  uint16_t cursor = bda_.word(bda::kCursorPos);
  uint16_t shape = bda_.word(bda::kCursorShape);
  if (display_dirty_ || blink_on != last_blink_on_ || cursor != last_cursor_ || shape != last_shape_) {
    display_dirty_ = false;
    last_blink_on_ = blink_on;
    last_cursor_ = cursor;
    last_shape_ = shape;
    frontend_->present(current_frame());
  }
}

void Pc::pace() {
  next_pace_ns_ = clock_.now_ns() + kPaceStepNs;
  speaker_.advance_to(clock_.now_ns());
  int64_t ahead = clock_.ahead_ns();
  if (ahead < -kStallNs) {
    clock_.anchor();
    display_dirty_ = true;
    if (frontend_) frontend_->resumed();
    return;
  }
  if (ahead <= kSleepThresholdNs && frontend_ && clock_.now_ns() >= next_input_poll_ns_) {
    // Behind the wall clock there is no sleep in which to read input: look without waiting.
    next_input_poll_ns_ = clock_.now_ns() + kInputPollNs;
    frontend_->idle(*this, 0);
  }
  while (ahead > kSleepThresholdNs) {
    if (frontend_)
      frontend_->idle(*this, ahead);
    else
      std::this_thread::sleep_for(std::chrono::nanoseconds(ahead));
    if (pending_end_.load(std::memory_order_relaxed) != 0 && !ending_) return;
    ahead = clock_.ahead_ns();
  }
}

int64_t Pc::spin_until(int64_t t_ns, int64_t iteration_ns) {
  iteration_ns = std::max<int64_t>(iteration_ns, 1);
  int64_t now = clock_.now_ns();
  if (t_ns <= now) {
    spend(iteration_ns);
    return 1;
  }
  int64_t passes = (t_ns - now + iteration_ns - 1) / iteration_ns;
  int64_t total = passes * iteration_ns;
  // In steps that end at the machine's next event (a tick, a refresh, a pacing check, the
  // time limit), so that everything that happens meanwhile happens on time.
  while (total > 0) {
    int64_t step = std::min(total, std::max<int64_t>(next_event_ns_ - clock_.now_ns(), 1));
    spend(step);
    total -= step;
  }
  return passes;
}

void Pc::take_end() { throw RunEnded{pending_end_.load(std::memory_order_relaxed)}; }

// --- Step boundaries ------------------------------------------------------------------------

void Pc::boundary() {
  if (in_boundary_ || ending_) return;
  in_boundary_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{in_boundary_};
  for (auto& hook : boundary_hooks_) hook();
  check_end();
}

// --- Display --------------------------------------------------------------------------------

std::vector<uint16_t> Pc::visible_cells() const {
  std::vector<uint16_t> cells(static_cast<size_t>(text_rows_) * 80);
  uint32_t base = display_base();
  for (size_t i = 0; i < cells.size(); ++i) {
    uint32_t off = (base + static_cast<uint32_t>(i) * 2) & 0xFFFF;
    cells[i] = static_cast<uint16_t>(vram_[off] | vram_[(off + 1) & 0xFFFF] << 8);
  }
  return cells;
}

uint16_t Pc::visible_cell(int row, int column) const {
  uint32_t off = (display_base() + static_cast<uint32_t>((row - 1) * 160 + (column - 1) * 2)) & 0xFFFF;
  return static_cast<uint16_t>(vram_[off] | vram_[(off + 1) & 0xFFFF] << 8);
}

Frame Pc::current_frame() const {
  Frame f;
  f.rows = text_rows_;
  f.cells = visible_cells();
  uint16_t pos = bda_.word(bda::kCursorPos);
  f.cursor_row = pos >> 8;
  f.cursor_column = pos & 0xFF;
  f.cursor_visible = cursor_visible();
  int64_t frame = clock_.now_ns() / frame_ns_;
  f.blink_on = (frame / config_.adapter.blink_frames) % 2 == 0;
  f.adapter = &config_.adapter;
  f.serial = const_cast<Pc*>(this)->frame_serial_++;
  return f;
}

void Pc::set_frontend(Frontend* f) {
  frontend_ = f;
  display_dirty_ = true;
  next_refresh_ns_ = f ? (clock_.now_ns() / frame_ns_ + 1) * frame_ns_ : kNever;
  schedule_next_event();
}

// --- Ports ----------------------------------------------------------------------------------

uint8_t Pc::crt_status_at(uint16_t port, int64_t t_ns) const {
  const auto& a = config_.adapter;
  bool mono = a.mono_memory();
  if (port != (mono ? 0x3BA : 0x3DA)) return 0xFF;
  double line_ns = 1e9 / a.line_rate_hz;
  double frame_ns = line_ns * a.lines_per_frame;
  double in_frame = std::fmod(static_cast<double>(t_ns), frame_ns);
  int line = static_cast<int>(in_frame / line_ns);
  double in_line = in_frame - line * line_ns;
  bool vretrace = line >= a.active_lines;
  bool hretrace = in_line >= (1.0 - a.hretrace_fraction) * line_ns;
  if (mono) {
    uint8_t v = 0x70 | (hretrace ? 0x01 : 0x00);
    if (a.status_bit7_toggles) {
      if (!vretrace) v |= 0x80;
    } else {
      v |= 0x80;
    }
    return v;
  }
  return static_cast<uint8_t>(((hretrace || vretrace) ? 0x01 : 0x00) | (vretrace ? 0x08 : 0x00));
}

uint8_t Pc::in(uint16_t port) {
  uint8_t v = crt_status_at(port, clock_.now_ns());
  ++port_reads_;
  spend(config_.machine.port_read_ns);
  return v;
}

void Pc::spin_port_until(uint16_t port, uint8_t mask, uint8_t want) {
  const auto& a = config_.adapter;
  const int64_t c = std::max<int64_t>(config_.machine.port_read_ns, 1);
  double line_ns = 1e9 / a.line_rate_hz;
  double frame_ns = line_ns * a.lines_per_frame;
  double hstart = (1.0 - a.hretrace_fraction) * line_ns;
  for (int guard = 0; guard < 100000; ++guard) {
    int64_t now = clock_.now_ns();
    if ((crt_status_at(port, now) & mask) == want) {
      ++port_reads_;
      spend(c);
      return;
    }
    // The status stays as it is until the next edge of the horizontal or vertical retrace.
    double in_frame = std::fmod(static_cast<double>(now), frame_ns);
    int line = static_cast<int>(in_frame / line_ns);
    double in_line = in_frame - line * line_ns;
    double to_edge = in_line < hstart ? hstart - in_line : line_ns - in_line;
    int64_t wait = std::max<int64_t>(static_cast<int64_t>(std::ceil(to_edge)) + 1, 1);
    int64_t reads = (wait + c - 1) / c;
    port_reads_ += static_cast<uint64_t>(reads);
    spend(reads * c);
  }
}

// --- Video BIOS -------------------------------------------------------------------------------

Pc::VideoModeInfo Pc::bios_get_mode() {
  spend(config_.machine.bios_call_ns);
  return {bda_.byte(bda::kVideoMode), static_cast<uint8_t>(bda_.word(bda::kColumns)),
          bda_.byte(bda::kActivePage)};
}

Pc::CursorInfo Pc::bios_get_cursor(uint8_t page) {
  spend(config_.machine.bios_call_ns);
  uint16_t pos = bda_.word(static_cast<uint16_t>(bda::kCursorPos + 2 * (page & 7)));
  return {static_cast<uint8_t>(pos >> 8), static_cast<uint8_t>(pos & 0xFF),
          bda_.word(bda::kCursorShape)};
}

void Pc::bios_set_cursor(uint8_t page, uint8_t row, uint8_t column) {
  spend(config_.machine.bios_call_ns);
  bda_.set_word(static_cast<uint16_t>(bda::kCursorPos + 2 * (page & 7)),
                static_cast<uint16_t>(row << 8 | column));
}

void Pc::bios_set_cursor_shape(uint16_t shape) {
  spend(config_.machine.bios_call_ns);
  bda_.set_word(bda::kCursorShape, shape);
}

DisplayCombination Pc::bios_display_combination() {
  spend(config_.machine.bios_call_ns);
  const auto& a = config_.adapter;
  if (!a.has_display_combination) return {0x00, 0x00};
  return {0x1A, a.active_display_code};
}

EgaInfo Pc::bios_ega_info() {
  spend(config_.machine.bios_call_ns);
  const auto& a = config_.adapter;
  if (!a.has_ega_info) return {0x00, 0x10, 0x00};
  return {a.ega_bh, 0x03, a.ega_cl};  // BL: 256 KiB of EGA memory
}

bool Pc::bios_set_text_rows(int rows) {
  spend(10 * config_.machine.bios_call_ns);
  const auto& allowed = config_.adapter.rows_allowed;
  if (std::find(allowed.begin(), allowed.end(), rows) == allowed.end()) return false;
  text_rows_ = rows;
  bda_.set_byte(bda::kRowsMinusOne, static_cast<uint8_t>(rows - 1));
  bda_.set_word(bda::kPageSize, page_size_for(rows));
  bda_.set_word(bda::kCharHeight, static_cast<uint16_t>(config_.adapter.active_lines / rows));
  uint32_t base = display_base();
  for (uint32_t i = 0; i < 0x4000; i += 2) {
    vram_[(base + i) & 0xFFFF] = 0x20;
    vram_[(base + i + 1) & 0xFFFF] = 0x07;
  }
  bda_.set_word(bda::kCursorPos, 0);
  display_dirty_ = true;
  return true;
}

// --- Keyboard ---------------------------------------------------------------------------------

std::optional<uint16_t> Pc::bios_read_key() {
  spend(config_.machine.bios_call_ns);
  uint16_t head = bda_.word(bda::kKeyboardHead);
  if (head == bda_.word(bda::kKeyboardTail)) return std::nullopt;
  uint16_t word = bda_.word(head);
  head = static_cast<uint16_t>(head + 2);
  if (head >= bda::kKeyboardBufferEnd) head = bda::kKeyboardBuffer;
  bda_.set_word(bda::kKeyboardHead, head);
  return word;
}

void Pc::key_press(uint16_t word) {
  trace_event("key", {{"key", key_name(word)}});
  uint8_t scan = static_cast<uint8_t>(word >> 8);
  if ((word & 0xFF) == 0 && scan >= 0x3B && scan <= 0x44) {
    int n = scan - 0x3A;
    if (trap_on_[n]) {
      if (!trap_pending_[n]) ++traps_pending_;
      trap_pending_[n] = true;
      return;
    }
  }
  uint16_t tail = bda_.word(bda::kKeyboardTail);
  uint16_t next = static_cast<uint16_t>(tail + 2);
  if (next >= bda::kKeyboardBufferEnd) next = bda::kKeyboardBuffer;
  if (next == bda_.word(bda::kKeyboardHead)) return;  // buffer full: the key is lost
  bda_.set_word(tail, word);
  bda_.set_word(bda::kKeyboardTail, next);
}

void Pc::set_key_trap(int key_number, bool on) {
  if (key_number < 1 || key_number > 10) return;
  trap_on_[key_number] = on;
  if (!on && trap_pending_[key_number]) {
    trap_pending_[key_number] = false;
    --traps_pending_;
  }
}

bool Pc::key_trap_on(int key_number) const {
  return key_number >= 1 && key_number <= 10 && trap_on_[key_number];
}

bool Pc::take_key_trap(int key_number) {
  if (key_number < 1 || key_number > 10 || !trap_pending_[key_number]) return false;
  trap_pending_[key_number] = false;
  --traps_pending_;
  return true;
}

}  // namespace pc
