#include "frontends/record/video_encoder.h"

#include "frontends/record/ffmpeg/job_thread.h"
#include "frontends/record/ffmpeg/yuv_picture.h"
#include "pc/output_file.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/buffer.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace frontends::record {

namespace {

// Pictures on a grid of 60 frames a second, each frame stamped with its number: a picture
// at the first frame at or after its instant, lasting until the next. The stream declares
// 60 frames a second, so a converter makes every frame of the grid and keeps every picture
// (stamps in milliseconds made it guess 1000 or 2.3 a second). 60 is the highest rate every
// phone and upload service takes whole; the refresh's 70 pictures a second are sampled as a
// 60 Hz display shows them.
constexpr int kFramesPerSecond = 60;
// A picture that comes this long after the last key frame is one (so that players can seek).
constexpr int64_t kKeyframeEverySeconds = 30;

// The first frame whose instant is at or after t_ns: the frame that shows a picture first.
int64_t frame_at(int64_t t_ns) {
  return (std::max<int64_t>(t_ns, 0) * kFramesPerSecond + 999'999'999) / 1'000'000'000;
}

std::string av_text(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buf, sizeof buf);
  return buf;
}

struct Codecs {
  const char* muxer;
  const char* video;
  const char* audio;
  const char* video_options;  // key=value:key=value, for the encoder
  int audio_rate_hz;
  int audio_bit_rate;
  const char* audio_options;
};

// What keeps the text sharp (40 dB and more at a still) at the least size and time: x264's
// veryfast with the animation tune; VP9's realtime speed 9 (FFmpeg's cpu-used stops at 8,
// its speed takes the same setting further) with its screen-content tools, a fifth less
// time than speed 8. The speaker's wave, low-passed at 4 kHz, loses nothing at 24 kHz; AAC's
// fast coder costs a quarter of its default's time; Opus at half its complexity and 32 kbit/s
// is as clear on a square wave.
const Codecs* codecs_for(const std::string& format) {
  static const Codecs mp4{
      "mp4", "libx264", "aac",           "preset=veryfast:tune=animation:crf=18:profile=high",
      24000, 32000,     "aac_coder=fast"};
  static const Codecs webm{
      "webm",
      "libvpx-vp9",
      "libopus",
      "deadline=realtime:speed=9:row-mt=1:lag-in-frames=0:crf=16:b=0:tune-content=screen",
      48000,
      32000,
      "vbr=constrained:compression_level=5"};
  if (format == "mp4") return &mp4;
  if (format == "webm") return &webm;
  return nullptr;
}

// The encoder's state. The run's thread decides which pictures go into the file; the
// pictures are scaled, converted and encoded on one thread of their own, the sound on
// another, and the muxer takes the packets of both under a lock (it orders them by time
// whatever their arrival, so the file is the same every time).
struct State {
  std::string path;
  host::OutputFile file;  // always a file: the format is finished by seeking
  VideoOptions options;

  AVFormatContext* fmt = nullptr;
  AVCodecContext* venc = nullptr;
  AVCodecContext* aenc = nullptr;
  AVStream* vstream = nullptr;
  AVStream* astream = nullptr;
  SwrContext* swr = nullptr;
  AVAudioFifo* fifo = nullptr;
  AVFrame* aframe = nullptr;
  AVPacket* vpacket = nullptr;
  AVPacket* apacket = nullptr;

  // The run's side: the picture waiting to be encoded (the last one given for its frame),
  // the last one sent, and the sound not yet handed over.
  raster::Image pending, last;
  int64_t pending_frame = -1;
  bool have_last = false;
  int64_t last_key = -kKeyframeEverySeconds * kFramesPerSecond;
  int64_t last_sent = -1;
  std::vector<int16_t> samples;

  // The conversion's thread: frames' buffers come from a pool, since a megabyte taken on
  // one thread and given back on another each time grows the heap.
  YuvPicture yuv;
  AVBufferPool* frame_pool = nullptr;
  // The encoder's thread: the last picture converted.
  std::shared_ptr<AVFrame> shown;
  std::deque<int64_t> sent;  // frames sent and not yet out of the encoder, for their durations
  int64_t end_frame = 0;
  std::atomic<uint64_t> pictures{0};
  // The sound's thread.
  int64_t audio_samples = 0;  // sent to the encoder

  std::mutex mux_mutex;  // the muxer and the error
  std::string error;
  std::atomic<bool> failed{false};

  bool closed = false;  // finish has run

