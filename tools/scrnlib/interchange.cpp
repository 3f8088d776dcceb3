/*
 * Writes a screen as raw cells, XBin, ANSI text or UTF-8 text, and reads the first three back. The
 * exports start from full_screen, 80 columns wide, and all but the UTF-8 one pass through
 * with_sauce, which adds a 1Ah byte and a SAUCE record. The imports first cut that record off with
 * split_sauce; the raw and ANSI ones also take sizes from it. The decoded cells then go to
 * make_screen, which chooses the number of rows and runs check_screen. ANSI input is drawn by
 * AnsScreen, a small model of the cursor and the current attribute.
 */
#include "tools/scrnlib/interchange.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "pc/cp437.h"

namespace scrnlib {

namespace {

constexpr char kSauceId[] = "SAUCE00";
constexpr char kComntId[] = "COMNT";
constexpr char kXbinId[] = "XBIN\x1A";
// The table swaps bits 0 and 2, so 3 (011) becomes 6 (110) and 6 becomes 3 again; this is why one
// table serves export and import.
constexpr uint8_t kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // PC colour <-> ANSI colour, both ways
constexpr char kEsc = '\x1B';

void put_text(std::vector<uint8_t>& out, std::string_view text, size_t width, uint8_t pad) {
  for (size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : pad);
}
void put16(std::vector<uint8_t>& out, unsigned v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>(v >> 8 & 0xFF));
}
unsigned get16(std::span<const uint8_t> b, size_t at) { return b[at] | unsigned{b[at + 1]} << 8; }

std::string get_text(std::span<const uint8_t> b, size_t at, size_t width) {
  std::string s(reinterpret_cast<const char*>(&b[at]), width);
  // Without a NUL, find gives npos and min turns the erase into one at the end, which removes
  // nothing. A field of spaces alone comes out empty, since npos + 1 is 0 on the next line.
  s.erase(std::min(s.find('\0'), s.size()));
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// Today as CCYYMMDD, or the day of SOURCE_DATE_EPOCH so that builds can be reproduced.
std::string sauce_date() {
  std::time_t t = std::time(nullptr);
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"))
    t = static_cast<std::time_t>(std::strtoll(epoch, nullptr, 10));
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y%m%d", &tm);
  return buf;
}

std::vector<uint8_t> with_sauce(std::vector<uint8_t> data, const Screen& s, uint8_t data_type,
                                uint8_t file_type) {
  Sauce sauce;
  sauce.title = s.name;
  sauce.group = "Quillmere";
  sauce.date = sauce_date();
  // Taken before the 1Ah byte is added, so the size covers the data alone; split_sauce compares
  // against it to decide whether a final 1Ah is data.
  sauce.file_size = static_cast<uint32_t>(data.size());
  sauce.data_type = data_type;
  sauce.file_type = file_type;
  sauce.tinfo1 = kColumns;
  sauce.tinfo2 = static_cast<uint16_t>(s.rows);
  sauce.tinfos = "IBM VGA";
  data.push_back(kEof);
  std::vector<uint8_t> record = encode_sauce(sauce);
  data.insert(data.end(), record.begin(), record.end());
  return data;
}

std::vector<uint8_t> cell_bytes(const std::vector<Cell>& cells) {
  std::vector<uint8_t> out;
  out.reserve(cells.size() * 2);
  for (Cell c : cells) {
    out.push_back(cell_char(c));
    out.push_back(cell_attr(c));
  }
  return out;
}

// Without a row count in the options the smallest of 25, 43 and 50 that holds the picture is
// taken: 25 rows stay 25, 26 become 43, 44 become 50. The rectangle counts from 1, so 80 x 25
// cells give {1, 1, 25, 80}.
Screen make_screen(int width, int height, std::vector<Cell> cells, const ImportOptions& o) {
  if (height < 1) throw Error("the file holds no picture");
  if (height > kMaxRows)
    throw Error("the picture is " + std::to_string(height) + " rows tall; a screen has at most 50");
  Screen s;
  s.name = o.name;
  s.effect = o.effect;
  s.rows = o.rows ? *o.rows : height <= 25 ? 25 : height <= 43 ? 43 : 50;
  if (height > s.rows) {
    throw Error("the picture is " + std::to_string(height) + " rows tall, more than the " +
                std::to_string(s.rows) + " rows asked for");
  }
  s.rect = {1, 1, height, width};
  s.cells = std::move(cells);
  check_screen(s);
  return s;
}

// The importers call this before they multiply, divide or allocate by the width, which may come
// straight from a file as 0 or as much as 65535.
void check_width(int width) {
  if (width < 1 || width > kColumns) {
    throw Error("the picture is " + std::to_string(width) + " columns wide; a screen has 1 to 80");
  }
}

}  // namespace

// The fields add up to 128 bytes and their order fixes the offsets that split_sauce reads, so a
// change here needs the same change there.
std::vector<uint8_t> encode_sauce(const Sauce& s) {
  std::vector<uint8_t> out;
  out.reserve(kSauceBytes);
  put_text(out, kSauceId, 7, ' ');
  put_text(out, s.title, 35, ' ');
  put_text(out, s.author, 20, ' ');
  put_text(out, s.group, 20, ' ');
  put_text(out, s.date, 8, ' ');
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(s.file_size >> 8 * i & 0xFF));
  out.push_back(s.data_type);
  out.push_back(s.file_type);
  for (unsigned v : {s.tinfo1, s.tinfo2, s.tinfo3, s.tinfo4}) put16(out, v);
  out.push_back(s.comments);
  out.push_back(s.flags);
  put_text(out, s.tinfos, 22, 0);
  return out;
}

