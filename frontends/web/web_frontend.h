// The browser frontend: the screen on the page's canvas, keys from the page's keydown
// handler, the speaker through WebAudio. Built with emscripten (ASYNCIFY) only; the page's
// side is web/qmr92_page.js.
#pragma once

#include <cstdint>

#include "frontends/raster/canvas.h"
#include "frontends/raster/raster.h"
#include "pc/chips/speaker.h"
#include "pc/host.h"

namespace frontends::web {

class WebFrontend : public pc::Frontend {
 public:
  explicit WebFrontend(const raster::Font& font);

  void present(const pc::Frame& frame) override;
  // Draws what changed, hands the page's queued keys to the PC and gives the browser the
  // thread until the time is up (emscripten_sleep unwinds the card's stack meanwhile).
  void idle(pc::HostPort& port, int64_t wall_ns) override;
  void resumed() override {
    canvas_.damage_all();
    dirty_ = true;
  }

  // Draws the last frame now (the card has ended: its last picture stays on the page).
  void flush();

 private:
  void draw();
  void take_keys(pc::HostPort& port);
  bool cursor_phase() const;

  raster::Rasteriser raster_;
  raster::Canvas canvas_{raster_};
  bool dirty_ = false;
  bool drawn_cursor_phase_ = true;
  double last_draw_ms_ = 0;
  double last_yield_ms_ = 0;
};

// Tone changes to the page, stamped with the wall-clock instant (performance.now()) at
// which the emulated instant falls; the page schedules them on its AudioContext.
class WebSpeaker : public pc::SpeakerSink {
 public:
  explicit WebSpeaker(const pc::HostPort& port) : port_(port) {}
  void tone(int64_t t_ns, double freq_hz) override;
  void finish(int64_t now_ns) override;

 private:
  const pc::HostPort& port_;
};

}  // namespace frontends::web
