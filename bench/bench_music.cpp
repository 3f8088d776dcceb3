// The speaker's sound: rendering cost on the host, and the lead of the sound card's queue.
//
// BM_RenderOneMinute... renders a minute of speaker sound at 44.1 kHz, the WAV sink's work
// for a minute of a run: of the card's own songs, and of notes climbing through the whole
// range (the high ones, with an edge every few samples, cost the most), and of the highest
// note held throughout.
// BM_DeviceLatency runs a realtime PC for two seconds of notes into the sound card and
// reports how far ahead of the device the sound was queued when each tone was pushed:
// latency = queued sound + the device's own buffer (SDL hands over a buffer at a time).
// Without a device (CI), it uses SDL's "disk" driver writing to /dev/null, which takes a
// buffer every 10 ms by the wall clock: the figures then show the mechanism, not a card.
// bench/sound_sync.sh measures the delay as heard, through a sound server, over a show.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "QMR92/song_book.h"
#include "frontends/audio/device_sink.h"
#include "frontends/audio/square_wave.h"
#include "pc/pc.h"
#include "runtime/music_player.h"

namespace {

using frontends::audio::DeviceSink;
using frontends::audio::SquareWave;

struct Event {
  int64_t t_ns;
  double hz;
};

// A minute of speaker events: the song book played through, as often as it takes.
std::vector<Event> card_music_minute() {
  struct Recorder : pc::SpeakerSink {
    std::vector<Event> events;
    void tone(int64_t t, double hz) override { events.push_back({t, hz}); }
  } recorder;
  pc::Pc pc(pc::PcConfig{});
  pc.speaker().add_sink(&recorder);
  runtime::MusicPlayer player(pc);
  qmr92::SongBook songs;
  songs.LoadSongs();
  while (pc.now_ns() < 60 * pc::kNsPerSecond)
    for (int table = 1; table <= qmr92::SongBook::kTables; ++table)
      for (int slot = 1; slot <= qmr92::SongBook::string_count(table); ++slot)
        player.PlayMusic(songs.song(table, slot));
  player.PlayMusic("MF");
  pc.speaker().remove_sink(&recorder);
  return recorder.events;
}

// Eighth notes at tempo 150 climbing through the whole range again and again: a stretch
// of the highest notes, whose many edges cost the most.
std::vector<Event> busy_minute() {
  std::vector<Event> events;
  const int64_t note_ns = 200'000'000;
  int64_t t = 0;
  for (int i = 0; t < 60 * pc::kNsPerSecond; ++i, t += note_ns) {
    events.push_back({t, 65.0 * (1 + (i * 7) % 60)});
    events.push_back({t + note_ns * 7 / 8, 0});
  }
  return events;
}

// The card's highest note, B of octave 6, held for the whole minute: an edge every
// 2.8 samples.
std::vector<Event> highest_minute() { return {{0, 7902.0}}; }

void render_minute(benchmark::State& state, const std::vector<Event>& events) {
  const int rate = 44100;
  const double step = 1e9 / rate;
  std::vector<int16_t> buffer(rate / 18);  // what one timer tick brings
  for (auto _ : state) {
    SquareWave wave(rate, 80);
    for (const auto& e : events) wave.tone(e.t_ns, e.hz);
    for (size_t done = 0; done < static_cast<size_t>(60 * rate); done += buffer.size()) {
      wave.render(buffer.data(), buffer.size(), step);
      benchmark::DoNotOptimize(buffer.data());
    }
  }
  state.counters["x_realtime"] =
      benchmark::Counter(60.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_RenderOneMinuteOfCardMusic(benchmark::State& state) { render_minute(state, card_music_minute()); }
BENCHMARK(BM_RenderOneMinuteOfCardMusic)->Unit(benchmark::kMillisecond);

void BM_RenderOneMinuteOfHighNotes(benchmark::State& state) { render_minute(state, busy_minute()); }
BENCHMARK(BM_RenderOneMinuteOfHighNotes)->Unit(benchmark::kMillisecond);

void BM_RenderOneMinuteOfTheHighestNote(benchmark::State& state) { render_minute(state, highest_minute()); }
BENCHMARK(BM_RenderOneMinuteOfTheHighestNote)->Unit(benchmark::kMillisecond);

// Notes the lead of the queue each time the music player hands the speaker a tone.
class LeadProbe : public pc::SpeakerSink {
 public:
  explicit LeadProbe(DeviceSink& device) : device_(device) {}
  void tone(int64_t, double) override { pending_ = true; }
  void advance_to(int64_t) override {
    if (!pending_) return;
    pending_ = false;
    auto s = device_.stats();
    leads_ms.push_back(s.queued_ms + s.device_buffer_ms);
  }
  std::vector<double> leads_ms;

 private:
  DeviceSink& device_;
  bool pending_ = false;
};

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Argument: seconds of music. The long run shows whether the lead drifts: the median of
// its last tenth against that of its first.
void BM_DeviceLatency(benchmark::State& state) {
  pc::PcConfig config;
  config.pacing = pc::Pacing::realtime;
  {
    pc::Pc probe(config);
    if (!DeviceSink::open(probe, 80)) {
      setenv("SDL_AUDIODRIVER", "disk", 1);
      setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    }
  }
  const int64_t seconds = state.range(0);
  for (auto _ : state) {
    pc::Pc pc(config);
    auto opened = DeviceSink::open(pc, 80);
    if (!opened) {
      state.SkipWithError(("no audio device: " + opened.error()).c_str());
      return;
    }
    auto& device = *opened;
    pc.clock().anchor();
    pc.speaker().add_sink(device.get());
    LeadProbe probe(*device);
    pc.speaker().add_sink(&probe);
    runtime::MusicPlayer player(pc);
    while (pc.now_ns() < seconds * pc::kNsPerSecond)
      player.PlayMusic("T240 L8 O3 CDEFGAB O4 CDEFGAB O3 CDEFGAB O4 CDEFGAB");
    auto stats = device->stats();
    device->finish(pc.now_ns());
    pc.speaker().remove_sink(&probe);
    pc.speaker().remove_sink(device.get());

    const auto& leads = probe.leads_ms;
    size_t tenth = std::max<size_t>(leads.size() / 10, 1);
    std::vector<double> first(leads.begin(),
                              leads.begin() + static_cast<std::ptrdiff_t>(std::min(tenth, leads.size())));
    std::vector<double> last(leads.end() - static_cast<std::ptrdiff_t>(std::min(tenth, leads.size())),
                             leads.end());
    state.counters["latency_median_ms"] = median(leads);
    state.counters["latency_max_ms"] = leads.empty() ? 0 : *std::max_element(leads.begin(), leads.end());
    state.counters["lead_drift_ms"] = median(last) - median(first);
    state.counters["device_buffer_ms"] = stats.device_buffer_ms;
    state.counters["queue_target_ms"] = stats.target_ms;
    state.counters["primes"] = static_cast<double>(stats.primes);
    state.counters["drops"] = static_cast<double>(stats.drops);
    state.counters["trimmed_ms"] = stats.trimmed_ms;
  }
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  state.SetLabel(driver ? driver : "default device");
}
BENCHMARK(BM_DeviceLatency)->Arg(2)->Arg(60)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