SauceSplit split_sauce(std::span<const uint8_t> file) {
  // The data is a view into the caller's buffer, not a copy, so the buffer must outlive the
  // result. Without a record the whole file is returned as data.
  SauceSplit split{file, std::nullopt};
  if (file.size() < kSauceBytes) return split;
  const size_t at = file.size() - kSauceBytes;
  if (std::memcmp(&file[at], kSauceId, 7) != 0) return split;
  Sauce s;
  s.title = get_text(file, at + 7, 35);
  s.author = get_text(file, at + 42, 20);
  s.group = get_text(file, at + 62, 20);
  s.date = get_text(file, at + 82, 8);
  s.file_size = file[at + 90] | uint32_t{file[at + 91]} << 8 | uint32_t{file[at + 92]} << 16 |
                uint32_t{file[at + 93]} << 24;
  s.data_type = file[at + 94];
  s.file_type = file[at + 95];
  s.tinfo1 = static_cast<uint16_t>(get16(file, at + 96));
  s.tinfo2 = static_cast<uint16_t>(get16(file, at + 98));
  s.tinfo3 = static_cast<uint16_t>(get16(file, at + 100));
  s.tinfo4 = static_cast<uint16_t>(get16(file, at + 102));
  s.comments = file[at + 104];
  s.flags = file[at + 105];
  s.tinfos = get_text(file, at + 106, 22);
  size_t end = at;
  // The comment block is an id of 5 bytes and 64 bytes a line, so 2 lines take 133. If the id is
  // not found there, the count is ignored and the bytes stay in the data.
  const size_t comment_bytes = 5 + 64 * size_t{s.comments};
  if (s.comments > 0 && end >= comment_bytes && std::memcmp(&file[end - comment_bytes], kComntId, 5) == 0) {
    end -= comment_bytes;
  }
  // The EOF byte in front of the record, unless the record says the data itself ends in 1Ah.
  if (end > 0 && file[end - 1] == kEof && s.file_size != end) --end;
  // For 4000 bytes of cells and the marker, end was 4001 against a recorded size of 4000, so the
  // marker has been dropped. With a recorded size of 4001 the last byte would count as data and
  // stay.
  split.data = file.first(end);
  split.sauce = s;
  return split;
}

std::vector<uint8_t> export_bin(const Screen& s) {
  return with_sauce(cell_bytes(full_screen(s)), s, Sauce::kBinaryText, kColumns / 2);
}

