// The speaker on the host's sound card (SDL2), in realtime pacing.
//
// Sound is rendered on the card's own thread as emulated time passes and queued to the
// device a little ahead: a sample for emulated instant t is heard about target_ms after the
// screen shows t. The queue is held there by stretching the render step by at most a few
// parts in a thousand (the sound card's clock and the host's never agree exactly), so the
// lead does not drift over a long run; a larger disagreement is taken up in the music's
// silent stretches (a note's tail, a pause), which grow or shrink by a few samples unheard.
// After a stall, when the clock re-anchors, the queue
// has run dry and is primed again with silence; when emulated time catches up faster than
// the wall clock the excess is dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frontends/audio/square_wave.h"
#include "pc/host.h"
#include "pc/result.h"

namespace frontends::audio {

class DeviceSink : public pc::SpeakerSink {
 public:
  struct Stats {
    int sample_rate_hz = 0;
    double device_buffer_ms = 0;  // what the device takes from the queue at a time
    double target_ms = 0;         // queue lead aimed at
    double queued_ms = 0;         // queue lead after the latest push
    double stretch = 0;           // present render step correction (fraction)
    int64_t primes = 0;           // times the queue ran low and was primed with silence
    int64_t drops = 0;            // times queued sound was dropped to catch up
    double trimmed_ms = 0;        // silence left out or added to keep the lead
  };

  // Opens the default audio device (initialising SDL's audio only now); else why none can
  // be opened (SDL's own words, which may be empty).
  static host::Result<std::unique_ptr<DeviceSink>> open(pc::HostPort& pc, int volume);
  ~DeviceSink() override;
  DeviceSink(const DeviceSink&) = delete;
  DeviceSink& operator=(const DeviceSink&) = delete;

  void tone(int64_t t_ns, double freq_hz) override;
  void advance_to(int64_t now_ns) override;
  // Plays out what is queued (a fraction of a second at most) and closes the device.
  void finish(int64_t now_ns) override;

  // Silence while the process is suspended; sound goes on from the present on resume.
  void pause();
  void resume();

  Stats stats() const { return stats_; }

 private:
  DeviceSink(pc::HostPort& pc, uint32_t device, int rate_hz, int buffer_samples, int volume);
  double queued_ns() const;
  void push(const int16_t* samples, size_t n);
  void push_silence(size_t n);

  pc::HostPort& pc_;
  uint32_t device_;
  SquareWave wave_;
  double nominal_step_ns_;
  double buffer_ns_;
  double error_ns_ = 0;  // smoothed distance of the queue from its target
  bool paused_ = false;
  bool closed_ = false;
  std::vector<int16_t> buffer_;
  Stats stats_;
};

}  // namespace frontends::audio
