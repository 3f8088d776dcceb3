// Reading back a recorded video with FFmpeg's decoders: its streams, a picture at an instant,
// the sound as samples.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "frontends/raster/raster.h"
#include "frontends/record/video_writer.h"

namespace recordtest {

struct StreamInfo {
  std::string codec;
  double duration_s = 0;  // from the last packet's end
};

struct Media {
  bool ok = false;
  std::string format;
  StreamInfo video, audio;
  int width = 0, height = 0;
  double sar = 1;
};

// Every packet's end, per stream.
inline Media probe(const std::string& path) {
  Media m;
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return m;
  avformat_find_stream_info(fmt, nullptr);
  m.format = fmt->iformat->name;
  AVPacket* pkt = av_packet_alloc();
  std::vector<double> end(fmt->nb_streams, 0);
  while (av_read_frame(fmt, pkt) >= 0) {
    AVStream* st = fmt->streams[pkt->stream_index];
    double e = static_cast<double>(pkt->pts + pkt->duration) * av_q2d(st->time_base);
    end[pkt->stream_index] = std::max(end[pkt->stream_index], e);
    av_packet_unref(pkt);
  }
  for (unsigned i = 0; i < fmt->nb_streams; ++i) {
    AVCodecParameters* par = fmt->streams[i]->codecpar;
    StreamInfo& s = par->codec_type == AVMEDIA_TYPE_VIDEO ? m.video : m.audio;
    s.codec = avcodec_get_name(par->codec_id);
    s.duration_s = end[i];
    if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
      m.width = par->width;
      m.height = par->height;
      if (par->sample_aspect_ratio.num) m.sar = av_q2d(par->sample_aspect_ratio);
    }
  }
  av_packet_free(&pkt);
  avformat_close_input(&fmt);
  m.ok = true;
  return m;
}

// A picture in the video's own terms: 8-bit Y, U and V planes, 4:2:0.
struct Planes {
  int width = 0, height = 0;
  std::vector<uint8_t> y, u, v;
};

inline void copy_planes(const uint8_t* const data[], const int linesize[], int w, int h, Planes& p) {
  p.width = w;
  p.height = h;
  auto plane = [&](int i, int pw, int ph, std::vector<uint8_t>& out) {
    out.resize(static_cast<size_t>(pw) * ph);
    for (int row = 0; row < ph; ++row)
      std::copy_n(data[i] + static_cast<ptrdiff_t>(row) * linesize[i], pw,
                  out.begin() + static_cast<ptrdiff_t>(row) * pw);
  };
  plane(0, w, h, p.y);
  plane(1, (w + 1) / 2, (h + 1) / 2, p.u);
  plane(2, (w + 1) / 2, (h + 1) / 2, p.v);
}