  JobThread convert_jobs{4, [this](const char* what) { fail(std::string("the video failed: ") + what); }};
  JobThread picture_jobs{6, [this](const char* what) { fail(std::string("the video failed: ") + what); }};
  JobThread sound_jobs{8, [this](const char* what) { fail(std::string("the sound failed: ") + what); }};

  ~State() {
    join();
    shown.reset();
    avcodec_free_context(&venc);
    av_buffer_pool_uninit(&frame_pool);  // freed once the last buffer is back
    avcodec_free_context(&aenc);
    if (fmt) {
      if (fmt->pb) avio_closep(&fmt->pb);
      avformat_free_context(fmt);
    }
    swr_free(&swr);
    if (fifo) av_audio_fifo_free(fifo);
    av_frame_free(&aframe);
    av_packet_free(&vpacket);
    av_packet_free(&apacket);
  }

  void fail(const std::string& what) {
    std::lock_guard lock(mux_mutex);
    if (error.empty()) error = what;
    failed = true;
  }

  bool open_video(const AVCodec* codec, const Codecs& codecs) {
    venc = avcodec_alloc_context3(codec);
    venc->width = options.width;
    venc->height = options.height;
    venc->pix_fmt = AV_PIX_FMT_YUV420P;  // what every player takes
    venc->time_base = AVRational{1, kFramesPerSecond};
    venc->framerate = AVRational{kFramesPerSecond, 1};
    venc->sample_aspect_ratio = AVRational{1, 1};
    venc->gop_size = 600;    // frames given, not frames of the grid: key frames are chosen below
    venc->max_b_frames = 0;  // packets in picture order: each one's duration is known
    venc->thread_count = 4;
    venc->color_range = AVCOL_RANGE_MPEG;
    venc->colorspace = AVCOL_SPC_BT709;
    venc->color_primaries = AVCOL_PRI_BT709;
    venc->color_trc = AVCOL_TRC_BT709;
    if (fmt->oformat->flags & AVFMT_GLOBALHEADER) venc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* opts = nullptr;
    av_dict_parse_string(&opts, codecs.video_options, "=", ":", 0);
    int r = avcodec_open2(venc, codec, &opts);
    av_dict_free(&opts);
    if (r < 0)
      return fail("the video encoder " + std::string(codec->name) + " would not start: " + av_text(r)), false;
    vstream = avformat_new_stream(fmt, nullptr);
    vstream->time_base = venc->time_base;
    vstream->avg_frame_rate = venc->framerate;
    vstream->r_frame_rate = venc->framerate;
    vstream->sample_aspect_ratio = venc->sample_aspect_ratio;
    avcodec_parameters_from_context(vstream->codecpar, venc);
    return true;
  }

  bool open_audio(const AVCodec* codec, const Codecs& codecs) {
    aenc = avcodec_alloc_context3(codec);
    aenc->sample_rate = codecs.audio_rate_hz;
    av_channel_layout_default(&aenc->ch_layout, 1);
    aenc->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    aenc->bit_rate = codecs.audio_bit_rate;
    aenc->time_base = AVRational{1, aenc->sample_rate};
    if (fmt->oformat->flags & AVFMT_GLOBALHEADER) aenc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* opts = nullptr;
    av_dict_parse_string(&opts, codecs.audio_options, "=", ":", 0);
    int r = avcodec_open2(aenc, codec, &opts);
    av_dict_free(&opts);
    if (r < 0)
      return fail("the audio encoder " + std::string(codec->name) + " would not start: " + av_text(r)), false;
    astream = avformat_new_stream(fmt, nullptr);
    astream->time_base = aenc->time_base;
    avcodec_parameters_from_context(astream->codecpar, aenc);
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    if (swr_alloc_set_opts2(&swr, &aenc->ch_layout, aenc->sample_fmt, aenc->sample_rate, &mono,
                            AV_SAMPLE_FMT_S16, options.sample_rate_hz, 0, nullptr) < 0 ||
        swr_init(swr) < 0)
      return fail("the sound could not be converted for the encoder"), false;
    fifo = av_audio_fifo_alloc(aenc->sample_fmt, 1, 4096);
    aframe = av_frame_alloc();
    aframe->format = aenc->sample_fmt;
    av_channel_layout_copy(&aframe->ch_layout, &aenc->ch_layout);
    aframe->sample_rate = aenc->sample_rate;
    aframe->nb_samples = aenc->frame_size > 0 ? aenc->frame_size : 1024;
    if (av_frame_get_buffer(aframe, 0) < 0) return fail("out of memory for the sound"), false;
    return true;
  }