std::vector<uint8_t> export_xb(const Screen& s) {
  std::vector<uint8_t> out(kXbinId, kXbinId + 5);
  put16(out, kColumns);
  put16(out, static_cast<unsigned>(s.rows));
  out.push_back(16);  // font height
  out.push_back(0);   // no palette, no font, not compressed, blink on
  std::vector<uint8_t> cells = cell_bytes(full_screen(s));
  out.insert(out.end(), cells.begin(), cells.end());
  return with_sauce(std::move(out), s, Sauce::kXBin, 0);
}

namespace {
// Codes that ANSI.SYS acts on rather than shows.
bool ans_acts_on(uint8_t ch) {
  return ch == 0x00 || ch == 0x07 || ch == 0x08 || ch == 0x09 || ch == 0x0A || ch == 0x0D || ch == kEof ||
         ch == 0x1B;
}
}  // namespace

// Lists the cells whose character export_ans replaces with a space, as row and column counted from
// 1. It shares ans_acts_on with put_ans_row, so that the list and the output agree.
std::vector<CellPosition> ans_uncarried(const Screen& s) {
  std::vector<CellPosition> out;
  const std::vector<Cell> cells = full_screen(s);
  for (int y = 0; y < s.rows; ++y)
    for (int x = 0; x < kColumns; ++x) {
      const Cell c = cells[static_cast<size_t>(y) * kColumns + static_cast<size_t>(x)];
      // 00h shows as a blank itself; a blank on black is skipped, whatever its foreground.
      if (cell_char(c) != 0x00 && ans_acts_on(cell_char(c))) out.push_back({y + 1, x + 1});
    }
  return out;
}

namespace {

// The SGR sequence that turns the attribute `cur` into `a`, and `cur` is then `a`.
std::string ans_attribute_change(uint8_t& cur, uint8_t a) {
  if (a == cur) return "";
  std::string p;
  auto add = [&p](int v) { p += (p.empty() ? "" : ";") + std::to_string(v); };
  // Bold and blink can only be switched off by a reset.
  if (((cur & 0x08) && !(a & 0x08)) || ((cur & 0x80) && !(a & 0x80))) {
    // After the reset, cur must be 07h so that the tests below add back what the reset took away.
    // From 1Eh to 17h bold goes off: the reset is written, the foreground 7 already matches, the
    // background 1 becomes 44, and the result is ESC [0;44m.
    add(0);
    cur = 0x07;
  }
  if ((a & 0x08) && !(cur & 0x08)) add(1);
  if ((a & 0x80) && !(cur & 0x80)) add(5);
  if ((a & 7) != (cur & 7)) add(30 + kAnsiColour[a & 7]);
  if ((a >> 4 & 7) != (cur >> 4 & 7)) add(40 + kAnsiColour[a >> 4 & 7]);
  cur = a;
  return std::string("\x1B[") + p + "m";
}

// A blank on black can be skipped over with the cursor; its foreground is invisible anyway.
bool ans_blank(Cell c) {
  return (cell_char(c) == 0x20 || cell_char(c) == 0x00) && (cell_attr(c) & 0xF0) == 0;
}

// The columns of a row up to its last cell that is not such a blank.
int ans_row_end(const Cell* row) {
  int end = kColumns;
  while (end > 0 && ans_blank(row[end - 1])) --end;
  return end;
}

// The first `end` cells of a row: runs of blanks as spaces or a cursor move, the rest in
// their attributes.
void put_ans_row(std::string& out, const Cell* row, int end, uint8_t& cur) {
  for (int x = 0; x < end;) {
    if (ans_blank(row[x])) {
      int run = 1;
      while (x + run < end && ans_blank(row[x + run])) ++run;
      // A cursor move takes at least 4 bytes, so up to 3 spaces are shorter. Spaces would paint a
      // coloured or blinking background, so then even a run of 2 becomes ESC [2C. The run ends
      // before the last cell of the row part, which is not blank, so the move never has to wrap.
      if (run < 4 && (cur & 0xF0) == 0) {
        out.append(static_cast<size_t>(run), ' ');
      } else {
        out += "\x1B[" + std::to_string(run) + "C";
      }
      x += run;
      continue;
    }
    out += ans_attribute_change(cur, cell_attr(row[x]));
    uint8_t ch = cell_char(row[x]);
    // A space in the cell's own attribute holds the column, so the cells after it keep their
    // places.
    if (ans_acts_on(ch)) ch = ' ';
    out += static_cast<char>(ch);
    ++x;
  }
}

}  // namespace

