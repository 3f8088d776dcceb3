// Records a run as a terminal would receive it: each presented frame turned into the
// characters and 24-bit colour sequences an 80 x 25 terminal needs to show it, only the cells
// that changed, stamped with the frame's emulated instant.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frontends/terminal/cast_writer.h"
#include "frontends/terminal/cell_look.h"
#include "pc/host.h"

namespace frontends::terminal {

inline constexpr int kCastColumns = 80;
inline constexpr int kCastRows = 25;

// Turns frames into terminal output, remembering what the terminal shows. Colours are written
// only where they change and only as far as the cell shows them (a blank shows no foreground,
// a full block no background); the cursor moves only where the output jumps.
class TerminalEncoder {
 public:
  // The bytes that bring the terminal from what it shows to frame; the first call clears it.
  std::string update(const pc::Frame& frame);
  // The bytes that give the terminal back as it was found: its own colours, the cursor shown.
  std::string leave();

 private:
  void move_to(std::string& out, int row, int column, bool glyph_follows);
  bool rewrite_gap(std::string& out, int column);
  void set_pen(std::string& out, const CellLook& look);
  void put(std::string& out, const CellLook& look);
  std::vector<CellLook> drawn_;  // what each cell shows, as far as it shows it
  std::vector<int> todo_;        // the cells of a frame still to write
  CellLook pen_;
  bool pen_known_ = false;
  int row_ = -1, column_ = -1;  // where the terminal's cursor is; -1: not known
  int cursor_shown_ = -1;
};

// A recording of the screen as a terminal shows it. It opens on the first frame that shows
// anything, from time 0, and ends on the last such one: a black screen after it (the card
// clears the screen as it leaves) is no part of it.
class CastRecorder final : public pc::FrameSink {
 public:
  explicit CastRecorder(std::unique_ptr<CastWriter> writer);

  void frame(const pc::Frame& frame, int64_t t_ns) override;
  // Records the screen as it is at end_ns, gives the terminal back, completes the file and
  // gives it its name.
  host::Result<void> finish(const pc::Frame& last, int64_t end_ns) override;

 private:
  void show(const pc::Frame& frame, int64_t t_ns);

  std::unique_ptr<CastWriter> writer_;
  TerminalEncoder encoder_;
  pc::RecordedFrames kept_;
};

}  // namespace frontends::terminal