  // Hands the encoder's packets to the muxer.
  void drain(AVCodecContext* enc, AVStream* stream, AVPacket* packet) {
    for (;;) {
      int r = avcodec_receive_packet(enc, packet);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
      if (r < 0) return fail("the encoder failed: " + av_text(r));
      if (enc == venc) {
        // A picture lasts until the next one (or the end of the run).
        while (!sent.empty() && sent.front() < packet->pts) sent.pop_front();
        if (!sent.empty()) sent.pop_front();
        packet->duration = (!sent.empty() ? sent.front() : end_frame) - packet->pts;
      }
      av_packet_rescale_ts(packet, enc->time_base, stream->time_base);
      packet->stream_index = stream->index;
      std::unique_lock lock(mux_mutex);
      r = av_interleaved_write_frame(fmt, packet);
      lock.unlock();
      av_packet_unref(packet);
      if (r < 0) return fail("cannot write " + path + ": " + av_text(r));
    }
  }

  // The run's side. The pending picture at its frame, unless it is the one before (which
  // then simply lasts longer); closing, it is sent whatever it is.
  void encode_pending(bool closing = false) {
    if (pending_frame < 0 || failed) return;
    bool changed = !have_last || pending.width != last.width || pending.height != last.height ||
                   pending.pixels != last.pixels;
    bool key_due = pending_frame - last_key >= kKeyframeEverySeconds * kFramesPerSecond;
    if (!changed && !key_due && !closing) return;
    if (changed) {
      std::swap(last, pending);
      have_last = true;
    }
    if (key_due) last_key = pending_frame;
    post_frame(changed, pending_frame, key_due);
  }

  // The last picture once more at frame f, if that lies after the last frame sent.
  void repeat_last(int64_t f) {
    if (have_last && f > last_sent) post_frame(false, f, false);
  }

  // A picture goes through two threads, converted on one and encoded on the other, in order.
  void post_frame(bool new_picture, int64_t f, bool key) {
    last_sent = f;
    if (!new_picture) return post_encoder([this, f, key] { send(nullptr, f, key); });
    convert_jobs.post([this, image = last, f, key] {
      if (std::shared_ptr<AVFrame> frame = converted(image))
        picture_jobs.post([this, frame, f, key] { send(frame, f, key); });
    });
  }

  // A job for the encoder's thread after what the conversion's holds.
  void post_encoder(std::function<void()> job) {
    convert_jobs.post([this, job = std::move(job)] { picture_jobs.post(job); });
  }

  void join() {
    convert_jobs.join();
    picture_jobs.join();
    sound_jobs.join();
  }

  // The sound gathered so far to the sound's thread.
  void post_samples() {
    if (samples.empty()) return;
    sound_jobs.post([this, block = std::move(samples)] { encode_sound(block.data(), block.size()); });
    samples.clear();
  }

  // The encoder's thread: a new picture (if any) or the last one again, at frame f.
  void send(const std::shared_ptr<AVFrame>& picture, int64_t f, bool key) {
    if (picture) shown = picture;
    if (failed || !shown) return;
    shown->pts = f;
    shown->pict_type = key ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    sent.push_back(f);
    int r = avcodec_send_frame(venc, shown.get());
    if (r < 0) return fail("the video encoder failed: " + av_text(r));
    drain(venc, vstream, vpacket);
  }

  // The conversion's thread: the picture scaled and converted to the encoder's format, in
  // a frame of its own (the encoder may still hold the one before); nullptr on a failure.
  std::shared_ptr<AVFrame> converted(const raster::Image& image) {
    std::shared_ptr<AVFrame> frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
    if (failed || !frame) return nullptr;
    const int w = venc->width, h = venc->height;
    const int luma = (w + 63) / 64 * 64, chroma = (w / 2 + 63) / 64 * 64;  // strides, aligned
    const size_t bytes = static_cast<size_t>(luma) * h + static_cast<size_t>(chroma) * h + 64;
    if (!frame_pool) frame_pool = av_buffer_pool_init(bytes, nullptr);
    frame->buf[0] = frame_pool ? av_buffer_pool_get(frame_pool) : nullptr;
    if (!frame->buf[0]) return fail("out of memory for the video"), nullptr;
    frame->format = venc->pix_fmt;
    frame->width = w;
    frame->height = h;
    frame->data[0] = frame->buf[0]->data;
    frame->data[1] = frame->data[0] + static_cast<ptrdiff_t>(luma) * h;
    frame->data[2] = frame->data[1] + static_cast<ptrdiff_t>(chroma) * (h / 2);
    frame->linesize[0] = luma;
    frame->linesize[1] = frame->linesize[2] = chroma;
    yuv.convert(image, w, h, frame->data, frame->linesize);
    ++pictures;
    return frame;
  }

