#include "frontends/web/web_frontend.h"

#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace frontends::web {

// The page's side (web/qmr92_page.js defines Module.qmr before the module loads).
EM_JS(void, page_draw, (const uint8_t* rgba, int width, int height),
      { Module.qmr.draw(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height); });
EM_JS(void, page_cells, (const uint16_t* cells, int rows, int columns),
      { Module.qmr.cells(HEAPU16.slice(cells >> 1, (cells >> 1) + rows * columns), rows, columns); });
EM_JS(int, page_next_key, (), { return Module.qmr.nextKey(); });
EM_JS(void, page_tone, (double wall_ms, double freq_hz), { Module.qmr.tone(wall_ms, freq_hz); });

namespace {

// Draw at most at the VGA's refresh rate.
constexpr double kDrawIntervalMs = 14;
// Should the card ever fall behind the wall clock and not sleep, the page still gets the
// thread this often.
constexpr double kMaxBusyMs = 50;

}  // namespace

WebFrontend::WebFrontend(const raster::Font& font) : raster_(font) {
  last_draw_ms_ = last_yield_ms_ = emscripten_get_now();
}

bool WebFrontend::cursor_phase() const {
  return raster::cursor_shown_at(static_cast<uint64_t>(emscripten_get_now()));
}

void WebFrontend::present(const pc::Frame& frame) {
  canvas_.take(frame);
  dirty_ = true;
  double now = emscripten_get_now();
  if (now - last_yield_ms_ >= kMaxBusyMs) {
    draw();
    emscripten_sleep(0);
    last_yield_ms_ = emscripten_get_now();
  }
}

void WebFrontend::idle(pc::HostPort& port, int64_t wall_ns) {
  take_keys(port);
  double now = emscripten_get_now();
  bool cursor_due =
      canvas_.has_frame() && canvas_.frame().cursor_visible && cursor_phase() != drawn_cursor_phase_;
  if ((dirty_ || cursor_due) && now - last_draw_ms_ >= kDrawIntervalMs) draw();
  // Behind the wall clock the PC only asks for a look at input: give the page the thread
  // only now and then, or falling behind would feed on itself.
  if (wall_ns <= 0 && now - last_yield_ms_ < kMaxBusyMs) return;
  // Wake for the next draw or cursor blink at the latest.
  double wait_ms = std::clamp(static_cast<double>(wall_ns) / 1e6, 0.0, kDrawIntervalMs);
  emscripten_sleep(static_cast<unsigned>(wait_ms));
  last_yield_ms_ = emscripten_get_now();
  take_keys(port);
}

void WebFrontend::flush() {
  if (canvas_.has_frame()) draw();
}

void WebFrontend::take_keys(pc::HostPort& port) {
  for (int word = page_next_key(); word >= 0; word = page_next_key())
    port.key_press(static_cast<uint16_t>(word));
}

void WebFrontend::draw() {
  last_draw_ms_ = emscripten_get_now();
  dirty_ = false;
  drawn_cursor_phase_ = cursor_phase();
  if (!canvas_.has_frame()) return;
  canvas_.draw(drawn_cursor_phase_);
  const raster::Image& image = canvas_.image();
  page_draw(image.bytes(), image.width, image.height);
  page_cells(canvas_.frame().cells.data(), canvas_.frame().rows, canvas_.frame().columns);
}

void WebSpeaker::tone(int64_t t_ns, double freq_hz) {
  // The clock's own wall mapping, taken relative to the present so that it does not
  // matter which epoch the host's steady clock counts from.
  auto ahead = port_.clock().wall_time_of(t_ns) - port_.clock().wall_now();
  double ahead_ms = std::chrono::duration<double, std::milli>(ahead).count();
  page_tone(emscripten_get_now() + ahead_ms, freq_hz);
}

void WebSpeaker::finish(int64_t) { page_tone(emscripten_get_now(), 0); }

}  // namespace frontends::web
