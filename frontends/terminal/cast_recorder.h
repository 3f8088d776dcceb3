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

// Turns frames into terminal output, remembering what the terminal shows.
class TerminalEncoder {
 public:
  // The bytes that bring the terminal from what it shows to frame; the first call clears it.
  std::string update(const pc::Frame& frame);

 private:
  void move_to(std::string& out, int row, int column);
  std::vector<CellLook> drawn_;
  CellLook pen_;
  bool pen_known_ = false;
  int row_ = -1, column_ = -1;  // where the terminal's cursor is; -1: not known
  int cursor_shown_ = -1;
};

class CastRecorder final : public pc::FrameSink {
 public:
  explicit CastRecorder(std::unique_ptr<CastWriter> writer);

  void frame(const pc::Frame& frame, int64_t t_ns) override;
  // Records the screen as it is at end_ns, completes the file and gives it its name.
  host::Result<void> finish(const pc::Frame& last, int64_t end_ns) override;

 private:
  std::unique_ptr<CastWriter> writer_;
  TerminalEncoder encoder_;
};

}  // namespace frontends::terminal