std::vector<uint8_t> export_ans(const Screen& s) {
  const std::vector<Cell> cells = full_screen(s);
  auto row_at = [&](int y) { return &cells[static_cast<size_t>(y) * kColumns]; };
  std::string out = "\x1B[0m";
  uint8_t cur = 0x07;  // the attribute after a reset
  // Blank rows at the bottom are not written; the SAUCE record still carries the row count, and
  // import_ans restores the height from it. An entirely blank screen leaves last at -1 and writes
  // no rows.
  int last = s.rows - 1;
  while (last >= 0 && ans_row_end(row_at(last)) == 0) --last;
  bool wrapped = false;
  for (int y = 0; y <= last; ++y) {
    // A full row has already moved the cursor to the next one, as ANSI.SYS wraps.
    if (y > 0 && !wrapped) out += "\r\n";
    const int end = ans_row_end(row_at(y));
    put_ans_row(out, row_at(y), end, cur);
    wrapped = end == kColumns;
  }
  out += "\x1B[0m";
  std::vector<uint8_t> data(out.begin(), out.end());
  return with_sauce(std::move(data), s, Sauce::kCharacter, Sauce::kAnsi);
}

std::string export_txt(const Screen& s) {
  const std::vector<Cell> cells = full_screen(s);
  std::string out;
  for (int y = 0; y < s.rows; ++y) {
    std::string line;
    for (int x = 0; x < kColumns; ++x) {
      pc::append_utf8(line, pc::cp437_to_unicode(cell_char(cells[static_cast<size_t>(y) * kColumns + x])));
    }
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + "\n";
  }
  return out;
}

Screen import_bin(std::span<const uint8_t> file, const ImportOptions& o) {
  SauceSplit split = split_sauce(file);
  std::span<const uint8_t> data = split.data;
  int width = kColumns;
  if (split.sauce) {
    // In a BinaryText record the file type holds half the width, so 40 means 80 columns. Other
    // records give the width in tinfo1, and with neither it stays 80.
    if (split.sauce->data_type == Sauce::kBinaryText && split.sauce->file_type > 0) {
      width = 2 * split.sauce->file_type;
    } else if (split.sauce->tinfo1 > 0) {
      width = split.sauce->tinfo1;
    }
  } else if (data.size() % 2 == 1 && data.back() == kEof) {
    data = data.first(data.size() - 1);
  }
  check_width(width);
  const size_t row_bytes = 2 * static_cast<size_t>(width);
  // Empty data passes this test with a height of 0, and make_screen refuses it.
  if (data.size() % row_bytes != 0) {
    throw Error(std::to_string(data.size()) + " bytes are not a whole number of rows of " +
                std::to_string(width) + " cells");
  }
  const size_t height = data.size() / row_bytes;
  if (height > kMaxRows)
    throw Error("the picture is " + std::to_string(height) + " rows tall; a screen has at most 50");
  std::vector<Cell> cells(data.size() / 2);
  for (size_t i = 0; i < cells.size(); ++i) cells[i] = make_cell(data[2 * i], data[2 * i + 1]);
  return make_screen(width, static_cast<int>(height), std::move(cells), o);
}

