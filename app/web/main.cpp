// The card in a browser page: the PC in realtime pacing over the card's directory in the
// page's memory file system (/card, holding the shipped Qmr.Qmr), the canvas and WebAudio.
#include <emscripten.h>

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "QMR92/card.h"
#include "QMR92/exit_status.h"
#include "QMR92/password.h"
#include "frontends/raster/font.h"
#include "frontends/web/key_map.h"
#include "frontends/web/web_frontend.h"
#include "pc/pc.h"

namespace {

// default8x16.psf, inflated when the page was built (web/build.sh writes font_data.inc).
const uint8_t kFontBytes[] = {
#include "font_data.inc"
};

// web/build.sh --greeting: the ticker's line in UTF-8, empty for the card's own.
const char kGreetingUtf8[] =
#include "greeting.inc"
    ;

}  // namespace

EM_JS(void, page_started, (), { Module.qmr.started(); });
EM_JS(void, page_ended, (int status), { Module.qmr.ended(status); });
EM_JS(void, page_failed, (const char* message), { Module.qmr.failed(UTF8ToString(message)); });

// Called from the page's keydown handler: the BIOS word for a key, or -1 when the PC does
// not take it (the browser then keeps the key for itself).
extern "C" EMSCRIPTEN_KEEPALIVE int qmr_key_word(const char* key, const char* code, int ctrl, int alt,
                                                 int meta) {
  auto word = frontends::web::key_word_of(key, code, ctrl != 0, alt != 0, meta != 0);
  return word ? *word : -1;
}

int main() {
  auto font = frontends::raster::Font::parse(
      std::vector<uint8_t>(std::begin(kFontBytes), std::end(kFontBytes)), "default8x16.psf");
  if (!font) {
    page_failed(font.error().c_str());
    return qmr92::kExitInternalError;
  }
  std::string greeting;
  if (kGreetingUtf8[0] != '\0') {
    auto bytes = qmr92::GreetingToCp437(kGreetingUtf8);
    if (!bytes) {
      page_failed(bytes.error().c_str());
      return qmr92::kExitUsage;
    }
    greeting = *bytes;
  }
  pc::PcConfig config;
  config.pacing = pc::Pacing::realtime;
  config.dir = "/card";
  pc::Pc pc(config);
  frontends::web::WebFrontend frontend(*font);
  frontends::web::WebSpeaker speaker(pc);
  pc.speaker().add_sink(&speaker);
  pc.set_frontend(&frontend);
  pc.clock().anchor();
  page_started();

  int status;
  try {
    qmr92::Card card(pc, "",
                     qmr92::CardSettings{std::string(qmr92::kDefaultPassword), nullptr, nullptr, greeting});
    status = card.Run();
  } catch (const std::exception& e) {
    pc.speaker().finish(pc.now_ns());
    frontend.flush();
    page_failed((std::string("internal error: ") + e.what()).c_str());
    return qmr92::kExitInternalError;
  }

  pc.speaker().finish(pc.now_ns());
  frontend.flush();
  pc.set_frontend(nullptr);
  page_ended(status);
  return status;
}
