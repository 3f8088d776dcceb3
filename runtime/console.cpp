/*
 * Turns the card's text, cursor, key and clock requests into work on the emulated PC. Routines
 * that act for the card open a pc::Call first; scroll_up and display_base run inside their
 * caller's. Colours are kept here and become an attribute byte when cells are written, while the
 * cursor position stays in the BIOS and is read back when needed. Key trap handlers run from a
 * boundary hook set in the constructor, apart from ReadKey.
 */
#include "runtime/console.h"

#include <algorithm>

#include "pc/hardware.h"

namespace runtime {

Console::Console(pc::Pc& pc, std::string tail) : pc_(pc), tail_(std::move(tail)) {
  // The hook keeps this, so the console must stay at its address while the hook is registered.
  trap_hook_ = pc_.add_boundary_hook([this] { take_traps(); });
}

void Console::take_traps() {
  if (!pc_.any_key_trap_pending()) return;
  // Handlers run in key order, not in the order of the presses. take_key_trap comes first in the
  // test, so it is called even for a key whose trap is off or has no handler.
  for (int key = 1; key <= 10; ++key)
    if (pc_.take_key_trap(key) && pc_.key_trap_on(key) && trap_handlers_[key]) trap_handlers_[key]();
}

// Foreground 20 on background 1 gives 0x10 | 0x04 | 0x80 = 0x94.
uint8_t Console::current_attribute() const {
  // Foreground 16-31 blinks, as in the BASIC COLOR statement.
  return static_cast<uint8_t>(((background_ & 7) << 4) | (foreground_ & 15) |
                              ((foreground_ & 16) ? 0x80 : 0));
}

uint32_t Console::display_base() const {
  bool mono = pc_.bda().byte(pc::bda::kCrtcBase) == pc::hw::kCrtcBaseLowMono;
  return pc::Pc::vram_offset(mono ? pc::hw::kMonoSegment : pc::hw::kColourSegment, 0);
}

void Console::ClearScreen() {
  pc::Call call(pc_);
  uint16_t blank = static_cast<uint16_t>(0x20 | current_attribute() << 8);
  uint32_t base = display_base();
  int cells = pc_.text_rows() * 80;
  for (int i = 0; i < cells; ++i) pc_.vram_write16(base + static_cast<uint32_t>(i) * 2, blank);
  pc_.bios_set_cursor(0, 0, 0);
}

void Console::SetColors(int16_t foreground, int16_t background) {
  pc::Call call(pc_);
  foreground_ = static_cast<int16_t>(foreground & 31);
  background_ = static_cast<int16_t>(background & 7);
}

void Console::MoveCursor(std::optional<int16_t> row, std::optional<int16_t> column,
                         std::optional<int16_t> visible) {
  pc::Call call(pc_);
  auto cursor = pc_.bios_get_cursor(0);
  // Callers count from 1, the BIOS from 0; with 25 rows, row 30 becomes 24 and row 0 becomes 0.
  int r = row ? std::clamp<int>(*row, 1, pc_.text_rows()) - 1 : cursor.row;
  int c = column ? std::clamp<int>(*column, 1, 80) - 1 : cursor.column;
  pc_.bios_set_cursor(0, static_cast<uint8_t>(r), static_cast<uint8_t>(c));
  if (visible) {
    // The hidden bit is cleared first and the other shape bits are kept, so the cursor comes back
    // in its former shape.
    uint16_t shape = static_cast<uint16_t>(cursor.shape & ~pc::hw::kCursorHidden);
    pc_.bios_set_cursor_shape(*visible ? shape : static_cast<uint16_t>(shape | pc::hw::kCursorHidden));
  }
}

int16_t Console::CursorRow() {
  pc::Call call(pc_);
  return static_cast<int16_t>(pc_.bios_get_cursor(0).row + 1);
}

int16_t Console::CursorColumn() {
  pc::Call call(pc_);
  return static_cast<int16_t>(pc_.bios_get_cursor(0).column + 1);
}

void Console::scroll_up() {
  uint32_t base = display_base();
  int rows = pc_.text_rows();
  // Ascending order matters: a cell is read before the copy reaches and overwrites it.
  for (int i = 0; i < (rows - 1) * 80; ++i)
    pc_.vram_write16(base + static_cast<uint32_t>(i) * 2,
                     pc_.vram_read16(base + static_cast<uint32_t>(i + 80) * 2));
  uint16_t blank = static_cast<uint16_t>(0x20 | current_attribute() << 8);
  for (int i = (rows - 1) * 80; i < rows * 80; ++i)
    pc_.vram_write16(base + static_cast<uint32_t>(i) * 2, blank);
}

void Console::PrintText(const std::string& text, bool lineEnd) {
  pc::Call call(pc_);
  auto cursor = pc_.bios_get_cursor(0);
  int row = cursor.row, col = cursor.column;
  int rows = pc_.text_rows();
  uint8_t attr = current_attribute();
  uint32_t base = display_base();
  auto next_row = [&] {
    col = 0;
    if (++row >= rows) {
      scroll_up();
      row = rows - 1;
    }
  };
  for (unsigned char ch : text) {
    // Wrapping waits for a further character, so 80 characters from column 0 followed by lineEnd
    // advance one row, not two.
    if (col >= 80) next_row();
    pc_.vram_write16(base + static_cast<uint32_t>(row * 80 + col) * 2, static_cast<uint16_t>(ch | attr << 8));
    ++col;
  }
  if (lineEnd) next_row();
  if (col >= 80) col = 79;  // the cursor stays in the last column until the next character
  pc_.bios_set_cursor(0, static_cast<uint8_t>(row), static_cast<uint8_t>(col));
}

std::string Console::ReadKey() {
  pc::Call call(pc_, pc::Call::poll);
  pc_.spend(pc_.profile().key_poll_ns);
  auto word = pc_.bios_read_key();
  // Noted before the empty return, since two like readings of 0 are what make a wait for a key.
  pc_.note_poll(pc::Pc::PollKind::keyboard, word.value_or(0));
  if (!word) return {};
  char ascii = static_cast<char>(*word & 0xFF);
  // The Up key's 0x4800 gives "\0H"; Enter's 0x1C0D gives "\r".
  if (ascii == 0 || static_cast<unsigned char>(ascii) == 0xE0)
    return std::string{'\0', static_cast<char>(*word >> 8)};
  return std::string(1, ascii);
}

std::string Console::CommandTail() {
  pc::Call call(pc_);
  std::string t = tail_.substr(0, std::min<size_t>(tail_.size(), 127));
  // The explicit length 2 keeps the NUL in the set.
  size_t end = t.find_first_of(std::string("\r\0", 2));
  if (end != std::string::npos) t.resize(end);
  size_t start = t.find_first_not_of(' ');
  t = start == std::string::npos ? std::string() : t.substr(start);
  for (char& ch : t)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return t;
}

float Console::TimerSeconds() {
  pc::Call call(pc_, pc::Call::poll);
  pc_.spend(pc_.profile().clock_read_ns);
  // DOS works out hours, minutes, seconds and hundredths from the BIOS tick count.
  uint32_t ticks = pc_.bda().dword(pc::bda::kTickCount);
  pc_.note_poll(pc::Pc::PollKind::clock, ticks);
  // Widened to 64 bits first: the product passes 32 bits from 656 ticks on.
  int64_t hundredths = static_cast<int64_t>(ticks) * 65536 * 100 / pc::kPitHz;
  // 4523456 hundredths split into 12 h, 33 min, 54 s and 56, returned as about 45234.56.
  int h = static_cast<int>(hundredths / 360000), m = static_cast<int>(hundredths / 6000 % 60);
  int s = static_cast<int>(hundredths / 100 % 60), cc = static_cast<int>(hundredths % 100);
  return static_cast<float>(h * 3600 + m * 60 + s) + static_cast<float>(cc) / 100.0f;
}

void Console::KeyTrapOn(int16_t key) {
  pc::Call call(pc_);
  pc_.set_key_trap(key, true);
}

void Console::KeyTrapOff(int16_t key) {
  pc::Call call(pc_);
  pc_.set_key_trap(key, false);
}

void Console::SetKeyTrapHandler(int16_t key, std::function<void()> routine) {
  pc::Call call(pc_);
  // Other key numbers are ignored, and an empty routine removes the handler. Storing one does not
  // turn the trap on.
  if (key >= 1 && key <= 10) trap_handlers_[key] = std::move(routine);
}

void Console::SetTextRows(int16_t rows) {
  pc::Call call(pc_);
  if (rows != pc_.text_rows()) pc_.bios_set_text_rows(rows);
}

void Console::EndProgram(int status) {
  pc::Call call(pc_);
  throw ProgramEnded{status};
}

}  // namespace runtime
