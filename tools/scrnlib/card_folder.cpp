/*
 * Builds a card's picture library and greeting from a folder. make_own_card parses the folder's
 * TOML file, splits the base library into entries, puts the named pictures into their places and
 * writes a new library in the same order. For each picture, the place is looked up first, because
 * its name, size and position decide how the file is converted, moved and checked. Problems with
 * the folder's files are thrown as CardError, whose text is cut to one line and, where it can,
 * starts with the position in the card file.
 */
#include "tools/scrnlib/card_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <toml++/toml.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>

#include "QMR92/greeting.h"
#include "pc/cp437.h"
#include "tools/scrnlib/file_io.h"
#include "tools/scrnlib/interchange.h"
#include "tools/scrnlib/library.h"
#include "tools/scrnlib/photo.h"
#include "tools/scrnlib/source.h"

namespace fs = std::filesystem;

namespace scrnlib {

namespace {

// "scrnlib: " and the line in 80 columns.
constexpr size_t kMaxColumns = 71;

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx), taking each character as one
// column: a two-byte "é" counts 1.
size_t columns(std::string_view utf8) {
  size_t n = 0;
  for (char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

std::string one_line(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  if (columns(text) <= kMaxColumns) return text;
  // Stops at the first byte of the 69th character, so 68 characters and "..." make 71 columns and
  // no UTF-8 sequence is split.
  size_t cut = 0;
  for (size_t n = 0; cut < text.size(); ++cut) {
    if ((static_cast<unsigned char>(text[cut]) & 0xC0) != 0x80 && ++n > kMaxColumns - 3) break;
  }
  return text.substr(0, cut) + "...";
}

std::string at(const toml::source_region& where) {
  return std::string(kCardFile) + ":" + std::to_string(where.begin.line) + ":" +
         std::to_string(where.begin.column) + ": ";
}

// A regular file of the folder, whole, or CardError naming it as card.toml does.
std::vector<uint8_t> read_bounded(const fs::path& path, const std::string& shown, uintmax_t max_bytes,
                                  const std::string& where) {
  auto fail = [&](const std::string& why) { return CardError(where + shown + ": " + why); };
  // O_NONBLOCK keeps the open from hanging on a FIFO before the type check can refuse it. Type and
  // size are then taken from the descriptor, so they belong to the very file that is read.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) throw fail(errno == ENOENT ? "no such file" : std::strerror(errno));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw fail(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) throw fail("not a regular file");
  if (static_cast<uintmax_t>(st.st_size) > max_bytes)
    throw fail("larger than " + std::to_string(max_bytes >> 20) + " MiB");
  std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
  size_t done = 0;
  // read may deliver less than asked or be interrupted. If the file shrank since fstat, the loop
  // ends early and the result is cut to what arrived.
  while (done < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw fail(std::strerror(errno));
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

std::string lower_extension(const std::string& file) {
  std::string ext = fs::path(file).extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// Edit distance, for naming the places nearest a mistyped one first.
size_t distance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    // One row of the edit-distance table is reused: row[j] still holds the value for the previous
    // character of a, and diagonal keeps the old row[j - 1], which has just been overwritten.
    // "CAT" and "CART" are 1 apart.
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

std::string trimmed_name(const std::string& stored) { return stored.substr(0, stored.find('\0')); }

// "no picture X; the card has A, B, ..." with as many of the places as the line holds,
// the nearest first.
std::string unknown_place(const std::string& where, const std::string& key,
                          const std::vector<Entry>& entries) {
  std::vector<std::string> names;
  for (const Entry& e : entries) names.push_back(pc::cp437_to_utf8(trimmed_name(normal_name(e.screen.name))));
  std::string upper = key;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Equally near names keep their library order. The upper-case copy serves only the ranking; the
  // message quotes the key as typed.
  std::stable_sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
    return distance(upper, a) < distance(upper, b);
  });
  std::string line = where + "no picture \"" + key + "\"; the card has";
  const std::string more = ", ...";
  for (size_t i = 0; i < names.size(); ++i) {
    std::string next = (i ? ", " : " ") + names[i];
    // Room for ", ..." is reserved unless this is the last name. At 60 columns a name adding 8
    // would need 73, so the list stops there; as the last name it fits with 68.
    if (columns(line) + columns(next) + (i + 1 < names.size() ? more.size() : 0) > kMaxColumns) {
      line += more;
      break;
    }
    line += next;
  }
  return line;
}

std::string size_of(const Rect& r) { return std::to_string(r.width()) + " x " + std::to_string(r.height()); }

// The picture read as its kind is, under its place's name, effect and rows.
Screen read_picture(const std::string& ext, const std::vector<uint8_t>& bytes, const std::string& file,
                    const Screen& place) {
  const ImportOptions options{place.name, place.effect, place.rows};
  if (ext == ".scr") {
    Screen s =
        parse_source(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), file);
    // A .scr source keeps everything else it states; only its name gives way to the place's.
    s.name = place.name;
    return s;
  }
  if (ext == ".ans") return import_ans(bytes, options);
  if (ext == ".xb") return import_xb(bytes, options);
  if (ext == ".bin") return import_bin(bytes, options);
  // Whatever is left is a photo, since picture_for admits only the listed extensions.
  return import_photo(bytes, {options, Fit::pad, place.rect});
}

// One picture of the folder for the place `place`.
Screen picture_for(const fs::path& dir, const std::string& file, const Screen& place,
                   const std::string& where) {
  const std::string ext = lower_extension(file);
  static const std::set<std::string> kinds = {".scr", ".ans", ".xb", ".bin", ".png", ".jpg", ".jpeg"};
  if (!kinds.count(ext)) throw CardError(where + "\"" + file + "\" is not .scr .ans .xb .bin .png or .jpg");
  const fs::path path = fs::path(file).is_absolute() ? fs::path(file) : dir / file;
  const std::vector<uint8_t> bytes = read_bounded(path, file, kMaxFileBytes, where);
  Screen s;
  try {
    s = read_picture(ext, bytes, file, place);
  } catch (const Error& e) {
    throw CardError(where + file + ": " + e.what());
  }
  // Only the sizes are compared, not the positions; a smaller picture is accepted.
  if (s.rect.height() > place.rect.height() || s.rect.width() > place.rect.width())
    throw CardError(where + file + " is " + size_of(s.rect) + ", larger than its place's " +
                    size_of(place.rect));
  // Imported art and photos land at row 1, column 1: they go where their place starts.
  if (ext != ".scr")
    s.rect = {place.rect.top, place.rect.left, place.rect.top + s.rect.height() - 1,
              place.rect.left + s.rect.width() - 1};
  // Checked after the move, on the final rectangle: art 3 rows high in a place starting at row 5
  // now covers rows 5 to 7.
  try {
    check_screen(s);
  } catch (const Error& e) {
    throw CardError(where + file + ": " + e.what());
  }
  return s;
}

// The greeting's value in code page 437.
std::string greeting_of(const toml::node& node) {
  const auto* value = node.as_string();
  if (!value) throw CardError(at(node.source()) + "greeting is text in quotes");
  auto bytes = qmr92::GreetingToCp437(value->get());
  if (!bytes) {
    std::string why = bytes.error();
    if (why.rfind("--greeting: ", 0) == 0) why = why.substr(12);
    const std::string named = at(node.source()) + "greeting: " + why;
    // If the line is too long, the word "greeting" goes first, so that less of the reason is lost
    // when CardError cuts it.
    throw CardError(columns(named) <= kMaxColumns ? named : at(node.source()) + why);
  }
  return *bytes;
}

// Each picture of [pictures] into its place among the entries; the number put.
int put_pictures(const fs::path& dir, const toml::table& pictures, std::vector<Entry>& entries) {
  std::map<std::string, std::string> seen;  // place -> the key that filled it
  for (auto&& [place_key, file_node] : pictures) {
    const std::string place_name(place_key.str());
    const std::string where = at(place_key.source());
    const Entry* place = find_entry(entries, place_name);
    if (!place) throw CardError(unknown_place(where, place_name, entries));
    const auto* file = file_node.as_string();
    if (!file) throw CardError(at(file_node.source()) + place_name + ": the picture's file name, in quotes");
    // Places are compared by normal name, so two keys that TOML takes as different can still name
    // one place; the second is refused.
    auto [it, fresh] = seen.emplace(normal_name(place_name), place_name);
    if (!fresh) throw CardError(where + place_name + " is " + it->second + "'s place, given twice");
    Screen picture = picture_for(dir, file->get(), place->screen, at(file_node.source()));
    // place points to a const Entry, so the entry is found again by its address to be changed. The
    // vector must not grow or shrink while place is in use.
    for (Entry& e : entries)
      if (&e == place) e.screen = std::move(picture);
  }
  return static_cast<int>(seen.size());
}

}  // namespace

CardError::CardError(const std::string& what) : Error(one_line(what)) {}

OwnCard make_own_card(const fs::path& dir, std::span<const uint8_t> base) {
  const std::vector<uint8_t> text = read_bounded(dir / kCardFile, kCardFile, kMaxCardFileBytes, "");
  toml::table card;
  try {
    card = toml::parse(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()),
                       std::string_view(kCardFile));
  } catch (const toml::parse_error& e) {
    throw CardError(at(e.source()) + std::string(e.description()));
  }
  std::vector<Entry> entries = read_library(base);
  OwnCard out;
  // Both keys are optional: an empty card gives the base pictures written out again. An unknown
  // key is an error, so a misspelt one does not go unnoticed.
  for (auto&& [key, node] : card) {
    const std::string name(key.str());
    if (name == "greeting") {
      out.greeting = greeting_of(node);
    } else if (name == "pictures") {
      const toml::table* pictures = node.as_table();
      if (!pictures)
        throw CardError(at(node.source()) + "pictures is a table: [pictures], then NAME = \"file\"");
      out.replaced = put_pictures(dir, *pictures, entries);
    } else {
      throw CardError(at(key.source()) + "unknown key \"" + name + "\" (greeting, [pictures])");
    }
  }
  std::vector<Screen> screens;
  screens.reserve(entries.size());
  // The screens are moved out, so entries is of no further use after this loop.
  for (Entry& e : entries) screens.push_back(std::move(e.screen));
  try {
    out.library = write_library(screens);
  } catch (const Error& e) {
    throw CardError(std::string("the pictures do not fit in a library: ") + e.what());
  }
  return out;
}

}  // namespace scrnlib
