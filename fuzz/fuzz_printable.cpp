// libFuzzer target: outside text made safe to quote in a message. What comes out is UTF-8
// without a control byte or an invisible control (U+202E and its kind), each escape stands
// for what was there, and it is kept as it is when quoted again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pc/printable.h"

namespace {

// The code points of valid UTF-8, or -1 at the first byte that is not.
bool next_code(const std::string& s, size_t& i, uint32_t& code) {
  auto b = static_cast<uint8_t>(s[i]);
  size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (n == 0 || i + n > s.size()) return false;
  code = n == 1 ? b : b & (0x7Fu >> n);
  for (size_t k = 1; k < n; ++k) {
    auto c = static_cast<uint8_t>(s[i + k]);
    if ((c >> 6) != 0x2) return false;
    code = code << 6 | (c & 0x3Fu);
  }
  i += n;
  return true;
}

bool invisible(uint32_t c) {
  return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0x061C || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string out = host::printable(text);
  for (size_t i = 0; i < out.size();) {
    uint32_t code = 0;
    if (!next_code(out, i, code) || invisible(code)) std::abort();
  }
  if (host::printable(out) != out) std::abort();
  // Text with nothing to escape comes out as it went in.
  if (text.find('\\') == std::string::npos && out.find('\\') == std::string::npos && out != text)
    std::abort();
  return 0;
}
