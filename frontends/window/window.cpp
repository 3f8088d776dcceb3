#include "frontends/window/window.h"

#include <SDL.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "frontends/window/key_map.h"

#if defined(__SANITIZE_ADDRESS__)
// D-Bus, which SDL's X11 driver starts, keeps a buffer until the process ends: the leak
// checker of a sanitizer build is not to count it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

namespace frontends::window {

namespace {

// Draw at most at the VGA's refresh rate: a fast run presents far more frames than any
// screen can show.
constexpr uint64_t kDrawIntervalMs = 14;
// Keys and window events are read at least this often while the card runs or sleeps.
constexpr uint64_t kPumpIntervalMs = 5;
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

// SDL's own words for the call that has just failed.
host::Failure cannot_open() { return host::fail(std::string("cannot open a window: ") + SDL_GetError()); }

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
host::Result<void> init_video() {
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (asked != nullptr && *asked != '\0') {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return {};
    return cannot_open();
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
      if (up) return {};
    }
  }
  return host::fail(no_display_reason());
}

// Whether OpenGL here is drawn by a GPU: asked of a small hidden window of its own, so that
// the real one never holds a context. Mesa's software rasterisers (llvmpipe under Xvfb or
// over a remote display) redraw the whole window at every present, which costs far more
// than updating the rows that changed.
bool gpu_draws() {
  SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!probe) return false;
  bool gpu = false;
  if (SDL_GLContext context = SDL_GL_CreateContext(probe)) {
    using GetString = const unsigned char* (*)(unsigned);
    auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = get ? get(0x1F01) : nullptr;  // GL_RENDERER
    if (name != nullptr) {
      std::string renderer(reinterpret_cast<const char*>(name));
      gpu = true;
      for (const char* software : {"llvmpipe", "softpipe", "Software", "swrast", "SWR"})
        if (renderer.find(software) != std::string::npos) gpu = false;
    }
    SDL_GL_DeleteContext(context);
  }
  SDL_DestroyWindow(probe);
  return gpu;
}

}  // namespace

