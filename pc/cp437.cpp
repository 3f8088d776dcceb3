/*
 * Converts text between code page 437 bytes, Unicode code points and UTF-8. One 256-entry table
 * built at compile time drives the byte-to-Unicode direction, and the reverse map is filled from
 * that same table, so the two directions cannot drift apart. Whole strings go through the table
 * and then the UTF-8 encoder; the decoder stands apart and yields code points that a caller can
 * look up in the reverse map.
 */
#include "pc/cp437.h"

#include <array>
#include <unordered_map>

namespace pc {

namespace {

constexpr std::array<char32_t, 256> make_table() {
  std::array<char32_t, 256> t{};
  constexpr char32_t low[32] = {0x2400, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
                                0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
                                0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
                                0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
  constexpr char32_t high[128] = {
      0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
      0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
      0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
      0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
      0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
      0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
      0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
      0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
      0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
      0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
  for (int i = 0; i < 32; ++i) t[i] = low[i];
  for (int i = 32; i < 127; ++i) t[i] = static_cast<char32_t>(i);
  t[127] = 0x2302;
  // Code C9h, for instance, takes high[73], which is U+2554.
  for (int i = 0; i < 128; ++i) t[128 + i] = high[i];
  return t;
}

constexpr std::array<char32_t, 256> kTable = make_table();

}  // namespace

char32_t cp437_to_unicode(uint8_t code) { return kTable[code]; }

// Code points outside the table give nullopt, U+0000 among them, since code 00h is listed as
// U+2400.
std::optional<uint8_t> unicode_to_cp437(char32_t cp) {
  // Built on the first call and kept. No code point occurs twice in the table, so emplace drops
  // nothing and each code survives the round trip.
  static const std::unordered_map<char32_t, uint8_t> reverse = [] {
    std::unordered_map<char32_t, uint8_t> m;
    for (int i = 0; i < 256; ++i) m.emplace(kTable[i], static_cast<uint8_t>(i));
    return m;
  }();
  auto it = reverse.find(cp);
  if (it == reverse.end()) return std::nullopt;
  return it->second;
}

// U+2551 takes the three-byte branch and becomes E2 95 91.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string cp437_to_utf8(std::string_view bytes) {
  std::string out;
  // Only a first estimate: ASCII needs one byte and box glyphs three, so the string may still
  // grow.
  out.reserve(bytes.size() * 2);
  // The unsigned type keeps codes from 80h up from becoming negative indexes where char is signed.
  for (unsigned char c : bytes) append_utf8(out, kTable[c]);
  return out;
}

// Nullopt also means the end of the string, and pos then stays put, so a caller that wants to go
// on must step past the bad byte itself.
std::optional<char32_t> next_utf8(std::string_view s, size_t& pos) {
  if (pos >= s.size()) return std::nullopt;
  auto b0 = static_cast<unsigned char>(s[pos]);
  // A stray continuation byte or F8h and above gets length 0 and is refused.
  int len = b0 < 0x80 ? 1 : (b0 >> 5) == 6 ? 2 : (b0 >> 4) == 14 ? 3 : (b0 >> 3) == 30 ? 4 : 0;
  if (len == 0 || pos + len > s.size()) return std::nullopt;
  char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (int i = 1; i < len; ++i) {
    auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    // C3 A9 gives 3, then 3 << 6 | 29h = E9h.
    cp = (cp << 6) | (b & 0x3F);
  }
  pos += len;
  return cp;
}

}  // namespace pc
