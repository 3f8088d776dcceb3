// The text console of the run-time: screen, colours, cursor, keys, command tail, time of
// day, the key trap, the row count and the end of the program.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "pc/pc.h"

namespace runtime {

// Thrown by EndProgram: the program is over and DOS takes over with this exit status.
// Not a std::exception, so that nothing on the way out can swallow it.
struct ProgramEnded {
  int status;
};

class Console {
 public:
  // tail: the DOS command tail as the PSP holds it.
  Console(pc::Pc& pc, std::string tail);

  void ClearScreen();
  void SetColors(int16_t foreground, int16_t background);
  // An item left out keeps its value; visible: 0 hidden, 1 shown.
  void MoveCursor(std::optional<int16_t> row, std::optional<int16_t> column,
                  std::optional<int16_t> visible = std::nullopt);
  int16_t CursorRow();
  int16_t CursorColumn();
  void PrintText(const std::string& text, bool lineEnd);
  // "" when no key waits, one character, or "\0" + scan code for an extended key.
  std::string ReadKey();
  std::string CommandTail();
  // Seconds since midnight from the DOS time of day.
  float TimerSeconds();
  void KeyTrapOn(int16_t key);
  void KeyTrapOff(int16_t key);
  void SetKeyTrapHandler(int16_t key, std::function<void()> routine);
  void SetTextRows(int16_t rows);
  [[noreturn]] void EndProgram(int status = 0);

  uint8_t current_attribute() const;

 private:
  void take_traps();
  uint32_t display_base() const;
  void scroll_up();

  pc::Pc& pc_;
  pc::BoundaryHook trap_hook_;  // declared after pc_: gone before the console is
  std::string tail_;
  int16_t foreground_ = 7;
  int16_t background_ = 0;
  std::array<std::function<void()>, 11> trap_handlers_{};
};

}  // namespace runtime
