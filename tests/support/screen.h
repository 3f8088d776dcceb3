// Text screens as the tests see them: 80-column rows of cells, the character in the low byte
// and the attribute in the high one, rows and columns counted from 1.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

using Cells = std::vector<uint16_t>;

inline uint16_t Cell(int ch, int attr) { return static_cast<uint16_t>((ch & 0xFF) | (attr & 0xFF) << 8); }
inline int Ch(uint16_t cell) { return cell & 0xFF; }
inline int Attr(uint16_t cell) { return cell >> 8; }
inline uint16_t Blanked(uint16_t cell) { return static_cast<uint16_t>(0x20 | (cell & 0xFF00)); }
inline uint16_t& At(Cells& v, int r, int c) { return v[static_cast<size_t>((r - 1) * 80 + c - 1)]; }
inline uint16_t At(const Cells& v, int r, int c) { return v[static_cast<size_t>((r - 1) * 80 + c - 1)]; }

// The characters of columns c1..c2 of a row.
inline std::string Text(const Cells& v, int r, int c1, int c2) {
  std::string s;
  for (int c = c1; c <= c2; ++c) s += static_cast<char>(Ch(At(v, r, c)));
  return s;
}

// Compares two screens and names the first cell that differs.
inline ::testing::AssertionResult SameScreen(const Cells& actual, const Cells& expected) {
  if (actual.size() != expected.size())
    return ::testing::AssertionFailure() << "screen sizes " << actual.size() << " and " << expected.size();
  for (size_t i = 0; i < actual.size(); ++i)
    if (actual[i] != expected[i])
      return ::testing::AssertionFailure() << "row " << i / 80 + 1 << ", column " << i % 80 + 1 << ": 0x"
                                           << std::hex << actual[i] << " instead of 0x" << expected[i];
  return ::testing::AssertionSuccess();
}

}  // namespace test_support
