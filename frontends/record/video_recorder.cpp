#include "frontends/record/video_recorder.h"

#include <algorithm>

namespace frontends::record {

namespace {

// The VGA's cursor is on for 8 refreshes and off for 8.
constexpr int64_t kCursorHalfFrames = 8;

}  // namespace

VideoRecorder::VideoRecorder(std::unique_ptr<VideoWriter> writer, const raster::Rasteriser& raster)
    : writer_(std::move(writer)), raster_(raster) {}

bool VideoRecorder::cursor_phase(int64_t t_ns) const {
  return (t_ns / frame_ns_ / kCursorHalfFrames) % 2 == 0;
}

void VideoRecorder::picture_at(int64_t t_ns) {
  raster_.render(frame_, image_, cursor_phase(t_ns));
  writer_->picture(image_, t_ns);
}

void VideoRecorder::cursor_blinks_until(int64_t t_ns) {
  if (!have_frame_ || !frame_.cursor_visible) return;
  int64_t half = frame_ns_ * kCursorHalfFrames;
  for (int64_t t = (last_ns_ / half + 1) * half; t < t_ns; t += half) picture_at(t);
}

void VideoRecorder::show(const pc::Frame& frame, int64_t t_ns) {
  cursor_blinks_until(t_ns);
  frame_ = frame;
  have_frame_ = true;
  last_ns_ = t_ns;
  picture_at(t_ns);
}

void VideoRecorder::frame(const pc::Frame& frame, int64_t t_ns) {
  if (frame.adapter) frame_ns_ = frame.adapter->frame_ns();
  kept_.take(frame, t_ns, [this](const pc::Frame& f, int64_t t) { show(f, t); });
}

host::Result<void> VideoRecorder::finish(const pc::Frame& last, int64_t end_ns) {
  int64_t t = std::max(end_ns, last_ns_);
  // The last picture is held to the end, over a black screen after it.
  if (!kept_.started()) show(last, 0);  // nothing but black
  show(last.blank() ? frame_ : last, t);
  return writer_->finish(end_ns);
}

}  // namespace frontends::record
