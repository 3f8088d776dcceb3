/*
 * Tones and time steps go into a SampleSink, whose samples come back through a callback to
 * write(), which packs them as little-endian 16-bit values and appends them to the file. create()
 * puts a provisional header in front, and finish() renders the tail, rewrites the header with the
 * real size where the output can seek, and commits. The first failure stored in error_ makes
 * writing() false, which stops further rendering.
 */
#include "frontends/audio/wav_sink.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace frontends::audio {

namespace {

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

// The callback captures this, so the sink must stay at one address: create() builds it on the
// heap, and copying is deleted.
WavSink::WavSink(const std::string& path, Options options, ErrorReport report)
    : path_(path),
      options_(options),
      report_(std::move(report)),
      sound_(SquareWave(options.sample_rate_hz, options.volume),
             [this](const int16_t* samples, size_t n) { write(samples, n); }) {
  // The clamp keeps 36 + data size within 32 bits, and the mask keeps the limit from splitting a
  // two-byte sample: 101 becomes 100.
  options_.max_data_bytes = std::min<uint64_t>(options_.max_data_bytes, 0xFFFFFFFFu - 36 - 1) & ~uint64_t{1};
}

host::Result<std::unique_ptr<WavSink>> WavSink::create(const std::string& path, Options options,
                                                       ErrorReport report) {
  std::unique_ptr<WavSink> sink(new WavSink(path, options, std::move(report)));
  auto opened = host::OutputFile::open(path);
  if (!opened) return host::fail("cannot create WAV file '" + path + "': " + opened.error());
  sink->file_ = std::move(*opened);
  // The largest sizes stand for "unknown" where the header cannot be rewritten at the end.
  std::vector<uint8_t> h = sink->header(sink->file_.can_seek() ? 0 : 0xFFFFFFFFu);
  if (!sink->file_.write(h.data(), h.size())) {
    // The text is built before abandon(), which could change errno.
    std::string error = "cannot write WAV file '" + path + "': " + errno_text(errno);
    sink->file_.abandon();
    return host::fail(error);
  }
  return sink;
}

WavSink::~WavSink() = default;

std::vector<uint8_t> WavSink::header(uint32_t data_bytes) const {
  std::vector<uint8_t> bytes(44);
  uint8_t* h = bytes.data();
  const uint32_t rate = static_cast<uint32_t>(sound_.sample_rate_hz());
  std::copy_n("RIFF", 4, h);
  // The RIFF size counts what follows its own field: 1000 data bytes give 1036. The "unknown" size
  // saturates here, where adding 36 would wrap to 35.
  put32(h + 4, data_bytes > 0xFFFFFFFFu - 36 ? 0xFFFFFFFFu : 36 + data_bytes);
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
  return bytes;
}

void WavSink::fail(const std::string& what) {
  if (!error_.empty()) return;
  error_ = what;
  if (report_) report_(error_);
}

void WavSink::tone(int64_t t_ns, double freq_hz) { sound_.tone(t_ns, freq_hz); }

void WavSink::advance_to(int64_t now_ns) {
  if (writing()) sound_.advance_to(now_ns);
}

void WavSink::write(const int16_t* samples, size_t n) {
  if (full_ || !writing()) return;
  // Room counts whole samples. A block that fits exactly does not set full_; the next non-empty
  // one finds room 0, writes nothing and reports the limit.
  uint64_t room = (options_.max_data_bytes - data_bytes_) / 2;
  if (n > room) {
    n = static_cast<size_t>(room);
    full_ = true;
  }
  bytes_.resize(n * 2);
  for (size_t i = 0; i < n; ++i) put16(&bytes_[2 * i], static_cast<uint16_t>(samples[i]));
  if (!file_.write(bytes_.data(), bytes_.size())) {
    // What is there could not be finished to match its header: none of it is kept.
    fail("cannot write WAV file '" + path_ + "': " + errno_text(errno) + "; the sound is no longer recorded");
    file_.abandon();
    return;
  }
  data_bytes_ += bytes_.size();
  // Unlike a failed write, this leaves the file open, so finish() can still complete it.
  if (full_)
    fail("WAV file '" + path_ + "' has reached the 4 GiB limit of the format; the rest is not recorded");
}

void WavSink::finish(int64_t now_ns) {
  if (!file_.is_open()) return;
  if (writing()) {
    sound_.advance_to(now_ns);
    // The tone must end at now_ns before the last advance, or the extra 2 ms would hold more tone
    // and no ramp down.
    sound_.tone(now_ns, 0);
    sound_.advance_to(now_ns + kFadeOutNs);
  }
  if (!file_.is_open()) return;  // a write failed: nothing is left to finish
  // Past the format's limit the sound stops, and the file holds what its header says.
  std::vector<uint8_t> h = header(static_cast<uint32_t>(data_bytes_));
  if (file_.can_seek() && !file_.write_at(0, h.data(), h.size())) {
    fail("cannot finish WAV file '" + path_ + "': " + errno_text(errno));
    file_.abandon();
    return;
  }
  if (auto done = file_.commit(); !done) fail("cannot finish WAV file '" + path_ + "': " + done.error());
}

}  // namespace frontends::audio
