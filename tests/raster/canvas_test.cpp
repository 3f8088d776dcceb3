// Frames with damaged rows, from the PC through the canvas: whatever the card writes, the
// canvas's picture, drawn row by row, is the picture of the whole screen drawn afresh.
#include "frontends/raster/canvas.h"

#include <gtest/gtest.h>

#include <functional>

#include "pc/pc.h"

namespace frontends::raster {
namespace {

// Connects a PC to a frontend that feeds each presented frame to a canvas and logs its damaged
// rows. The tests change display memory or PC state, spend one refresh of emulated time, check the
// logged rows, then compare the canvas with a full render. Each change is followed by its own
// refresh, so the logged damage belongs to that change alone.
struct CanvasFrontend : pc::Frontend {
  explicit CanvasFrontend(const Rasteriser& r) : canvas(r) {}
  void present(const pc::Frame& frame) override {
    canvas.take(frame);
    damaged.push_back(frame.damaged);
  }
  void idle(pc::HostPort&, int64_t) override {}
  Canvas canvas;
  std::vector<pc::RowSet> damaged;
};

class CanvasTest : public ::testing::Test {
 protected:
  CanvasTest() : pc_(config()), front_(raster_) { pc_.set_frontend(&front_); }
  // Members are destroyed in reverse order, so front_ goes before pc_; detaching it first keeps
  // pc_ from holding a dangling pointer.
  ~CanvasTest() override { pc_.set_frontend(nullptr); }
  static pc::PcConfig config() {
    pc::PcConfig c;
    c.time_of_day_ns = 0;
    return c;
  }
  void write(int row, int column, uint16_t cell) {
    // A row is 80 cells of two bytes: row 24, column 79 is at 24 * 160 + 158 = 3998.
    pc_.vram_write16(pc_.display_base() + static_cast<uint32_t>(row * 160 + column * 2), cell);
  }
  // One refresh on; the frame's damaged rows, or nullopt when nothing was presented.
  std::optional<pc::RowSet> next_frame() {
    size_t before = front_.damaged.size();
    // The division rounds down to 14,285,714 ns; the extra one makes the step just longer than a
    // 70 Hz period.
    pc_.spend(1'000'000'000 / 70 + 1);
    if (front_.damaged.size() == before) return std::nullopt;
    return front_.damaged.back();
  }
  // The canvas, drawn now, against the whole screen rendered from display memory.
  void expect_canvas_is_the_screen(const std::string& step) {
    pc::Frame whole;
    whole.rows = pc_.text_rows();
    whole.cells = pc_.visible_cells();
    // Cursor position and blink phase come from the canvas's own frame, so both pictures show the
    // same phase.
    const pc::Frame& f = front_.canvas.frame();
    whole.cursor_row = f.cursor_row;
    whole.cursor_column = f.cursor_column;
    whole.cursor_visible = pc_.cursor_visible();
    whole.blink_on = f.blink_on;
    whole.adapter = &pc_.adapter();
    Image expected;
    raster_.render(whole, expected);
    front_.canvas.draw(true);
    EXPECT_TRUE(front_.canvas.image().pixels == expected.pixels) << step;
  }

  Rasteriser raster_;
  pc::Pc pc_;
  CanvasFrontend front_;
};

TEST_F(CanvasTest, FramesNameTheRowsWrittenAndTheCanvasRedrawsOnlyThose) {
  ASSERT_EQ(next_frame(), pc::all_rows(25)) << "the first frame has every row";
  expect_canvas_is_the_screen("first frame");

  struct Step {
    const char* what;
    std::function<void()> act;
    // nullopt means no frame at all; an empty set means a frame without damaged rows, as when the
    // cursor moves.
    std::optional<pc::RowSet> damaged;
  };
  const uint32_t page1 = pc_.display_base() + 0x1000;
  // The word at 6 * 160 - 1 = 959 straddles row 5's last attribute byte and row 6's first
  // character byte, so bits 5 and 6 are expected.
  for (const Step& s : std::vector<Step>{
           {"a cell of row 3", [&] { write(3, 10, 0x1F41); }, pc::RowSet{1} << 3},
           {"rows 0 and 24",
            [&] {
              write(0, 0, 0x2E42);
              write(24, 79, 0x4F43);
            },
            pc::RowSet{1} | pc::RowSet{1} << 24},
           {"a word across the end of row 5",
            [&] { pc_.vram_write16(pc_.display_base() + 6 * 160 - 1, 0x7144); }, pc::RowSet{3} << 5},
           {"a page not shown", [&] { pc_.vram_write16(page1, 0x1F45); }, std::nullopt},
           {"the cursor moves", [&] { pc_.bios_set_cursor(0, 12, 40); }, pc::RowSet{0}},
           {"the host resizes", [&] { pc_.resized(); }, pc::all_rows(25)},
           {"nothing", [] {}, std::nullopt},
       }) {
    s.act();
    EXPECT_EQ(next_frame(), s.damaged) << s.what;
    expect_canvas_is_the_screen(s.what);
  }
}

TEST_F(CanvasTest, BlinkPhaseDamagesOnlyRowsThatBlinkAndARowCountChangeDamagesAll) {
  next_frame();
  write(7, 3, 0x8F2A);  // blinking white on black
  next_frame();
  const int blink_frames = pc_.adapter().blink_frames;
  bool seen = false;
  // Row 7 holds the one blinking cell written here, and nothing else changes, so the first frame
  // presented marks the phase turning.
  for (int i = 0; i < 2 * blink_frames + 2 && !seen; ++i) {
    if (auto d = next_frame()) {
      EXPECT_EQ(*d, pc::RowSet{1} << 7) << "the blink phase turned";
      expect_canvas_is_the_screen("blink turned");
      seen = true;
    }
  }
  EXPECT_TRUE(seen) << "no frame when the blink phase turned";

  ASSERT_TRUE(pc_.bios_set_text_rows(50));
  write(49, 0, 0x1E41);
  EXPECT_EQ(next_frame(), pc::all_rows(50));
  expect_canvas_is_the_screen("50 rows");
}

}  // namespace
}  // namespace frontends::raster
