// The PC speaker as heard: a band-limited square wave (PolyBLEP edges), 1 ms ramps where a
// tone starts or stops so that note edges do not click, and a gentle one-pole low-pass
// like a small speaker's cone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>

namespace frontends::audio {

class SquareWave {
 public:
  static constexpr double kLowPassHz = 4000;  // where a small speaker starts to give up
  static constexpr float kFullScale = 24000;  // the WAV's peak at volume 100, leaving headroom
  static constexpr size_t kBlock = 256;       // samples rendered at a time
  static constexpr size_t kRun = 16;          // fixed-width fill of one level (floats)

  // The wave's peak as a fraction of full scale (1: 32767).
  struct Peak {
    double fraction;
  };

  // volume 0..100 of kFullScale: the WAV's level.
  SquareWave(int sample_rate_hz, int volume);
  SquareWave(int sample_rate_hz, Peak peak);

  int sample_rate_hz() const { return rate_hz_; }
  // From t_ns on the speaker sounds freq_hz (0: silent). Calls come in non-decreasing t_ns;
  // one that lies before the next sample takes effect at that sample.
  void tone(int64_t t_ns, double freq_hz);
  // Renders n samples from the present position on, step_ns of emulated time apart (the
  // device sink stretches the step a little to follow the sound card's clock).
  void render(int16_t* out, size_t n, double step_ns);
  // Moves the present position to t_ns without rendering (for a sink that starts late);
  // tone changes before it are taken at once.
  void seek(int64_t t_ns);
  // Emulated instant of the next sample.
  double position_ns() const { return origin_ns_ + static_cast<double>(count_) * step_ns_; }
  // How many samples, step_ns apart from the present position on, lie before t_ns.
  size_t samples_before(int64_t t_ns, double step_ns) const;
  // Nothing sounds, nothing is pending and the filter has settled.
  bool quiet() const;

 private:
  struct Event {
    int64_t t_ns;
    double freq_hz;
  };
  void set_step(double step_ns);
  void apply(double freq_hz);
  // Renders [i, end) without an event in between; returns how far it got.
  size_t render_span(int16_t* out, size_t i, size_t end);
  void set_increment();
  void tone_input(float* x, size_t n);
  void envelope(float* x, size_t n);
  void filter(const float* x, int16_t* out, size_t n);
  void run(int16_t* out, size_t n, float x);
  float settle(int16_t* out, size_t n, float x, float y) const;

  int rate_hz_;
  float scale_;
  float lp_a_;                      // one-pole low-pass coefficient
  std::array<float, 257> decay_{};  // (1 - lp_a_)^k
  float ramp_step_;
  std::deque<Event> events_;
  double origin_ns_ = 0;  // time of sample count_ = 0 at the present step
  int64_t count_ = 0;
  double step_ns_ = 0;
  double freq_hz_ = 0;
  double phase_ = 0;  // 0..1, rising edge at 0, falling edge at 0.5
  double inc_ = 0;    // phase advance per sample
  double inv_inc_ = 0;
  float gain_ = 0;  // ramps towards target_
  float target_ = 0;
  float y_ = 0;                                   // low-pass state
  std::array<float, kBlock + kRun + 1> block_{};  // the input of the low-pass, with slack
};

}  // namespace frontends::audio
