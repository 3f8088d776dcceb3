// The toolkit's video layer: adapter detection and direct text-screen primitives.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "pc/pc.h"

namespace toolkit {

int16_t MaxInt(int16_t a, int16_t b);
int16_t MinInt(int16_t a, int16_t b);
int16_t ClampInt(int16_t value, int16_t low, int16_t high);

// Module state of the video layer (VideoSegment, SnowPort, MonitorCache) and its routines.
// Cells are uint16_t: character | attribute << 8. Rectangles are 1-based and inclusive.
// The primitives keep to the screen and to their buffers: a rectangle off the screen is
// clipped, a buffer that is too short ends the copy.
class Video {
 public:
  explicit Video(pc::Pc& pc) : pc_(pc) {}

  int16_t MonitorType();
  void GetVideoState(int16_t& mode, int16_t& page, int16_t& pageSize, int16_t& rows, int16_t& columns);

  void PaintBox(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t attribute);
  void ScreenToArray(int16_t top, int16_t left, int16_t bottom, int16_t right, std::span<uint16_t> array);
  // ScreenToArray under the name the boxes and menus save what they cover with.
  void ScreenSave(int16_t top, int16_t left, int16_t bottom, int16_t right, std::span<uint16_t> buffer) {
    ScreenToArray(top, left, bottom, right, buffer);
  }
  void ScreenRestore(int16_t top, int16_t left, int16_t bottom, int16_t right,
                     std::span<const uint16_t> buffer);
  // source begins with the cell that goes to (top, left); each row moves on sourceWidth cells.
  void BlockToScreen(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t sourceWidth,
                     std::span<const uint16_t> source);
  void PrintAtCursor(const std::string& text, int16_t attribute);
  void PrintAt(const std::string& text, int16_t row, int16_t column, int16_t attribute);
  // elements begins with the first element to write.
  void PrintStringList(std::span<const std::string> elements, int16_t lineCount, int16_t startChar,
                       int16_t width);
  // image holds a packed image: the rectangle's four bytes, then the coded cells.
  void DecodeImageToScreen(std::span<const uint16_t> image);
  void DecodeImageToBuffer(std::span<const uint16_t> image, std::span<uint16_t> buffer);

  void ScrollBoxDown(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t n);
  void ScrollBoxUp(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t n);
  void ScrollBoxLeft(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t n);
  void ScrollBoxRight(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t n);

  uint16_t VideoSegment() const { return video_segment_; }
  uint16_t SnowPort() const { return snow_port_; }
  int16_t MonitorCache() const { return monitor_cache_; }

 private:
  struct Geometry {
    int stride_cells;  // cells per row (the BIOS column count)
    int rows;          // rows on the screen
    uint32_t base;     // offset of VideoSegment:0 in the display window
  };
  Geometry geometry();
  bool on_screen(const Geometry& g, int row, int column) const {
    return row >= 1 && row <= g.rows && column >= 1 && column <= g.stride_cells;
  }
  uint32_t offset(const Geometry& g, int row, int column) const {
    return g.base + static_cast<uint32_t>(((row - 1) * g.stride_cells + (column - 1)) * 2);
  }
  void snow_wait();
  uint16_t read_cell(uint32_t off) {
    snow_wait();
    return pc_.vram_read16(off);
  }
  void write_cell(uint32_t off, uint16_t cell) {
    snow_wait();
    pc_.vram_write16(off, cell);
  }
  void write_byte(uint32_t off, uint8_t v) {
    snow_wait();
    pc_.vram_write8(off, v);
  }
  enum class Scroll { down, up, left, right };
  void scroll(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t n, Scroll way);
  template <typename Put>
  void decode(std::span<const uint16_t> image, Put put);
  // The cells of rows top..bottom, columns left..right, row by row, up to `count` of them:
  // visit(offset, i) for the i-th where it lies on the screen.
  template <typename Visit>
  void visit_cells(int top, int left, int bottom, int right, size_t count, Visit visit);
  void print_from(const Geometry& g, int row, int column, const std::string& text, uint8_t attr);

  pc::Pc& pc_;
  uint16_t video_segment_ = 0;
  uint16_t snow_port_ = 0;
  int16_t monitor_cache_ = 0;
};

}  // namespace toolkit
