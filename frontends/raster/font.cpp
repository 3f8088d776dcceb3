/*
 * Loads a PSF console font, plain or gzipped, and arranges its 8x16 glyphs in code page 437 order.
 * The bytes are read and inflated under a size bound, then a parser for the PSF version checks
 * them and yields a PsfContents, from which Font::parse picks a glyph for each code. PsfContents
 * points into the byte vector without owning it, so the vector must outlive it. The parsers return
 * bare messages, and Font::parse adds the font's name.
 */
#include "frontends/raster/font.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "frontends/raster/gunzip.h"
#include "pc/cp437.h"

namespace frontends::raster {

namespace {

// Generous for any console font (512 glyphs of 32x32 are 64 KiB); guards against a huge or
// hostile file being read or inflated without bound.
constexpr size_t kMaxFontBytes = 1 << 20;

host::Result<std::vector<uint8_t>> read_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return host::fail("font " + path + ": " + std::strerror(errno));
  // Failures are collected here so that one close() serves every path; the message is built before
  // close() can change errno.
  std::string error;
  std::vector<uint8_t> out;
  struct stat st {};
  // Asking the open descriptor, not the path, makes the checks apply to the very file that is
  // read.
  if (::fstat(fd, &st) != 0) {
    error = "font " + path + ": " + std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    // A pipe or device has no meaningful size to bound the read by.
    error = "font " + path + ": not a regular file";
  } else if (static_cast<uint64_t>(st.st_size) > kMaxFontBytes) {
    error = "font " + path + ": too large for a console font";
  } else {
    out.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < out.size()) {
      // read() may deliver less than asked for, so the loop goes on until the size from fstat() is
      // reached. A return of 0 before that means the file became shorter.
      ssize_t n = ::read(fd, out.data() + got, out.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error = "font " + path + ": " + (n < 0 ? std::strerror(errno) : "file shrank while read");
        break;
      }
      got += static_cast<size_t>(n);
    }
  }
  ::close(fd);
  if (!error.empty()) return host::fail(error);
  return out;
}

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// What a PSF file holds once its header is checked: the glyph bitmaps (16 bytes each) and,
// when it has one, which code points each glyph draws.
struct PsfContents {
  size_t count = 0;
  const uint8_t* glyphs = nullptr;
  bool has_table = false;
  std::unordered_map<char32_t, size_t> glyph_of;  // the first glyph listed for a code point
};

// emplace() leaves an existing entry alone: if glyphs 5 and 9 both list U+0041, glyph 5 keeps it.
void note(PsfContents& c, char32_t cp, size_t glyph) { c.glyph_of.emplace(cp, glyph); }

host::Result<PsfContents> parse_psf1(const std::vector<uint8_t>& d) {
  PsfContents c;
  if (d.size() < 4) return host::fail("truncated header");
  uint8_t mode = d[2];
  if (d[3] != kGlyphHeight) return host::fail("glyphs are " + std::to_string(d[3]) + " lines high, not 16");
  c.count = (mode & 0x01) ? 512 : 256;
  c.has_table = (mode & 0x06) != 0;
  // The glyphs follow a 4-byte header, so the table starts at 4100 for 256 glyphs and at 8196 for
  // 512.
  size_t table_at = 4 + c.count * kGlyphHeight;
  if (d.size() < table_at) return host::fail("truncated glyph data");
  c.glyphs = d.data() + 4;
  if (!c.has_table) return c;
  // Per glyph: code points, optionally FFFEh and combining sequences (ignored), then FFFFh.
  size_t pos = table_at;
  for (size_t g = 0; g < c.count; ++g) {
    bool in_sequences = false;
    for (;;) {
      // Checked before every two-byte read, so a table without its last FFFFh ends in an error and
      // not past the buffer.
      if (pos + 2 > d.size()) return host::fail("truncated Unicode table");
      uint16_t v = le16(&d[pos]);
      pos += 2;
      if (v == 0xFFFF) break;
      if (v == 0xFFFE)
        in_sequences = true;
      else if (!in_sequences)
        note(c, v, g);
    }
  }
  return c;
}

host::Result<PsfContents> parse_psf2(const std::vector<uint8_t>& d) {
  PsfContents c;
  if (d.size() < 32) return host::fail("truncated header");
  uint32_t header_size = le32(&d[8]), flags = le32(&d[12]), length = le32(&d[16]);
  uint32_t char_size = le32(&d[20]), height = le32(&d[24]), width = le32(&d[28]);
  if (width != kGlyphWidth || height != kGlyphHeight)
    return host::fail("glyphs are " + std::to_string(width) + "x" + std::to_string(height) + ", not 8x16");
  // The header must be known to fit before it is subtracted, or the unsigned difference would
  // wrap. Dividing the remaining bytes avoids multiplying an unchecked length: 4128 bytes with a
  // 32-byte header leave 4096, enough for 256 glyphs.
  if (char_size != kGlyphHeight || header_size < 32 || length == 0 || length > 0x10000 ||
      header_size > d.size() || (d.size() - header_size) / char_size < length) {
    return host::fail("inconsistent header or truncated glyph data");
  }
  c.count = length;
  c.glyphs = d.data() + header_size;
  c.has_table = (flags & 0x01) != 0;
  if (!c.has_table) return c;
  // Per glyph: UTF-8 code points, optionally FEh and combining sequences (ignored), then FFh.
  size_t pos = header_size + static_cast<size_t>(length) * char_size;
  std::string_view all(reinterpret_cast<const char*>(d.data()), d.size());
  for (size_t g = 0; g < c.count; ++g) {
    bool in_sequences = false;
    for (;;) {
      if (pos >= d.size()) return host::fail("truncated Unicode table");
      // FFh and FEh do not occur in UTF-8, so they can be tested before decoding.
      if (d[pos] == 0xFF) {
        ++pos;
        break;
      }
      if (d[pos] == 0xFE) {
        in_sequences = true;
        ++pos;
        continue;
      }
      auto cp = pc::next_utf8(all, pos);
      if (!cp) return host::fail("malformed UTF-8 in the Unicode table");
      if (!in_sequences) note(c, *cp, g);
    }
  }
  return c;
}

