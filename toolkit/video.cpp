/*
 * Draws on a text screen by reading and writing character and attribute cells directly in display
 * memory, and works out which adapter is fitted. MonitorType sets the state the rest depends on:
 * the video segment, the snow port and the cached result. Until it has run, geometry() assumes the
 * colour segment and snow_wait() returns at once, so it has to come first on a monochrome or CGA
 * adapter. The drawing routines take a fresh Geometry, drop positions outside it and turn the
 * others into offsets for the cell helpers.
 */
#include "toolkit/video.h"

#include "pc/hardware.h"

namespace toolkit {

namespace {

using pc::hw::kColourStatusPort;
using pc::hw::kMonoStatusPort;

struct Rect {
  int top, left, bottom, right;
  bool empty() const { return top > bottom || left > right; }
};

// Only the low 8 bits of rectangle arguments count.
Rect rect8(int16_t top, int16_t left, int16_t bottom, int16_t right) {
  // Negative and large values wrap instead of being refused: -1 becomes 255 and 0x0119 becomes 25.
  // A 0 stays 0 and is clipped later.
  return {top & 0xFF, left & 0xFF, bottom & 0xFF, right & 0xFF};
}

}  // namespace

int16_t MaxInt(int16_t a, int16_t b) { return b > a ? b : a; }
int16_t MinInt(int16_t a, int16_t b) { return b < a ? b : a; }
int16_t ClampInt(int16_t value, int16_t low, int16_t high) {
  if (value < low) return low;
  if (value > high) return high;
  return value;
}

// --- Detection ---------------------------------------------------------------------------

int16_t Video::MonitorType() {
  pc::Call call(pc_);
  // 0 means not detected yet. Later calls skip the probes and leave the segment and snow port as
  // first set.
  if (monitor_cache_ != 0) return monitor_cache_;
  video_segment_ = pc::hw::kColourSegment;
  bool crtc_mono = pc_.bda_read8(pc::bda::kCrtcBase) == pc::hw::kCrtcBaseLowMono;
  using M = pc::MonitorCode;
  M result = M::none;
  if (crtc_mono) {
    video_segment_ = pc::hw::kMonoSegment;
    auto vsync_bit = [this] {
      const uint8_t status = pc_.in(kMonoStatusPort);
      return status & pc::hw::kStatusMonoVsync;
    };
    // A Hercules card toggles this bit with its vertical sync, a plain MDA does not. Without a
    // change in 32768 reads the result stays none and the BIOS is asked below.
    const auto first = vsync_bit();
    for (int i = 0; i < 0x8000; ++i) {
      if (vsync_bit() != first) {
        result = M::hercules;
        break;
      }
    }
  }
  if (result == M::none) {
    pc::DisplayCombination dc = pc_.bios_display_combination();
    // AL is 1Ah only if the BIOS knows the display combination call; BL is then the active
    // display, 07h for VGA with a monochrome monitor, 08h with a colour one.
    if (dc.al == 0x1A && (dc.bl == 0x07 || dc.bl == 0x08)) {
      if (dc.bl == 0x07)
        result = crtc_mono ? M::vga_mono : M::vga_grey;
      else
        result = crtc_mono ? M::vga_mono : M::vga;
    }
  }
  if (result == M::none) {
    pc::EgaInfo ega = pc_.bios_ega_info();
    // BL is still 10h when no EGA BIOS answers. With both tested bits of CL set and BH not 0,
    // nothing is chosen here and the tests below decide.
    if (ega.bl != 0x10) {
      if ((ega.cl & 0x06) != 0x06)
        result = ega.bh != 0 ? M::ega_mono : M::ega;
      else if (ega.bh == 0)
        result = M::ega_cd;
    }
  }
  if (result == M::none && crtc_mono) result = M::mda;
  if (result == M::none) {
    pc::DisplayCombination dc = pc_.bios_display_combination();
    // Reached only with colour CRTC addresses and no EGA or VGA found. Only the CGA gets a snow
    // port, which turns on the waits in snow_wait().
    if (dc.al == 0) {
      snow_port_ = kColourStatusPort;
      result = M::cga;
    } else {
      snow_port_ = 0;
      result = dc.bl == 0x0B ? M::mcga_mono : M::mcga;
    }
  }
  monitor_cache_ = pc::code_of(result);
  return monitor_cache_;
}

void Video::GetVideoState(int16_t& mode, int16_t& page, int16_t& pageSize, int16_t& rows, int16_t& columns) {
  pc::Call call(pc_);
  auto info = pc_.bios_get_mode();
  mode = info.mode;
  page = info.page;
  columns = info.columns;
  pageSize = static_cast<int16_t>(pc_.bda().word(pc::bda::kPageSize));
  pc::EgaInfo ega = pc_.bios_ega_info();
  // Without an EGA BIOS the rows byte in the BIOS data area is not maintained, so 25 is assumed;
  // otherwise a stored 24 means 25 rows.
  rows = ega.bl == 0x10 ? 25 : static_cast<int16_t>(pc_.bda_read8(pc::bda::kRowsMinusOne) + 1);
}

// --- Access ------------------------------------------------------------------------------

Video::Geometry Video::geometry() {
  auto info = pc_.bios_get_mode();
  int cols = info.columns == 0 ? 80 : info.columns;
  return {cols, pc_.text_rows(),
          pc::Pc::vram_offset(video_segment_ ? video_segment_ : pc::hw::kColourSegment, 0)};
}

void Video::snow_wait() {
  if (snow_port_ == 0) return;
  // Entering in the middle of a retrace could leave too little of it for the access, so a current
  // one must end before the next is awaited.
  pc_.spin_port_until(snow_port_, 0x01, 0x00);  // wait while a retrace is under way
  pc_.spin_port_until(snow_port_, 0x01, 0x01);  // wait for the next one to begin
}

// --- Rectangles --------------------------------------------------------------------------

void Video::PaintBox(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t attribute) {
  pc::Call call(pc_);
  Rect r = rect8(top, left, bottom, right);
  if (r.empty()) return;
  Geometry g = geometry();
  // The attribute is the high byte of a cell, at offset + 1, so the characters stay as they are.
  for (int row = r.top; row <= r.bottom; ++row)
    for (int col = r.left; col <= r.right; ++col)
      if (on_screen(g, row, col)) write_byte(offset(g, row, col) + 1, static_cast<uint8_t>(attribute));
}

template <typename Visit>
void Video::visit_cells(int top, int left, int bottom, int right, size_t count, Visit visit) {
  Geometry g = geometry();
  size_t i = 0;
  for (int row = top; row <= bottom; ++row)
    for (int col = left; col <= right; ++col, ++i) {
      // i counts cells off the screen too, so buffer positions stay tied to the rectangle when it
      // is clipped. With columns 79 to 82 on an 80-column screen, cells 0 and 1 are visited, 2 and
      // 3 skipped, and the second row starts at 4.
      if (i >= count) return;
      if (on_screen(g, row, col)) visit(offset(g, row, col), i);
    }
}

void Video::ScreenToArray(int16_t top, int16_t left, int16_t bottom, int16_t right,
                          std::span<uint16_t> array) {
  pc::Call call(pc_);
  Rect r = rect8(top, left, bottom, right);
  if (r.empty()) return;
  visit_cells(r.top, r.left, r.bottom, r.right, array.size(),
              [&](uint32_t off, size_t i) { array[i] = read_cell(off); });
}

void Video::ScreenRestore(int16_t top, int16_t left, int16_t bottom, int16_t right,
                          std::span<const uint16_t> buffer) {
  pc::Call call(pc_);
  Rect r = rect8(top, left, bottom, right);
  if (r.empty()) return;
  visit_cells(r.top, r.left, r.bottom, r.right, buffer.size(),
              [&](uint32_t off, size_t i) { write_cell(off, buffer[i]); });
}

void Video::BlockToScreen(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t sourceWidth,
                          std::span<const uint16_t> source) {
  pc::Call call(pc_);
  Rect r = rect8(top, left, bottom, right);
  if (r.empty()) return;
  Geometry g = geometry();
  size_t row_start = 0;
  // sourceWidth is the width of the whole source, not of the rectangle: for 10 columns out of an
  // 80-column picture, the second row starts at source[80].
  for (int row = r.top; row <= r.bottom; ++row, row_start += static_cast<size_t>(sourceWidth)) {
    size_t i = row_start;
    for (int col = r.left; col <= r.right; ++col, ++i) {
      if (i >= source.size()) return;
      if (on_screen(g, row, col)) write_cell(offset(g, row, col), source[i]);
    }
  }
}

// --- Strings -----------------------------------------------------------------------------

void Video::print_from(const Geometry& g, int row, int column, const std::string& text, uint8_t attr) {
  // Consecutive cells: past the end of a row the text goes on in column 1 of the next.
  int index = (row - 1) * g.stride_cells + (column - 1);
  int end = g.rows * g.stride_cells;
  for (unsigned char ch : text) {
    // The text is cut at the end of the screen, without scrolling: on 80 by 25, row 25 column 79
    // is index 1998 of 2000, so two characters fit. A start before the first cell prints nothing.
    if (index < 0 || index >= end) return;
    write_cell(g.base + static_cast<uint32_t>(index) * 2, static_cast<uint16_t>(ch | attr << 8));
    ++index;
  }
}

void Video::PrintAtCursor(const std::string& text, int16_t attribute) {
  pc::Call call(pc_);
  Geometry g = geometry();
  // The BIOS counts cursor positions from 0, print_from from 1.
  auto cursor = pc_.bios_get_cursor(pc_.bda().byte(pc::bda::kActivePage));
  print_from(g, cursor.row + 1, cursor.column + 1, text, static_cast<uint8_t>(attribute));
}

void Video::PrintAt(const std::string& text, int16_t row, int16_t column, int16_t attribute) {
  pc::Call call(pc_);
  Geometry g = geometry();
  print_from(g, row, column, text, static_cast<uint8_t>(attribute));
}

void Video::PrintStringList(std::span<const std::string> elements, int16_t lineCount, int16_t startChar,
                            int16_t width) {
  pc::Call call(pc_);
  Geometry g = geometry();
  auto cursor = pc_.bios_get_cursor(pc_.bda().byte(pc::bda::kActivePage));
  int row = cursor.row + 1;
  int column = cursor.column + 1;
  // One element per row, downwards from the cursor. Rows without an element are not blanked, and
  // attributes are kept because only characters are written.
  for (int line = 0; line < lineCount && static_cast<size_t>(line) < elements.size(); ++line, ++row) {
    const std::string& e = elements[static_cast<size_t>(line)];
    for (int k = 0; k < width; ++k) {
      // Positions outside the string give blanks, which wipe older text: "ABCD" from startChar 3
      // with width 4 shows "CD" and two blanks.
      int pos = startChar + k;  // 1-based character position
      char ch = pos >= 1 && static_cast<size_t>(pos) <= e.size() ? e[static_cast<size_t>(pos - 1)] : ' ';
      if (on_screen(g, row, column + k)) write_byte(offset(g, row, column + k), static_cast<uint8_t>(ch));
    }
  }
}

// --- Packed images -----------------------------------------------------------------------

template <typename Put>
void Video::decode(std::span<const uint16_t> image, Put put) {
  if (image.size() < 2) return;
  int top = image[0] & 0xFF, left = image[0] >> 8, bottom = image[1] & 0xFF, right = image[1] >> 8;
  if (top > bottom || left > right) return;
  size_t next = 2;
  // Kept outside both loops, so a run may continue from the end of one row into the next.
  int repeat = 0;
  uint16_t cell = 0;
  for (int row = top; row <= bottom; ++row) {
    for (int col = left; col <= right; ++col) {
      if (repeat > 0) {
        --repeat;
      } else {
        if (next >= image.size()) return;  // the coded cells end early: stop there
        uint16_t word = image[next++];
        // A low byte of 07h marks a run: the high byte is the number of extra copies of the next
        // word, so 0x0407, 0x1F20 gives five cells of 0x1F20. That next word is not tested, so a
        // cell whose own character is 07h has to follow a marker, with count 0 if single.
        if ((word & 0xFF) == 0x07) {
          repeat = word >> 8;
          if (next >= image.size()) return;
          word = image[next++];
        }
        cell = word;
      }
      put(row, col, cell);
    }
  }
}

void Video::DecodeImageToScreen(std::span<const uint16_t> image) {
  pc::Call call(pc_);
  Geometry g = geometry();
  decode(image, [&](int row, int col, uint16_t cell) {
    if (on_screen(g, row, col)) write_cell(offset(g, row, col), cell);
  });
}

void Video::DecodeImageToBuffer(std::span<const uint16_t> image, std::span<uint16_t> buffer) {
  pc::Call call(pc_);
  // The buffer is addressed like the screen, with the screen's row stride, and no snow wait.
  Geometry g = geometry();
  decode(image, [&](int row, int col, uint16_t cell) {
    // On 80 columns, row 2 column 5 lands at index 84. Without the column check a cell past the
    // right edge would wrap into the next row.
    if (col < 1 || col > g.stride_cells || row < 1) return;
    size_t index = static_cast<size_t>((row - 1) * g.stride_cells + (col - 1));
    if (index < buffer.size()) {
      pc_.spend(pc_.profile().vram_access_ns);
      buffer[index] = cell;
    }
  });
}

// --- Scrolls -----------------------------------------------------------------------------
// The contents move within display memory, read before overwritten; a vacated cell gets a
// blank character and keeps its attribute. A moved cell is one snow-safe access: its read
// and its write share one retrace.

namespace {

// Along one axis from lo to hi the cells move by n, toward hi when `forward`: destinations in
// the order that reads each source before it is overwritten, then the cells vacated.
template <class Move, class Blank>
[[gnu::always_inline]] inline void along(int lo, int hi, int n, bool forward, Move move, Blank blank) {
  // For lo 1, hi 5 and n 2, forward copies 3 to 5, 2 to 4 and 1 to 3, then blanks 2 and 1. If n
  // covers the whole span nothing moves, and min or max keeps the blanking inside lo to hi.
  if (forward) {
    for (int i = hi; i >= lo + n; --i) move(i, i - n);
    for (int i = std::min(lo + n - 1, hi); i >= lo; --i) blank(i);
  } else {
    for (int i = lo; i <= hi - n; ++i) move(i, i + n);
    for (int i = std::max(hi - n + 1, lo); i <= hi; ++i) blank(i);
  }
}

}  // namespace

void Video::scroll(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t n, Scroll way) {
  pc::Call call(pc_);
  Geometry g = geometry();
  Rect r = rect8(top, left, bottom, right);
  if (n <= 0 || r.empty()) return;
  // Inlined into the loops below, so that the row arithmetic leaves the inner loop.
  auto move = [&](int row, int col, int from_row, int from_col) __attribute__((always_inline)) {
    // A destination whose source lies off the screen keeps what it has.
    if (on_screen(g, row, col) && on_screen(g, from_row, from_col)) {
      snow_wait();
      pc_.vram_write16(offset(g, row, col), pc_.vram_read16(offset(g, from_row, from_col)));
    }
  };
  auto blank = [&](int row, int col) __attribute__((always_inline)) {
    if (on_screen(g, row, col)) write_byte(offset(g, row, col), ' ');
  };
  // Down and right move toward higher numbers and so need the forward order.
  if (way == Scroll::down || way == Scroll::up) {
    // Every row moves first, then the vacated rows are blanked.
    along(
        r.top, r.bottom, n, way == Scroll::down,
        [&](int row, int from) __attribute__((always_inline)) {
          for (int col = r.left; col <= r.right; ++col) move(row, col, from, col);
        },
        [&](int row) __attribute__((always_inline)) {
          for (int col = r.left; col <= r.right; ++col) blank(row, col);
        });
  } else {
    // Row by row, each finished before the next.
    for (int row = r.top; row <= r.bottom; ++row)
      along(
          r.left, r.right, n, way == Scroll::right,
          [&](int col, int from) __attribute__((always_inline)) { move(row, col, row, from); },
          [&](int col) __attribute__((always_inline)) { blank(row, col); });
  }
}

void Video::ScrollBoxDown(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t n) {
  scroll(top, left, bottom, right, n, Scroll::down);
}
void Video::ScrollBoxUp(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t n) {
  scroll(top, left, bottom, right, n, Scroll::up);
}
void Video::ScrollBoxLeft(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t n) {
  scroll(top, left, bottom, right, n, Scroll::left);
}
void Video::ScrollBoxRight(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t n) {
  scroll(top, left, bottom, right, n, Scroll::right);
}

}  // namespace toolkit
