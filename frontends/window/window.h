// The window frontend: the screen in an SDL2 window (the VGA's 720x400 at 4:3, as large as
// the display allows), and the host keyboard as the PC's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "frontends/raster/canvas.h"
#include "frontends/raster/raster.h"
#include "frontends/window/scaler.h"
#include "pc/host.h"
#include "pc/result.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
union SDL_Event;

namespace frontends::window {

struct Size {
  int w = 0, h = 0;
  bool operator==(const Size&) const = default;
};

// The window's inner size for a picture of `base` (720x540 at 4:3) on a display whose usable
// area is `usable`, less `frame` for the window's borders and title: the largest that fits of
// the whole multiples of base (up to max_scale) and, at 4:3, the sizes whose cells are whole
// pixels (400 x 300 steps); base scaled down to fit, shape kept, when not even once fits.
Size initial_window_size(Size base, Size usable, Size frame, int max_scale);

struct WindowOptions {
  std::string font_path = raster::kDefaultFontPath;
  std::string title = "qmr92";
  int max_scale = 8;       // initial size: the largest multiple of the picture, up to this, that fits
  bool aspect_4_3 = true;  // stretch to 4:3 as the VGA's monitor shows its 400 lines
  // How frames reach the screen: SDL's renderer where a GPU draws it, else the window's own
  // surface, scaled here and updated only where rows changed (automatic picks).
  enum class Presenter { automatic, renderer, surface } presenter = Presenter::automatic;
};

class Window : public pc::Frontend {
 public:
  // Opens the window (initialising SDL's video only now) for `port`, whose keyboard it
  // feeds; else why the font or the window cannot be had. SDL's drivers that show nothing
  // (offscreen, dummy) are taken only when SDL_VIDEODRIVER names them.
  static host::Result<std::unique_ptr<Window>> open(pc::HostPort& port, const WindowOptions& options);
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  void present(const pc::Frame& frame) override;
  void idle(pc::HostPort& port, int64_t wall_ns) override;
  void resumed() override {
    canvas_.damage_all();
    whole_ = true;
  }

  // Handles waiting window events: keys to the PC, closing the window as a hang-up.
  void pump();
  // The picture last drawn (for tests and screenshots).
  const raster::Image& image() const { return canvas_.image(); }
  SDL_Window* sdl_window() const { return window_; }
  bool uses_renderer() const { return renderer_ != nullptr; }
  // What reached the screen: how many times something was sent, and the pixel at (x, y)
  // of the window's drawing area.
  uint64_t updates() const { return updates_; }
  std::pair<int, int> last_sent() const { return last_sent_; }  // window rows: top, height
  raster::Rgb shown_at(int x, int y) const;

 private:
  Window(pc::HostPort& port, const WindowOptions& options);
  void handle(const SDL_Event& e);
  void draw();
  void draw_with_renderer(pc::RowSet rows);
  void draw_on_surface(pc::RowSet rows);
  bool cursor_phase() const;

  pc::HostPort* port_;
  WindowOptions options_;
  raster::Rasteriser raster_;
  raster::Canvas canvas_{raster_};
  bool dirty_ = false;  // rows or the cursor changed since the last draw
  bool whole_ = true;   // the window must be painted whole (exposed, resized, resumed)
  bool drawn_cursor_phase_ = true;
  uint64_t last_draw_ms_ = 0;
  uint64_t next_pump_ms_ = 0;  // when the display is next asked for events
  uint64_t updates_ = 0;
  std::pair<int, int> last_sent_{0, 0};
  bool video_up_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texture_w_ = 0, texture_h_ = 0;
  // Without a renderer: the picture scaled into the window's surface.
  Scaler scaler_;
  Viewport viewport_;
  SDL_Surface* stage_ = nullptr;  // the viewport's pixels, RGB888
};

}  // namespace frontends::window
