/*
 * Converts a screen between its UTF-8 text form and a grid of cells, each holding a code page 437
 * character in the low byte and a colour attribute above it. Reading first splits the text into
 * numbered lines, then walks them once with a single cursor: preamble, header, characters,
 * foreground digits, background digits. The header has to come first because its rectangle sizes
 * the grid, and the characters have to precede the digits, which are merged into cells already
 * filled. Problems are thrown as an Error carrying the file and line. Writing emits the same
 * sections in the same order.
 */
#include "tools/scrnlib/source.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>

#include "SCRNDISP/library_format.h"
#include "pc/cp437.h"

namespace scrnlib {

namespace {

// The text is a view into the caller's buffer, so that buffer must outlive the parser. Numbers
// start at 1.
struct Line {
  std::string_view text;
  int number;
};

std::string_view trim(std::string_view s) {
  size_t a = s.find_first_not_of(" \t");
  // A blank string has no first character to keep; without this return, substr would be given npos
  // and throw.
  if (a == std::string_view::npos) return {};
  size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

// A final line end does not produce an extra empty line: "a\r\nb\n" gives "a" and "b", while
// "a\n\n" gives "a" and "".
std::vector<Line> split_lines(std::string_view text) {
  std::vector<Line> lines;
  // A byte order mark left in place would hide a '#' at the start of the first line from the
  // preamble test.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  int number = 1;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back({line, number++});
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The whole string must be a number: "25x", "+5", an empty string and a value too big for int all
// give nullopt. A minus sign is accepted, so callers check the range themselves.
std::optional<int> parse_int(std::string_view s) {
  int value = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
  return value;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string code_point(char32_t cp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
  return buf;
}

class Parser {
 public:
  Parser(std::string_view text, const std::string& file) : lines_(split_lines(text)), file_(file) {}

  Screen parse() {
    Screen s;
    // Blank lines count as preamble too and are kept as they stand, so that writing the screen
    // back reproduces them.
    while (at_ < lines_.size() && is_preamble(lines_[at_].text)) {
      s.preamble.emplace_back(lines_[at_++].text);
    }
    parse_header(s);
    const int h = s.rect.height(), w = s.rect.width();
    s.cells.assign(static_cast<size_t>(h) * w, 0);
    for (int y = 0; y < h; ++y) parse_chars(next_line("chars", y, h), s, y);
    expect_label("fg:");
    for (int y = 0; y < h; ++y) parse_digits(next_line("fg", y, h), s, y, 0);
    expect_label("bg:");
    for (int y = 0; y < h; ++y) parse_digits(next_line("bg", y, h), s, y, 4);
    // Blank lines may follow the last block, but not sit inside or between blocks, where each line
    // is taken as data or a label.
    for (; at_ < lines_.size(); ++at_) {
      if (!trim(lines_[at_].text).empty()) fail(lines_[at_].number, "unexpected text after the bg block");
    }
    return s;
  }

 private:
  static bool is_preamble(std::string_view t) { return t.empty() || t.front() == '#' || trim(t).empty(); }

  [[noreturn]] void fail(int line, const std::string& message) const {
    throw Error(file_ + ":" + std::to_string(line) + ": " + message);
  }
  int end_line() const { return lines_.empty() ? 1 : lines_.back().number + 1; }

  // Keys may come in any order, with blank lines between them. The loop stops with the cursor on
  // "chars:", and the checks that need several keys run after it.
  void parse_header(Screen& s) {
    int name_line = 0, effect_line = 0, rows_line = 0, rect_line = 0;
    for (;; ++at_) {
      if (at_ == lines_.size()) fail(end_line(), "the file ends before 'chars:'");
      const Line& line = lines_[at_];
      std::string_view t = trim(line.text);
      if (t.empty()) continue;
      if (t == "chars:") break;
      if (t.front() == '#') fail(line.number, "comments are allowed only before the header");
      // Only the first colon separates, so "name: a:b" has the value "a:b".
      size_t colon = t.find(':');
      if (colon == std::string_view::npos) fail(line.number, "expected 'key: value'");
      std::string_view key = trim(t.substr(0, colon)), value = trim(t.substr(colon + 1));
      // Zero means not seen yet, which works because line numbers start at 1. The stored number
      // also lets a later check report the line of the key.
      auto once = [&](int& seen) {
        if (seen) fail(line.number, "'" + std::string(key) + ":' given twice");
        seen = line.number;
      };
      if (key == "name") {
        once(name_line);
        s.name = parse_name(value, line.number);
      } else if (key == "effect") {
        once(effect_line);
        s.effect = parse_effect(value, line.number);
      } else if (key == "rows") {
        once(rows_line);
        auto v = parse_int(value);
        if (!v || !valid_rows(*v)) fail(line.number, "rows must be 25, 43 or 50");
        s.rows = *v;
      } else if (key == "rect") {
        once(rect_line);
        s.rect = parse_rect(value, line.number);
      } else {
        fail(line.number, "unknown key '" + std::string(key) + "'");
      }
    }
    const int chars_line = lines_[at_++].number;
    if (!name_line) fail(chars_line, "missing 'name:' before 'chars:'");
    if (!effect_line) fail(chars_line, "missing 'effect:' before 'chars:'");
    if (!rows_line) fail(chars_line, "missing 'rows:' before 'chars:'");
    if (!rect_line) fail(chars_line, "missing 'rect:' before 'chars:'");
    // This waits until the whole header is read because "rect" may come before "rows". With rows
    // 25, a rectangle ending at row 26 is refused here at the latest.
    if (s.rect.bottom > s.rows) {
      fail(rect_line, "the rectangle's bottom row " + std::to_string(s.rect.bottom) + " is below row " +
                          std::to_string(s.rows));
    }
  }

  // A number 0-255, or the name of one of the effects.
  int parse_effect(std::string_view value, int line) const {
    if (auto named = scrndisp::EffectNamed(value)) return scrndisp::EffectNumber(*named);
    auto v = parse_int(value);
    if (!v || *v < 0 || *v > 255) fail(line, "effect must be a number 0-255 or an effect's name");
    return *v;
  }

  std::string parse_name(std::string_view value, int line) const {
    std::string bytes;
    size_t pos = 0;
    while (pos < value.size()) {
      auto cp = pc::next_utf8(value, pos);
      if (!cp) fail(line, "the name is not valid UTF-8");
      auto code = pc::unicode_to_cp437(*cp);
      if (!code) fail(line, "the name holds " + code_point(*cp) + ", which is not in code page 437");
      bytes += static_cast<char>(*code);
    }
    try {
      // Its error knows nothing of the source, so it is caught and thrown again with the file and
      // line in front.
      check_name(bytes);
    } catch (const Error& e) {
      fail(line, e.what());
    }
    return bytes;
  }

  Rect parse_rect(std::string_view value, int line) const {
    int v[4];
    int n = 0;
    for (value = trim(value); !value.empty(); value = trim(value)) {
      // The last number has no blank after it; min turns the resulting npos into the length of
      // what is left.
      size_t end = std::min(value.find_first_of(" \t"), value.size());
      auto number = parse_int(value.substr(0, end));
      // Testing n before the store keeps a fifth number from being written past the end of v.
      if (!number || n == 4) fail(line, "rect must be four numbers: top left bottom right");
      v[n++] = *number;
      value.remove_prefix(end);
    }
    if (n != 4) fail(line, "rect must be four numbers: top left bottom right");
    Rect r{v[0], v[1], v[2], v[3]};
    // Both ends are inclusive, so top may equal bottom and left may equal right.
    if (r.top < 1 || r.left < 1 || r.top > r.bottom || r.left > r.right || r.bottom > kMaxRows ||
        r.right > kColumns) {
      fail(line, "the rectangle must have 1 <= top <= bottom <= rows and 1 <= left <= right <= 80");
    }
    return r;
  }

  // Here y is the number of lines of the block already read, which is what the message reports.
  const Line& next_line(const char* block, int y, int h) {
    if (at_ == lines_.size()) {
      fail(end_line(), std::string("the file ends after ") + std::to_string(y) + " of " + std::to_string(h) +
                           " " + block + " lines");
    }
    return lines_[at_++];
  }

  void expect_label(const char* label) {
    if (at_ == lines_.size()) fail(end_line(), std::string("the file ends before '") + label + "'");
    const Line& line = lines_[at_++];
    if (trim(line.text) != label) fail(line.number, std::string("expected '") + label + "'");
  }

  // The line is not trimmed, since spaces are glyphs. Only the outer bars are removed, so a '|'
  // between them is an ordinary glyph; the length test stops a lone '|' from serving as both bars.
  void parse_chars(const Line& line, Screen& s, int y) const {
    const int w = s.rect.width();
    std::string_view t = line.text;
    if (t.size() < 2 || t.front() != '|' || t.back() != '|') {
      fail(line.number, "a chars line is '|', " + std::to_string(w) + " glyphs and '|'");
    }
    t = t.substr(1, t.size() - 2);
    size_t pos = 0;
    int x = 0;
    while (pos < t.size()) {
      // Width is counted in glyphs, not bytes, as one glyph may take several bytes. Checking
      // before the store keeps a long line from spilling into the next row's cells.
      if (x == w) fail(line.number, "more than " + std::to_string(w) + " glyphs between the bars");
      auto cp = pc::next_utf8(t, pos);
      if (!cp) fail(line.number, "glyph " + std::to_string(x + 1) + " is not valid UTF-8");
      auto code = pc::unicode_to_cp437(*cp);
      if (!code) {
        fail(line.number,
             "glyph " + std::to_string(x + 1) + " is " + code_point(*cp) + ", which is not in code page 437");
      }
      s.cells[static_cast<size_t>(y) * w + x] = *code;
      ++x;
    }
    if (x != w) {
      fail(line.number, std::to_string(x) + " glyphs between the bars, expected " + std::to_string(w));
    }
  }

  // Shift 0 puts the digit in bits 8-11 (foreground), shift 4 in bits 12-15 (background).
  // Character 0x41 with fg E and bg 1 becomes 0x0E41, then 0x1E41. The digit is ORed in, so those
  // bits must still be zero, as parse_chars leaves them.
  void parse_digits(const Line& line, Screen& s, int y, int shift) const {
    const int w = s.rect.width();
    std::string_view t = line.text;
    if (t.size() != static_cast<size_t>(w)) {
      fail(line.number,
           std::to_string(t.size()) + " characters, expected " + std::to_string(w) + " hex digits");
    }
    for (int x = 0; x < w; ++x) {
      int v = hex_value(t[x]);
      if (v < 0) fail(line.number, "column " + std::to_string(x + 1) + " is not a hex digit 0-F");
      s.cells[static_cast<size_t>(y) * w + x] |= static_cast<Cell>(v << (8 + shift));
    }
  }

  std::vector<Line> lines_;
  // Held by reference, so the string must live as long as the parser.
  const std::string& file_;
  size_t at_ = 0;
};

}  // namespace

Screen parse_source(std::string_view text, const std::string& file) { return Parser(text, file).parse(); }

// The effect is written as its number even if the source gave a name, and the keys come out in a
// fixed order whatever order they were read in.
std::string format_source(const Screen& s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  const Rect& r = s.rect;
  const int h = r.height(), w = r.width();
  // Five bytes a cell allow three for the glyph in UTF-8 and one for each hex digit; 256 more go
  // towards the header and labels.
  out.reserve(static_cast<size_t>(h) * w * 5 + 256);
  // A comment that ends in CR keeps it: the reader takes a CR before the line end as a CRLF.
  for (const std::string& line : s.preamble)
    out += line + (!line.empty() && line.back() == '\r' ? "\r\n" : "\n");
  out += "name: " + pc::cp437_to_utf8(s.name) + "\n";
  out += "effect: " + std::to_string(s.effect) + "\n";
  out += "rows: " + std::to_string(s.rows) + "\n";
  out += "rect: " + std::to_string(r.top) + " " + std::to_string(r.left) + " " + std::to_string(r.bottom) +
         " " + std::to_string(r.right) + "\n";
  out += "chars:\n";
  for (int y = 0; y < h; ++y) {
    out += '|';
    for (int x = 0; x < w; ++x) pc::append_utf8(out, pc::cp437_to_unicode(cell_char(s.cells[y * w + x])));
    out += "|\n";
  }
  // The reverse of parse_digits: attribute 0x1E gives E in the fg block and 1 in the bg block.
  for (int shift : {0, 4}) {
    out += shift == 0 ? "fg:\n" : "bg:\n";
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) out += kHex[(cell_attr(s.cells[y * w + x]) >> shift) & 0xF];
      out += '\n';
    }
  }
  return out;
}

}  // namespace scrnlib