// An RGBA picture as the recorder hands it to the encoder.
inline Planes planes_of(const frontends::raster::Image& in) {
  AVFrame* f = av_frame_alloc();
  f->format = AV_PIX_FMT_YUV420P;
  f->width = in.width;
  f->height = in.height;
  av_frame_get_buffer(f, 0);
  SwsContext* sws = sws_getContext(in.width, in.height, AV_PIX_FMT_RGBA, in.width, in.height,
                                   AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr);
  const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
  sws_setColorspaceDetails(sws, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
  const uint8_t* src[1] = {in.bytes()};
  int stride[1] = {in.width * 4};
  sws_scale(sws, src, stride, 0, in.height, f->data, f->linesize);
  sws_freeContext(sws);
  Planes p;
  copy_planes(f->data, f->linesize, in.width, in.height, p);
  av_frame_free(&f);
  return p;
}

// PSNR of two pictures over all their Y, U and V samples, in dB.
inline double psnr(const Planes& a, const Planes& b) {
  if (a.width != b.width || a.height != b.height) return 0;
  double sum = 0;
  size_t n = 0;
  for (auto [x, y] : {std::pair{&a.y, &b.y}, std::pair{&a.u, &b.u}, std::pair{&a.v, &b.v}}) {
    for (size_t i = 0; i < x->size(); ++i) {
      double d = static_cast<double>((*x)[i]) - static_cast<double>((*y)[i]);
      sum += d * d;
    }
    n += x->size();
  }
  double mse = sum / static_cast<double>(n);
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Every frame of the file's best stream of a type, decoded in order, to take until it says
// no more; false when the file does not open.
inline bool decode_frames(const std::string& path, AVMediaType type,
                          const std::function<bool(AVFrame*, AVStream*, AVCodecContext*)>& take) {
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return false;
  avformat_find_stream_info(fmt, nullptr);
  int index = av_find_best_stream(fmt, type, -1, -1, nullptr, 0);
  AVStream* st = fmt->streams[index];
  const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
  AVCodecContext* dec = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(dec, st->codecpar);
  avcodec_open2(dec, codec, nullptr);
  AVPacket* pkt = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  bool more = true;
  auto receive = [&] {
    while (more && avcodec_receive_frame(dec, frame) == 0) more = take(frame, st, dec);
  };
  while (more && av_read_frame(fmt, pkt) >= 0) {
    if (pkt->stream_index == index) {
      avcodec_send_packet(dec, pkt);
      receive();
    }
    av_packet_unref(pkt);
  }
  if (more) {
    avcodec_send_packet(dec, nullptr);
    receive();
  }
  av_frame_free(&frame);
  av_packet_free(&pkt);
  avcodec_free_context(&dec);
  avformat_close_input(&fmt);
  return true;
}

// The picture shown at t_s (the last one that begins at or before it), as RGBA and planes.
inline bool picture_at(const std::string& path, double t_s, frontends::raster::Image& out,
                       Planes* planes = nullptr) {
  bool found = false;
  decode_frames(path, AVMEDIA_TYPE_VIDEO, [&](AVFrame* f, AVStream* st, AVCodecContext*) {
    double t = static_cast<double>(f->best_effort_timestamp) * av_q2d(st->time_base);
    if (t > t_s + 1e-6) return false;
    if (planes) copy_planes(f->data, f->linesize, f->width, f->height, *planes);
    SwsContext* sws = sws_getContext(f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width,
                                     f->height, AV_PIX_FMT_RGBA, SWS_POINT, nullptr, nullptr, nullptr);
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(sws, bt709, 0, bt709, 1, 0, 1 << 16, 1 << 16);
    out.width = f->width;
    out.height = f->height;
    out.pixels.assign(static_cast<size_t>(f->width) * f->height, 0);
    uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(out.pixels.data())};
    int stride[1] = {f->width * 4};
    sws_scale(sws, f->data, f->linesize, 0, f->height, dst, stride);
    sws_freeContext(sws);
    found = true;
    return true;
  });
  return found;
}

// The sound track as mono floats at rate_hz, from its first sample.
inline std::vector<float> sound_of(const std::string& path, int rate_hz) {
  std::vector<float> samples;
  SwrContext* swr = nullptr;
  decode_frames(path, AVMEDIA_TYPE_AUDIO, [&](AVFrame* frame, AVStream*, AVCodecContext* dec) {
    if (!swr) {
      AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
      swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_FLT, rate_hz, &dec->ch_layout, dec->sample_fmt,
                          dec->sample_rate, 0, nullptr);
      swr_init(swr);
    }
    std::vector<float> buf(static_cast<size_t>(frame->nb_samples) * 2 + 256);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(buf.data())};
    int n = swr_convert(swr, out, static_cast<int>(buf.size()),
                        const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    samples.insert(samples.end(), buf.begin(), buf.begin() + std::max(n, 0));
    return true;
  });
  swr_free(&swr);
  return samples;
}

