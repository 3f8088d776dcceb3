/*
 * Builds a screen library as bytes and reads one back, checking it on the way. Writing makes two
 * passes: the first checks and packs each screen, the second fills the directory, as an image's
 * start is known only once the lengths of those before it are. Word indices count from the end of
 * the header, so word w lies at byte kHeaderBytes + 2 * w. Reading goes through header, marker,
 * directory and images, and a failed check throws Error, so the caller gets no partial list.
 */
#include "tools/scrnlib/library.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "pc/cp437.h"
#include "tools/scrnlib/packed.h"

namespace scrnlib {

namespace {

void put_word(std::vector<uint8_t>& out, size_t at, unsigned value) {
  out[at] = static_cast<uint8_t>(value & 0xFF);
  out[at + 1] = static_cast<uint8_t>(value >> 8 & 0xFF);
}

// Low byte first: 1Ah 00h gives 001Ah. The caller must have made sure that at + 1 lies inside b.
unsigned get_word(std::span<const uint8_t> b, size_t at) { return b[at] | unsigned{b[at + 1]} << 8; }

std::string shown(std::string_view name) { return "\"" + pc::cp437_to_utf8(name) + "\""; }

// Everything of check_screen except the name, which the library takes in its normal form.
void check_body(const Screen& s) {
  // check_screen would judge the name as given; the placeholder takes it out of the test, and
  // write_library puts the normal form through check_name instead.
  Screen named = s;
  named.name = "X";
  check_screen(named);
}

}  // namespace

std::vector<uint8_t> write_library(std::span<const Screen> screens) {
  const size_t n = screens.size();
  if (n > kMaxWordIndex) {
    throw Error("a library holds at most 32767 screens, not " + std::to_string(n));
  }
  std::vector<std::vector<uint8_t>> images;
  std::vector<std::string> names;
  for (size_t i = 0; i < n; ++i) {
    const Screen& s = screens[i];
    std::string name = normal_name(s.name);
    // For a name of nothing but 00h, find_last_not_of gives npos, and npos + 1 wraps to 0: an
    // empty view.
    std::string_view stored(name.data(), name.find_last_not_of('\0') + 1);
    try {
      if (name[0] == '\0') throw Error("the screen has no name");
      check_name(stored);
      check_body(s);
    } catch (const Error& e) {
      throw Error("screen " + std::to_string(i + 1) + " " + shown(s.name) + ": " + e.what());
    }
    names.push_back(std::move(name));
    images.push_back(encode_packed(s.rect, s.cells));
  }

  std::vector<uint8_t> out(kDirectoryOffset + kEntryBytes * n, 0);
  put_word(out, kHeaderBytes, static_cast<unsigned>(n));
  put_word(out, kHeaderBytes + 2, kLibraryMarker);
  size_t word = static_cast<size_t>(scrndisp::FirstImageWord(static_cast<int32_t>(n)));
  for (size_t i = 0; i < n; ++i) {
    const Screen& s = screens[i];
    const size_t length = images[i].size() / 2;
    // Only the start is limited here, not the end: an image of 2000 words at word 32000 is
    // accepted, but a screen after it would start at 34000 and is refused.
    if (word > kMaxWordIndex) {
      throw Error("screen " + std::to_string(i + 1) + " " + shown(s.name) + " would start at word " +
                  std::to_string(word) + ", past the last word an entry can address (32767)");
    }
    if (length > kMaxWordIndex) {
      throw Error("screen " + std::to_string(i + 1) + " " + shown(s.name) + " packs into " +
                  std::to_string(length) + " words, more than an entry can hold (32767)");
    }
    // Slot 0 holds the count and the marker, so the screen with index i goes to slot i + 1.
    const size_t e = kHeaderBytes + kEntryBytes * (i + 1);
    put_word(out, e + scrndisp::kEntryStart, static_cast<unsigned>(word));
    put_word(out, e + scrndisp::kEntryLength, static_cast<unsigned>(length));
    put_word(out, e + scrndisp::kEntryMode, scrndisp::ModeWord(s.effect, s.rows));
    std::copy(names[i].begin(), names[i].end(),
              out.begin() + static_cast<ptrdiff_t>(e + scrndisp::kEntryName));
    word += length;
  }
  // Must keep the order of the loop above and leave no gaps, or the start words would point at the
  // wrong images.
  for (const auto& image : images) out.insert(out.end(), image.begin(), image.end());

  // BSAVE-style: the length word cannot say more than FFFFh; nothing reads it.
  out[0] = 0xFD;
  put_word(out, 5, static_cast<unsigned>(std::min<size_t>(out.size() - kHeaderBytes, 0xFFFF)));
  return out;
}

bool has_library_marker(std::span<const uint8_t> bytes) {
  return bytes.size() >= kHeaderBytes + 4 && get_word(bytes, kHeaderBytes + 2) == kLibraryMarker;
}

std::vector<Entry> read_library(std::span<const uint8_t> bytes) {
  const size_t size = bytes.size();
  if (size < kHeaderBytes + 4) {
    throw Error("not a screen library: " + std::to_string(size) + " bytes is too short");
  }
  if (!has_library_marker(bytes)) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", get_word(bytes, kHeaderBytes + 2));
    throw Error(std::string("not a screen library: the marker is ") + buf + "h, not 001Ah");
  }
  // Comes after the marker test, so that a truncated library gets a different message from a file
  // of another kind.
  if (size < kDirectoryOffset) {
    throw Error("the library's header is cut short: " + std::to_string(size) + " of 21 bytes");
  }
  const unsigned n = get_word(bytes, kHeaderBytes);
  if (n > kMaxWordIndex) throw Error("the entry count " + std::to_string(n) + " is above 32767");
  if (kDirectoryOffset + kEntryBytes * n > size) {
    throw Error("the directory of " + std::to_string(n) + " entries runs past the end of the file");
  }
  const unsigned first_word = static_cast<unsigned>(scrndisp::FirstImageWord(static_cast<int32_t>(n)));
  std::vector<Entry> entries;
  entries.reserve(n);
  for (unsigned i = 1; i <= n; ++i) {
    const size_t e = kHeaderBytes + kEntryBytes * i;
    const unsigned start = get_word(bytes, e + scrndisp::kEntryStart);
    const unsigned length = get_word(bytes, e + scrndisp::kEntryLength),
                   mode = get_word(bytes, e + scrndisp::kEntryMode);
    const auto* stored = reinterpret_cast<const char*>(&bytes[e + scrndisp::kEntryName]);
    std::string name(stored, kNameLength);
    name.erase(name.find_last_not_of('\0') + 1);
    const std::string who = "entry " + std::to_string(i) + " " + shown(name) + ": ";
    try {
      check_name(name);
      if (normal_name(name) != std::string_view(stored, kNameLength)) {
        throw Error("the stored name is not capitalised, so the card can never find it");
      }
    } catch (const Error& err) {
      throw Error(who + err.what());
    }
    if (start > kMaxWordIndex || length > kMaxWordIndex) {
      throw Error(who + "start " + std::to_string(start) + " or length " + std::to_string(length) +
                  " is above 32767");
    }
    if (start < first_word) {
      throw Error(who + "its image at word " + std::to_string(start) + " lies inside the directory");
    }
    // The rectangle alone takes 2 words. A length of exactly 2 passes here, but decode_packed
    // refuses it, as a rectangle has at least one cell.
    if (length < 2) throw Error(who + "a length of " + std::to_string(length) + " words holds no image");
    if (kHeaderBytes + 2 * size_t{start} + 2 * size_t{length} > size) {
      throw Error(who + "its image (words " + std::to_string(start) + " to " +
                  std::to_string(start + length - 1) + ") runs past the end of the file");
    }
    Entry entry{static_cast<int>(start), static_cast<int>(length), {}};
    Screen& s = entry.screen;
    s.name = name;
    // Low byte effect, high byte rows: 1905h is effect 5 on a 25-row screen.
    s.effect = static_cast<int>(mode & 0xFF);
    s.rows = static_cast<int>(mode >> 8);
    if (!valid_rows(s.rows)) {
      throw Error(who + "rows " + std::to_string(s.rows) + " is not 25, 43 or 50");
    }
    try {
      // The span ends with the entry's own words, so an image coded too short fails instead of
      // running on into its neighbour.
      DecodedImage image = decode_packed(bytes.subspan(kHeaderBytes + 2 * size_t{start}, 2 * size_t{length}));
      s.rect = image.rect;
      s.cells = std::move(image.cells);
    } catch (const Error& err) {
      throw Error(who + err.what());
    }
    // decode_packed lets a rectangle reach row 80, as it is not told the screen's rows; the
    // tighter limit is applied here.
    if (s.rect.bottom > s.rows) {
      throw Error(who + "the image reaches row " + std::to_string(s.rect.bottom) + " of a " +
                  std::to_string(s.rows) + "-row screen");
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Searches in directory order, so among duplicate names the earliest wins. The result points into
// the caller's entries and lasts only as long as they do; nullptr means no match.
const Entry* find_entry(std::span<const Entry> entries, std::string_view name) {
  const std::string wanted = normal_name(name);
  for (const Entry& e : entries) {
    if (normal_name(e.screen.name) == wanted) return &e;
  }
  return nullptr;
}

}  // namespace scrnlib
