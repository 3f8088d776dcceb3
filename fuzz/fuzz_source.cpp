// libFuzzer target: the screen source parser. A source that parses is a whole screen, and
// its canonical text reads back as the same screen, comments included.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/scrnlib/source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace scrnlib;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Screen s;
  try {
    s = parse_source(text, "fuzz.scr");
  } catch (const Error&) {
    return 0;
  }
  check_screen(s);
  const std::string canonical = format_source(s);
  const Screen again = parse_source(canonical, "fuzz.scr");
  if (!(again == s)) std::abort();
  if (format_source(again) != canonical) std::abort();
  return 0;
}
