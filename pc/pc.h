// The emulated PC under the card. It owns and composes the chips (display memory, CRT status,
// keyboard, speaker), the BIOS services over them, DOS and the trace; it schedules the
// machine's events and charges each access its cost. One object per machine; nothing global.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "pc/bios/bios_data.h"
#include "pc/bios/keyboard_bios.h"
#include "pc/bios/video_bios.h"
#include "pc/chips/adapter.h"
#include "pc/chips/crt_status.h"
#include "pc/chips/display_memory.h"
#include "pc/chips/keyboard.h"
#include "pc/chips/speaker.h"
#include "pc/clock.h"
#include "pc/cost_sink.h"
#include "pc/host.h"
#include "pc/machine_profile.h"
#include "pc/pacing.h"
#include "pc/trace.h"
#include "pc/waits.h"

namespace pc {

class Dos;

// Thrown to end the run at once (a signal, a hang-up, the script's quit, the time limit).
// Deliberately not a std::exception: nothing in the card may swallow it.
struct RunEnded {
  int status;
};

struct PcConfig {
  MachineProfile machine = machine_profiles().front();
  AdapterProfile adapter = default_adapter();
  Pacing pacing = Pacing::fast;
  std::optional<int64_t> time_of_day_ns;  // at power-on; default: the host's local time
  std::filesystem::path dir = ".";        // the card's directory (DOS's current directory)
  std::optional<int64_t> max_time_ns;     // end the run (an end asked for, status 0) at this time
  WallSource* wall = nullptr;             // realtime pacing's wall clock; default: the host's
};

class Pc final : public HostPort, public CostSink, private Pacer::Machine {
 public:
  explicit Pc(PcConfig config = {});
  ~Pc();
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;

  const MachineProfile& profile() const { return config_.machine; }
  const AdapterProfile& adapter() const { return config_.adapter; }
  const PcConfig& config() const { return config_; }

  // --- Time ---------------------------------------------------------------------------
  Clock& clock() { return clock_; }
  // Emulated instant at which the next BIOS timer tick begins.
  int64_t next_tick_ns() const { return next_tick_ns_; }
  int64_t now_ns() const override { return clock_.now_ns(); }
  // Spend emulated time on work of the card (the cost of an access, a call, a loop pass).
  void spend(int64_t ns) override {
    clock_.advance(ns);
    if (clock_.now_ns() >= next_event_ns_) on_time_event();
  }
  // A busy loop whose passes cost iteration_ns each and that ends with the first pass that
  // finishes at or after t_ns; returns the number of passes.
  int64_t spin_until(int64_t t_ns, int64_t iteration_ns);
  // The same for a loop that reads an I/O port until (value & mask) == want.
  void spin_port_until(uint16_t port, uint8_t mask, uint8_t want);

  // --- Step boundaries ----------------------------------------------------------------
  // Between two calls of the card's routines: scripted input, the key trap and the end of
  // the run are taken here. Hooks run in the order they were added.
  void boundary(bool poll = false);
  BoundaryHook add_boundary_hook(std::function<void()> hook) override {
    return boundary_hooks_->add(std::move(hook));
  }

  // Ends the run at the next chance with status (0 included: an end the user asked for).
  // The first end asked for is the one taken: a script's quit, then the hook that sees the
  // input run out, still ends with 0. Lock-free, so a signal handler may call it.
  void request_end(int status) {
    int none = 0;
    pending_end_.compare_exchange_strong(none, status + 1, std::memory_order_relaxed);
  }
  // The user's own end: a script's quit, the time limit. Status 0, every output whole.
  void end_as_asked() override { request_end(kEndedAsAskedStatus); }
  // Throws RunEnded if an end was requested or the time limit has passed.
  void check_end() {
    if (pending_end_.load(std::memory_order_relaxed) != 0 && !ending_) take_end();
  }
  // While the run is being wound up: no more boundaries, no more ends.
  void begin_ending() { ending_ = true; }
  bool ending() const { return ending_; }

