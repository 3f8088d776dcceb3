#include "tools/scrnlib/packed.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/scrnlib/support.h"

namespace scrnlib {
namespace {

std::vector<Cell> cells_of(std::initializer_list<Cell> c) { return c; }

TEST(Packed, EncodesRunsEscapesAndSingles) {
  const Cell a = make_cell('A', 0x1E), b = make_cell('B', 0x07), bell = make_cell(0x07, 0x4F);
  std::vector<Cell> cells = {a, a, a, b, bell, b, b};
  std::vector<uint8_t> image = encode_packed({3, 4, 3, 10}, cells);
  EXPECT_EQ(image, (std::vector<uint8_t>{3, 4, 3, 10,            // rectangle
                                         0x07, 2, 'A', 0x1E,     // run of three
                                         'B', 0x07,              // single
                                         0x07, 0, 0x07, 0x4F,    // a real 07h character
                                         0x07, 1, 'B', 0x07}));  // run of two
}

TEST(Packed, DecodesTheSixCopiesOfAnEscapeAndRunsAcrossRows) {
  // 2 rows of 4: X, a run of six Y that wraps into row 2, Z.
  std::vector<uint8_t> image = {1, 1, 2, 4, 'X', 0x01, 0x07, 0x05, 'Y', 0x02, 'Z', 0x03};
  DecodedImage d = decode_packed(image);
  EXPECT_EQ(d.rect, (Rect{1, 1, 2, 4}));
  const Cell x = make_cell('X', 1), y = make_cell('Y', 2), z = make_cell('Z', 3);
  EXPECT_EQ(d.cells, cells_of({x, y, y, y, y, y, y, z}));
}

TEST(Packed, RunsAreCutAt256) {
  const Cell c = make_cell(0xDB, 0x4E), d = make_cell(0xB0, 0x01);
  // 4 rows of 80: 257 of c (a run of 256, then a single) and 63 of d.
  std::vector<Cell> cells(257, c);
  cells.resize(320, d);
  EXPECT_EQ(encode_packed({1, 1, 4, 80}, cells),
            (std::vector<uint8_t>{1, 1, 4, 80, 0x07, 0xFF, 0xDB, 0x4E, 0xDB, 0x4E, 0x07, 62, 0xB0, 0x01}));
  // A whole 80 x 25 screen of one cell: seven runs of 256 and one of 208.
  std::vector<uint8_t> image = encode_packed({1, 1, 25, 80}, std::vector<Cell>(2000, c));
  EXPECT_EQ(image.size(), 4u + 8 * 4);
  EXPECT_EQ(decode_packed(image).cells, std::vector<Cell>(2000, c));
}

TEST(Packed, RoundTripsScreensOfManyShapes) {
  std::mt19937 rng(1992);
  for (int i = 0; i < 200; ++i) {
    const int top = 1 + static_cast<int>(rng() % 50), left = 1 + static_cast<int>(rng() % 80);
    const Rect r{top, left, top + static_cast<int>(rng() % (51 - top)),
                 left + static_cast<int>(rng() % (81 - left))};
    // Few distinct cells, so that runs of every length appear, some across rows.
    const int kinds = 1 + static_cast<int>(rng() % 4);
    std::vector<Cell> cells(static_cast<size_t>(r.height() * r.width()));
    Cell c = 0;
    for (Cell& cell : cells) {
      if (rng() % 5 == 0)
        c = make_cell(static_cast<uint8_t>(0x05 + rng() % kinds), static_cast<uint8_t>(rng() % 2));
      cell = c;
    }
    std::vector<uint8_t> image = encode_packed(r, cells);
    ASSERT_EQ(image.size() % 2, 0u);
    DecodedImage d = decode_packed(image);
    ASSERT_EQ(d.rect, r);
    ASSERT_EQ(d.cells, cells) << "case " << i;
  }
}

TEST(Packed, FollowsTheCardOnOverlongRunsAndTrailingWords) {
  // A run of six for a rectangle of four, then a word the decoder must not need.
  std::vector<uint8_t> image = {1, 1, 1, 4, 0x07, 0x05, 'Y', 0x02, 'Q', 0x01};
  EXPECT_EQ(decode_packed(image).cells, std::vector<Cell>(4, make_cell('Y', 2)));
}

TEST(Packed, NeverReadsPastItsInput) {
  // The bytes after the span would complete the image; the decoder must stop at the span's end.
  std::vector<uint8_t> bytes = {1, 1, 1, 2, 'A', 0x07, 'B', 0x07};
  EXPECT_THROW(decode_packed(std::span(bytes).first(6)), Error);
  EXPECT_THROW(decode_packed(std::span(bytes).first(7)), Error);  // half a word
  EXPECT_EQ(decode_packed(bytes).cells.size(), 2u);
}

struct BadImage {
  const char* what;
  std::vector<uint8_t> bytes;
  const char* message;
};

class PackedErrors : public testing::TestWithParam<BadImage> {};

TEST_P(PackedErrors, AreReported) {
  try {
    decode_packed(GetParam().bytes);
    FAIL() << "accepted: " << GetParam().what;
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PackedErrors,
    testing::Values(BadImage{"no rectangle", {1, 1, 1}, "4-byte rectangle"},
                    BadImage{"top 0", {0, 1, 1, 1, 'A', 7}, "not on a screen"},
                    BadImage{"bottom above top", {5, 1, 4, 1, 'A', 7}, "not on a screen"},
                    BadImage{"column 81", {1, 80, 1, 81, 'A', 7, 'B', 7}, "not on a screen"},
                    BadImage{"cells end early", {1, 1, 2, 2, 'A', 7, 'B', 7}, "after 2 of 4 cells"},
                    BadImage{
                        "escape without its cell", {1, 1, 1, 3, 'A', 7, 0x07, 0x01}, "after 1 of 3 cells"}));

}  // namespace
}  // namespace scrnlib
