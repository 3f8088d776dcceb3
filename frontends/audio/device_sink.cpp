#include "frontends/audio/device_sink.h"

#include <SDL.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string_view>
#include <thread>

#include "frontends/audio/listening_level.h"

namespace frontends::audio {

namespace {

constexpr int kWantedRateHz = 48000;
constexpr int kWantedBufferSamples = 480;    // 10 ms
constexpr double kLeadNs = 20e6;             // queued ahead of the device's own buffer
constexpr double kLowNs = 15e6;              // below the target by this: prime with silence
constexpr double kHighNs = 40e6;             // above it by this: drop to catch up
constexpr double kMaxStretch = 0.003;        // about 5 cents at most
constexpr double kStretchPerNs = 1.0 / 5e9;  // 10 ms off the target: 0.2 %
constexpr double kSmoothing = 0.002;         // per push, about 1 ms apart
constexpr double kTrimNs = 2e6;              // off by this (smoothed): trim in silence
constexpr size_t kMaxChunk = 1 << 16;

// Sound libraries under SDL (ALSA above all) print their complaints about a missing device
// straight to stderr, which would land on the card's screen; the caller reports instead.
class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace

host::Result<std::unique_ptr<DeviceSink>> DeviceSink::open(pc::HostPort& pc, int volume) {
  QuietStderr quiet;
  // The card handles its own signals; SDL must not turn SIGINT into an event queue entry.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return host::fail(SDL_GetError());
  // SDL 2.26's dummy driver frees a pointer it never allocated when its device closes.
  if (const char* driver = SDL_GetCurrentAudioDriver(); driver && std::string_view(driver) == "dummy") {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return host::fail("SDL's dummy audio driver plays nothing");
  }
  SDL_AudioSpec want{};
  want.freq = kWantedRateHz;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kWantedBufferSamples;
  want.callback = nullptr;  // fed with SDL_QueueAudio
  SDL_AudioSpec have{};
  SDL_AudioDeviceID device = SDL_OpenAudioDevice(
      nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (device == 0) {
    std::string why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return host::fail(why);
  }
  std::unique_ptr<DeviceSink> sink(new DeviceSink(pc, device, have.freq, have.samples, volume));
  SDL_PauseAudioDevice(device, 0);
  return sink;
}

DeviceSink::DeviceSink(pc::HostPort& pc, uint32_t device, int rate_hz, int buffer_samples, int volume)
    : pc_(pc),
      device_(device),
      wave_(rate_hz, SquareWave::Peak{listening_peak(volume)}),
      nominal_step_ns_(1e9 / wave_.sample_rate_hz()),
      buffer_ns_(buffer_samples * nominal_step_ns_) {
  wave_.seek(pc_.now_ns());  // sound starts at the present instant, not at power-on
  stats_.sample_rate_hz = wave_.sample_rate_hz();
  stats_.device_buffer_ms = buffer_ns_ / 1e6;
  stats_.target_ms = kLeadNs / 1e6;
}

DeviceSink::~DeviceSink() {
  if (!closed_) {
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

double DeviceSink::queued_ns() const {
  return static_cast<double>(SDL_GetQueuedAudioSize(device_) / 2) * nominal_step_ns_;
}

void DeviceSink::push(const int16_t* samples, size_t n) {
  if (n > 0) SDL_QueueAudio(device_, samples, static_cast<Uint32>(n * 2));
}

void DeviceSink::push_silence(size_t n) {
  std::vector<int16_t> zeros(n);
  push(zeros.data(), n);
}

void DeviceSink::tone(int64_t t_ns, double freq_hz) { wave_.tone(t_ns, freq_hz); }

void DeviceSink::advance_to(int64_t now_ns) {
  if (closed_) return;
  // Emulated time maps to the wall clock through the clock's anchor, which moves when the
  // clock re-anchors after a stall; a sample of instant now is due at wall_time_of(now).
  auto due = std::chrono::duration_cast<std::chrono::nanoseconds>(pc_.clock().wall_time_of(now_ns) -
                                                                  pc_.clock().wall_now());
  double ahead_ns = std::clamp(static_cast<double>(due.count()), -kLeadNs / 2, kLeadNs);
  double target = kLeadNs + ahead_ns;

  double step = nominal_step_ns_ * (1.0 - stats_.stretch);
  size_t n = wave_.samples_before(now_ns, step);
  if (n > kMaxChunk) {
    // Far behind (emulated time raced ahead): what lies that far back is never heard.
    buffer_.resize(n - kMaxChunk);
    wave_.render(buffer_.data(), buffer_.size(), step);
    n = kMaxChunk;
    ++stats_.drops;
  }
  buffer_.resize(n);
  wave_.render(buffer_.data(), n, step);
  if (paused_) return;

  double level = queued_ns();
  double chunk = static_cast<double>(n) * nominal_step_ns_;
  if (level + chunk < target - kLowNs) {
    push_silence(static_cast<size_t>((target - level - chunk) / nominal_step_ns_));
    level = target - chunk;
    ++stats_.primes;
  } else if (level + chunk > target + kHighNs) {
    SDL_ClearQueuedAudio(device_);
    size_t keep = std::min(n, static_cast<size_t>(target / nominal_step_ns_));
    push(buffer_.data() + (n - keep), keep);
    level = static_cast<double>(keep) * nominal_step_ns_;
    n = 0;
    chunk = 0;
    ++stats_.drops;
  }
  // Where the music is silent (a note's tail, a pause) the queue can be trimmed or padded
  // without a sound: a sound card whose clock is off by more than the stretch can follow
  // is kept in step there.
  if (std::abs(error_ns_) > kTrimNs && n > 0 &&
      std::all_of(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(n),
                  [](int16_t v) { return v == 0; })) {
    double by = std::min(std::abs(error_ns_), chunk);
    size_t samples = static_cast<size_t>(by / nominal_step_ns_);
    if (error_ns_ < 0) {
      n -= samples;
      chunk -= static_cast<double>(samples) * nominal_step_ns_;
      error_ns_ += static_cast<double>(samples) * nominal_step_ns_;
    } else {
      push_silence(samples);
      level += static_cast<double>(samples) * nominal_step_ns_;
      error_ns_ -= static_cast<double>(samples) * nominal_step_ns_;
    }
    stats_.trimmed_ms += static_cast<double>(samples) * nominal_step_ns_ / 1e6;
  }
  push(buffer_.data(), n);
  level += chunk;

  error_ns_ += kSmoothing * ((target - level) - error_ns_);
  stats_.stretch = std::clamp(error_ns_ * kStretchPerNs, -kMaxStretch, kMaxStretch);
  stats_.queued_ms = level / 1e6;
}

void DeviceSink::finish(int64_t now_ns) {
  if (closed_) return;
  advance_to(now_ns);
  wave_.tone(now_ns, 0);
  std::vector<int16_t> fade(static_cast<size_t>(wave_.sample_rate_hz() / 200));  // 5 ms
  wave_.render(fade.data(), fade.size(), nominal_step_ns_);
  if (!paused_) {
    push(fade.data(), fade.size());
    auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (SDL_GetQueuedAudioSize(device_) > 0 && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The device's own buffer plays out too.
    std::this_thread::sleep_for(std::chrono::nanoseconds(static_cast<int64_t>(buffer_ns_)));
  }
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  closed_ = true;
}

void DeviceSink::pause() {
  if (closed_ || paused_) return;
  paused_ = true;
  SDL_PauseAudioDevice(device_, 1);
  SDL_ClearQueuedAudio(device_);
}

void DeviceSink::resume() {
  if (closed_ || !paused_) return;
  paused_ = false;
  error_ns_ = 0;
  SDL_PauseAudioDevice(device_, 0);
}

}  // namespace frontends::audio
