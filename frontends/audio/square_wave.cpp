#include "frontends/audio/square_wave.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace frontends::audio {

namespace {

constexpr double kLowPassHz = 4000;  // where a small speaker starts to give up
constexpr double kRampSeconds = 0.001;
constexpr float kFullScale = 24000;  // at volume 100, leaving headroom

// PolyBLEP residual of a unit step at phase 0, for a phase t in [0, 1) advancing dt a sample.
inline double blep(double t, double dt, double inv_dt) {
  if (t < dt) {
    t *= inv_dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) * inv_dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

// The square wave at phase p with its rising edge at 0 and its falling edge at 0.5.
inline double square(double p, double dt, double inv_dt) {
  double half = p < 0.5 ? p + 0.5 : p - 0.5;
  return (p < 0.5 ? 1.0 : -1.0) + blep(p, dt, inv_dt) - blep(half, dt, inv_dt);
}

int16_t to_sample(float v) { return static_cast<int16_t>(std::clamp(v, -32767.0f, 32767.0f)); }

}  // namespace

SquareWave::SquareWave(int sample_rate_hz, int volume) : rate_hz_(std::max(sample_rate_hz, 1000)) {
  scale_ = kFullScale * static_cast<float>(std::clamp(volume, 0, 100)) / 100.0f;
  lp_a_ = static_cast<float>(1.0 - std::exp(-2.0 * std::numbers::pi * kLowPassHz / rate_hz_));
  decay_[0] = 1;
  for (size_t k = 1; k < decay_.size(); ++k) decay_[k] = decay_[k - 1] * (1 - lp_a_);
  ramp_step_ = static_cast<float>(1.0 / std::max(1.0, kRampSeconds * rate_hz_));
  step_ns_ = 1e9 / rate_hz_;
}

void SquareWave::tone(int64_t t_ns, double freq_hz) {
  if (!events_.empty() && t_ns < events_.back().t_ns) t_ns = events_.back().t_ns;
  events_.push_back({t_ns, std::max(freq_hz, 0.0)});
}

size_t SquareWave::samples_before(int64_t t_ns, double step_ns) const {
  double ahead = (static_cast<double>(t_ns) - position_ns()) / step_ns;
  return ahead > 0 ? static_cast<size_t>(std::ceil(ahead)) : 0;
}

void SquareWave::seek(int64_t t_ns) {
  while (!events_.empty() && events_.front().t_ns <= t_ns) {
    apply(events_.front().freq_hz);
    events_.pop_front();
  }
  origin_ns_ = static_cast<double>(t_ns);
  count_ = 0;
}

bool SquareWave::quiet() const { return events_.empty() && gain_ == 0 && std::fabs(y_) < 1e-4f; }

void SquareWave::set_step(double step_ns) {
  if (step_ns == step_ns_) return;
  origin_ns_ = position_ns();
  count_ = 0;
  step_ns_ = step_ns;
  set_increment();
}

void SquareWave::apply(double freq_hz) {
  if (freq_hz > 0) {
    if (gain_ == 0) phase_ = 0;  // from silence: start on a rising edge
    freq_hz_ = freq_hz;
    set_increment();
    target_ = 1;
  } else {
    target_ = 0;  // the old tone goes on sounding while it ramps down
  }
}

void SquareWave::render(int16_t* out, size_t n, double step_ns) {
  set_step(step_ns);
  size_t i = 0;
  while (i < n) {
    double t = position_ns();
    while (!events_.empty() && static_cast<double>(events_.front().t_ns) <= t) {
      apply(events_.front().freq_hz);
      events_.pop_front();
    }
    size_t end = n;
    if (!events_.empty()) end = std::min(n, i + std::max<size_t>(samples_before(events_.front().t_ns, step_ns_), 1));
    while (i < end) i = render_span(out, i, end);
  }
}

void SquareWave::set_increment() {
  inc_ = freq_hz_ * step_ns_ * 1e-9;
  inv_inc_ = inc_ > 0 ? 1.0 / inc_ : 0.0;
}

// One sample with the edges' corrections and the ramp; advances the phase.
float SquareWave::edge_sample() {
  if (gain_ != target_)
    gain_ = target_ > gain_ ? std::min(gain_ + ramp_step_, target_) : std::max(gain_ - ramp_step_, target_);
  double x = inc_ < 0.5 ? square(phase_, inc_, inv_inc_) : 0.0;  // above half the rate: inaudible
  phase_ += inc_;
  if (phase_ >= 1.0) phase_ -= std::floor(phase_);
  return static_cast<float>(x) * gain_;
}

// n samples of the low-pass settling towards a constant input x (closed form, so that the
// loop has no carried dependency).
void SquareWave::run(int16_t* out, size_t n, float x) { y_ = settle(out, n, x, y_); }

float SquareWave::settle(int16_t* out, size_t n, float x, float y) const {
  float d = y - x;
  const float* decay = decay_.data() + 1;
  const float scale = scale_;
  while (n > 0) {
    size_t m = std::min(n, decay_.size() - 1);
    for (size_t k = 0; k < m; ++k) {
      float v = (x + d * decay[k]) * scale;
      out[k] = static_cast<int16_t>(std::clamp(v, -32767.0f, 32767.0f));
    }
    d *= decay[m - 1];
    out += m;
    n -= m;
  }
  return x + d;
}

size_t SquareWave::render_span(int16_t* out, size_t i, size_t end) {
  size_t n = end - i;
  if (gain_ == 0 && target_ == 0) {
    // Silence: the filter dies away, then plain zeros.
    if (std::fabs(y_) < 1e-4f) {
      y_ = 0;
      std::fill(out + i, out + end, int16_t{0});
    } else {
      run(out + i, n, 0);
    }
    count_ += static_cast<int64_t>(n);
    return end;
  }
  if (gain_ != target_ || inc_ >= 0.5) {
    float x = edge_sample();
    y_ += lp_a_ * (x - y_);
    out[i] = to_sample(y_ * scale_);
    ++count_;
    return i + 1;
  }
  // A steady tone: flat stretches between the edges in one go, the samples at an edge
  // one by one.
  const double inc = inc_, inv = inv_inc_;
  const float a = lp_a_, scale = scale_;
  double phase = phase_;
  float y = y_;
  while (i < end) {
    bool high = phase < 0.5;
    double lo = high ? inc : 0.5 + inc;
    double hi = high ? 0.5 - inc : 1.0 - inc;
    if (phase >= lo && phase <= hi) {
      size_t m = std::min(end - i, static_cast<size_t>((hi - phase) * inv) + 1);
      y = settle(out + i, m, high ? 1.0f : -1.0f, y);
      phase += inc * static_cast<double>(m);
      i += m;
    } else {
      y += a * (static_cast<float>(square(phase, inc, inv)) - y);
      out[i++] = to_sample(y * scale);
      phase += inc;
    }
    if (phase >= 1.0) phase -= 1.0;
  }
  phase_ = phase;
  y_ = y;
  count_ += static_cast<int64_t>(n);
  return end;
}

}  // namespace frontends::audio
