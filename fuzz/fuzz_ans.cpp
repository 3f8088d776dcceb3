// libFuzzer target: the ANSI art importer, and the exporter on whatever it accepts.
#include <cstdint>
#include <cstdlib>

#include "tools/scrnlib/interchange.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace scrnlib;
  Screen s;
  try {
    s = import_ans({data, size}, {"FUZZ", 0, {}});
  } catch (const Error&) {
    return 0;
  }
  check_screen(s);  // an import is a whole, consistent screen or an Error
  // What the exporter writes must import again, at the rows the SAUCE record gives.
  Screen again = import_ans(export_ans(s), {"FUZZ", 0, {}});
  if (again.rows != s.rows || again.rect.height() != s.rows) std::abort();
  return 0;
}
