// The speaker's sound as blocks of 16-bit mono samples handed to a consumer as emulated time
// advances: a video's sound track at the listening level (listening_level.h) scaled by volume,
// or the WAV file's samples at the wave's own level.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "frontends/audio/square_wave.h"
#include "pc/chips/speaker.h"

namespace frontends::audio {

class SampleSink final : public pc::SpeakerSink {
 public:
  using Consumer = std::function<void(const int16_t* samples, size_t n)>;
  SampleSink(int sample_rate_hz, int volume, Consumer consumer);
  SampleSink(SquareWave wave, Consumer consumer);

  int sample_rate_hz() const { return wave_.sample_rate_hz(); }

  void tone(int64_t t_ns, double freq_hz) override { wave_.tone(t_ns, freq_hz); }
  // Every sample before now_ns goes to the consumer.
  void advance_to(int64_t now_ns) override;
  void finish(int64_t now_ns) override { advance_to(now_ns); }

 private:
  SquareWave wave_;
  double step_ns_;
  Consumer consumer_;
  std::vector<int16_t> buffer_;
};

}  // namespace frontends::audio
