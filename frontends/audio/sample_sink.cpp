/*
 * Renders the square wave up to each new instant and hands it on in bounded blocks.
 */
#include "frontends/audio/sample_sink.h"

#include <algorithm>

#include "frontends/audio/listening_level.h"

namespace frontends::audio {

namespace {
constexpr size_t kChunkSamples = 4096;
}

SampleSink::SampleSink(int sample_rate_hz, int volume, Consumer consumer)
    : SampleSink(SquareWave(sample_rate_hz, SquareWave::Peak{listening_peak(volume)}), std::move(consumer)) {}

// step_ns_ reads wave_, not the moved-from parameter, so wave_ must stay declared before it.
SampleSink::SampleSink(SquareWave wave, Consumer consumer)
    : wave_(std::move(wave)), step_ns_(1e9 / wave_.sample_rate_hz()), consumer_(std::move(consumer)) {}

void SampleSink::advance_to(int64_t now_ns) {
  size_t n = wave_.samples_before(now_ns, step_ns_);
  while (n > 0) {
    // With 10000 samples due, the blocks are 4096, 4096 and 1808.
    size_t m = std::min(n, kChunkSamples);
    buffer_.resize(m);
    wave_.render(buffer_.data(), m, step_ns_);
    consumer_(buffer_.data(), m);
    n -= m;
  }
}

}  // namespace frontends::audio
