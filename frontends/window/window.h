// The window frontend: the screen in an SDL2 window at the VGA's 720x400, scaled, and the
// host keyboard as the PC's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "frontends/raster/raster.h"
#include "pc/host.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace pc {
class Pc;
}

namespace frontends::window {

struct WindowOptions {
  std::string font_path = raster::kDefaultFontPath;
  std::string title = "qmr92";
  int scale = 2;          // initial size: the picture's pixels times this
  bool aspect_4_3 = true;  // stretch to 4:3 as the VGA's monitor shows its 400 lines
};

class Window : public pc::Frontend {
 public:
  // Opens the window (initialising SDL's video only now) for `pc`, whose keyboard it
  // feeds; nullptr and why when the font or the window cannot be had.
  static std::unique_ptr<Window> open(pc::Pc& pc, const WindowOptions& options, std::string& why);
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  void present(const pc::Frame& frame) override;
  void idle(pc::Pc& pc, int64_t wall_ns) override;
  void resumed() override { dirty_ = true; }

  // Handles waiting window events: keys to the PC, closing the window as a hang-up.
  void pump();
  // The picture last drawn (for tests and screenshots).
  const raster::Image& image() const { return image_; }
  SDL_Renderer* renderer() const { return renderer_; }

 private:
  Window(pc::Pc& pc, const WindowOptions& options);
  void handle(const SDL_Event& e);
  void draw();
  bool cursor_phase() const;

  pc::Pc* pc_;
  WindowOptions options_;
  raster::Rasteriser raster_;
  raster::Image image_;
  pc::Frame frame_;
  bool have_frame_ = false;
  bool dirty_ = false;
  bool drawn_cursor_phase_ = true;
  uint64_t last_draw_ms_ = 0;
  bool video_up_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texture_w_ = 0, texture_h_ = 0;
};

}  // namespace frontends::window