Screen import_xb(std::span<const uint8_t> file, const ImportOptions& o) {
  std::span<const uint8_t> data = split_sauce(file).data;
  if (data.size() < 11 || std::memcmp(data.data(), kXbinId, 5) != 0) throw Error("not an XBin file");
  const int width = static_cast<int>(get16(data, 5)), height = static_cast<int>(get16(data, 7));
  const unsigned font_height = data[9], flags = data[10];
  check_width(width);
  if (height < 1 || height > kMaxRows) {
    throw Error("the picture is " + std::to_string(height) + " rows tall; a screen has 1 to 50");
  }
  size_t at = 11;
  if (flags & 0x01) at += 48;                                          // palette: not kept
  // A font of height 16 takes 4096 bytes with 256 characters and 8192 with 512. With a palette and
  // the smaller font the cells start at 11 + 48 + 4096 = 4155.
  if (flags & 0x02) at += font_height * ((flags & 0x10) ? 512 : 256);  // font: not kept
  const size_t total = static_cast<size_t>(width) * height;
  std::vector<Cell> cells;
  cells.reserve(total);
  auto need = [&](size_t n) {
    // The skipped palette and font can put at beyond the end, so that is tested first; the
    // subtraction would wrap otherwise.
    if (at > data.size() || data.size() - at < n) throw Error("the XBin image data ends early");
  };
  if (!(flags & 0x04)) {
    need(2 * total);
    for (size_t i = 0; i < total; ++i, at += 2) cells.push_back(make_cell(data[at], data[at + 1]));
  } else {
    // Runs: bits 7-6 say which of character and attribute repeat, bits 5-0 the count - 1.
    while (cells.size() < total) {
      need(1);
      // The byte C4h has the top bits 11 and the low bits 4, so it is type 3 with a count of 5:
      // one character and attribute pair for 5 cells.
      const unsigned type = data[at] >> 6, count = (data[at] & 0x3Fu) + 1;
      ++at;
      // A run that goes past the last cell fills only the cells left, but its bytes must all be
      // present, because need and at go by the full count.
      const size_t n = std::min<size_t>(count, total - cells.size());
      switch (type) {
        case 0:
          need(2 * size_t{count});
          for (size_t i = 0; i < n; ++i) cells.push_back(make_cell(data[at + 2 * i], data[at + 2 * i + 1]));
          at += 2 * size_t{count};
          break;
        case 1:
          // One character, then an attribute for each cell.
          need(1 + size_t{count});
          for (size_t i = 0; i < n; ++i) cells.push_back(make_cell(data[at], data[at + 1 + i]));
          at += 1 + size_t{count};
          break;
        case 2:
          // One attribute, then a character for each cell.
          need(1 + size_t{count});
          for (size_t i = 0; i < n; ++i) cells.push_back(make_cell(data[at + 1 + i], data[at]));
          at += 1 + size_t{count};
          break;
        default:
          need(2);
          cells.insert(cells.end(), n, make_cell(data[at], data[at + 1]));
          at += 2;
          break;
      }
    }
  }
  return make_screen(width, height, std::move(cells), o);
}

namespace {

// A control sequence after ESC [: an optional private marker (?, =, >), up to 16 numbers
// separated by ';', intermediate bytes, the final byte.
struct ControlSequence {
  int params[16] = {};
  int count = 0;
  bool private_mode = false;
  uint8_t final_byte = 0;

  int first_or_one() const { return count > 0 && params[0] > 0 ? params[0] : 1; }
  int second_or_one() const { return count > 1 && params[1] > 0 ? params[1] : 1; }
};

// Reads the sequence that starts at d[j], after ESC [; the index of its final byte, or
// d.size() when the data ends first.
size_t read_control_sequence(std::span<const uint8_t> d, size_t j, ControlSequence& seq) {
  seq.private_mode = j < d.size() && (d[j] == '?' || d[j] == '=' || d[j] == '>');
  if (seq.private_mode) ++j;
  bool digits = false;
  for (; j < d.size() && ((d[j] >= '0' && d[j] <= '9') || d[j] == ';'); ++j) {
    if (d[j] == ';') {
      if (seq.count < 16) ++seq.count;
      digits = false;
    } else {
      // The cap keeps a long string of digits from overflowing an int; numbers after the sixteenth
      // are dropped.
      if (seq.count < 16) seq.params[seq.count] = std::min(seq.params[seq.count] * 10 + (d[j] - '0'), 9999);
      digits = true;
    }
  }
  // The separators were counted, so the last number is still to be added. "1;5" gives 2, "5;"
  // gives 2 with a second value of 0, and an empty list stays at 0.
  if (digits || seq.count > 0) seq.count = std::min(seq.count + 1, 16);
  while (j < d.size() && d[j] >= 0x20 && d[j] <= 0x2F) ++j;  // intermediate bytes
  if (j < d.size()) seq.final_byte = d[j];
  return j;
}

// The screen that ANSI.SYS draws from the text: up to 50 rows of `width` cells, the cursor
// and the current attribute.
class AnsScreen {
 public:
  // The grid starts at the full 50 rows, so that drawing, moves and erases need no resizing;
  // finish cuts it to the height.
  explicit AnsScreen(int width) : width_(width), grid_(static_cast<size_t>(width) * kMaxRows, kBlankCell) {}

