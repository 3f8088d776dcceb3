// The BIOS data area at 0040:0000: the one table of its offsets, and the 256 bytes themselves.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

namespace bda {
inline constexpr uint16_t kKeyboardHead = 0x1A;    // word: offset of the next key to read
inline constexpr uint16_t kKeyboardTail = 0x1C;    // word: offset where the next key goes
inline constexpr uint16_t kKeyboardBuffer = 0x1E;  // 16 words, 001Eh-003Dh
inline constexpr uint16_t kKeyboardBufferEnd = 0x3E;
inline constexpr uint16_t kVideoMode = 0x49;     // byte
inline constexpr uint16_t kColumns = 0x4A;       // word
inline constexpr uint16_t kPageSize = 0x4C;      // word: bytes of one display page
inline constexpr uint16_t kPageOffset = 0x4E;    // word
inline constexpr uint16_t kCursorPos = 0x50;     // 8 words, page 0 first: low column, high row
inline constexpr uint16_t kCursorShape = 0x60;   // word: low end line, high start line
inline constexpr uint16_t kActivePage = 0x62;    // byte
inline constexpr uint16_t kCrtcBase = 0x63;      // word: 3B4h or 3D4h
inline constexpr uint16_t kTickCount = 0x6C;     // dword
inline constexpr uint16_t kMidnightFlag = 0x70;  // byte
inline constexpr uint16_t kRowsMinusOne = 0x84;  // byte (EGA and later)
inline constexpr uint16_t kCharHeight = 0x85;    // word (EGA and later)
}  // namespace bda

class BiosDataArea {
 public:
  uint8_t byte(uint16_t off) const { return bytes_[off & 0xFF]; }
  uint16_t word(uint16_t off) const {
    return static_cast<uint16_t>(bytes_[off & 0xFF] | bytes_[(off + 1) & 0xFF] << 8);
  }
  uint32_t dword(uint16_t off) const {
    return word(off) | static_cast<uint32_t>(word(static_cast<uint16_t>(off + 2))) << 16;
  }
  void set_byte(uint16_t off, uint8_t v) { bytes_[off & 0xFF] = v; }
  void set_word(uint16_t off, uint16_t v) {
    bytes_[off & 0xFF] = static_cast<uint8_t>(v);
    bytes_[(off + 1) & 0xFF] = static_cast<uint8_t>(v >> 8);
  }
  void set_dword(uint16_t off, uint32_t v) {
    set_word(off, static_cast<uint16_t>(v));
    set_word(static_cast<uint16_t>(off + 2), static_cast<uint16_t>(v >> 16));
  }
  const std::array<uint8_t, 256>& bytes() const { return bytes_; }

 private:
  std::array<uint8_t, 256> bytes_{};
};

}  // namespace pc
