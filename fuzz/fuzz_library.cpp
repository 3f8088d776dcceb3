// libFuzzer target: the library reader and the packed image decoder.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tools/scrnlib/library.h"
#include "tools/scrnlib/packed.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace scrnlib;
  const std::span<const uint8_t> bytes(data, size);
  try {
    DecodedImage d = decode_packed(bytes);
    // The encoder's image of the same cells decodes to them again.
    if (decode_packed(encode_packed(d.rect, d.cells)).cells != d.cells) std::abort();
  } catch (const Error&) {
  }

  std::vector<Entry> entries;
  try {
    entries = read_library(bytes);
  } catch (const Error&) {
    return 0;
  }
  // A library that reads is written out again and reads back the same screens, in order.
  std::vector<Screen> screens;
  for (const Entry& e : entries) screens.push_back(e.screen);
  std::vector<uint8_t> rewritten;
  try {
    rewritten = write_library(screens);
  } catch (const Error&) {
    return 0;  // images shared between entries may not fit once laid out one after another
  }
  std::vector<Entry> again = read_library(rewritten);
  if (again.size() != entries.size()) std::abort();
  for (size_t i = 0; i < again.size(); ++i) {
    if (!(again[i].screen == entries[i].screen)) std::abort();
  }
  return 0;
}