  // A byte of text: a control code acts, anything else is shown.
  void text(uint8_t c) {
    if (c == '\r') {
      col_ = 0;
    } else if (c == '\n') {
      col_ = 0;
      // row_ may come to rest at 50, one past the last row. A line end after row 50 is therefore
      // accepted, and put throws only if something is drawn there.
      row_ = std::min(row_ + 1, kMaxRows);
    } else if (c == '\t') {
      col_ = std::min((col_ / 8 + 1) * 8, width_ - 1);
    } else if (c == '\b') {
      col_ = std::max(col_ - 1, 0);
    } else if (c != 0x07) {  // the bell: nothing to show
      put(c);
    }
  }

  void apply(const ControlSequence& seq) {
    switch (seq.final_byte) {
      case 'A':
      case 'B':
      case 'C':
      case 'D':
      case 'H':
      case 'f': move(seq); break;
      case 'J':
      case 'K': erase(seq); break;
      case 's': saved_row_ = row_, saved_col_ = col_; break;
      case 'u': row_ = saved_row_, col_ = saved_col_; break;
      case 'm':
        // ESC [m has no parameters, but the loop still runs once with the 0 in params[0], which
        // resets the attribute.
        for (int k = 0; k < std::max(seq.count, 1); ++k) select_graphic(seq.params[k]);
        break;
      default: break;
    }
  }

  // The picture: as many rows as were drawn on, or as the SAUCE record names.
  Screen finish(int sauce_lines, const ImportOptions& o) {
    // The record can add blank rows below the drawing but never cut any off: 20 rows drawn and 25
    // recorded give 25, while 30 drawn and 25 recorded give 30.
    height_ = std::max(height_, sauce_lines);
    if (height_ < 1) throw Error("the file holds no picture");
    grid_.resize(static_cast<size_t>(height_) * width_);
    return make_screen(width_, height_, std::move(grid_), o);
  }

 private:
  uint8_t attr() const {
    int f = fg_, b = bg_;
    // The colours are swapped before bold and blink are added, so those stay with the foreground
    // and background bits. Colours 7 on 1 with bold and reverse give 79h.
    if (reverse_) std::swap(f, b);
    return static_cast<uint8_t>(f | (bold_ ? 8 : 0) | b << 4 | (blink_ ? 0x80 : 0));
  }

  void put(uint8_t ch) {
    if (row_ >= kMaxRows) throw Error("the picture is taller than 50 rows");
    grid_[static_cast<size_t>(row_) * width_ + col_] = make_cell(ch, attr());
    height_ = std::max(height_, row_ + 1);
    // Wraps as soon as the last column is filled, which is what export_ans counts on when it
    // leaves out the line end after a full row.
    if (++col_ == width_) {
      col_ = 0;
      ++row_;
    }
  }

  void clear(int y, int from, int to) {  // columns [from, to) of row y
    if (y >= kMaxRows) return;
    // Erased cells take the current attribute, background included, and height_ is left alone, so
    // erasing does not count as drawing on a row.
    for (int x = from; x < to; ++x) grid_[static_cast<size_t>(y) * width_ + x] = make_cell(0x20, attr());
  }

