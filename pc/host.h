// The narrow interface between the emulated PC and whatever shows or records it: frames out;
// keys, a hang-up and a resize in; the pacing sleep. Frontends and recorders see the machine
// only through this.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "pc/boundary_hooks.h"
#include "pc/chips/adapter.h"
#include "pc/chips/display_memory.h"
#include "pc/chips/speaker.h"
#include "pc/clock.h"
#include "pc/result.h"

namespace pc {

inline constexpr int kHangupStatus = 128 + 1;
// An end the user asked for (a script's quit, the time limit) is a success.
inline constexpr int kEndedAsAskedStatus = 0;

// What the display shows at one refresh: rows x 80 cells, each character | attribute << 8.
// The cells are always the whole screen; `damaged` only says which rows need looking at.
struct Frame {
  int rows = 25;
  int columns = 80;
  std::vector<uint16_t> cells;
  int cursor_row = 0;  // 0-based
  int cursor_column = 0;
  bool cursor_visible = true;
  bool blink_on = true;  // phase of the blink attribute: true while blinking cells are shown
  const AdapterProfile* adapter = nullptr;
  // Rows that may look different from the frame presented before: cells written, or the
  // blink phase turned on a row holding a blinking cell. Every row in the first frame, after
  // a change of the row count, a resize and a stall. The cursor is told apart, above.
  RowSet damaged = 0;
  bool row_damaged(int row) const { return row >= 0 && row < 64 && (damaged >> row & 1) != 0; }
  // Nothing shows but black (the cursor aside): every cell a blank on a black background.
  bool blank() const {
    for (uint16_t cell : cells) {
      auto ch = static_cast<uint8_t>(cell & 0xFF);
      if ((ch != 0x00 && ch != 0x20 && ch != 0xFF) || (cell >> 12 & 7) != 0) return false;
    }
    return true;
  }
};

// The machine as its host reaches it.
class HostPort {
 public:
  // A key word (scan code << 8 | ASCII) as the keyboard delivers it.
  virtual void key_press(uint16_t word) = 0;
  // The display went away (a closed window, a hung-up terminal): the run ends as on SIGHUP.
  virtual void hang_up() = 0;
  // The user's script asks the run to end (its quit): status 0.
  virtual void end_as_asked() = 0;
  // The display must be painted anew: the next frame has every row damaged.
  virtual void resized() = 0;
  // Emulated time, and its mapping to the wall clock (for sound that keeps pace).
  virtual int64_t now_ns() const = 0;
  virtual const Clock& clock() const = 0;
  // Realtime pacing starts again from the present wall instant (after a slow set-up).
  virtual void anchor_pacing() = 0;
  // Scripted input comes at emulated t_ns: realtime pacing is there on time, not asleep in
  // one of the card's waits. A later call replaces the instant.
  virtual void expect_input_at(int64_t t_ns) = 0;
  // Where the speaker's tones go.
  virtual Speaker& speaker() = 0;
  // Scripted input: called at each step boundary of the card's code, in the order added,
  // until the handle returned is destroyed.
  virtual BoundaryHook add_boundary_hook(std::function<void()> hook) = 0;
  // The cells shown now (free of cost; for dumps).
  virtual std::vector<uint16_t> visible_cells() const = 0;

 protected:
  ~HostPort() = default;
};

// The display: at most one a run. It is shown the frames and owns the pacing sleep and the
// input.
class Frontend {
 public:
  virtual ~Frontend() = default;
  // A refresh at which something changed.
  virtual void present(const Frame& frame) = 0;
  // Realtime pacing: the PC has nothing to do for up to wall_ns of wall time. Sleep, read
  // input (deliver it through the port) and return; returning early is fine.
  virtual void idle(HostPort& port, int64_t wall_ns) = 0;
  // The clock re-anchored after a stall (suspend, slow host): repaint everything next time.
  virtual void resumed() {}
};

// The frames a recording keeps: it opens on the first that shows anything, from time 0, and a
// black frame is held back until something follows it, so that it ends on its last picture
// (the card clears the screen as it leaves).
class RecordedFrames {
 public:
  // Calls show(frame, t_ns) for each frame to record now: none, this one, or the black one
  // held back and then this one.
  template <class Show>
  void take(const Frame& frame, int64_t t_ns, Show&& show) {
    if (frame.blank()) {
      black_ = frame;
      black_ns_ = t_ns;
      return;
    }
    if (black_ && started_) show(*black_, black_ns_);
    black_.reset();
    show(frame, started_ ? t_ns : 0);
    started_ = true;
  }
  // A picture has been recorded: a black screen at the end is then no part of the recording.
  bool started() const { return started_; }

 private:
  bool started_ = false;
  std::optional<Frame> black_;
  int64_t black_ns_ = 0;
};

// A recording (a video, a cast): beside the display or with none, it takes the frames at
// their emulated instants and the screen at the end; it neither paces nor reads input, so a
// recording is as deterministic as the run. Its sound comes through a SpeakerSink of its own.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // A refresh at which something changed, at emulated t_ns (non-decreasing).
  virtual void frame(const Frame& frame, int64_t t_ns) = 0;
  // The run is over at end_ns with the screen as in last: complete the recording and give it
  // its name; else a one-line error, and nothing is left.
  virtual host::Result<void> finish(const Frame& last, int64_t end_ns) = 0;
};

}  // namespace pc
