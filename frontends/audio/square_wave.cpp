#include "frontends/audio/square_wave.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace frontends::audio {

namespace {

constexpr double kRampSeconds = 0.001;

// Runs of -1, then runs of +1, copied whole.
constexpr auto kRuns = [] {
  std::array<float, 2 * SquareWave::kRun> runs{};
  for (size_t i = 0; i != runs.size(); ++i) runs[i] = i >= SquareWave::kRun ? 1.0f : -1.0f;
  return runs;
}();

// ceil(e) for e > 0.
inline size_t ceil_index(double e) {
  auto t = static_cast<int64_t>(e);
  return static_cast<size_t>(t + (static_cast<double>(t) < e));
}

// High notes: edges far enough apart that no sample is next to two of them, close enough
// that a run of kWidth after an edge's two samples reaches the next edge's, so that every
// sample is written, never read back.
template <size_t kWidth>
void write_edges(float* x, double e, double end, double half, float level) {
  static_assert(kWidth <= SquareWave::kRun);
  // With m = e + 0.5, (m + 2^52) - 2^52 rounds m to a whole number: ceil(e), or e + 1 for
  // a whole e, where the sample idx - 1 lies on the edge (u = 1) and comes out the same.
  constexpr double kBig = 0x1p52;
  size_t after = level > 0 ? 0 : SquareWave::kRun;  // the level after the next edge, in kRuns
  for (double m = e + 0.5, m_end = end + 0.5; m < m_end; m += half) {
    double c = (m + kBig) - kBig;
    auto idx = static_cast<size_t>(static_cast<int64_t>(c));
    auto u = static_cast<float>(c - m + 0.5);
    x[idx - 1] = level * (1 - u * u);
    level = -level;
    x[idx] = level * u * (2 - u);
    std::memcpy(x + idx + 1, kRuns.data() + after, kWidth * sizeof(float));
    after ^= SquareWave::kRun;
  }
}

int16_t to_sample(float v) { return static_cast<int16_t>(std::clamp(v, -32767.0f, 32767.0f)); }

}  // namespace

SquareWave::SquareWave(int sample_rate_hz, int volume)
    : SquareWave(sample_rate_hz, Peak{kFullScale / 32767.0 * std::clamp(volume, 0, 100) / 100.0}) {}

SquareWave::SquareWave(int sample_rate_hz, Peak peak) : rate_hz_(std::max(sample_rate_hz, 1000)) {
  scale_ = static_cast<float>(32767.0 * std::clamp(peak.fraction, 0.0, 1.0));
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
    if (!events_.empty())
      end = std::min(n, i + std::max<size_t>(samples_before(events_.front().t_ns, step_ns_), 1));
    while (i < end) i = render_span(out, i, end);
  }
}

void SquareWave::set_increment() {
  inc_ = freq_hz_ * step_ns_ * 1e-9;
  inv_inc_ = inc_ > 0 ? 1.0 / inc_ : 0.0;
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
  n = std::min(n, kBlock);
  float* x = block_.data();
  tone_input(x, n);
  envelope(x, n);
  filter(x, out + i, n);
  count_ += static_cast<int64_t>(n);
  return i + n;
}

// The square wave as sampled: runs of +1 and -1 with the PolyBLEP residual of each edge on
// the sample before it and the sample after it. An edge that lies u samples before a
// sample leaves +-u^2 on the one before and -+(1-u)^2 on that one.
void SquareWave::tone_input(float* x, size_t n) {
  if (inc_ >= 0.5) {
    std::fill(x, x + n, 0.0f);  // above half the rate: inaudible
  } else {
    const double half = 0.5 * inv_inc_;  // samples from one edge to the next
    bool high = phase_ < 0.5;
    float level = high ? 1.0f : -1.0f;
    double e = ((high ? 0.5 : 1.0) - phase_) * inv_inc_;  // next edge, samples from x[0]
    // Fills x[from, next edge) in whole runs, writing into the slack past it: the next
    // edge's run overwrites what lies beyond.
    auto fill = [&](size_t from, double next_edge, float v) {
      const float* run = kRuns.data() + (v > 0 ? kRun : 0);
      auto to = static_cast<size_t>(std::min(std::ceil(next_edge), static_cast<double>(n)));
      size_t j = from;
      do std::memcpy(x + j, run, kRun * sizeof(float));
      while ((j += kRun) < to);
    };
    fill(0, e, level);
    if (double prev = e - half; prev > -1) {
      auto d = static_cast<float>(1 + prev);  // x[0] follows the edge before by less than a sample
      x[0] -= level * d * d;
    }
    const auto end = static_cast<double>(n);
    if (half >= 2 && half <= 5) {
      write_edges<4>(x, e, end, half, level);
    } else if (half >= 2 && half <= 9) {
      write_edges<8>(x, e, end, half, level);
    } else if (half >= 2 && half <= static_cast<double>(kRun + 1)) {
      write_edges<kRun>(x, e, end, half, level);
    } else {
      while (e < end) {
        auto idx = ceil_index(e);
        auto u = static_cast<float>(static_cast<double>(idx) - e);
        x[idx - 1] -= level * u * u;
        level = -level;
        fill(idx, e + half, level);
        x[idx] -= level * (1 - u) * (1 - u);  // x[n] lies in the slack: the next block redoes it
        e += half;
      }
    }
  }
  phase_ += inc_ * static_cast<double>(n);
  phase_ -= std::floor(phase_);
}

