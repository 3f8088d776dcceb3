// The window frontend on SDL's dummy video driver: keys reach the BIOS buffer, closing the
// window ends the run, frames are drawn through the rasteriser.
#include "frontends/window/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "frontends/window/key_map.h"
#include "pc/keys.h"
#include "pc/pc.h"

namespace frontends::window {
namespace {

TEST(KeyMapTest, KeysAndTextBecomeBiosWords) {
  struct Case {
    SDL_Keycode key;
    std::optional<uint16_t> word;
  } cases[] = {
      {SDLK_RETURN, pc::kKeyEnter}, {SDLK_KP_ENTER, pc::kKeyEnter}, {SDLK_ESCAPE, pc::kKeyEsc},
      {SDLK_F10, pc::kKeyF10},      {SDLK_UP, 0x4800},              {SDLK_PAGEDOWN, 0x5100},
      {SDLK_a, std::nullopt},       {SDLK_SPACE, std::nullopt},  // these come as text
  };
  for (const auto& c : cases) EXPECT_EQ(key_word_of(c.key), c.word) << c.key;
  // 'a', 'A' and ' ' with their scan codes; é and the smiley as Alt+keypad gives them; a
  // character outside code page 437 and a stray byte are dropped.
  EXPECT_EQ(key_words_of_text("aA \xC3\xA9\xE2\x98\xBA\xE2\x82\xAC\xFF"),
            (std::vector<uint16_t>{0x1E61, 0x1E41, 0x3920, 0x0082, 0x0001}));
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string why;
    window_ = Window::open(pc_, WindowOptions{}, why);
    ASSERT_TRUE(window_) << why;
  }
  static void push_key(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  }
  static void push_text(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, text, sizeof e.text.text - 1);
    SDL_PushEvent(&e);
  }
  std::vector<uint16_t> keys_waiting() {
    std::vector<uint16_t> words;
    while (auto w = pc_.bios_read_key()) words.push_back(*w);
    return words;
  }

  pc::Pc pc_;
  std::unique_ptr<Window> window_;
};

TEST_F(WindowTest, KeysReachTheBiosBuffer) {
  push_key(SDLK_F10);
  push_text("q");
  push_key(SDLK_RETURN, KMOD_LALT);  // full-screen switch, not a key for the PC
  push_key(SDLK_F10, KMOD_LCTRL);  // Ctrl+F10 is not F10: the show's trap must not fire
  push_key(SDLK_DOWN);
  window_->idle(pc_, 1'000'000);
  EXPECT_EQ(keys_waiting(), (std::vector<uint16_t>{pc::kKeyF10, 0x1071, 0x5000}));
}

TEST_F(WindowTest, ClosingTheWindowIsAHangup) {
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  window_->pump();
  try {
    pc_.check_end();
    FAIL() << "the run goes on";
  } catch (const pc::RunEnded& end) {
    EXPECT_EQ(end.status, pc::kHangupStatus);
  }
}

TEST_F(WindowTest, FramesAreDrawnThroughTheRasteriser) {
  pc::Frame frame;
  frame.cells.assign(25 * 80, 0x1EDB);
  frame.cursor_visible = false;
  window_->present(frame);
  window_->idle(pc_, 20'000'000);  // past the draw interval: the frame is drawn
  SDL_Delay(15);
  window_->idle(pc_, 1'000'000);
  ASSERT_EQ(window_->image().width, 720);
  ASSERT_EQ(window_->image().height, 400);
  EXPECT_EQ(window_->image().at(360, 200), (raster::Rgb{0xFF, 0xFF, 0x55}));
  // What reached the window: the middle of the drawing area is yellow too.
  int w = 0, h = 0;
  ASSERT_EQ(SDL_GetRendererOutputSize(window_->renderer(), &w, &h), 0);
  uint8_t px[4] = {};
  SDL_Rect r{w / 2, h / 2, 1, 1};
  ASSERT_EQ(SDL_RenderReadPixels(window_->renderer(), &r, SDL_PIXELFORMAT_RGBA32, px, 4), 0)
      << SDL_GetError();
  EXPECT_EQ(px[0], 0xFF);
  EXPECT_EQ(px[1], 0xFF);
  EXPECT_EQ(px[2], 0x55);
}

TEST(WindowOpenTest, AMissingFontIsAnError) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  pc::Pc pc;
  WindowOptions o;
  o.font_path = "/nonexistent/font.psf";
  std::string why;
  EXPECT_FALSE(Window::open(pc, o, why));
  EXPECT_NE(why.find("/nonexistent/font.psf"), std::string::npos) << why;
}

}  // namespace
}  // namespace frontends::window
