// The card in a browser page: the PC in realtime pacing over the card's directory in the
// page's memory file system (/card, holding the shipped Qmr.Qmr), the canvas and WebAudio.
#include <emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "QMR92/card.h"
#include "QMR92/exit_status.h"
#include "QMR92/greeting.h"
#include "QMR92/password.h"
#include "frontends/audio/listening_level.h"
#include "frontends/audio/square_wave.h"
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
// The greeting of the page's link (#greeting=...) in UTF-8, malloc'ed; null when the link has
// none (or one the page could not decode, which it has said itself).
EM_JS(char*, page_link_greeting, (), {
  const text = Module.qmr.linkGreeting();
  if (text == null) return 0;
  const size = lengthBytesUTF8(text) + 1;
  const p = _malloc(size);
  stringToUTF8(text, p, size);
  return p;
});
EM_JS(void, page_link_greeting_refused, (const char* why),
      { Module.qmr.linkGreetingRefused(UTF8ToString(why)); });
// The speaker's level and low-pass, the native card's (the page has no --volume).
EM_JS(void, page_sound_level, (double peak, double lowpass_hz), { Module.qmr.soundLevel(peak, lowpass_hz); });
// The ticker's line as the card will scroll it, in code page 437.
EM_JS(void, page_greeting, (const char* cp437, int length),
      { Module.qmr.greeting(HEAPU8.slice(cp437, cp437 + length)); });

// Called from the page's keydown handler: the BIOS word for a key, or -1 when the PC does
// not take it (the browser then keeps the key for itself).
extern "C" EMSCRIPTEN_KEEPALIVE int qmr_key_word(const char* key, const char* code, int ctrl, int alt,
                                                 int meta) {
  auto word = frontends::web::key_word_of(key, code, ctrl != 0, alt != 0, meta != 0);
  return word ? *word : -1;
}

namespace {

// Why a greeting cannot be the ticker's line, as the page says it ("--greeting: " is the
// command line's), or "" when it can.
std::string GreetingError(const char* utf8) {
  auto bytes = qmr92::GreetingToCp437(utf8);
  if (bytes) return "";
  std::string why = bytes.error();
  constexpr std::string_view kOption = "--greeting: ";
  if (why.compare(0, kOption.size(), kOption) == 0) why.erase(0, kOption.size());
  return why;
}

// The ticker's line: the link's, else the one built in, else the card's own; a link's line
// that breaks the rules of --greeting is refused with a notice and the others stand.
std::string TickerGreeting(const std::string& built_in) {
  std::unique_ptr<char, decltype(&std::free)> link(page_link_greeting(), &std::free);
  if (!link) return built_in;
  std::string why = GreetingError(link.get());
  if (!why.empty()) {
    page_link_greeting_refused(why.c_str());
    return built_in;
  }
  return *qmr92::GreetingToCp437(link.get());
}

}  // namespace

// Called from the page's "Send your own" field: why a greeting cannot be the ticker's line,
// or "" when it can (the rules of --greeting).
extern "C" EMSCRIPTEN_KEEPALIVE const char* qmr_greeting_error(const char* utf8) {
  static std::string why;
  why = GreetingError(utf8);
  return why.c_str();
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
  greeting = TickerGreeting(greeting);
  const std::string& shown = greeting.empty() ? std::string(qmr92::kGreeting) : greeting;
  page_greeting(shown.data(), static_cast<int>(shown.size()));
  page_sound_level(frontends::audio::kListeningPeak, frontends::audio::SquareWave::kLowPassHz);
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