// The pitch of samples[from, to): rising zero crossings per second.
template <typename T>
inline double pitch_hz(const std::vector<T>& s, size_t from, size_t to, int rate_hz) {
  size_t first = 0, last = 0, count = 0;
  for (size_t i = from + 1; i < to && i < s.size(); ++i)
    if (s[i - 1] < 0 && s[i] >= 0) {
      if (count == 0) first = i;
      last = i;
      ++count;
    }
  if (count < 2) return 0;
  return static_cast<double>(count - 1) * rate_hz / static_cast<double>(last - first);
}

// Peak signal-to-noise ratio of two pictures of one size over R, G and B, in dB.
inline double psnr(const frontends::raster::Image& a, const frontends::raster::Image& b) {
  if (a.width != b.width || a.height != b.height) return 0;
  double sum = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i)
    for (int shift : {0, 8, 16}) {
      double d = static_cast<double>((a.pixels[i] >> shift) & 0xFF) -
                 static_cast<double>((b.pixels[i] >> shift) & 0xFF);
      sum += d * d;
    }
  double mse = sum / (3.0 * static_cast<double>(a.pixels.size()));
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The picture scaled to w x h dot by dot, as the recorder scales it.
inline frontends::raster::Image scaled(const frontends::raster::Image& in, int w, int h) {
  frontends::raster::Image out;
  frontends::record::scale_nearest(in, w, h, out);
  return out;
}

// Every picture of the video in order, each as a small grey thumbnail (area-averaged): what
// survives a re-encode, whatever the size or the codec.
inline std::vector<std::vector<uint8_t>> thumbnails(const std::string& path, int w = 32, int h = 24) {
  std::vector<std::vector<uint8_t>> out;
  decode_frames(path, AVMEDIA_TYPE_VIDEO, [&](AVFrame* frame, AVStream*, AVCodecContext*) {
    SwsContext* sws = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                     w, h, AV_PIX_FMT_GRAY8, SWS_AREA, nullptr, nullptr, nullptr);
    std::vector<uint8_t> thumb(static_cast<size_t>(w) * h);
    uint8_t* dst[1] = {thumb.data()};
    int stride[1] = {w};
    sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, stride);
    sws_freeContext(sws);
    out.push_back(std::move(thumb));
    return true;
  });
  return out;
}

// Mean absolute difference of two thumbnails, in grey levels.
inline double thumb_distance(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 255;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
  return sum / static_cast<double>(a.size());
}

// The ffmpeg command-line tool, as a receiver's converter or a video editor runs it: whether
// it is installed (scripts/install-deps.sh installs it), and what it prints when run on args.
inline bool have_ffmpeg_tool() {
  static const bool found = std::system("ffmpeg -version >/dev/null 2>&1") == 0;
  return found;
}

inline std::string ffmpeg_tool(const std::string& args) {
  std::string cmd = "ffmpeg -nostdin -hide_banner " + args + " 2>&1";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// A path for a shell command line.
inline std::string shell_quoted(const std::string& path) {
  std::string q = "'";
  for (char c : path) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Integrated loudness (LUFS) and true peak (dBTP) of the sound track as ffmpeg's ebur128
// filter measures them (ITU-R BS.1770); nullopt when its summary cannot be read.
struct Loudness {
  double lufs = 0, true_peak_db = 0;
};
inline std::optional<Loudness> loudness_of(const std::string& path) {
  std::string out = ffmpeg_tool("-nostats -i " + shell_quoted(path) + " -vn -af ebur128=peak=true -f null -");
  size_t summary = out.rfind("Summary:");
  if (summary == std::string::npos) return std::nullopt;
  size_t i = out.find("I:", summary), peak = out.find("Peak:", summary);
  if (i == std::string::npos || peak == std::string::npos) return std::nullopt;
  return Loudness{std::strtod(out.c_str() + i + 2, nullptr), std::strtod(out.c_str() + peak + 5, nullptr)};
}

}  // namespace recordtest