Size initial_window_size(Size base, Size usable, Size frame, int max_scale) {
  Size room{usable.w - frame.w, usable.h - frame.h};
  if (base.w <= 0 || base.h <= 0) return base;
  const int most_w = base.w * std::max(max_scale, 1);
  Size best{0, 0};
  auto consider = [&](Size s) {
    if (s.w <= room.w && s.h <= room.h && s.w <= most_w && s.w > best.w) best = s;
  };
  for (int k = 1; k <= std::max(max_scale, 1); ++k) consider({base.w * k, base.h * k});
  // At 4:3, 400 x 300 steps give each of the 80 x 25 cells whole pixels: on a 1080-line
  // screen with a title bar that is 1200 x 900, where only one multiple of 720 x 540 fits.
  if (best.w >= base.w && base.w * 3 == base.h * 4)
    for (int a = 1; 400 * a <= most_w; ++a)
      if (400 * a > base.w) consider({400 * a, 300 * a});
  if (best.w > 0) return best;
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

host::Result<std::unique_ptr<Window>> Window::open(pc::HostPort& port, const WindowOptions& options) {
  std::unique_ptr<Window> w(new Window(port, options));
  if (!w->raster_.ok()) return host::fail(w->raster_.error());
  // The card handles SIGINT and SIGTERM itself.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (auto video = init_video(); !video) return host::fail(video.error());
  w->video_up_ = true;
  Size base{kWidth, options.aspect_4_3 ? kHeight43 : kHeight};
  SDL_Rect usable{0, 0, base.w, base.h};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
  Size size = initial_window_size(base, {usable.w, usable.h}, {}, options.max_scale);
  w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w,
                                size.h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (!w->window_) {
    return cannot_open();
  }
  // The borders are known only once the window is shown (the window manager says them):
  // make room for them then.
  SDL_ShowWindow(w->window_);
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(w->window_, &top, &left, &bottom, &right) == 0 &&
      top + left + bottom + right > 0) {
    Size framed =
        initial_window_size(base, {usable.w, usable.h}, {left + right, top + bottom}, options.max_scale);
    if (framed != size) {
      SDL_SetWindowSize(w->window_, framed.w, framed.h);
      SDL_SetWindowPosition(w->window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
  }
  bool renderer = options.presenter == WindowOptions::Presenter::renderer ||
                  (options.presenter == WindowOptions::Presenter::automatic && gpu_draws());
  if (renderer) {
    // Smooth when stretching 400 lines to a 4:3 shape; crisp dots otherwise.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, options.aspect_4_3 ? "linear" : "nearest");
    w->renderer_ = SDL_CreateRenderer(w->window_, -1, 0);
    if (!w->renderer_) {
      return cannot_open();
    }
  } else {
    // The window's own pixels, sent to the display a rectangle at a time (MIT-SHM on X):
    // SDL would otherwise put them behind a renderer of its own.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!SDL_GetWindowSurface(w->window_)) {
      return cannot_open();
    }
  }
  SDL_StartTextInput();
  w->last_draw_ms_ = SDL_GetTicks64();
  return w;
}

Window::~Window() {
  if (stage_) SDL_FreeSurface(stage_);
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (video_up_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Window::cursor_phase() const { return raster::cursor_shown_at(SDL_GetTicks64()); }

void Window::present(const pc::Frame& frame) {
  const pc::Frame& before = canvas_.frame();
  bool cursor_moved = !canvas_.has_frame() || frame.cursor_visible != before.cursor_visible ||
                      (frame.cursor_visible && (frame.cursor_row != before.cursor_row ||
                                                frame.cursor_column != before.cursor_column));
  canvas_.take(frame);
  // A frame that only turned the blink phase of a screen without blinking cells changes
  // nothing here.
  if (frame.damaged != 0 || cursor_moved) dirty_ = true;
  // Asking the display for events costs system calls: a few times a draw interval will do.
  uint64_t now = SDL_GetTicks64();
  if (now >= next_pump_ms_) pump();
  if ((dirty_ || whole_) && now - last_draw_ms_ >= kDrawIntervalMs) draw();
}

void Window::idle(pc::HostPort& port, int64_t wall_ns) {
  port_ = &port;
  bool cursor_shown = canvas_.has_frame() && canvas_.frame().cursor_visible;
  bool cursor_due = cursor_shown && cursor_phase() != drawn_cursor_phase_;
  bool due = dirty_ || whole_ || cursor_due;
  if (due && SDL_GetTicks64() - last_draw_ms_ >= kDrawIntervalMs) {
    draw();
    due = false;
  }
  // Sleep until an event comes or the time is up; no longer than the next draw or cursor
  // blink needs.
  int64_t cap = due ? int64_t{kDrawIntervalMs} : cursor_shown ? raster::kCursorHalfPeriodMs : int64_t{1000};
  int64_t wait_ns = std::clamp<int64_t>(wall_ns, 0, cap * 1'000'000);
  uint64_t now = SDL_GetTicks64();
  if (now < next_pump_ms_) {
    // Pumped a moment ago: a plain sleep until the display is to be asked again (returning
    // early is fine), so that keys never wait longer than that.
    int64_t until_pump_ns = static_cast<int64_t>(next_pump_ms_ - now) * 1'000'000;
    std::this_thread::sleep_for(std::chrono::nanoseconds(std::min(wait_ns, until_pump_ns)));
    return;
  }
  SDL_Event e;
  next_pump_ms_ = now + kPumpIntervalMs;
  if (wait_ns >= 1'000'000 && SDL_WaitEventTimeout(&e, static_cast<int>(wait_ns / 1'000'000))) {
    handle(e);
    pump();
  } else if (wait_ns < 1'000'000) {
    pump();
    std::this_thread::sleep_for(std::chrono::nanoseconds(wait_ns));
  }
}

void Window::pump() {
  next_pump_ms_ = SDL_GetTicks64() + kPumpIntervalMs;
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
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        whole_ = true;
      break;
    default: break;
  }
}

void Window::draw() {
  last_draw_ms_ = SDL_GetTicks64();
  drawn_cursor_phase_ = cursor_phase();
  if (!canvas_.has_frame()) return;
  dirty_ = false;
  pc::RowSet rows = canvas_.draw(drawn_cursor_phase_);
  if (rows == 0 && !whole_) return;  // nothing to send
  if (renderer_)
    draw_with_renderer(rows);
  else
    draw_on_surface(rows);
  whole_ = false;
}

void Window::draw_with_renderer(pc::RowSet rows) {
  const raster::Image& image = canvas_.image();
  if (!texture_ || texture_w_ != image.width || texture_h_ != image.height) {
    rows = ~pc::RowSet{0};
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, image.width,
                                 image.height);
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
  // A renderer redraws the whole window at each present; a GPU does that for nothing.
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  last_sent_ = {0, h};
  ++updates_;
}

void Window::draw_on_surface(pc::RowSet rows) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);  // a new one after a resize
  if (!surface) return;
  const raster::Image& image = canvas_.image();
  int logical_h = options_.aspect_4_3 ? image.width * 3 / 4 : image.height;
  Viewport vp = fit_viewport(surface->w, surface->h, image.width, logical_h);
  bool whole = whole_ || vp != viewport_ || scaler_.src_w() != image.width ||
               scaler_.src_h() != image.height || !stage_;
  if (whole) {
    viewport_ = vp;
    scaler_.set(image.width, image.height, vp.w, vp.h, options_.aspect_4_3);
    if (stage_) SDL_FreeSurface(stage_);
    stage_ =
        SDL_CreateRGBSurfaceWithFormat(0, std::max(vp.w, 1), std::max(vp.h, 1), 32, SDL_PIXELFORMAT_RGB888);
    if (!stage_) return;
  }
  auto* pixels = static_cast<uint32_t*>(stage_->pixels);
  int pitch = stage_->pitch / 4;
  std::vector<SDL_Rect> updated;
  auto send = [&](int first, int last) {  // viewport rows [first, last)
    if (last <= first) return;
    scaler_.rows(image, first, last, pixels, pitch);
    SDL_Rect from{0, first, vp.w, last - first};
    SDL_Rect to{vp.x, vp.y + first, vp.w, last - first};
    SDL_BlitSurface(stage_, &from, surface, &to);
    updated.push_back({vp.x, vp.y + first, vp.w, last - first});
  };
  if (whole) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    send(0, vp.h);
    updated.assign(1, SDL_Rect{0, 0, surface->w, surface->h});
  } else {
    // Each run of changed rows on its own: a blinking line at the top and a status line at
    // the bottom send two bands, not the screen between them.
    for (int row = 0; row < 64;) {
      if (!(rows >> row & 1)) {
        ++row;
        continue;
      }
      int end = row;
      while (end < 64 && (rows >> end & 1)) ++end;
      auto [first, last] =
          scaler_.rows_of(row * raster::kCellHeight, std::min(end * raster::kCellHeight, image.height));
      send(first, last);
      row = end;
    }
  }
  if (updated.empty()) return;
  SDL_UpdateWindowSurfaceRects(window_, updated.data(), static_cast<int>(updated.size()));
  int top = updated.front().y, bottom = updated.back().y + updated.back().h;
  last_sent_ = {top, bottom - top};
  ++updates_;
}

raster::Rgb Window::shown_at(int x, int y) const {
  uint8_t px[4] = {};
  if (renderer_) {
    SDL_Rect r{x, y, 1, 1};
    SDL_RenderReadPixels(renderer_, &r, SDL_PIXELFORMAT_RGBA32, px, 4);
    return {px[0], px[1], px[2]};
  }
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface || x < 0 || y < 0 || x >= surface->w || y >= surface->h || surface->format->BytesPerPixel != 4)
    return {};
  uint32_t v = *reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                                  static_cast<size_t>(y) * surface->pitch +
                                                  static_cast<size_t>(x) * 4);
  SDL_GetRGB(v, surface->format, &px[0], &px[1], &px[2]);
  return {px[0], px[1], px[2]};
}

}  // namespace frontends::window
