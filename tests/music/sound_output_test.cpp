// The sound sinks: the square wave's edges and spectrum, the WAV file and its failures,
// and the sound card through SDL (its disk driver stands in for a device).
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <numbers>

#include "frontends/audio/device_sink.h"
#include "frontends/audio/sound_output.h"
#include "tests/music/music_support.h"

namespace {

using frontends::audio::open_sound;
using frontends::audio::SoundOptions;
using frontends::audio::WavSink;
using music_test::peak;
using music_test::play_to_wav;
using music_test::Recorder;
using music_test::TempDir;

size_t sample_at(const music_test::Wav& w, int64_t t_ns) {
  return static_cast<size_t>((t_ns * w.rate + 999'999'999) / 1'000'000'000);
}

TEST(SquareWaveEdges, NotesStartAndStopWithARampNotAClick) {
  TempDir dir;
  Recorder events;
  // A low note: its square wave is flat for 7 ms at a time, so a hard edge would show.
  auto w = play_to_wav({"T120 L4 MN O0 C C"}, dir / "edges.wav", 80, &events);
  ASSERT_EQ(events.events.size(), 4u);
  int full = peak(w);
  ASSERT_GT(full, 10000);
  for (size_t i = 0; i < 4; i += 2) {
    SCOPED_TRACE(i);
    size_t on = sample_at(w, events.events[i].t_ns);
    size_t off = sample_at(w, events.events[i + 1].t_ns);
    size_t ms = static_cast<size_t>(w.rate / 1000);
    EXPECT_LT(peak(w, on, on + ms / 4), full * 0.4);  // rising over about a millisecond
    EXPECT_GT(peak(w, on + 2 * ms, on + 4 * ms), full * 0.9);
    EXPECT_GT(peak(w, off, off + ms / 4), full * 0.6);  // falling over about a millisecond
    EXPECT_LT(peak(w, off + 3 * ms / 2, off + 3 * ms), full * 0.02);
  }
}

TEST(SquareWaveEdges, HighNotesAreBandLimited) {
  TempDir dir;
  // B of octave 6 and of octave 5, the card's highest note.
  for (const char* note : {"O6 B", "O5 B"}) {
    SCOPED_TRACE(note);
    auto w = play_to_wav({"T60 L1 ML", note}, dir / "high.wav");
    auto notes = music_test::sounding(w);
    ASSERT_EQ(notes.size(), 1u);
    double f = music_test::pitch_hz(w, notes[0]);
    size_t from = static_cast<size_t>(w.rate), n = static_cast<size_t>(w.rate / 2);
    double fundamental = music_test::magnitude(w, from, n, f);
    // Odd harmonics above half the sample rate would fold back into the audible band
    // (a plain square wave puts them there at -10 to -20 dB).
    for (int h = 3; h <= 25; h += 2) {
      if (h * f < w.rate / 2.0) continue;
      double alias = std::fmod(h * f, w.rate);
      if (alias > w.rate / 2.0) alias = w.rate - alias;
      if (alias > 16000) continue;  // a two-point BLEP leaves some up there, beyond hearing
      double level = music_test::magnitude(w, from, n, alias);
      EXPECT_LT(20 * std::log10(level / fundamental), -40) << "harmonic " << h << " at " << alias << " Hz";
    }
  }
}

// The textbook form, one sample after another: a square wave with a PolyBLEP residual at
// each edge, through the one-pole low-pass, at full gain from the first sample.
std::vector<int16_t> textbook_square(double hz, int rate, size_t n) {
  auto blep = [](double t, double dt) {
    if (t < dt) {
      t /= dt;
      return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
      t = (t - 1.0) / dt;
      return t * t + t + t + 1.0;
    }
    return 0.0;
  };
  const double a = 1.0 - std::exp(-2.0 * std::numbers::pi * frontends::audio::SquareWave::kLowPassHz / rate);
  const double inc = hz / rate;
  double phase = 0, y = 0;
  std::vector<int16_t> out(n);
  for (auto& v : out) {
    double half = std::fmod(phase + 0.5, 1.0);
    double x = (phase < 0.5 ? 1.0 : -1.0) + blep(phase, inc) - blep(half, inc);
    y += a * (x - y);
    v = static_cast<int16_t>(y * frontends::audio::SquareWave::kFullScale);
    phase = std::fmod(phase + inc, 1.0);
  }
  return out;
}

TEST(SquareWaveEdges, HeldNotesMatchTheTextbookFormInPiecesOfAnySize) {
  // From the lowest note to above half the sample rate (edges a sample and a half apart
  // at 15 kHz, none heard at 30 kHz), rendered in pieces that split the work anywhere.
  const int rate = 44100;
  const size_t n = rate / 2, settled = 200;  // the 1 ms ramp has died away by then
  for (double hz : {65.4, 261.6, 1000.0, 2637.0, 3951.0, 5500.0, 7902.0, 15000.0, 30000.0}) {
    SCOPED_TRACE(hz);
    frontends::audio::SquareWave wave(rate, 100);
    wave.tone(0, hz);
    std::vector<int16_t> got(n);
    for (size_t at = 0, piece = 1; at < n; at += piece, piece = piece * 7 % 613 + 1)
      wave.render(got.data() + at, std::min(piece, n - at), 1e9 / rate);
    if (hz > rate / 2.0) {
      EXPECT_EQ(peak({rate, got}), 0);
      continue;
    }
    auto want = textbook_square(hz, rate, n);
    int worst = 0;
    for (size_t i = settled; i < n; ++i) worst = std::max(worst, std::abs(got[i] - want[i]));
    EXPECT_LE(worst, 2);
    EXPECT_GT(peak({rate, got}), 2000);  // sounding, not silent
  }
}

TEST(SquareWaveVolume, ScalesTheLevelAndZeroIsSilent) {
  TempDir dir;
  auto loud = play_to_wav({"O2 L2 A"}, dir / "100.wav", 100);
  auto half = play_to_wav({"O2 L2 A"}, dir / "50.wav", 50);
  auto none = play_to_wav({"O2 L2 A"}, dir / "0.wav", 0);
  EXPECT_NEAR(static_cast<double>(peak(half)) / peak(loud), 0.5, 0.02);
  EXPECT_EQ(peak(none), 0);
  EXPECT_EQ(none.samples.size(), loud.samples.size());
}

TEST(WavFile, CoversTheRunAndItsHeaderMatches) {
  TempDir dir;
  auto w = play_to_wav({"T120 L4 C P4"}, dir / "run.wav");  // read_wav checks the header
  EXPECT_EQ(w.rate, 44100);
  double seconds = static_cast<double>(w.samples.size()) / w.rate;
  EXPECT_NEAR(seconds, 1.0, 0.01);
}

TEST(WavFile, ThatCannotBeCreatedIsAnErrorNamingIt) {
  TempDir dir;
  std::string path = (dir / "no such dir" / "x.wav").string();
  auto sink = WavSink::create(path, {});
  ASSERT_FALSE(sink.ok());
  EXPECT_NE(sink.error().find(path), std::string::npos) << sink.error();

  pc::Pc pc(pc::PcConfig{});
  std::string notice;
  SoundOptions options;
  options.wav_path = path;
  auto sound = open_sound(pc, options, notice);
  ASSERT_FALSE(sound.ok());
  EXPECT_NE(sound.error().find("x.wav"), std::string::npos) << sound.error();
  EXPECT_FALSE(pc.speaker().has_sinks());
}

TEST(WavFile, FullDiskIsReportedOnceAndTheRunGoesOn) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  pc::Pc pc(pc::PcConfig{});
  std::vector<std::string> reports;
  SoundOptions options;
  options.wav_path = "/dev/full";
  options.on_error = [&](const std::string& m) { reports.push_back(m); };
  std::string notice;
  auto opened = open_sound(pc, options, notice);
  ASSERT_TRUE(opened.ok()) << opened.error();
  auto& sound = *opened;
  runtime::MusicPlayer player(pc);
  player.PlayMusic("T240 L8 CDEFGAB O5 CDEFGAB");
  auto finished = sound->finish();
  ASSERT_FALSE(finished.ok());
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("/dev/full"), std::string::npos) << reports[0];
  EXPECT_EQ(finished.error(), reports[0]);
}