  void move(const ControlSequence& seq) {
    const int n = seq.first_or_one();
    switch (seq.final_byte) {
      case 'A': row_ = std::max(row_ - n, 0); break;
      case 'B': row_ = std::min(row_ + n, kMaxRows); break;
      case 'C': col_ = std::min(col_ + n, width_ - 1); break;
      case 'D': col_ = std::max(col_ - n, 0); break;
      default:  // H, f
        // Positions count from 1 and are held to the grid: ESC [10;20H goes to row 9 and column 19
        // here, and ESC [H to 0, 0.
        row_ = std::min(n, kMaxRows) - 1;
        col_ = std::min(seq.second_or_one(), width_) - 1;
        break;
    }
  }

  void erase(const ControlSequence& seq) {
    const int p = seq.params[0];
    if (seq.final_byte == 'J') {
      if (p != 2) return;
      std::fill(grid_.begin(), grid_.end(), make_cell(0x20, attr()));
      row_ = col_ = 0;
    } else if (p == 0) {
      clear(row_, col_, width_);
    } else if (p == 1) {
      clear(row_, 0, col_ + 1);
    } else if (p == 2) {
      clear(row_, 0, width_);
    }
  }

  // One parameter of SGR (ESC [ ... m).
  void select_graphic(int p) {
    // Codes not named here change nothing. The bright ranges have no colours of their own in a PC
    // attribute: 90 to 97 set bold with the foreground, and 100 to 107 set the blink bit with the
    // background.
    if (p == 0)
      fg_ = 7, bg_ = 0, bold_ = blink_ = reverse_ = false;
    else if (p == 1)
      bold_ = true;
    else if (p == 2 || p == 22)
      bold_ = false;
    else if (p == 5 || p == 6)
      blink_ = true;
    else if (p == 25)
      blink_ = false;
    else if (p == 7 || p == 27)
      reverse_ = p == 7;
    else if (p >= 30 && p <= 37)
      fg_ = kAnsiColour[p - 30];
    else if (p == 39)
      fg_ = 7;
    else if (p >= 40 && p <= 47)
      bg_ = kAnsiColour[p - 40];
    else if (p == 49)
      bg_ = 0;
    else if (p >= 90 && p <= 97)
      fg_ = kAnsiColour[p - 90], bold_ = true;
    else if (p >= 100 && p <= 107)
      bg_ = kAnsiColour[p - 100], blink_ = true;
  }

  int width_;
  std::vector<Cell> grid_;
  // col_ stays within 0 to width_ - 1, and row_ within 0 to 50, where 50 means below the last row.
  // height_ is one more than the lowest row drawn on.
  int row_ = 0, col_ = 0, saved_row_ = 0, saved_col_ = 0, height_ = 0;
  int fg_ = 7, bg_ = 0;
  bool bold_ = false, blink_ = false, reverse_ = false;
};

}  // namespace

Screen import_ans(std::span<const uint8_t> file, const ImportOptions& o) {
  SauceSplit split = split_sauce(file);
  int width = kColumns, sauce_lines = 0;
  if (split.sauce && split.sauce->data_type == Sauce::kCharacter) {
    if (split.sauce->tinfo1 > 0) width = split.sauce->tinfo1;
    sauce_lines = std::min<int>(split.sauce->tinfo2, kMaxRows);
  }
  check_width(width);
  AnsScreen screen(width);
  const std::span<const uint8_t> d = split.data;
  for (size_t i = 0; i < d.size(); ++i) {
    const uint8_t c = d[i];
    if (c == kEof) break;
    if (c != kEsc) {
      screen.text(c);
      continue;
    }
    // The ESC alone is skipped; the byte after it is handled as text on the next turn.
    if (i + 1 >= d.size() || d[i + 1] != '[') continue;  // a lone ESC shows nothing
    ControlSequence seq;
    // i is left on the final byte, and the loop's own step moves past it.
    i = read_control_sequence(d, i + 2, seq);
    if (i >= d.size()) break;  // cut short: nothing more to show
    // A private sequence such as ESC [?7h is still read to its end, so that its bytes are not
    // shown as text.
    if (!seq.private_mode) screen.apply(seq);
  }
  return screen.finish(sauce_lines, o);
}

}  // namespace scrnlib
