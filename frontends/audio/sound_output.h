// The run's sound: where the speaker goes (a WAV file, the sound card, both or nowhere),
// the one entry point the program calls.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "frontends/audio/listening_level.h"
#include "pc/host.h"
#include "pc/result.h"

namespace frontends::audio {

class DeviceSink;
class WavSink;

struct SoundOptions {
  std::string wav_path;  // empty: no WAV file
  // Play on the sound card. Only in realtime pacing: with a fast clock the device is not
  // opened at all (SDL is not even initialised).
  bool device = true;
  int volume =
      kDefaultVolume;  // 0..100, clamped: the WAV at its own level, the sound card at the listening level
  // A write error met during the run (a full disk), reported once. Unset: finish() alone
  // reports it.
  std::function<void(const std::string& message)> on_error;
};

class SoundOutput {
 public:
  SoundOutput(pc::HostPort& pc, std::unique_ptr<WavSink> wav, std::unique_ptr<DeviceSink> device);
  ~SoundOutput();  // finishes if that has not been done; leaves the speaker
  SoundOutput(const SoundOutput&) = delete;
  SoundOutput& operator=(const SoundOutput&) = delete;

  // At the end of the run: completes the WAV file and plays out the device's queue.
  // A failure when the WAV file could not be written completely (the same on a second call).
  host::Result<void> finish();
  // Silence while the process is suspended (Ctrl-Z); resume goes on from the present.
  void pause();
  void resume();

  bool has_device() const { return device_ != nullptr; }
  bool has_wav() const { return wav_ != nullptr; }
  DeviceSink* device() { return device_.get(); }

 private:
  pc::HostPort& pc_;
  std::unique_ptr<WavSink> wav_;
  std::unique_ptr<DeviceSink> device_;
  bool finished_ = false;
};

// Sets up the run's sound on pc's speaker; a failure when the WAV file cannot be created.
// A sound card that cannot be opened is no failure: the run goes on silent and notice holds
// a one-line remark for the user (else it is empty).
host::Result<std::unique_ptr<SoundOutput>> open_sound(pc::HostPort& pc, const SoundOptions& options,
                                                      std::string& notice);

}  // namespace frontends::audio
