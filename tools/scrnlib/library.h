// The screen library: a directory of named screens and their packed images in one file, laid
// out as SCRNDISP/library_format.h has it (the card reads it by the same names).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "SCRNDISP/library_format.h"
#include "tools/scrnlib/screen.h"

namespace scrnlib {

// The format's sizes as the tool counts bytes.
inline constexpr size_t kHeaderBytes = scrndisp::kHeaderBytes;
inline constexpr size_t kDirectoryOffset = scrndisp::kFirstEntryByte;
inline constexpr size_t kEntryBytes = scrndisp::kEntryBytes;
inline constexpr uint16_t kLibraryMarker = scrndisp::kLibraryMarker;
inline constexpr int kMaxWordIndex = scrndisp::kMaxWordIndex;

struct Entry {
  int start = 0;   // word index of the image
  int length = 0;  // words, the image's 2 rectangle words included
  Screen screen;   // named as stored: capitalised, without the 00h padding
};

// Lays out a library of the screens in the order given, names in the card's normal form.
// Throws Error for a screen that fails check_screen or for a library beyond the format's limits
// (more than 32767 entries, an image starting past word 32767 or longer than 32767 words).
std::vector<uint8_t> write_library(std::span<const Screen> screens);

// True when the bytes carry the library marker where a library has it.
bool has_library_marker(std::span<const uint8_t> bytes);

// Reads and checks a whole library: the header, the marker, every entry (its image inside the
// file and after the directory, rows 25/43/50, a name the card can find) and every image.
// Throws Error naming the entry at fault.
std::vector<Entry> read_library(std::span<const uint8_t> bytes);

// The card's lookup: the first entry whose stored name equals the normal form of `name`.
const Entry* find_entry(std::span<const Entry> entries, std::string_view name);

}  // namespace scrnlib