// The 1 ms ramp at a note's start or end.
void SquareWave::envelope(float* x, size_t n) {
  size_t k = 0;
  for (; k < n && gain_ != target_; ++k) {
    gain_ = target_ > gain_ ? std::min(gain_ + ramp_step_, target_) : std::max(gain_ - ramp_step_, target_);
    x[k] *= gain_;
  }
  if (gain_ != 1)
    for (; k < n; ++k) x[k] *= gain_;
}

#if defined(__SSE2__)
// Prefix scan of y[j] = d*y[j-1] + v[j] across the four lanes, from y[-1] = 0.
inline __m128 scan(__m128 v, __m128 d1, __m128 d2) {
  v = _mm_add_ps(v, _mm_mul_ps(d1, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v), 4))));
  return _mm_add_ps(v, _mm_mul_ps(d2, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v), 8))));
}
#endif

// The low-pass, y[k] = d*y[k-1] + a*x[k] with d = 1 - a, scaled to samples. Done one
// sample after another it is a chain of dependent multiply-adds; eight at a time, as
// scans within a register plus the carry from before, the chain is one step per eight.
void SquareWave::filter(const float* x, int16_t* out, size_t n) {
  const float a = lp_a_, scale = scale_;
  float y = y_;
  size_t k = 0;
#if defined(__SSE2__)
  const float d = 1 - a;
  const __m128 va = _mm_set1_ps(a), d1 = _mm_set1_ps(d), d2 = _mm_set1_ps(d * d);
  const __m128 pw = _mm_setr_ps(d, d * d, d * d * d, d * d * d * d);  // d^(j+1)
  const __m128 pw4 = _mm_mul_ps(pw, _mm_set1_ps(d * d * d * d));      // d^(j+5)
  const __m128 vs = _mm_set1_ps(scale);
  __m128 carry = _mm_set1_ps(y);
  for (; k + 8 <= n; k += 8) {
    __m128 p = scan(_mm_mul_ps(va, _mm_loadu_ps(x + k)), d1, d2);
    __m128 q = scan(_mm_mul_ps(va, _mm_loadu_ps(x + k + 4)), d1, d2);
    __m128 ya = _mm_add_ps(p, _mm_mul_ps(pw, carry));
    // q + d^(j+1) * ya[3], with ya[3] = p[3] + d^4 * carry
    __m128 yb = _mm_add_ps(_mm_add_ps(q, _mm_mul_ps(pw, _mm_shuffle_ps(p, p, 0xFF))), _mm_mul_ps(pw4, carry));
    carry = _mm_shuffle_ps(yb, yb, 0xFF);
    // |x| <= 1, so |y| <= 1 and the samples stay within the full scale; the pack
    // saturates anyway.
    __m128i sa = _mm_cvttps_epi32(_mm_mul_ps(ya, vs));
    __m128i sb = _mm_cvttps_epi32(_mm_mul_ps(yb, vs));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_packs_epi32(sa, sb));
  }
  y = _mm_cvtss_f32(carry);
#endif
  for (; k < n; ++k) {
    y += a * (x[k] - y);
    out[k] = to_sample(y * scale);
  }
  y_ = y;
}

}  // namespace frontends::audio