  // The sound's thread: samples converted into the encoder's format as they come, then cut
  // into the encoder's frames.
  void encode_sound(const int16_t* in_samples, size_t n) {
    if (failed || n == 0) return;
    int max_out = swr_get_out_samples(swr, static_cast<int>(n));
    std::vector<uint8_t> buffer(static_cast<size_t>(max_out) * 8 + 64);
    uint8_t* out[1] = {buffer.data()};
    const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(in_samples)};
    int got = swr_convert(swr, out, max_out, in, static_cast<int>(n));
    if (got < 0) return fail("the sound could not be converted");
    av_audio_fifo_write(fifo, reinterpret_cast<void**>(out), got);
    while (av_audio_fifo_size(fifo) >= aenc->frame_size && !failed) send_audio(aenc->frame_size);
  }

  // The sound's thread: what is left, padded with silence to a whole frame where the
  // encoder needs that.
  void end_sound() {
    int left = av_audio_fifo_size(fifo);
    if (failed || left <= 0) return;
    if (!(aenc->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME)) {
      std::vector<int16_t> zeros(static_cast<size_t>(aenc->frame_size - left), 0);
      std::vector<uint8_t> buffer(zeros.size() * 8 + 64);
      uint8_t* out[1] = {buffer.data()};
      const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(zeros.data())};
      int got = swr_convert(swr, out, static_cast<int>(zeros.size()), in, static_cast<int>(zeros.size()));
      if (got > 0) av_audio_fifo_write(fifo, reinterpret_cast<void**>(out), got);
    }
    send_audio(av_audio_fifo_size(fifo));
  }

  void send_audio(int n) {
    if (av_frame_make_writable(aframe) < 0) return fail("out of memory for the sound");
    int got = av_audio_fifo_read(fifo, reinterpret_cast<void**>(aframe->data), n);
    aframe->nb_samples = got;
    aframe->pts = audio_samples;
    audio_samples += got;
    int r = avcodec_send_frame(aenc, aframe);
    if (r < 0) return fail("the audio encoder failed: " + av_text(r));
    drain(aenc, astream, apacket);
  }
};

// The FFmpeg encoder behind VideoWriter; its methods keep the writer's promises.
class FfmpegEncoder final : public VideoEncoder {
 public:
  explicit FfmpegEncoder(std::unique_ptr<State> state) : impl_(std::move(state)) {}
  void picture(const raster::Image& image, int64_t t_ns) override;
  void sound(const int16_t* samples, size_t n) override;
  host::Result<void> finish(int64_t end_ns) override;
  uint64_t pictures_encoded() const override { return impl_->pictures; }

 private:
  std::unique_ptr<State> impl_;
};

host::Result<std::unique_ptr<VideoEncoder>> open_ffmpeg(const std::string& path,
                                                        const VideoOptions& options) {
  av_log_set_level(AV_LOG_ERROR);
  std::string format = video_format_of(path);
  const Codecs* codecs = codecs_for(format);
  if (!codecs) return host::fail(path + ": a video is .mp4 (H.264 and AAC) or .webm (VP9 and Opus)");
  const AVCodec* vcodec = avcodec_find_encoder_by_name(codecs->video);
  const AVCodec* acodec = avcodec_find_encoder_by_name(codecs->audio);
  if (!vcodec || !acodec) {
    return host::fail(path + ": the system's FFmpeg libraries have no " +
                      (vcodec ? codecs->audio : codecs->video) + " encoder");
  }
  auto impl = std::make_unique<State>();
  impl->path = path;
  impl->options = options;
  // A name of our own beside the file, so that a failed run leaves no half-written video
  // under the name asked for. A pipe or a device cannot take it.
  auto opened = host::OutputFile::open(path, host::OutputAccess::seek);
  if (!opened) return host::fail("cannot write " + path + ": " + opened.error());
  impl->file = std::move(*opened);
  const std::string& temp = impl->file.temp_path();
  impl->vpacket = av_packet_alloc();
  impl->apacket = av_packet_alloc();
  if (avformat_alloc_output_context2(&impl->fmt, nullptr, codecs->muxer, temp.c_str()) < 0 || !impl->fmt) {
    return host::fail(path + ": the FFmpeg libraries have no " + codecs->muxer + " writer");
  }
  if (!impl->open_video(vcodec, *codecs) || !impl->open_audio(acodec, *codecs)) {
    return host::fail(path + ": " + impl->error);
  }
  // The muxer waits for a packet of each stream before it writes, however far apart they
  // lie: the packets' order is then their time's, not their arrival's.
  impl->fmt->max_interleave_delta = 0;
  // Nor a random segment id or the date in a WebM: the same run makes the same bytes.
  impl->fmt->flags |= AVFMT_FLAG_BITEXACT;
  int r = avio_open(&impl->fmt->pb, temp.c_str(), AVIO_FLAG_WRITE);
  if (r < 0) return host::fail("cannot write " + path + ": " + av_text(r));
  AVDictionary* mux = nullptr;
  if (format == "mp4") av_dict_set(&mux, "movflags", "+faststart", 0);  // playable while it loads
  r = avformat_write_header(impl->fmt, &mux);
  av_dict_free(&mux);
  if (r < 0) return host::fail("cannot write " + path + ": " + av_text(r));
  return std::unique_ptr<VideoEncoder>(new FfmpegEncoder(std::move(impl)));
}

}  // namespace

