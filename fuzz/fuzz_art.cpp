// libFuzzer target: the .xb and .bin importers (XBin runs, palette and font skipping, SAUCE).
#include <cstdint>
#include <cstdlib>

#include "tools/scrnlib/interchange.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace scrnlib;
  for (auto import : {import_xb, import_bin}) {
    try {
      Screen s = import({data, size}, {"FUZZ", 0, {}});
      check_screen(s);
      // Exact formats: an export of what was read reads back the same cells.
      const Screen full = import_xb(export_xb(s), {"FUZZ", 0, s.rows});
      if (full.rows != s.rows || full.cells != full_screen(s)) std::abort();
    } catch (const Error&) {
    }
  }
  return 0;
}
