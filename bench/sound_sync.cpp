// How far the sound is from the screen over a whole show, as heard.
//
// Runs the card in realtime (headless, a script through the menu into the greeting show
// and out) with its sound on the default device, and records that device's output
// through the default capture source: with a sound server's null sink and its monitor as
// the defaults (bench/sound_sync.sh sets them up), the capture is what the sink played.
// Each tone that starts after a silence is due when the screen shows its emulated instant
// (the clock's wall time of it); it is heard where its onset lies in the capture. A
// captured sample is dated by the capture buffer it came in: the buffer that arrived
// soonest after its samples were played (the smallest arrival minus its position within
// a few seconds) dates the rest, so delivery delays make figures larger, never smaller.
//
// Usage: sound_sync RUN_DIR [SECONDS_OF_SHOW]   (prints a summary; exit 1 without a device)
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "QMR92/card.h"
#include "QMR92/password.h"
#include "app/run.h"
#include "pc/pc.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t since_epoch_ns(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// The device's output as captured, with the arrival of every buffer.
struct Capture {
  struct Buffer {
    int64_t arrival_ns;
    size_t end;  // samples captured with this buffer included
  };
  int rate = 0;
  size_t buffer_samples = 1;
  std::mutex mutex;
  std::vector<int16_t> samples;
  std::vector<Buffer> buffers;

  static void callback(void* self, Uint8* data, int len) {
    auto* c = static_cast<Capture*>(self);
    int64_t now = since_epoch_ns(Clock::now());
    std::lock_guard lock(c->mutex);
    auto* s = reinterpret_cast<const int16_t*>(data);
    c->samples.insert(c->samples.end(), s, s + len / 2);
    c->buffers.push_back({now, c->samples.size()});
  }

  // Wall time at which sample i was played: the earliest dating among the buffers of the
  // few seconds around it.
  std::vector<int64_t> origins;  // per buffer: arrival minus the buffer's end position
  void prepare() {
    origins.clear();
    for (const auto& b : buffers)
      origins.push_back(b.arrival_ns - static_cast<int64_t>(static_cast<double>(b.end) * 1e9 / rate));
  }
  int64_t played_ns(size_t i) const {
    auto at = std::lower_bound(buffers.begin(), buffers.end(), i,
                               [](const Buffer& b, size_t k) { return b.end <= k; });
    auto centre = static_cast<size_t>(at - buffers.begin());
    size_t span = 3 * static_cast<size_t>(rate) / buffer_samples;  // the buffers of ±3 s
    size_t from = centre > span ? centre - span : 0, to = std::min(origins.size(), centre + span);
    int64_t origin = *std::min_element(origins.begin() + static_cast<std::ptrdiff_t>(from),
                                       origins.begin() + static_cast<std::ptrdiff_t>(std::max(to, from + 1)));
    return origin + static_cast<int64_t>(static_cast<double>(i) * 1e9 / rate);
  }
};

// Where a tone begins after at least 3 ms of near silence.
std::vector<size_t> onsets(const std::vector<int16_t>& s, int rate) {
  std::vector<size_t> found;
  const size_t quiet_needed = static_cast<size_t>(rate) * 3 / 1000;
  size_t quiet = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    int v = std::abs(int{s[i]});
    if (v < 300) {
      ++quiet;
    } else {
      if (v >= 3000 && quiet >= quiet_needed) found.push_back(i);
      if (v >= 3000) quiet = 0;
    }
  }
  return found;
}

// Tones that start after a silence, with the wall time the screen shows their instant.
class ToneLog : public pc::SpeakerSink {
 public:
  explicit ToneLog(pc::Pc& pc) : pc_(pc) {}
  void tone(int64_t t_ns, double hz) override {
    if (hz > 0 && !sounding_ && t_ns - silent_since_ >= 5'000'000)
      due_ns.push_back(since_epoch_ns(pc_.clock().wall_time_of(t_ns)));
    if (hz > 0 && !sounding_) sounding_ = true;
    if (hz <= 0 && sounding_) {
      sounding_ = false;
      silent_since_ = t_ns;
    }
  }
  std::vector<int64_t> due_ns;

