#include "frontends/window/window.h"

#include <SDL.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "frontends/window/key_map.h"

namespace frontends::window {

namespace {

// Draw at most at the VGA's refresh rate: a fast run presents far more frames than any
// screen can show.
constexpr uint64_t kDrawIntervalMs = 14;
// The VGA cursor blinks every 8 frames of 70 Hz.
constexpr uint64_t kCursorHalfPeriodMs = 114;
constexpr int kWidth = 80 * raster::kCellWidth;
constexpr int kHeight = 25 * raster::kCellHeight;
constexpr int kHeight43 = kWidth * 3 / 4;  // 720x540: 4:3

// A driver that shows nothing: SDL falls back to these when no display answers ("evdev" is
// the dummy with the console's input devices).
bool invisible_driver(const char* name) {
  for (const char* invisible : {"offscreen", "dummy", "evdev"})
    if (name != nullptr && std::strcmp(name, invisible) == 0) return true;
  return false;
}

std::string no_display_reason() {
  const char* x = SDL_getenv("DISPLAY");
  const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
  if ((x == nullptr || *x == '\0') && (wayland == nullptr || *wayland == '\0'))
    return "cannot open a window: no display (DISPLAY and WAYLAND_DISPLAY are not set)";
  std::string names;
  if (x && *x) names += std::string("DISPLAY=") + x;
  if (wayland && *wayland) names += std::string(names.empty() ? "" : ", ") + "WAYLAND_DISPLAY=" + wayland;
  return "cannot open a window: no display answers (" + names + ")";
}

// SDL's video drivers in its own order, leaving out the ones that show nothing unless
// SDL_VIDEODRIVER asks for a driver by name: SDL would otherwise fall back to them silently.
bool init_video(std::string& why) {
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (asked != nullptr && *asked != '\0') {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    why = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  const char* runtime_dir = SDL_getenv("XDG_RUNTIME_DIR");
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* name = SDL_GetVideoDriver(i);
    if (name == nullptr || invisible_driver(name)) continue;
    // Wayland's sockets live in XDG_RUNTIME_DIR; without it libwayland only complains.
    if (std::strcmp(name, "wayland") == 0 && (runtime_dir == nullptr || *runtime_dir == '\0')) continue;
    // SDL opens an X display twice, to see that it answers and then to use it; an X server
    // without other clients (Xvfb) resets between the two and refuses for a moment.
    const char* x = SDL_getenv("DISPLAY");
    int tries = std::strcmp(name, "x11") == 0 && x != nullptr && *x != '\0' ? 5 : 1;
    for (int t = 0; t < tries; ++t) {
      if (t > 0) SDL_Delay(100);
      SDL_SetHint(SDL_HINT_VIDEODRIVER, name);
      bool up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
      SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
      if (up) return true;
    }
  }
  why = no_display_reason();
  return false;
}

}  // namespace

Size initial_window_size(Size base, Size usable, Size frame, int max_scale) {
  Size room{usable.w - frame.w, usable.h - frame.h};
  if (base.w <= 0 || base.h <= 0) return base;
  int k = std::min({room.w / base.w, room.h / base.h, std::max(max_scale, 1)});
  if (k >= 1) return {base.w * k, base.h * k};
  // Not even once: the largest of the same shape.
  int w = std::max(room.w, 1), h = std::max(room.h, 1);
  if (static_cast<int64_t>(w) * base.h > static_cast<int64_t>(h) * base.w)
    w = static_cast<int>(static_cast<int64_t>(h) * base.w / base.h);
  else
    h = static_cast<int>(static_cast<int64_t>(w) * base.h / base.w);
  return {std::max(w, 1), std::max(h, 1)};
}

Window::Window(pc::HostPort& port, const WindowOptions& options)
    : port_(&port), options_(options), raster_(options.font_path) {}

std::unique_ptr<Window> Window::open(pc::HostPort& port, const WindowOptions& options, std::string& why) {
  std::unique_ptr<Window> w(new Window(port, options));
  if (!w->raster_.ok()) {
    why = w->raster_.error();
    return nullptr;
  }
  // The card handles SIGINT and SIGTERM itself.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (!init_video(why)) return nullptr;
  w->video_up_ = true;
  Size base{kWidth, options.aspect_4_3 ? kHeight43 : kHeight};
  SDL_Rect usable{0, 0, base.w, base.h};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
  Size size = initial_window_size(base, {usable.w, usable.h}, {}, options.max_scale);
  w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                SDL_WINDOWPOS_CENTERED, size.w, size.h,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (!w->window_) {
    why = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  // The borders are known only once the window is shown (the window manager says them):
  // make room for them then.
  SDL_ShowWindow(w->window_);
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(w->window_, &top, &left, &bottom, &right) == 0 && top + left + bottom + right > 0) {
    Size framed = initial_window_size(base, {usable.w, usable.h}, {left + right, top + bottom}, options.max_scale);
    if (framed != size) {
      SDL_SetWindowSize(w->window_, framed.w, framed.h);
      SDL_SetWindowPosition(w->window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
  }
  w->renderer_ = SDL_CreateRenderer(w->window_, -1, 0);
  if (!w->renderer_) {
    why = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  // Smooth when stretching 400 lines to a 4:3 shape; crisp dots otherwise.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, options.aspect_4_3 ? "linear" : "nearest");
  SDL_StartTextInput();
  w->last_draw_ms_ = SDL_GetTicks64();
  return w;
}

Window::~Window() {
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (video_up_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Window::cursor_phase() const { return (SDL_GetTicks64() / kCursorHalfPeriodMs) % 2 == 0; }

void Window::present(const pc::Frame& frame) {
  canvas_.take(frame);
  dirty_ = true;
  pump();
  if (SDL_GetTicks64() - last_draw_ms_ >= kDrawIntervalMs) draw();
}

void Window::idle(pc::HostPort& port, int64_t wall_ns) {
  port_ = &port;
  pump();
  bool cursor_due = canvas_.has_frame() && canvas_.frame().cursor_visible &&
                    cursor_phase() != drawn_cursor_phase_;
  if ((dirty_ || cursor_due) && SDL_GetTicks64() - last_draw_ms_ >= kDrawIntervalMs) draw();
  // Sleep until an event comes or the time is up, but wake for the next cursor blink.
  int wait_ms = static_cast<int>(std::clamp<int64_t>(wall_ns / 1'000'000, 0, int64_t{kDrawIntervalMs}));
  SDL_Event e;
  if (wait_ms > 0 && SDL_WaitEventTimeout(&e, wait_ms)) {
    handle(e);
    pump();
  }
}

void Window::pump() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) handle(e);
}

void Window::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      // Closing the window ends the run as a hang-up does.
      port_->hang_up();
      break;
    case SDL_KEYDOWN: {
      SDL_Keycode key = e.key.keysym.sym;
      Uint16 mod = e.key.keysym.mod;
      if (key == SDLK_F11 || ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && (mod & KMOD_ALT))) {
        bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        break;
      }
      if (mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) break;  // no shifted words for these
      if (auto word = key_word_of(key)) port_->key_press(*word);
      break;
    }
    case SDL_TEXTINPUT:
      for (uint16_t word : key_words_of_text(e.text.text)) port_->key_press(word);
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
          e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        dirty_ = true;
      break;
    default: break;
  }
}

void Window::draw() {
  last_draw_ms_ = SDL_GetTicks64();
  dirty_ = false;
  drawn_cursor_phase_ = cursor_phase();
  if (!canvas_.has_frame()) return;
  pc::RowSet rows = canvas_.draw(drawn_cursor_phase_);
  const raster::Image& image = canvas_.image();
  if (!texture_ || texture_w_ != image.width || texture_h_ != image.height) {
    rows = ~pc::RowSet{0};
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                 image.width, image.height);
    texture_w_ = image.width;
    texture_h_ = image.height;
    // 25 rows fill 400 lines, 43 and 50 rows more; a 4:3 monitor shows any of them as 4:3.
    SDL_RenderSetLogicalSize(renderer_, image.width,
                             options_.aspect_4_3 ? image.width * 3 / 4 : image.height);
  }
  if (!texture_) return;  // out of video memory: keep running, show nothing
  // Only the band of rows that changed goes to the texture.
  if (rows != 0) {
    int first = std::countr_zero(rows), last = 63 - std::countl_zero(rows);
    int top = first * raster::kCellHeight;
    int bottom = std::min((last + 1) * raster::kCellHeight, image.height);
    if (rows == ~pc::RowSet{0}) top = 0, bottom = image.height;
    SDL_Rect band{0, top, image.width, bottom - top};
    if (band.h > 0)
      SDL_UpdateTexture(texture_, &band, image.bytes() + static_cast<size_t>(top) * image.width * 4,
                        image.width * 4);
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

}  // namespace frontends::window
