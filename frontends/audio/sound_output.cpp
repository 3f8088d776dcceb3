#include "frontends/audio/sound_output.h"

#include <algorithm>

#include "frontends/audio/device_sink.h"
#include "frontends/audio/wav_sink.h"

namespace frontends::audio {

SoundOutput::SoundOutput(pc::HostPort& pc, std::unique_ptr<WavSink> wav, std::unique_ptr<DeviceSink> device)
    : pc_(pc), wav_(std::move(wav)), device_(std::move(device)) {
  if (wav_) pc_.speaker().add_sink(wav_.get());
  if (device_) pc_.speaker().add_sink(device_.get());
}

SoundOutput::~SoundOutput() {
  (void)finish();
  if (wav_) pc_.speaker().remove_sink(wav_.get());
  if (device_) pc_.speaker().remove_sink(device_.get());
}

host::Result<void> SoundOutput::finish() {
  if (!finished_) {
    finished_ = true;
    int64_t now = pc_.now_ns();
    if (wav_) wav_->finish(now);
    if (device_) device_->finish(now);
  }
  if (wav_ && !wav_->error().empty()) return host::fail(wav_->error());
  return {};
}

void SoundOutput::pause() {
  if (device_) device_->pause();
}

void SoundOutput::resume() {
  if (device_) device_->resume();
}

host::Result<std::unique_ptr<SoundOutput>> open_sound(pc::HostPort& pc, const SoundOptions& options,
                                                      std::string& notice) {
  notice.clear();
  int volume = std::clamp(options.volume, 0, 100);
  std::unique_ptr<WavSink> wav;
  if (!options.wav_path.empty()) {
    WavSink::Options wav_options;
    wav_options.volume = volume;
    auto created = WavSink::create(options.wav_path, wav_options, options.on_error);
    if (!created) return host::fail(created.error());
    wav = std::move(*created);
  }
  std::unique_ptr<DeviceSink> device;
  if (options.device && pc.clock().pacing() == pc::Pacing::realtime) {
    auto opened = DeviceSink::open(pc, volume);
    // Opening a sound card can take a good part of a second; the run starts now, rather
    // than racing to catch up with the time spent.
    pc.anchor_pacing();
    if (opened) {
      device = std::move(*opened);
    } else {
      // One line of a terminal's width with the program's name before it: the sound
      // library's reason, which can be long, is cut to fit.
      std::string why = opened.error();
      constexpr size_t kWhyRoom = 61;
      if (why.size() > kWhyRoom) why = why.substr(0, kWhyRoom - 3) + "...";
      notice = why.empty() ? "no sound card; running silent" : "no sound: " + why;
    }
  }
  return std::make_unique<SoundOutput>(pc, std::move(wav), std::move(device));
}

}  // namespace frontends::audio