 private:
  pc::Pc& pc_;
  bool sounding_ = false;
  int64_t silent_since_ = 0;
};

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: sound_sync RUN_DIR [SECONDS_OF_SHOW]\n");
    return 2;
  }
  const double show_seconds = argc > 2 ? std::atof(argv[2]) : 480;
  auto work = std::filesystem::temp_directory_path() / ("sound_sync." + std::to_string(getpid()));
  std::filesystem::create_directories(work);
  std::filesystem::copy_file(std::filesystem::path(argv[1]) / "Qmr.Qmr", work / "Qmr.Qmr");
  {
    // Through the pages into the greeting show, then out through the menu.
    std::ofstream script(work / "script");
    script << "1 key Enter\n2 key Space\n3 key Enter\n4 key Space\n5 key Enter\n6 key Space\n7 key Enter\n"
           << "12 key Space\n"
           << 7 + show_seconds << " key F10\n"
           << 8 + show_seconds << " quit\n";
  }

  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "sound_sync: %s\n", SDL_GetError());
    return 1;
  }
  Capture capture;
  SDL_AudioSpec want{}, have{};
  want.freq = 48000;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 240;
  want.callback = &Capture::callback;
  want.userdata = &capture;
  SDL_AudioDeviceID in = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
  if (in == 0) {
    std::fprintf(stderr, "sound_sync: no capture source: %s\n", SDL_GetError());
    return 1;
  }
  capture.rate = have.freq;
  capture.buffer_samples = std::max<size_t>(have.samples, 1);
  capture.samples.reserve(static_cast<size_t>(have.freq * (show_seconds + 30)));
  SDL_PauseAudioDevice(in, 0);

  app::RunOptions o;
  o.dir = work.string();
  o.display = app::Display::headless;
  o.clock = pc::Pacing::realtime;
  o.script = (work / "script").string();
  o.password = std::string(qmr92::kDefaultPassword);
  std::vector<int64_t> due;
  int status = app::run_on_pc(o, "sound_sync", [&](pc::Pc& pc) {
    ToneLog log(pc);
    pc.speaker().add_sink(&log);
    qmr92::Card card(pc, "", qmr92::CardSettings{o.password, nullptr});
    int s = card.Run();
    pc.speaker().remove_sink(&log);
    due = log.due_ns;
    return s;
  });
  SDL_Delay(300);
  SDL_CloseAudioDevice(in);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  std::filesystem::remove_all(work);

  capture.prepare();
  auto heard_at = onsets(capture.samples, capture.rate);
  std::vector<int64_t> heard;
  for (size_t i : heard_at) heard.push_back(capture.played_ns(i));
  std::printf("run status %d; %zu tones due after a silence, %zu onsets captured (%.1f s)\n", status,
              due.size(), heard.size(), static_cast<double>(capture.samples.size()) / capture.rate);
  if (due.empty() || heard.empty()) return 1;
  if (capture.buffers.size() > 2) {
    // The sink's clock against the wall: samples played per second, over the whole run
    // but its first and last seconds.
    const auto& b = capture.buffers;
    size_t skip = std::min(b.size() / 4, static_cast<size_t>(capture.rate) / capture.buffer_samples);
    const auto &first = b[skip], &final = b[b.size() - 1 - skip];
    double rate = static_cast<double>(final.end - first.end) * 1e9 /
                  static_cast<double>(final.arrival_ns - first.arrival_ns);
    std::printf("the sink played %.1f samples a second for %d (%+.0f ppm)\n", rate, capture.rate,
                (rate / capture.rate - 1) * 1e6);
  }

  // Each due tone with the captured onset nearest to it plus the typical delay.
  auto nearest = [&](int64_t t) {
    auto at = std::lower_bound(heard.begin(), heard.end(), t);
    int64_t best = INT64_MAX;
    if (at != heard.end()) best = *at - t;
    if (at != heard.begin() && std::llabs(*(at - 1) - t) < std::llabs(best)) best = *(at - 1) - t;
    return best;
  };
  std::vector<double> rough;
  for (int64_t t : due) rough.push_back(static_cast<double>(nearest(t + 30'000'000) + 30'000'000) / 1e6);
  double typical = percentile(rough, 0.5);
  std::vector<double> delays;
  std::vector<std::pair<double, double>> timeline;  // (seconds since the first tone, delay ms)
  size_t unmatched = 0;
  for (int64_t t : due) {
    auto shift = static_cast<int64_t>(typical * 1e6);
    double d = static_cast<double>(nearest(t + shift) + shift) / 1e6;
    if (std::abs(d - typical) > 40) {
      ++unmatched;
      continue;
    }
    delays.push_back(d);
    timeline.emplace_back(static_cast<double>(t - due.front()) / 1e9, d);
  }
  auto window = [&](double from, double to) {
    std::vector<double> v;
    for (auto [s, d] : timeline)
      if (s >= from && s < to) v.push_back(d);
    return percentile(v, 0.5);
  };
  double last = timeline.empty() ? 0 : timeline.back().first;
  std::printf("matched %zu, unmatched %zu\n", delays.size(), unmatched);
  std::printf("screen to sound: median %.1f ms, p99 %.1f ms, max %.1f ms, min %.1f ms\n",
              percentile(delays, 0.5), percentile(delays, 0.99), percentile(delays, 1.0),
              percentile(delays, 0.0));
  std::printf("median of the first minute %.1f ms, of the last minute %.1f ms (over %.0f s)\n", window(0, 60),
              window(last - 60, last + 1), last);
  return 0;
}
