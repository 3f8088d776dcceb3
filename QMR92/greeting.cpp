/*
 * Converts a typed greeting to code page 437 and builds the line the ticker repeats.
 */
#include "QMR92/greeting.h"

#include <cstdio>

#include "pc/cp437.h"

namespace qmr92 {

host::Result<std::string> GreetingToCp437(const std::string& utf8) {
  std::string out;
  size_t pos = 0;
  // n counts characters for the messages, while pos counts bytes and is advanced by next_utf8.
  for (size_t n = 1; pos < utf8.size(); ++n) {
    size_t at = pos;
    auto cp = pc::next_utf8(utf8, pos);
    if (!cp) return host::fail("--greeting: character " + std::to_string(n) + " is not valid UTF-8");
    auto code = pc::unicode_to_cp437(*cp);
    if (!code) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(*cp));
      return host::fail("--greeting: character " + std::to_string(n) + ", \"" + utf8.substr(at, pos - at) +
                        "\" (" + hex + "), is not in code page 437");
    }
    out += static_cast<char>(*code);
  }
  // Each character became one byte, so the size is the character count.
  if (out.empty() || out.size() > kGreetingMaxLength)
    return host::fail("--greeting: " + std::to_string(out.size()) + " characters; it takes 1 to " +
                      std::to_string(kGreetingMaxLength));
  return out;
}

std::string TickerLine(const std::string& greeting) {
  // Empty stands for no greeting of one's own, so the result is never empty, as the ticker's loop
  // requires.
  if (greeting.empty()) return std::string(kGreeting);
  return greeting + " . . . . ";
}

}  // namespace qmr92
