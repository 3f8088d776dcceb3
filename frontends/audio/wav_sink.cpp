#include "frontends/audio/wav_sink.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace frontends::audio {

namespace {

constexpr size_t kChunkSamples = 8192;
constexpr int64_t kFadeOutNs = 2'000'000;  // the last ramp down after the end of the run

void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

std::string errno_text(int e) { return std::error_code(e, std::generic_category()).message(); }

}  // namespace

WavSink::WavSink(const std::string& path, Options options, ErrorReport report)
    : path_(path),
      options_(options),
      report_(std::move(report)),
      wave_(options.sample_rate_hz, options.volume),
      step_ns_(1e9 / wave_.sample_rate_hz()) {
  options_.max_data_bytes = std::min<uint64_t>(options_.max_data_bytes, 0xFFFFFFFFu - 36 - 1) & ~uint64_t{1};
}

host::Result<std::unique_ptr<WavSink>> WavSink::create(const std::string& path, Options options,
                                                       ErrorReport report) {
  std::unique_ptr<WavSink> sink(new WavSink(path, options, std::move(report)));
  sink->file_ = std::fopen(path.c_str(), "wb");
  if (!sink->file_) return host::fail("cannot create WAV file '" + path + "': " + errno_text(errno));
  if (!sink->write_header(0)) {
    std::string error = "cannot write WAV file '" + path + "': " + errno_text(errno);
    std::fclose(sink->file_);
    sink->file_ = nullptr;
    return host::fail(error);
  }
  return sink;
}

WavSink::~WavSink() {
  if (file_) std::fclose(file_);
}

bool WavSink::write_header(uint32_t data_bytes) {
  uint8_t h[44];
  const uint32_t rate = static_cast<uint32_t>(wave_.sample_rate_hz());
  std::copy_n("RIFF", 4, h);
  put32(h + 4, 36 + data_bytes);
  std::copy_n("WAVEfmt ", 8, h + 8);
  put32(h + 16, 16);
  put16(h + 20, 1);  // PCM
  put16(h + 22, 1);  // mono
  put32(h + 24, rate);
  put32(h + 28, rate * 2);
  put16(h + 32, 2);
  put16(h + 34, 16);
  std::copy_n("data", 4, h + 36);
  put32(h + 40, data_bytes);
  return std::fwrite(h, 1, sizeof h, file_) == sizeof h;
}

void WavSink::fail(const std::string& what) {
  if (!error_.empty()) return;
  error_ = what;
  if (report_) report_(error_);
}

void WavSink::tone(int64_t t_ns, double freq_hz) { wave_.tone(t_ns, freq_hz); }

void WavSink::advance_to(int64_t now_ns) {
  if (writing()) render_until(now_ns);
}

void WavSink::render_until(int64_t t_ns) {
  size_t n = wave_.samples_before(t_ns, step_ns_);
  while (n > 0) {
    size_t m = std::min(n, kChunkSamples);
    buffer_.resize(m);
    wave_.render(buffer_.data(), m, step_ns_);
    write(buffer_.data(), m);
    n -= m;
  }
}

void WavSink::write(const int16_t* samples, size_t n) {
  if (full_ || !writing()) return;
  uint64_t room = (options_.max_data_bytes - data_bytes_) / 2;
  if (n > room) {
    n = static_cast<size_t>(room);
    full_ = true;
  }
  bytes_.resize(n * 2);
  for (size_t i = 0; i < n; ++i) put16(&bytes_[2 * i], static_cast<uint16_t>(samples[i]));
  if (std::fwrite(bytes_.data(), 1, bytes_.size(), file_) != bytes_.size()) {
    fail("cannot write WAV file '" + path_ + "': " + errno_text(errno) + "; the sound is no longer recorded");
    return;
  }
  data_bytes_ += bytes_.size();
  if (full_)
    fail("WAV file '" + path_ + "' has reached the 4 GiB limit of the format; the rest is not recorded");
}

void WavSink::finish(int64_t now_ns) {
  if (!file_) return;
  if (writing()) {
    render_until(now_ns);
    wave_.tone(now_ns, 0);
    render_until(now_ns + kFadeOutNs);
  }
  // The header is completed even after a failed write, so that what is there can be played.
  errno = 0;
  bool done = std::fflush(file_) == 0 && std::fseek(file_, 0, SEEK_SET) == 0 &&
              write_header(static_cast<uint32_t>(data_bytes_)) && std::fflush(file_) == 0;
  int e = errno;
  bool closed = std::fclose(file_) == 0;
  if (!closed && e == 0) e = errno;
  file_ = nullptr;
  if (!done || !closed) fail("cannot finish WAV file '" + path_ + "': " + errno_text(e));
}

}  // namespace frontends::audio
