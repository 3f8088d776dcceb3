// Records a run's screen into a video: the frames the PC presents, rasterised at their
// emulated instants, with the cursor blinking as on a VGA. The sound reaches the writer on
// its own (see VideoWriter::sound).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "frontends/raster/raster.h"
#include "frontends/record/video_writer.h"
#include "pc/host.h"

namespace frontends::record {

class VideoRecorder final : public pc::FrameSink {
 public:
  // The video opens on the first frame that shows anything, from time 0, and ends on the last
  // such one: a black screen after it (the card clears the screen as it leaves) is no part of
  // it.
  VideoRecorder(std::unique_ptr<VideoWriter> writer, const raster::Rasteriser& raster);

  void frame(const pc::Frame& frame, int64_t t_ns) override;
  // Records the screen as it is at end_ns (last), ends the video there and gives the file
  // its name; else a one-line error.
  host::Result<void> finish(const pc::Frame& last, int64_t end_ns) override;

  VideoWriter& writer() { return *writer_; }

 private:
  void show(const pc::Frame& frame, int64_t t_ns);
  void picture_at(int64_t t_ns);
  void cursor_blinks_until(int64_t t_ns);
  bool cursor_phase(int64_t t_ns) const;

  std::unique_ptr<VideoWriter> writer_;
  const raster::Rasteriser& raster_;
  pc::Frame frame_;
  bool have_frame_ = false;
  int64_t frame_ns_ = pc::default_adapter().frame_ns();  // until a frame says otherwise
  int64_t last_ns_ = 0;
  pc::RecordedFrames kept_;
  raster::Image image_;
};

}  // namespace frontends::record
