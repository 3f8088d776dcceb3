// The window frontend on SDL's dummy video driver: keys reach the BIOS buffer, closing the
// window ends the run, frames are drawn through the rasteriser.
#include "frontends/window/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define QMR92_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QMR92_LEAK_CHECKED 1
#endif
#endif
#if QMR92_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

#include "frontends/window/key_map.h"
#include "frontends/window/scaler.h"
#include "pc/keys.h"
#include "pc/pc.h"

namespace frontends::window {
namespace {

TEST(KeyMapTest, KeysAndTextBecomeBiosWords) {
  struct Case {
    SDL_Keycode key;
    std::optional<uint16_t> word;
  } cases[] = {
      {SDLK_RETURN, pc::kKeyEnter},
      {SDLK_KP_ENTER, pc::kKeyEnter},
      {SDLK_ESCAPE, pc::kKeyEsc},
      {SDLK_F10, pc::kKeyF10},
      {SDLK_UP, 0x4800},
      {SDLK_PAGEDOWN, 0x5100},
      {SDLK_a, std::nullopt},
      {SDLK_SPACE, std::nullopt},  // these come as text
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
    auto opened = Window::open(pc_, WindowOptions{});
    ASSERT_TRUE(opened.ok()) << opened.error();
    window_ = std::move(*opened);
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
  push_key(SDLK_F10, KMOD_LCTRL);    // Ctrl+F10 is not F10: the show's trap must not fire
  push_key(SDLK_DOWN);
  window_->idle(pc_, 1'000'000);
  EXPECT_EQ(keys_waiting(), (std::vector<uint16_t>{pc::kKeyF10, 0x1071, 0x5000}));
}

// F11 and Alt+Enter switch full screen on and off again; neither reaches the PC.
TEST_F(WindowTest, FullScreenSwitchesBothWays) {
  auto full = [this] {
    return (SDL_GetWindowFlags(window_->sdl_window()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  };
  ASSERT_FALSE(full());
  push_key(SDLK_F11);
  window_->pump();
  EXPECT_TRUE(full());
  push_key(SDLK_RETURN, KMOD_LALT);
  window_->pump();
  EXPECT_FALSE(full());
  EXPECT_TRUE(keys_waiting().empty());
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

TEST_F(WindowTest, FramesReachTheScreenThroughEitherPresenter) {
  for (auto presenter : {WindowOptions::Presenter::renderer, WindowOptions::Presenter::surface}) {
    bool with_renderer = presenter == WindowOptions::Presenter::renderer;
    SCOPED_TRACE(with_renderer ? "renderer" : "surface");
    window_.reset();
    WindowOptions o;
    o.presenter = presenter;
    auto opened = Window::open(pc_, o);
    ASSERT_TRUE(opened.ok()) << opened.error();
    window_ = std::move(*opened);
    EXPECT_EQ(window_->uses_renderer(), with_renderer);
    pc::Frame frame;
    frame.cells.assign(25 * 80, 0x1EDB);
    frame.cursor_visible = false;
    frame.damaged = ~pc::RowSet{0};
    window_->present(frame);
    window_->idle(pc_, 20'000'000);  // past the draw interval: the frame is drawn
    SDL_Delay(15);
    window_->idle(pc_, 1'000'000);
    ASSERT_EQ(window_->image().width, 720);
    ASSERT_EQ(window_->image().height, 400);
    EXPECT_EQ(window_->image().at(360, 200), (raster::Rgb{0xFF, 0xFF, 0x55}));
    // What reached the window: the middle of the drawing area is yellow too.
    int w = 0, h = 0;
    SDL_GetWindowSize(window_->sdl_window(), &w, &h);
    EXPECT_EQ(window_->shown_at(w / 2, h / 2), (raster::Rgb{0xFF, 0xFF, 0x55}));
  }
}

TEST_F(WindowTest, OnlyWhatChangedIsSent) {
  window_.reset();
  WindowOptions o;
  o.presenter = WindowOptions::Presenter::surface;
  auto opened = Window::open(pc_, o);
  ASSERT_TRUE(opened.ok()) << opened.error();
  window_ = std::move(*opened);
  auto settle = [&] {
    SDL_Delay(16);
    window_->idle(pc_, 1'000'000);
  };
  pc::Frame frame;
  frame.cells.assign(25 * 80, 0x1F20);  // blank, white on blue
  frame.cursor_visible = false;
  frame.damaged = ~pc::RowSet{0};
  window_->present(frame);
  settle();
  ASSERT_EQ(window_->updates(), 1u);

  // The blink phase turned on a screen without blinking cells: nothing to send.
  frame.blink_on = !frame.blink_on;
  frame.damaged = 0;
  window_->present(frame);
  settle();
  settle();
  EXPECT_EQ(window_->updates(), 1u);

  // Row 10 turns red: one more update, covering that row's band and no other row.
  for (int col = 0; col < 80; ++col) frame.cells[10 * 80 + col] = 0x4F20;
  frame.damaged = pc::RowSet{1} << 10;
  window_->present(frame);
  settle();
  EXPECT_EQ(window_->updates(), 2u);
  int w = 0, h = 0;
  SDL_GetWindowSize(window_->sdl_window(), &w, &h);
  auto y_of_row = [h](double row) { return static_cast<int>(row * 16 * h / 400); };
  EXPECT_EQ(window_->shown_at(w / 2, y_of_row(10.5)), (raster::Rgb{0xAA, 0x00, 0x00}));
  EXPECT_EQ(window_->shown_at(w / 2, y_of_row(9.5)), (raster::Rgb{0x00, 0x00, 0xAA}));
  auto [top, height] = window_->last_sent();
  EXPECT_GE(top, y_of_row(10) - 2);
  EXPECT_LE(top + height, y_of_row(11) + 2);

  // Made wider than 4:3: everything is drawn again, centred between black bars.
  SDL_SetWindowSize(window_->sdl_window(), 1000, 500);
  settle();
  settle();
  EXPECT_EQ(window_->updates(), 3u);
  EXPECT_EQ(window_->last_sent(), (std::pair<int, int>{0, 500}));
  EXPECT_EQ(window_->shown_at(500, static_cast<int>(3.5 * 16 * 500 / 400)), (raster::Rgb{0x00, 0x00, 0xAA}));
  EXPECT_EQ(window_->shown_at(500, static_cast<int>(10.5 * 16 * 500 / 400)), (raster::Rgb{0xAA, 0x00, 0x00}));
  EXPECT_EQ(window_->shown_at(50, 250), (raster::Rgb{0, 0, 0}));
  EXPECT_EQ(window_->shown_at(950, 250), (raster::Rgb{0, 0, 0}));
}

TEST(ScalerTest, ABandOfRowsComesOutAsInAWholeRedraw) {
  struct Case {
    int src_w, src_h, dst_w, dst_h;
    bool smooth;
  } cases[] = {
      {720, 400, 720, 540, true},   {720, 400, 1440, 1080, true}, {720, 400, 640, 480, true},
      {720, 400, 1440, 800, false}, {720, 800, 500, 375, true},
  };
  uint32_t seed = 12345;
  auto random = [&seed] { return seed = seed * 1103515245 + 12345; };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.dst_w) + "x" + std::to_string(c.dst_h));
    raster::Image a{c.src_w, c.src_h, std::vector<uint32_t>(static_cast<size_t>(c.src_w) * c.src_h)};
    for (auto& p : a.pixels) p = random() | 0xFF000000u;
    raster::Image b = a;
    int top = 160, bottom = 176;  // row 10 of 16-line cells
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < c.src_w; ++x)
        b.pixels[static_cast<size_t>(y) * c.src_w + x] = random() | 0xFF000000u;
    Scaler scaler;
    scaler.set(c.src_w, c.src_h, c.dst_w, c.dst_h, c.smooth);
    std::vector<uint32_t> whole_a(static_cast<size_t>(c.dst_w) * c.dst_h), whole_b = whole_a;
    scaler.rows(a, 0, c.dst_h, whole_a.data(), c.dst_w);
    scaler.rows(b, 0, c.dst_h, whole_b.data(), c.dst_w);
    auto [first, last] = scaler.rows_of(top, bottom);
    ASSERT_LT(first, last);
    std::vector<uint32_t> partial = whole_a;
    scaler.rows(b, first, last, partial.data(), c.dst_w);
    EXPECT_TRUE(partial == whole_b) << "rows " << first << " to " << last;
    EXPECT_LT(last - first, c.dst_h / 10) << "the band is the changed rows', not the screen's";
  }
  // The colours themselves: a flat colour stays that colour, as 0x00RRGGBB.
  raster::Image flat{8, 4, std::vector<uint32_t>(32, raster::pack_pixel({0xAA, 0x55, 0x00}))};
  Scaler s;
  s.set(8, 4, 12, 9, true);
  std::vector<uint32_t> out(12 * 9);
  s.rows(flat, 0, 9, out.data(), 12);
  for (uint32_t p : out) EXPECT_EQ(p, 0xAA5500u);
}

TEST(ScalerTest, TheViewportKeepsTheShapeCentred) {
  struct Case {
    int w, h;
    Viewport want;
  } cases[] = {
      {720, 540, {0, 0, 720, 540}},
      {1000, 540, {140, 0, 720, 540}},
      {720, 700, {0, 80, 720, 540}},
      {1920, 1080, {240, 0, 1440, 1080}},
      {0, 0, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(fit_viewport(c.w, c.h, 720, 540), c.want) << c.w << "x" << c.h;
}

TEST(WindowSizeTest, TheLargestWholeSizeThatFitsElseScaledDown) {
  const Size vga43{720, 540}, vga{720, 400};
  struct Case {
    Size base, usable, frame;
    int max_scale;
    Size want;
  } cases[] = {
      {vga43, {1920, 1080}, {0, 0}, 8, {1440, 1080}},  // twice, exactly
      {vga43, {1920, 1080}, {2, 30}, 8, {1200, 900}},  // a title bar: whole cells of 15 x 36
      {vga43, {3840, 2160}, {0, 40}, 8, {2800, 2100}},
      {vga43, {3840, 2160}, {0, 40}, 2, {1440, 1080}},  // no more than asked
      {vga43, {1280, 800}, {0, 0}, 8, {800, 600}},
      {vga43, {1280, 1024}, {0, 0}, 8, {1200, 900}},
      {vga43, {760, 560}, {0, 0}, 8, {720, 540}},  // once, and no cell size between
      {vga43, {640, 480}, {0, 0}, 8, {640, 480}},  // smaller than once: same shape
      {vga43, {800, 500}, {0, 20}, 8, {640, 480}},
      {vga43, {600, 900}, {0, 0}, 8, {600, 450}},
      {vga, {1600, 900}, {0, 0}, 8, {1440, 800}},
      {vga43, {0, 0}, {0, 0}, 8, {1, 1}},
  };
  for (const auto& c : cases) {
    Size got = initial_window_size(c.base, c.usable, c.frame, c.max_scale);
    EXPECT_EQ(got, c.want) << c.usable.w << "x" << c.usable.h << " less " << c.frame.w << "x" << c.frame.h
                           << ": " << got.w << "x" << got.h;
  }
}

// An X server of its own (Xvfb) of the given size; skipped where Xvfb is not installed. Its
// number is picked from the process id, well above the ones that other X servers take
// first, so that a server ending nearby cannot take its socket along. It listens on Linux's
// abstract socket only: no /tmp/.X11-unix is made for it.
class XServer {
 public:
  XServer(int w, int h) {
    int first = 300 + static_cast<int>(getpid() % 5000);
    for (int number = first; number < first + 20 && display_.empty(); ++number) start(number, w, h);
  }
  ~XServer() { stop(); }
  const std::string& display() const { return display_; }

 private:
  void start(int number, int w, int h) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      std::string name = ":" + std::to_string(number), fd = std::to_string(fds[1]);
      std::string screen = std::to_string(w) + "x" + std::to_string(h) + "x24";
      int null = open("/dev/null", O_WRONLY);
      dup2(null, STDERR_FILENO);
      // -noreset: with no client left the server would reset and refuse the next for a moment.
      execlp("Xvfb", "Xvfb", name.c_str(), "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
             "-nolisten", "tcp", "-nolisten", "unix", "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    char buf[32] = {};
    ssize_t n = read(fds[0], buf, sizeof buf - 1);  // the number, once it listens; nothing if it failed
    close(fds[0]);
    if (n <= 0) return stop();
    display_ = ":" + std::to_string(number);
    // Listening is not yet answering: under load the first connections can be refused.
    ::setenv("DISPLAY", display_.c_str(), 1);
    for (int i = 0; i < 200; ++i) {
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
      bool up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
      SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
      if (up) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return;
      }
      SDL_Delay(25);
    }
    display_.clear();
    stop();
  }
  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

  pid_t pid_ = -1;
  std::string display_;
};

TEST(WindowOpenTest, OpensWithinTheScreen) {
  ::unsetenv("SDL_VIDEODRIVER");
  XServer x(1280, 800);
  if (x.display().empty()) GTEST_SKIP() << "Xvfb is not installed";
  ::unsetenv("SDL_VIDEODRIVER");
  ::unsetenv("WAYLAND_DISPLAY");
#if QMR92_LEAK_CHECKED
  // The X, GL and D-Bus client libraries that SDL loads keep allocations for the life of
  // the process (some of them unloaded by then): not ours to free.
  __lsan::ScopedDisabler outside_libraries;
#endif
  pc::Pc pc;
  auto opened = Window::open(pc, WindowOptions{});
  ASSERT_TRUE(opened.ok()) << opened.error();
  auto window = std::move(*opened);
  SDL_Window* sdl = window->sdl_window();
  int x0 = 0, y0 = 0, w = 0, h = 0, top = 0, left = 0, bottom = 0, right = 0;
  SDL_GetWindowPosition(sdl, &x0, &y0);
  SDL_GetWindowSize(sdl, &w, &h);
  SDL_GetWindowBordersSize(sdl, &top, &left, &bottom, &right);
  EXPECT_EQ(w * 3, h * 4) << w << "x" << h;
  EXPECT_GE(x0 - left, 0);
  EXPECT_GE(y0 - top, 0);
  EXPECT_LE(x0 + w + right, 1280) << w << "x" << h << "+" << x0 << "+" << y0;
  EXPECT_LE(y0 + h + bottom, 800) << w << "x" << h << "+" << x0 << "+" << y0;
}

TEST(WindowOpenTest, AMissingFontIsAnError) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  pc::Pc pc;
  WindowOptions o;
  o.font_path = "/nonexistent/font.psf";
  auto opened = Window::open(pc, o);
  ASSERT_FALSE(opened.ok());
  EXPECT_NE(opened.error().find("/nonexistent/font.psf"), std::string::npos) << opened.error();
}

}  // namespace
}  // namespace frontends::window
