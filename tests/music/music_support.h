// Helpers of the music tests: play strings on a fresh fast PC into a WAV file, read it
// back, and measure what is in it (sounding stretches, pitch, levels).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/audio/wav_sink.h"
#include "pc/pc.h"
#include "runtime/music_player.h"
#include "tests/support/temp_dir.h"

namespace music_test {

// Every tone change the speaker was given.
struct Recorder : pc::SpeakerSink {
  struct Event {
    int64_t t_ns;
    double hz;
  };
  std::vector<Event> events;
  void tone(int64_t t_ns, double hz) override { events.push_back({t_ns, hz}); }
  int onsets() const {
    int n = 0;
    for (const auto& e : events) n += e.hz > 0;
    return n;
  }
};

struct Wav {
  int rate = 0;
  std::vector<int16_t> samples;
  double seconds(size_t i) const { return static_cast<double>(i) / rate; }
};

inline uint32_t le32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
                               static_cast<uint8_t>(b[at + 2]) << 16 |
                               static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24);
}
inline uint16_t le16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

inline std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Reads a WAV file as the sink writes it, checking the header against the file.
inline Wav read_wav(const std::filesystem::path& path) {
  Wav w;
  std::string b = read_bytes(path);
  EXPECT_GE(b.size(), 44u);
  if (b.size() < 44) return w;
  EXPECT_EQ(b.substr(0, 4), "RIFF");
  EXPECT_EQ(le32(b, 4), b.size() - 8);
  EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(le32(b, 16), 16u);
  EXPECT_EQ(le16(b, 20), 1);   // PCM
  EXPECT_EQ(le16(b, 22), 1);   // mono
  EXPECT_EQ(le16(b, 34), 16);  // bits
  w.rate = static_cast<int>(le32(b, 24));
  EXPECT_EQ(le32(b, 28), static_cast<uint32_t>(w.rate) * 2);
  EXPECT_EQ(b.substr(36, 4), "data");
  EXPECT_EQ(le32(b, 40), b.size() - 44);
  for (size_t i = 44; i + 1 < b.size(); i += 2) w.samples.push_back(static_cast<int16_t>(le16(b, i)));
  return w;
}

using test_support::TempDir;

// Plays the strings one after another on a fresh fast PC and returns the WAV's samples. The PC
// powers on at noon: at the host's time the tick phase, which the queue's refills follow,
// would differ from one call to the next.
inline Wav play_to_wav(const std::vector<std::string_view>& strings, const std::filesystem::path& file,
                       int volume = 80, Recorder* recorder = nullptr) {
  pc::PcConfig config;
  config.time_of_day_ns = 12 * 3600 * pc::kNsPerSecond;
  pc::Pc pc(config);
  frontends::audio::WavSink::Options options;
  options.volume = volume;
  auto created = frontends::audio::WavSink::create(file.string(), options);
  if (!created) {
    ADD_FAILURE() << created.error();
    return {};
  }
  auto& sink = **created;
  pc.speaker().add_sink(&sink);
  if (recorder) pc.speaker().add_sink(recorder);
  runtime::MusicPlayer player(pc);
  for (auto s : strings) player.PlayMusic(s);
  if (player.music_end_ns() > pc.now_ns()) pc.spin_until(player.music_end_ns(), 1000);
  sink.finish(pc.now_ns());
  EXPECT_TRUE(sink.error().empty()) << sink.error();
  return read_wav(file);
}

struct Stretch {
  double start_s, end_s;
  double length_ms() const { return (end_s - start_s) * 1000; }
};

inline int peak(const Wav& w, size_t from = 0, size_t to = SIZE_MAX) {
  int p = 0;
  for (size_t i = from; i < std::min(to, w.samples.size()); ++i) p = std::max(p, std::abs(int{w.samples[i]}));
  return p;
}

// Stretches where the sound is on: samples above a quarter of the loudest, with the short
// dips at the wave's own zero crossings bridged.
inline std::vector<Stretch> sounding(const Wav& w) {
  std::vector<Stretch> out;
  int threshold = peak(w) / 4;
  size_t bridge = static_cast<size_t>(w.rate * 0.0006);
  size_t i = 0, n = w.samples.size();
  while (i < n) {
    while (i < n && std::abs(int{w.samples[i]}) <= threshold) ++i;
    if (i == n) break;
    size_t start = i, last = i;
    while (i < n && i - last <= bridge) {
      if (std::abs(int{w.samples[i]}) > threshold) last = i;
      ++i;
    }
    out.push_back({w.seconds(start), w.seconds(last + 1)});
    i = last + 1;
  }
  return out;
}

// Pitch from the rising zero crossings inside a stretch (its edges left out).
inline double pitch_hz(const Wav& w, Stretch s) {
  size_t from = static_cast<size_t>((s.start_s + 0.005) * w.rate);
  size_t to = static_cast<size_t>((s.end_s - 0.005) * w.rate);
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = from + 1; i < to && i < w.samples.size(); ++i) {
    double a = w.samples[i - 1], b = w.samples[i];
    if (a < 0 && b >= 0) {
      double t = static_cast<double>(i - 1) + (-a) / (b - a);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  }
  if (crossings < 2) return 0;
  return (crossings - 1) * w.rate / (last - first);
}

// Magnitude of one frequency in a stretch of samples (a single DFT bin, Hann window).
inline double magnitude(const Wav& w, size_t from, size_t n, double hz) {
  double re = 0, im = 0;
  for (size_t k = 0; k < n; ++k) {
    double win = 0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(k) / static_cast<double>(n - 1));
    double ph = 2 * M_PI * hz * static_cast<double>(k) / w.rate;
    re += win * w.samples[from + k] * std::cos(ph);
    im -= win * w.samples[from + k] * std::sin(ph);
  }
  return std::hypot(re, im);
}

}  // namespace music_test