  // --- Display memory (the 64 KiB window at B000:0000) ------------------------------------
  static uint32_t vram_offset(uint16_t segment, uint16_t offset) {
    return DisplayMemory::offset_of(segment, offset);
  }
  uint16_t vram_read16(uint32_t off) {
    spend(config_.machine.vram_access_ns);
    return vram_.read16(off);
  }
  void vram_write16(uint32_t off, uint16_t v) {
    spend(config_.machine.vram_access_ns);
    vram_.write16(off, v);
  }
  void vram_write8(uint32_t off, uint8_t v) {
    spend(config_.machine.vram_access_ns);
    vram_.write8(off, v);
  }
  // Offset of the displayed page 0 within the window (0 for B000h, 8000h for B800h).
  uint32_t display_base() const { return vram_.display_base(); }
  // The cells shown now: rows x 80, character | attribute << 8 (free of cost; for tests,
  // dumps and frontends).
  std::vector<uint16_t> visible_cells() const override { return vram_.visible_cells(); }
  uint16_t visible_cell(int row, int column) const {
    return vram_.visible_cell(row - 1, column - 1);
  }  // 1-based

  // --- I/O ports ----------------------------------------------------------------------
  uint8_t in(uint16_t port);
  uint8_t crt_status_at(uint16_t port, int64_t t_ns) const { return crt_.read(port, t_ns); }  // no cost
  uint64_t port_reads() const { return port_reads_; }

  // --- BIOS data area and BIOS services -----------------------------------------------
  BiosDataArea& bda() { return bda_; }
  const BiosDataArea& bda() const { return bda_; }
  uint8_t bda_read8(uint16_t off) {
    spend(config_.machine.bda_read_ns);
    return bda_.byte(off);
  }
  // Video BIOS (INT 10h), each call at its cost.
  using VideoModeInfo = pc::VideoModeInfo;
  using CursorInfo = pc::CursorInfo;
  VideoModeInfo bios_get_mode() {  // 0Fh
    spend(config_.machine.bios_call_ns);
    return video_bios_.get_mode();
  }
  CursorInfo bios_get_cursor(uint8_t page) {  // 03h
    spend(config_.machine.bios_call_ns);
    return video_bios_.get_cursor(page);
  }
  void bios_set_cursor(uint8_t page, uint8_t row, uint8_t column) {  // 02h
    spend(config_.machine.bios_call_ns);
    video_bios_.set_cursor(page, row, column);
  }
  void bios_set_cursor_shape(uint16_t shape) {  // 01h (bit 13 set: hidden)
    spend(config_.machine.bios_call_ns);
    video_bios_.set_cursor_shape(shape);
  }
  DisplayCombination bios_display_combination() {  // 1Ah, AL=00h
    spend(config_.machine.bios_call_ns);
    return video_bios_.display_combination();
  }
  EgaInfo bios_ega_info() {  // 12h, BL=10h
    spend(config_.machine.bios_call_ns);
    return video_bios_.ega_info();
  }
  // Sets the text row count (25, 43 or 50) where the adapter allows it; false otherwise.
  // The mode is set anew: the screen is cleared and the cursor goes home.
  bool bios_set_text_rows(int rows) {
    spend(10 * config_.machine.bios_call_ns);
    return video_bios_.set_text_rows(rows);
  }
  int text_rows() const { return vram_.rows(); }
  bool cursor_visible() const { return video_bios_.cursor_visible(); }
  // Keyboard BIOS (INT 16h AH=01h then 00h): the next key word, if one waits.
  std::optional<uint16_t> bios_read_key() {
    spend(config_.machine.bios_call_ns);
    auto word = keyboard_bios_.read_key();
    waits_.key_read(word.has_value());
    return word;
  }
  bool bios_key_waiting() const { return keyboard_bios_.key_waiting(); }
  // True while the card waits for a key: the keyboard was found empty by two key polls with
  // no other step between them, and no key has come since (a poll among other work, like
  // the ticker's, is no wait).
  bool waiting_for_key() const { return waits_.key_polls_found_none() && !bios_key_waiting(); }

  // --- Waits of the card's code (waits.h) ----------------------------------------------
  // A poll of the card's own loops (TimerSeconds, ReadKey) and what it read: realtime pacing
  // may sleep through a wait and race after.
  using PollKind = Waits::PollKind;
  void note_poll(PollKind kind, uint32_t reading) {
    if (config_.pacing != Pacing::realtime) return;  // only realtime pacing sleeps
    waits_.poll(kind, reading, call_depth_ == 1, next_tick_ns_);
  }
  // Realtime pacing: the emulated instant up to which nothing shown or heard can change
  // unless a key comes (now when the card is not waiting or the speaker has a sink to feed).
  int64_t quiet_until() const override;

