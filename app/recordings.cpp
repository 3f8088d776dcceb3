/*
 * Connects the video and cast recorders to the PC's frames and the video's sound to its speaker,
 * and disconnects them on destruction. The PC is handed raw pointers while this object keeps
 * ownership, so the PC must outlive it.
 */
#include "app/recordings.h"

#include "QMR92/exit_status.h"
#include "frontends/audio/sample_sink.h"
#include "frontends/raster/raster.h"
#include "frontends/record/video_recorder.h"
#include "frontends/terminal/cast_recorder.h"

namespace app {

host::Result<std::unique_ptr<Recordings>> Recordings::open(pc::Pc& pc, const RunOptions& o) {
  // The constructor is private, which rules out make_unique. On an early return below, the
  // destructor detaches whatever was already attached.
  std::unique_ptr<Recordings> r(new Recordings(pc));
  if (!o.video.empty()) {
    r->raster_ = std::make_unique<frontends::raster::Rasteriser>();
    if (!r->raster_->ok())
      return host::fail("cannot make the video: " + r->raster_->error(), qmr92::kExitHostError);
    frontends::record::VideoOptions vo;
    vo.width = o.video_width;
    vo.height = o.video_height;
    auto writer = frontends::record::VideoWriter::open(o.video, vo);
    if (!writer) return std::move(writer).with_status(qmr92::kExitHostError).failure();
    // The recorder is given the rasteriser by reference; raster_ is declared before sinks_, so it
    // is destroyed after the recorder.
    auto video = std::make_unique<frontends::record::VideoRecorder>(std::move(*writer), *r->raster_);
    r->video_sound_ = std::make_unique<frontends::audio::SampleSink>(
        vo.sample_rate_hz, o.volume,
        [v = video.get()](const int16_t* s, size_t n) { v->writer().sound(s, n); });
    pc.speaker().add_sink(r->video_sound_.get());
    r->add(std::move(video));
  }
  if (!o.cast.empty()) {
    auto writer = frontends::terminal::CastWriter::open(o.cast, frontends::terminal::kCastColumns,
                                                        frontends::terminal::kCastRows,
                                                        "Quillmere, Holiday Greeting For 1992");
    if (!writer) return std::move(writer).with_status(qmr92::kExitHostError).failure();
    r->add(std::make_unique<frontends::terminal::CastRecorder>(std::move(*writer)));
  }
  return r;
}

Recordings::Recordings(pc::Pc& pc) : pc_(pc) {}

void Recordings::add(std::unique_ptr<pc::FrameSink> sink) {
  pc_.add_frame_sink(sink.get());
  sinks_.push_back(std::move(sink));
}

Recordings::~Recordings() {
  // Detaching comes first, while the sinks still exist; the members are destroyed after this body.
  for (auto& sink : sinks_) pc_.remove_frame_sink(sink.get());
  if (video_sound_) pc_.speaker().remove_sink(video_sound_.get());
}

host::Result<void> Recordings::finish() {
  // Brings the sound up to the present before the video is finished, since its samples go through
  // the video's writer.
  if (video_sound_) video_sound_->advance_to(pc_.now_ns());
  host::Result<void> first;
  for (auto& sink : sinks_) {
    auto finished = sink->finish(pc_.current_frame(), pc_.now_ns());
    // `first` starts as a success, so only the first failure replaces it, and the loop still
    // finishes the remaining sinks.
    if (!finished && first) first = std::move(finished).with_status(qmr92::kExitHostError);
  }
  return first;
}

}  // namespace app
