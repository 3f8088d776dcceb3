// Exchange with other text-art tools: .bin, .xb (XBin), .ans (ANSI art), each with a SAUCE
// record, and .txt. Exports show the screen as it appears on a cleared 80-column screen (rows x
// 80 cells, blank light-grey-on-black cells outside the rectangle).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/scrnlib/screen.h"

namespace scrnlib {

// The 128-byte SAUCE00 record at the end of a file (text fields without their padding).
struct Sauce {
  std::string title, author, group, date;  // date CCYYMMDD
  uint32_t file_size = 0;                  // the data before the EOF byte
  uint8_t data_type = 0, file_type = 0;
  uint16_t tinfo1 = 0, tinfo2 = 0, tinfo3 = 0, tinfo4 = 0;
  uint8_t comments = 0, flags = 0;
  std::string tinfos;  // font name

  static constexpr uint8_t kCharacter = 1, kBinaryText = 5, kXBin = 6;
  static constexpr uint8_t kAnsi = 1;  // file type of kCharacter
};

inline constexpr size_t kSauceBytes = 128;
inline constexpr uint8_t kEof = 0x1A;

std::vector<uint8_t> encode_sauce(const Sauce& sauce);

// The data of a file and its SAUCE record, if it has one: the data stops before the comment
// block, the record and the EOF byte in front of them.
struct SauceSplit {
  std::span<const uint8_t> data;
  std::optional<Sauce> sauce;
};
SauceSplit split_sauce(std::span<const uint8_t> file);

// Exports. The screen must pass check_screen.
std::vector<uint8_t> export_bin(const Screen& screen);
std::vector<uint8_t> export_xb(const Screen& screen);
std::vector<uint8_t> export_ans(const Screen& screen);
// The cells an .ans export cannot carry (codes ANSI.SYS acts on: they go out as blanks), in
// row order, 1-based.
struct CellPosition {
  int row, column;
  bool operator==(const CellPosition&) const = default;
};
std::vector<CellPosition> ans_uncarried(const Screen& screen);
std::string export_txt(const Screen& screen);  // UTF-8 glyphs, trailing blanks dropped

// What an import makes of the picture: the name, effect and (when set) rows of the screen. The
// picture lands at row 1, column 1; without rows, the smallest of 25, 43 and 50 that holds it.
struct ImportOptions {
  std::string name;
  int effect = 0;
  std::optional<int> rows;
};

// Imports. The width comes from the file's SAUCE record when it has one (80 otherwise; .xb
// carries its own). Pictures wider than 80 or taller than 50 are refused with Error.
Screen import_bin(std::span<const uint8_t> file, const ImportOptions& options);
Screen import_xb(std::span<const uint8_t> file, const ImportOptions& options);
// ANSI art is read as ANSI.SYS shows it: SGR colours, cursor movement and positioning, CR/LF,
// tab, backspace, a wrap after the last column; anything else is skipped.
Screen import_ans(std::span<const uint8_t> file, const ImportOptions& options);

}  // namespace scrnlib
