// Code page 437 and Unicode: every one of the 256 codes has a glyph of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

// The box and shade glyphs the card draws with, by name.
namespace glyph {
inline constexpr char kDoubleTopLeft = '\xC9';      // ╔
inline constexpr char kDoubleTopRight = '\xBB';     // ╗
inline constexpr char kDoubleBottomLeft = '\xC8';   // ╚
inline constexpr char kDoubleBottomRight = '\xBC';  // ╝
inline constexpr char kDoubleHorizontal = '\xCD';   // ═
inline constexpr char kDoubleVertical = '\xBA';     // ║
inline constexpr char kSingleHorizontal = '\xC4';   // ─
inline constexpr char kLightShade = '\xB0';         // ░
inline constexpr char kDarkShade = '\xB2';          // ▓
inline constexpr char kArrowUp = '\x18';            // ↑
inline constexpr char kArrowDown = '\x19';          // ↓
}  // namespace glyph

// The glyph of a code: 00h is U+2400 (so that it differs from a blank), 01h-1Fh and 7Fh the
// symbols the PC's character ROM shows, FFh the no-break space.
char32_t cp437_to_unicode(uint8_t code);
std::optional<uint8_t> unicode_to_cp437(char32_t cp);

void append_utf8(std::string& out, char32_t cp);
std::string cp437_to_utf8(std::string_view bytes);
// Decodes one UTF-8 sequence at pos (advancing it); nullopt on a malformed sequence.
std::optional<char32_t> next_utf8(std::string_view s, size_t& pos);

}  // namespace pc