  // --- Keyboard -----------------------------------------------------------------------
  // A key from the keyboard, through the controller to the keyboard interrupt
  // (KeyboardBios::key_interrupt), logged in the trace.
  void key_press(uint16_t word) override;
  void set_key_trap(int key_number, bool on) { keyboard_bios_.set_trap(key_number, on); }  // 1..10 = F1..F10
  bool key_trap_on(int key_number) const { return keyboard_bios_.trap_on(key_number); }
  bool take_key_trap(int key_number) { return keyboard_bios_.take_trap(key_number); }  // clears it
  bool any_key_trap_pending() const { return keyboard_bios_.any_trap_pending(); }

  // --- Speaker, DOS, trace, frontend ----------------------------------------------------
  Speaker& speaker() override { return speaker_; }
  Dos& dos() { return *dos_; }
  Trace& trace() { return trace_; }
  void trace_event(std::string_view name, std::initializer_list<Trace::Field> fields) {
    trace_.event(clock_.now_ns(), name, fields);
  }
  void set_frontend(Frontend* f);
  Frontend* frontend() const { return frontend_; }
  // Recordings beside the display: each takes the frames the display is shown (with none,
  // the frames are built for them alone).
  void add_frame_sink(FrameSink* sink);
  void remove_frame_sink(FrameSink* sink);
  // The screen as it is now, every row damaged: the run may end between two refreshes.
  Frame current_frame() const;

  // --- What the host may do (HostPort) ---------------------------------------------------
  void hang_up() override { request_end(kHangupStatus); }
  void resized() override { repaint_ = true; }
  const Clock& clock() const override { return clock_; }
  void anchor_pacing() override { clock_.anchor(); }
  void expect_input_at(int64_t t_ns) override { next_input_ns_ = t_ns; }

 private:
  friend class Call;
  void on_time_event();
  void update_ticks();
  void refresh();
  void pace();
  // What pacing asks of the machine (pacing.h).
  bool card_waits() const override;
  bool end_pending() const override;
  bool has_frontend() const override { return frontend_ != nullptr; }
  void idle(int64_t ns) override;
  void resumed() override;
  [[noreturn]] void take_end();
  void schedule_next_event();
  void frames_wanted_changed();
  void power_on();

  PcConfig config_;
  Clock clock_;
  int64_t next_event_ns_ = 0;
  int64_t next_tick_ns_ = 0;  // emulated ns at which the next BIOS tick begins
  int64_t next_refresh_ns_ = 0;
  int64_t next_pace_ns_ = 0;
  int64_t next_input_ns_ = std::numeric_limits<int64_t>::max();  // scripted input due
  int64_t spin_end_ns_ = -1;  // while a closed-form busy loop runs: where it ends
  int64_t frame_ns_ = 0;
  DisplayMemory vram_;
  CrtStatus crt_;
  BiosDataArea bda_;
  VideoBios video_bios_;
  Keyboard keyboard_;
  KeyboardBios keyboard_bios_;
  Frame frame_;          // the last frame presented, updated row by row
  bool repaint_ = true;  // the next frame has every row damaged
  bool last_blink_on_ = true;
  uint64_t port_reads_ = 0;
  uint16_t last_cursor_ = 0xFFFF;
  uint16_t last_shape_ = 0xFFFF;
  Speaker speaker_;
  std::unique_ptr<Dos> dos_;
  Trace trace_;
  Frontend* frontend_ = nullptr;
  std::vector<FrameSink*> frame_sinks_;
  std::shared_ptr<BoundaryHooks> boundary_hooks_ = std::make_shared<BoundaryHooks>();
  bool in_boundary_ = false;
  Waits waits_;
  Pacer pacer_{clock_, *this};
  int call_depth_ = 0;
  std::atomic<int> pending_end_{0};  // the status asked for + 1; 0: none
  bool ending_ = false;
};

// A call of a toolkit or run-time routine from the card's code: a step boundary comes
// first (unless the call is made from within another routine), then the call's cost.
class Call {
 public:
  // A poll of the card's wait loops (see Pc::note_poll) does not end the wait.
  enum Kind : uint8_t { step, poll };
  explicit Call(Pc& pc, Kind kind = step) : pc_(pc) {
    if (pc_.call_depth_ == 0) pc_.boundary(kind == poll);
    pc_.spend(pc_.config_.machine.call_ns);
    ++pc_.call_depth_;
  }
  ~Call() { --pc_.call_depth_; }
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

 private:
  Pc& pc_;
};

}  // namespace pc
