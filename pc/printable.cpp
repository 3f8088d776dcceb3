#include "pc/printable.h"

#include <cstdint>
#include <cstdio>

namespace host {

namespace {

// Code points that draw nothing yet change how the text around them reads: C1 controls,
// the soft hyphen, the Arabic letter mark, the Mongolian vowel separator, zero-width and
// direction marks, the embeddings, overrides and isolates, the invisible operators, the
// interlinear annotation marks, the byte order mark and the tag characters.
bool invisible(uint32_t c) {
  return (c >= 0x80 && c <= 0x9F) || c == 0xAD || c == 0x61C || c == 0x180E || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF ||
         (c >= 0xFFF9 && c <= 0xFFFB) || (c >= 0xE0000 && c <= 0xE007F);
}

// The length of the UTF-8 sequence at text[i] and its code point; 0 when it is not one.
size_t decode(std::string_view text, size_t i, uint32_t& code) {
  auto b = static_cast<uint8_t>(text[i]);
  size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (n == 0 || i + n > text.size()) return 0;
  code = n == 1 ? b : n == 2 ? (b & 0x1Fu) : n == 3 ? (b & 0x0Fu) : (b & 0x07u);
  for (size_t k = 1; k < n; ++k) {
    auto c = static_cast<uint8_t>(text[i + k]);
    if ((c >> 6) != 0x2) return 0;
    code = code << 6 | (c & 0x3Fu);
  }
  static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kLeast[n] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
    return 0;  // overlong, surrogate
  return n;
}

}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  char buf[16];
  for (size_t i = 0; i < text.size();) {
    uint32_t code = 0;
    size_t n = decode(text, i, code);
    if (n == 0 || code < 0x20 || code == 0x7F) {
      std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(static_cast<uint8_t>(text[i])));
      out += buf;
      ++i;
    } else if (invisible(code)) {
      std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(code));
      out += buf;
      i += n;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

}  // namespace host
