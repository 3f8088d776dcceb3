// Small screens for the scrnlib tests.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/scrnlib/screen.h"

namespace scrnlib_test {

// Every cell different from its neighbours, characters and attributes both cycling through all
// 256 codes (so 07h characters and blink bits are in).
inline scrnlib::Screen pattern_screen(const std::string& name, scrnlib::Rect rect, int rows = 25,
                                      int effect = 0) {
  scrnlib::Screen s;
  s.name = name;
  s.rows = rows;
  s.effect = effect;
  s.rect = rect;
  const int n = rect.height() * rect.width();
  for (int i = 0; i < n; ++i) {
    s.cells.push_back(scrnlib::make_cell(static_cast<uint8_t>(i * 7 + 1), static_cast<uint8_t>(i * 13 + 5)));
  }
  return s;
}

inline scrnlib::Screen filled_screen(const std::string& name, scrnlib::Rect rect, scrnlib::Cell cell,
                                     int rows = 25) {
  scrnlib::Screen s;
  s.name = name;
  s.rows = rows;
  s.rect = rect;
  s.cells.assign(static_cast<size_t>(rect.height() * rect.width()), cell);
  return s;
}

inline std::span<const uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

}  // namespace scrnlib_test