host::Result<PsfContents> parse_psf(const std::vector<uint8_t>& d) {
  // The two magic numbers select the format, each after a size check that covers its bytes.
  if (d.size() >= 2 && d[0] == 0x36 && d[1] == 0x04) return parse_psf1(d);
  if (d.size() >= 4 && le32(d.data()) == 0x864AB572) return parse_psf2(d);
  return host::fail("not a PSF console font");
}

// Other code points fonts use for a code page 437 glyph than the one pc::cp437_to_unicode
// gives.
std::vector<char32_t> alternates(uint8_t code) {
  // Some codes serve two characters: E1h is both sharp s and beta, so a font that has just the
  // beta still fills it. Order matters where several are given, as the first one found wins.
  switch (code) {
    case 0x0E: return {0x266C};
    case 0x10: return {0x25B6};
    case 0x11: return {0x25C0};
    case 0x1C: return {0x2319};
    case 0x8F: return {0x212B};
    case 0xE1: return {0x03B2};
    case 0xE6: return {0x03BC};
    case 0xEA: return {0x2126};
    case 0xED: return {0x2205, 0x2300, 0x00F8};
    case 0xEE: return {0x2208};
    case 0xF9: return {0x22C5};
    case 0xFA: return {0x22C5};
    case 0xFE: return {0x220E};
    default: return {};
  }
}

// A hollow box, six pixels wide and eleven rows high (rows 2 to 12).
constexpr Glyph kMissingGlyph = {0,    0,    0x7E, 0x42, 0x42, 0x42, 0x42, 0x42,
                                 0x42, 0x42, 0x42, 0x42, 0x7E, 0,    0,    0};

}  // namespace

host::Result<Font> Font::load(const std::string& path) {
  auto bytes = read_file(path);
  if (!bytes) return host::fail(bytes.error());
  if (!is_gzip(*bytes)) return parse(*bytes, path);
  // The bound applies again to the inflated data, since a small compressed file can expand far
  // beyond it.
  auto inflated = gunzip(*bytes, kMaxFontBytes, "a console font holds");
  if (!inflated) return host::fail("font " + path + ": " + inflated.error());
  return parse(*inflated, path);
}

host::Result<Font> Font::parse(const std::vector<uint8_t>& d, const std::string& name) {
  auto parsed = parse_psf(d);
  if (!parsed) return host::fail("font " + name + ": " + parsed.error());
  const PsfContents& c = *parsed;

  Font font;
  auto copy = [&](uint8_t code, size_t g) {
    // The bitmap is copied, so the font does not depend on d afterwards. The index is below
    // c.count in both uses, which the parsers have checked against the file size.
    std::memcpy(font.glyphs_[code].data(), c.glyphs + g * kGlyphHeight, kGlyphHeight);
  };
  for (int i = 0; i < 256; ++i) {
    auto code = static_cast<uint8_t>(i);
    // 00h and FFh are blank in the PC's character ROM, whatever a font draws for the code
    // points they are given.
    if (code == 0x00 || code == 0xFF) continue;
    // Position alone decides here: of 512 glyphs the first 256 are considered, while a PSF2 font
    // of 128 fills 01h to 7Fh and has 80h to FEh listed as missing.
    if (!c.has_table) {
      // No table: a ROM dump, already in code page 437 order.
      if (code < c.count)
        copy(code, code);
      else
        font.missing_.push_back(code);
      continue;
    }
    std::vector<char32_t> wanted{pc::cp437_to_unicode(code)};
    for (char32_t a : alternates(code)) wanted.push_back(a);
    // The replacement character comes last, so it is used only when neither the standard code
    // point nor an alternate has a glyph.
    wanted.push_back(0xFFFD);
    bool found = false;
    for (size_t k = 0; k < wanted.size() && !found; ++k) {
      auto it = c.glyph_of.find(wanted[k]);
      if (it == c.glyph_of.end()) continue;
      copy(code, it->second);
      found = true;
      // For code 10h there are three candidates; a match at k = 2 is U+FFFD, so the code gets a
      // picture and still counts as missing.
      if (k + 1 == wanted.size()) font.missing_.push_back(code);  // only the replacement glyph
    }
    if (!found) {
      font.glyphs_[code] = kMissingGlyph;
      font.missing_.push_back(code);
    }
  }
  return font;
}

}  // namespace frontends::raster
