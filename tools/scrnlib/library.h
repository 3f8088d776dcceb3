// The screen library: a directory of named screens and their packed images in one file.
//
//   bytes 0-6    header (written BSAVE-style: FDh, segment 0, offset 0, length of the rest)
//   word 0       N, the number of entries          (word k is at byte 7 + 2k)
//   word 1       001Ah, the library marker
//   words 2-6    reserved, zero
//   words 7i..   entry i = 1..N: start word, length in words, ModeWord, 8-byte name
//   then         the packed images, in entry order
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "tools/scrnlib/screen.h"

namespace scrnlib {

inline constexpr size_t kHeaderBytes = 7;
inline constexpr size_t kDirectoryOffset = 21;  // entry 1: the header, N, marker, reserved bytes
inline constexpr size_t kEntryBytes = 14;
inline constexpr uint16_t kLibraryMarker = 0x001A;
inline constexpr int kMaxWordIndex = 32767;  // the largest start, length and entry count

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
