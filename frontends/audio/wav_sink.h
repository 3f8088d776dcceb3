// The speaker's sound as a 16-bit mono PCM WAV file, rendered as emulated time advances.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frontends/audio/sample_sink.h"
#include "pc/chips/speaker.h"
#include "pc/output_file.h"
#include "pc/result.h"

namespace frontends::audio {

class WavSink : public pc::SpeakerSink {
 public:
  struct Options {
    int sample_rate_hz = 44100;
    int volume = 80;  // 0..100
    // The RIFF sizes are 32-bit: past this the sound is no longer recorded.
    uint64_t max_data_bytes = 0xFFFFFFFFu - 36 - 1;
  };
  using ErrorReport = std::function<void(const std::string& message)>;

  // Creates the file (host::OutputFile) and writes its header; else a one-line error, and no
  // sink. A write that fails later is reported once through report (and kept in error()); the
  // sink then stops writing and removes what it wrote. Into a pipe or a device the header
  // cannot be completed afterwards: it says the sizes are unknown, as streamed WAV does.
  static host::Result<std::unique_ptr<WavSink>> create(const std::string& path, Options options,
                                                       ErrorReport report = {});
  ~WavSink() override;
  WavSink(const WavSink&) = delete;
  WavSink& operator=(const WavSink&) = delete;

  // The first failure met while writing or finishing; empty while all is well.
  const std::string& error() const { return error_; }

  void tone(int64_t t_ns, double freq_hz) override;
  void advance_to(int64_t now_ns) override;
  // Renders up to now_ns (and a last ramp down), completes the header and names the file.
  void finish(int64_t now_ns) override;

 private:
  WavSink(const std::string& path, Options options, ErrorReport report);
  bool writing() const { return file_.is_open() && error_.empty(); }
  void write(const int16_t* samples, size_t n);
  void fail(const std::string& what);
  std::vector<uint8_t> header(uint32_t data_bytes) const;

  std::string path_;
  Options options_;
  ErrorReport report_;
  host::OutputFile file_;
  SampleSink sound_;  // the samples, as they come, to write()
  std::vector<uint8_t> bytes_;
  uint64_t data_bytes_ = 0;
  bool full_ = false;
  std::string error_;
};

}  // namespace frontends::audio
