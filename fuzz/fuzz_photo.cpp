// libFuzzer target: photos (PNG and JPEG through their decoders, the fit and the glyph choice).
// Whatever the bytes, a screen that passes check_screen in the text mode's means, or Error.
#include <cstdint>
#include <cstdlib>

#include "tools/scrnlib/photo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace scrnlib;
  for (Fit fit : {Fit::pad, Fit::crop}) {
    try {
      // A small place keeps each run short; the decoders see the whole file all the same.
      Screen s = import_photo({data, size}, {{"FUZZ", 0, {}}, fit, Rect{3, 5, 10, 30}});
      check_screen(s);
      for (Cell c : s.cells)
        if (cell_attr(c) & 0x80) std::abort();  // never blinking
    } catch (const Error&) {
    }
  }
  return 0;
}