void FfmpegEncoder::picture(const raster::Image& image, int64_t t_ns) {
  State& s = *impl_;
  if (s.closed || s.failed) return;
  // The first picture is shown from the start.
  int64_t frame = s.pending_frame < 0 ? 0 : std::max(frame_at(t_ns), s.pending_frame);
  if (frame > s.pending_frame && s.pending_frame >= 0) s.encode_pending();
  s.pending = image;
  s.pending_frame = frame;
}

void FfmpegEncoder::sound(const int16_t* samples, size_t n) {
  State& s = *impl_;
  if (s.closed || s.failed || n == 0) return;
  // Handed over in blocks: a job for each few samples would cost more than their encoding.
  constexpr size_t kBlock = 8192;
  s.samples.insert(s.samples.end(), samples, samples + n);
  if (s.samples.size() >= kBlock) s.post_samples();
}

host::Result<void> FfmpegEncoder::finish(int64_t end_ns) {
  State& s = *impl_;
  if (s.closed) return s.failed ? host::fail(s.error) : host::Result<void>{};
  s.closed = true;
  // The frames up to the end, rounded to the nearest. The screen as it is at the end is the
  // last frame's; the last few frames are one apart, so that even a converter that holds the
  // last frame as long as the gaps before it (the ffmpeg tool takes the median of three) ends
  // where the run ended.
  constexpr int64_t kTail = 3;
  int64_t end_frame = std::max(
      (std::max<int64_t>(end_ns, 0) * kFramesPerSecond + 500'000'000) / 1'000'000'000, s.last_sent + 2);
  s.post_encoder([&s, end_frame] { s.end_frame = end_frame; });
  if (s.pending_frame >= 0) {
    s.pending_frame = std::min(s.pending_frame, end_frame - 1);
    for (int64_t f = end_frame - kTail; f < s.pending_frame; ++f) s.repeat_last(f);
    s.encode_pending(true);
    for (int64_t f = end_frame - kTail; f < end_frame; ++f) s.repeat_last(f);
  }
  s.post_samples();
  s.sound_jobs.post([&s] { s.end_sound(); });
  s.join();
  if (!s.failed) {
    avcodec_send_frame(s.venc, nullptr);
    s.drain(s.venc, s.vstream, s.vpacket);
    avcodec_send_frame(s.aenc, nullptr);
    s.drain(s.aenc, s.astream, s.apacket);
  }
  if (!s.failed) {
    int r = av_write_trailer(s.fmt);
    if (r < 0) s.fail("cannot write " + s.path + ": " + av_text(r));
  }
  if (s.fmt->pb) {
    if (s.fmt->pb->error < 0) s.fail("cannot write " + s.path + ": " + av_text(s.fmt->pb->error));
    if (avio_closep(&s.fmt->pb) < 0) s.fail("cannot write " + s.path + ": the file could not be completed");
  }
  if (!s.failed) {
    if (auto named = s.file.commit(); !named) s.fail("cannot write " + s.path + ": " + named.error());
  }
  if (s.failed) {
    s.file.abandon();
    return host::fail(s.error);
  }
  return {};
}

}  // namespace frontends::record

// The one name the loader looks up.
extern "C" __attribute__((visibility("default"))) frontends::record::VideoEncoder* qmr92_open_video_encoder(
    const std::string& path, const frontends::record::VideoOptions& options, std::string& error) {
  auto encoder = frontends::record::open_ffmpeg(path, options);
  if (!encoder) {
    error = encoder.error();
    return nullptr;
  }
  return encoder->release();
}
