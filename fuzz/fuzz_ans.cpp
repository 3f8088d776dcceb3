// libFuzzer target: the ANSI art importer, and the exporter on whatever it accepts.
#include <cstdint>
#include <cstdlib>

#include "tools/scrnlib/interchange.h"

namespace {

using namespace scrnlib;

// A blank is a blank whether 00h or 20h; on black its foreground cannot be seen.
Cell seen(Cell c) {
  if (cell_char(c) == 0x00) c = make_cell(0x20, cell_attr(c));
  if (cell_char(c) == 0x20 && (cell_attr(c) & 0xF0) == 0) return kBlankCell;
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Screen s;
  try {
    s = import_ans({data, size}, {"FUZZ", 0, {}});
  } catch (const Error&) {
    return 0;
  }
  check_screen(s);  // an import is a whole, consistent screen or an Error
  // What the exporter writes imports again, at the rows the SAUCE record gives, cell for
  // cell as it looks, but for the cells the exporter says it cannot carry.
  Screen again = import_ans(export_ans(s), {"FUZZ", 0, {}});
  if (again.rows != s.rows || again.rect.height() != s.rows) std::abort();
  const std::vector<Cell> before = full_screen(s), after = full_screen(again);
  std::vector<bool> lost(before.size());
  for (const CellPosition& p : ans_uncarried(s))
    lost[static_cast<size_t>((p.row - 1) * kColumns + p.column - 1)] = true;
  for (size_t i = 0; i < before.size(); ++i) {
    if (lost[i]) {
      if (seen(after[i]) != seen(make_cell(0x20, cell_attr(before[i])))) std::abort();
    } else if (seen(after[i]) != seen(before[i])) {
      std::abort();
    }
  }
  return 0;
}