TEST(WavFile, StopsAtItsSizeLimitWithACompleteHeader) {
  TempDir dir;
  pc::Pc pc(pc::PcConfig{});
  int reports = 0;
  WavSink::Options options;
  options.max_data_bytes = 20000;
  auto sink = WavSink::create((dir / "big.wav").string(), options, [&](const std::string&) { ++reports; });
  ASSERT_TRUE(sink.ok()) << sink.error();
  pc.speaker().add_sink(sink->get());
  runtime::MusicPlayer player(pc);
  player.PlayMusic("L4 CDEF");
  (*sink)->finish(pc.now_ns());
  pc.speaker().remove_sink(sink->get());
  EXPECT_EQ(reports, 1);
  auto w = music_test::read_wav(dir / "big.wav");
  EXPECT_EQ(w.samples.size(), 10000u);
}

// SDL's environment, set for one test and put back.
class SdlEnv {
 public:
  void set(const char* name, const std::string& value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    setenv(name, value.c_str(), 1);
  }
  ~SdlEnv() {
    for (auto& [name, value] : saved_) {
      if (value)
        setenv(name, value->c_str(), 1);
      else
        unsetenv(name);
    }
  }

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

pc::PcConfig realtime() {
  pc::PcConfig config;
  config.pacing = pc::Pacing::realtime;
  return config;
}

TEST(SoundCard, IsNotTouchedWhenNotWantedOrWithAFastClock) {
  std::string notice;
  {
    pc::Pc pc(realtime());
    SoundOptions options;
    options.device = false;
    auto sound = open_sound(pc, options, notice);
    ASSERT_TRUE(sound.ok()) << sound.error();
    EXPECT_FALSE((*sound)->has_device());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  }
  pc::Pc pc(pc::PcConfig{});
  auto sound = open_sound(pc, SoundOptions{}, notice);
  ASSERT_TRUE(sound.ok()) << sound.error();
  EXPECT_FALSE((*sound)->has_device());
  EXPECT_EQ(notice, "");
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

class NoSoundCard : public testing::TestWithParam<const char*> {};

// An unknown driver, and SDL's dummy one (which cannot be closed safely).
INSTANTIATE_TEST_SUITE_P(Drivers, NoSoundCard, testing::Values("no-such-driver", "dummy"));

TEST_P(NoSoundCard, GivesANoticeAndTheRunGoesOnSilent) {
  SdlEnv env;
  env.set("SDL_AUDIODRIVER", GetParam());
  TempDir dir;
  pc::Pc pc(realtime());
  SoundOptions options;
  options.wav_path = (dir / "still.wav").string();
  std::string notice;
  auto sound = open_sound(pc, options, notice);
  ASSERT_TRUE(sound.ok()) << sound.error();
  EXPECT_FALSE((*sound)->has_device());
  EXPECT_EQ(notice.rfind("no sound", 0), 0u) << notice;
  EXPECT_LE(notice.size(), 71u) << "with scrnlib's name before it, over 80 columns: " << notice;
  EXPECT_EQ(notice.find('\n'), std::string::npos);
  EXPECT_TRUE((*sound)->has_wav());
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

// The disk driver consumes the queue at the device's pace and writes what it plays.
TEST(SoundCard, PlaysTheNotesInRealtime) {
  TempDir dir;
  SdlEnv env;
  env.set("SDL_AUDIODRIVER", "disk");
  env.set("SDL_DISKAUDIOFILE", (dir / "device.raw").string());
  pc::Pc pc(realtime());
  std::string notice;
  auto opened = open_sound(pc, SoundOptions{}, notice);
  ASSERT_TRUE(opened.ok()) << opened.error();
  auto& sound = *opened;
  if (!sound->has_device()) GTEST_SKIP() << notice;
  auto stats = sound->device()->stats();
  runtime::MusicPlayer player(pc);
  player.PlayMusic("T240 ML O2 L4 A");  // a quarter of a second
  sound->pause();                       // as for Ctrl-Z, then on again
  pc.spin_until(pc.now_ns() + 50'000'000, 1000);
  sound->resume();
  player.PlayMusic("O2 L4 A P16");
  EXPECT_TRUE(sound->finish().ok());
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);

  music_test::Wav w;
  w.rate = stats.sample_rate_hz;
  std::string raw = music_test::read_bytes(dir / "device.raw");
  for (size_t i = 0; i + 1 < raw.size(); i += 2)
    w.samples.push_back(static_cast<int16_t>(music_test::le16(raw, i)));
  // Two notes: the first cut short by the pause (what was queued is dropped), the second
  // whole; an overloaded host may add gaps, never sound. Only a host stalled for longer than
  // the queue's lead loses sound, and the sink counts it as a drop.
  auto notes = music_test::sounding(w);
  ASSERT_GE(notes.size(), 2u);
  double total_ms = 0;
  for (auto n : notes) total_ms += n.length_ms();
  if (sound->device()->stats().drops == 0) {
    EXPECT_GT(total_ms, 400);
  }
  EXPECT_LT(total_ms, 505);
  auto longest = *std::max_element(notes.begin(), notes.end(),
                                   [](auto a, auto b) { return a.length_ms() < b.length_ms(); });
  // The sink may stretch its step by up to 0.3 % (1.3 Hz here) to follow the device's clock.
  EXPECT_NEAR(music_test::pitch_hz(w, longest), 440, 1.5);
}

}  // namespace
