// The emulated PC under the card: clock, display memory and CRT ports, BIOS data area,
// video and keyboard BIOS, keyboard, speaker and DOS. One object per machine; nothing global.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "pc/chips/adapter.h"
#include "pc/bios/bios_data.h"
#include "pc/clock.h"
#include "pc/host.h"
#include "pc/machine_profile.h"
#include "pc/chips/speaker.h"
#include "pc/trace.h"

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
  std::optional<int64_t> max_time_ns;     // end the run (as a hang-up would) at this time
};

inline constexpr int kHangupStatus = 128 + 1;

// Answers of the video BIOS services the toolkit uses.
struct DisplayCombination {
  uint8_t al, bl;
};
struct EgaInfo {
  uint8_t bh, bl, cl;
};

class Pc {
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
  int64_t now_ns() const { return clock_.now_ns(); }
  // Spend emulated time on work of the card (the cost of an access, a call, a loop pass).
  void spend(int64_t ns) {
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
  void boundary();
  void add_boundary_hook(std::function<void()> hook) { boundary_hooks_.push_back(std::move(hook)); }
  int call_depth() const { return call_depth_; }

  // Ends the run at the next chance (safe from a signal handler).
  void request_end(int status) { pending_end_.store(status, std::memory_order_relaxed); }
  // Throws RunEnded if an end was requested or the time limit has passed.
  void check_end() {
    if (pending_end_.load(std::memory_order_relaxed) != 0 && !ending_) take_end();
  }
  // While the run is being wound up: no more boundaries, no more ends.
  void begin_ending() { ending_ = true; }
  bool ending() const { return ending_; }

  // --- Display memory (the 64 KiB window at B000:0000) ------------------------------------
  static uint32_t vram_offset(uint16_t segment, uint16_t offset) {
    return (static_cast<uint32_t>(segment - 0xB000) * 16 + offset) & 0xFFFF;
  }
  uint16_t vram_read16(uint32_t off) {
    spend(config_.machine.vram_access_ns);
    return static_cast<uint16_t>(vram_[off & 0xFFFF] | vram_[(off + 1) & 0xFFFF] << 8);
  }
  void vram_write16(uint32_t off, uint16_t v) {
    spend(config_.machine.vram_access_ns);
    vram_[off & 0xFFFF] = static_cast<uint8_t>(v);
    vram_[(off + 1) & 0xFFFF] = static_cast<uint8_t>(v >> 8);
    display_dirty_ = true;
  }
  uint8_t vram_read8(uint32_t off) {
    spend(config_.machine.vram_access_ns);
    return vram_[off & 0xFFFF];
  }
  void vram_write8(uint32_t off, uint8_t v) {
    spend(config_.machine.vram_access_ns);
    vram_[off & 0xFFFF] = v;
    display_dirty_ = true;
  }
  // Offset of the displayed page 0 within the window (0 for B000h, 8000h for B800h).
  uint32_t display_base() const { return config_.adapter.mono_memory() ? 0x0000 : 0x8000; }
  // The cells shown now: rows x 80, character | attribute << 8 (free of cost; for tests,
  // dumps and frontends).
  std::vector<uint16_t> visible_cells() const;
  uint16_t visible_cell(int row, int column) const;  // 1-based

  // --- I/O ports ----------------------------------------------------------------------
  uint8_t in(uint16_t port);
  uint8_t crt_status_at(uint16_t port, int64_t t_ns) const;  // no cost
  uint64_t port_reads() const { return port_reads_; }

  // --- BIOS data area and BIOS services -----------------------------------------------
  BiosDataArea& bda() { return bda_; }
  const BiosDataArea& bda() const { return bda_; }
  uint8_t bda_read8(uint16_t off) {
    spend(config_.machine.bda_read_ns);
    return bda_.byte(off);
  }
  // Video BIOS (INT 10h).
  struct VideoModeInfo {
    uint8_t mode, columns, page;
  };
  VideoModeInfo bios_get_mode();                            // 0Fh
  struct CursorInfo {
    uint8_t row, column;  // 0-based
    uint16_t shape;
  };
  CursorInfo bios_get_cursor(uint8_t page);                 // 03h
  void bios_set_cursor(uint8_t page, uint8_t row, uint8_t column);  // 02h
  void bios_set_cursor_shape(uint16_t shape);               // 01h (bit 13 set: hidden)
  DisplayCombination bios_display_combination();            // 1Ah, AL=00h
  EgaInfo bios_ega_info();                                  // 12h, BL=10h
  // Sets the text row count (25, 43 or 50) where the adapter allows it; false otherwise.
  // The mode is set anew: the screen is cleared and the cursor goes home.
  bool bios_set_text_rows(int rows);
  int text_rows() const { return text_rows_; }
  bool cursor_visible() const { return (bda_.word(bda::kCursorShape) & 0x2000) == 0; }
  // Keyboard BIOS (INT 16h AH=01h then 00h): the next key word, if one waits.
  std::optional<uint16_t> bios_read_key();
  bool bios_key_waiting() const {
    return bda_.word(bda::kKeyboardHead) != bda_.word(bda::kKeyboardTail);
  }

  // --- Keyboard -----------------------------------------------------------------------
  // A key as the keyboard interrupt sees it: scan code << 8 | ASCII (ASCII 0 for extended
  // keys). A trapped function key sets its trap flag; otherwise the word enters the BIOS
  // buffer, unless the buffer is full.
  void key_press(uint16_t word);
  void set_key_trap(int key_number, bool on);     // 1..10 = F1..F10
  bool key_trap_on(int key_number) const;
  bool take_key_trap(int key_number);             // clears and returns the trap flag
  bool any_key_trap_pending() const { return traps_pending_ != 0; }
  void set_key_observer(std::function<void(uint16_t)> f) { key_observer_ = std::move(f); }

  // --- Speaker, DOS, trace, frontend ----------------------------------------------------
  Speaker& speaker() { return speaker_; }
  Dos& dos() { return *dos_; }
  Trace& trace() { return trace_; }
  void trace_event(std::string_view name, std::initializer_list<Trace::Field> fields) {
    trace_.event(clock_.now_ns(), name, fields);
  }
  void set_frontend(Frontend* f);
  Frontend* frontend() const { return frontend_; }
  // Builds the frame shown now (no cost).
  Frame current_frame() const;

 private:
  friend class Call;
  void on_time_event();
  void update_ticks();
  void refresh();
  void pace();
  [[noreturn]] void take_end();
  void schedule_next_event();
  void power_on();

  PcConfig config_;
  Clock clock_;
  int64_t next_event_ns_ = 0;
  int64_t next_tick_ns_ = 0;      // emulated ns at which the next BIOS tick begins
  int64_t next_refresh_ns_ = 0;
  int64_t next_pace_ns_ = 0;
  int64_t next_input_poll_ns_ = 0;
  int64_t frame_ns_ = 0;
  std::array<uint8_t, 0x10000> vram_{};
  BiosDataArea bda_;
  int text_rows_ = 25;
  bool display_dirty_ = true;
  bool last_blink_on_ = true;
  uint64_t frame_serial_ = 0;
  uint64_t port_reads_ = 0;
  uint16_t last_cursor_ = 0xFFFF;
  uint16_t last_shape_ = 0xFFFF;
  std::array<bool, 11> trap_on_{};
  std::array<bool, 11> trap_pending_{};
  int traps_pending_ = 0;
  std::function<void(uint16_t)> key_observer_;
  Speaker speaker_;
  std::unique_ptr<Dos> dos_;
  Trace trace_;
  Frontend* frontend_ = nullptr;
  std::vector<std::function<void()>> boundary_hooks_;
  bool in_boundary_ = false;
  int call_depth_ = 0;
  std::atomic<int> pending_end_{0};
  bool ending_ = false;
};

// A call of a toolkit or run-time routine from the card's code: a step boundary comes
// first (unless the call is made from within another routine), then the call's cost.
class Call {
 public:
  explicit Call(Pc& pc) : pc_(pc) {
    if (pc_.call_depth_ == 0) pc_.boundary();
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
