// Recordings of a run: the video (its streams, pictures at their instants, the sound) and the
// terminal cast (valid asciicast v2 that replays to the screen, the same bytes every time).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <tuple>

#include "../terminal/tmux_session.h"
#include "frontends/audio/listening_level.h"
#include "frontends/audio/sample_sink.h"
#include "frontends/audio/square_wave.h"
#include "frontends/record/ffmpeg/yuv_picture.h"
#include "frontends/record/video_encoder.h"
#include "frontends/record/video_recorder.h"
#include "frontends/terminal/cast_recorder.h"
#include "frontends/terminal/cell_look.h"
#include "media.h"
#include "pc/cp437.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using frontends::raster::Image;
using frontends::raster::Rasteriser;
using test_support::read_file;
using namespace recordtest;

struct Dir : test_support::TempDir {
  Dir() : TempDir("qmr92_record") {}
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(path())) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string operator/(const std::string& name) const { return (path() / name).string(); }
};

// A screen of coloured text: every cell differs from its neighbours, a hard case for a codec.
pc::Frame text_frame(int seed, bool cursor = false) {
  static const pc::AdapterProfile vga = *pc::find_adapter("vga");
  pc::Frame f;
  f.adapter = &vga;
  f.cursor_visible = cursor;
  f.cursor_row = 12;
  f.cursor_column = 40;
  for (int i = 0; i < 25 * 80; ++i) {
    int ch = 'A' + (i * 7 + seed) % 26;
    int attr = ((i / 80 + seed) % 7 + 1) << 4 | ((i + seed) % 15 + 1);
    f.cells.push_back(static_cast<uint16_t>(ch | attr << 8));
  }
  return f;
}

// The encoder linked in, not loaded: the loader has tests of its own.
host::Result<std::unique_ptr<frontends::record::VideoWriter>> open_video(
    const std::string& path, const frontends::record::VideoOptions& options) {
  return frontends::record::VideoWriter::open_with(&qmr92_open_video_encoder, path, options);
}

struct Outcome {
  int status = -1;
  std::string err;
};

// qmr92 as a whole process, no terminal, in the given folder (the library copied in); with a
// time zone, in that zone and at the time of day the program chooses, else at noon.
Outcome run_qmr92(const Dir& d, std::vector<std::string> args, const std::string& program, const char* zone) {
  fs::copy_file(fs::path(QMR92_RUN_DIR) / "Qmr.Qmr", d.path() / "Qmr.Qmr", fs::copy_options::skip_existing);
  std::string err_file = d / "stderr.txt";
  pid_t pid = fork();
  if (pid == 0) {
    if (!std::freopen(err_file.c_str(), "w", stderr) || !std::freopen("/dev/null", "w", stdout) ||
        !std::freopen("/dev/null", "r", stdin))
      _exit(97);
    if (zone)
      setenv("TZ", zone, 1);
    else
      args.insert(args.begin(), "--time-of-day=12:00:00");
    args.insert(args.begin(), {program, "--dir=" + d.path().string()});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(98);
  }
  int ws = 0;
  waitpid(pid, &ws, 0);
  Outcome r{WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws), read_file(err_file)};
  fs::remove(err_file);
  return r;
}

Outcome qmr92(const Dir& d, std::vector<std::string> args, const std::string& program = QMR92_BIN) {
  return run_qmr92(d, std::move(args), program, nullptr);
}

std::vector<uint16_t> read_dump(const std::string& path) {
  std::string bytes = read_file(path);
  std::vector<uint16_t> cells;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    cells.push_back(
        static_cast<uint16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8));
  return cells;
}

// --- Video ---------------------------------------------------------------------------------

struct Format {
  const char* extension;
  const char* video_codec;
  const char* audio_codec;
};
const Format kFormats[] = {{"mp4", "h264", "aac"}, {"webm", "vp9", "opus"}};

// The video opens on its first picture and ends on its last: a black screen shows only between
// two pictures.
TEST(Video, PicturesAtTheirInstantsTheSoundInStepAndTheRunsLength) {
  Rasteriser raster;
  ASSERT_TRUE(raster.ok()) << raster.error();
  for (const Format& f : kFormats) {
    Dir d;
    std::string path = d / (std::string("card.") + f.extension);
    auto writer = open_video(path, {});
    ASSERT_TRUE(writer.ok()) << writer.error();
    int64_t now = 0;
    frontends::record::VideoRecorder rec(std::move(*writer), raster);
    frontends::audio::SampleSink speaker(48000, 80,
                                         [&](const int16_t* s, size_t n) { rec.writer().sound(s, n); });
    pc::Frame a = text_frame(1), b = text_frame(2), black = text_frame(0);
    black.cells.assign(black.cells.size(), 0x0720);
    rec.frame(black, 0);
    rec.frame(a, 200'000'000);
    speaker.tone(500'000'000, 440);
    speaker.tone(2'000'000'000, 0);
    for (const auto& [shown, at] :
         {std::pair{&b, int64_t{1'500'000'000}}, std::pair{&black, int64_t{2'000'000'000}},
          std::pair{&a, int64_t{2'400'000'000}}, std::pair{&black, int64_t{2'800'000'000}}}) {
      for (; now < at; now += 1'000'000) speaker.advance_to(now);
      rec.frame(*shown, now);
    }
    for (; now < 3'200'000'000; now += 1'000'000) speaker.advance_to(now);
    auto finished = rec.finish(black, now);
    ASSERT_TRUE(finished.ok()) << finished.error();
    EXPECT_EQ(d.files(), std::vector<std::string>{std::string("card.") + f.extension})
        << "no temporary file left";

    Media m = probe(path);
    ASSERT_TRUE(m.ok) << f.extension;
    EXPECT_EQ(m.video.codec, f.video_codec);
    EXPECT_EQ(m.audio.codec, f.audio_codec);
    EXPECT_EQ(m.width, 960);
    EXPECT_EQ(m.height, 720);
    EXPECT_NEAR(m.video.duration_s, 3.2, 0.1) << f.extension;
    EXPECT_NEAR(m.audio.duration_s, 3.2, 0.1) << f.extension;

    Image ra, rb, got;
    raster.render(a, ra);
    raster.render(b, rb);
    Planes pa = planes_of(scaled(ra, 960, 720)), pb = planes_of(scaled(rb, 960, 720)), p;
    ASSERT_TRUE(picture_at(path, 1.4, got, &p));
    EXPECT_GE(psnr(p, pa), 40) << f.extension;
    EXPECT_LT(psnr(p, pb), 25) << f.extension << ": the later picture is not shown early";
    ASSERT_TRUE(picture_at(path, 1.52, got, &p));
    EXPECT_GE(psnr(p, pb), 40) << f.extension;
    Image rblack;
    raster.render(black, rblack);
    Planes pblack = planes_of(scaled(rblack, 960, 720));
    for (const auto& [t, want, why] :
         {std::tuple{0.02, &pa, "opens on the first picture"}, std::tuple{2.2, &pblack, "black between two"},
          std::tuple{2.5, &pa, "and after"}, std::tuple{3.15, &pa, "no black tail"}}) {
      ASSERT_TRUE(picture_at(path, t, got, &p)) << f.extension << " " << t;
      EXPECT_GE(psnr(p, *want), 40) << f.extension << ": " << why;
    }

    std::vector<float> sound = sound_of(path, 48000);
    EXPECT_NEAR(pitch_hz(sound, 48000 * 6 / 10, 48000 * 19 / 10, 48000), 440, 2) << f.extension;
    EXPECT_EQ(pitch_hz(sound, 48000 * 21 / 10, 48000 * 3, 48000), 0)
        << f.extension << ": silent after the tone";
  }
}

TEST(Video, TheCursorBlinksAsOnAVga) {
  Rasteriser raster;
  Dir d;
  std::string path = d / "cursor.mp4";
  auto writer = open_video(path, {});
  ASSERT_TRUE(writer.ok()) << writer.error();
  int64_t now = 0;
  frontends::record::VideoRecorder rec(std::move(*writer), raster);
  pc::Frame f = text_frame(3, true);
  rec.frame(f, now);
  now = 1'000'000'000;
  auto finished = rec.finish(f, now);
  ASSERT_TRUE(finished.ok()) << finished.error();
  Image on, off, got;
  raster.render(f, on, true);
  raster.render(f, off, false);
  Planes lit = planes_of(scaled(on, 960, 720)), dark = planes_of(scaled(off, 960, 720)), p;
  // 8 refreshes on, 8 off: off from 114 ms, on again from 228 ms.
  for (double t : {0.05, 0.17, 0.30, 0.40}) {
    ASSERT_TRUE(picture_at(path, t, got, &p));
    bool shown = static_cast<int64_t>(t * 1e9) / 14'268'000 / 8 % 2 == 0;
    EXPECT_GE(psnr(p, shown ? lit : dark), 40) << t;
    EXPECT_GT(psnr(p, shown ? lit : dark), psnr(p, shown ? dark : lit)) << t;
  }
}

TEST(Video, FailuresAreOneLineAndLeaveNothingBehind) {
  Dir d;
  for (const std::string& name : {std::string("card.avi"), std::string("no-such-folder/card.mp4")}) {
    auto writer = open_video(d / name, {});
    ASSERT_FALSE(writer.ok()) << name;
    EXPECT_NE(writer.error().find("card."), std::string::npos) << writer.error();
    EXPECT_EQ(writer.error().find('\n'), std::string::npos) << writer.error();
  }
  // A full disk: files may not grow beyond 64 KiB in a child process.
  pid_t pid = fork();
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{64 * 1024, 64 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    Rasteriser raster;
    auto writer = open_video(d / "full.mp4", {});
    if (!writer) _exit(3);
    int64_t now = 0;
    frontends::record::VideoRecorder rec(std::move(*writer), raster);
    for (int i = 0; i < 60; ++i, now += 100'000'000) rec.frame(text_frame(i), now);
    auto finished = rec.finish(text_frame(0), now);
    const std::string& why = finished.error();
    _exit(!finished && why.find("full.mp4") != std::string::npos && why.find('\n') == std::string::npos ? 0
                                                                                                        : 4);
  }
  int ws = 0;
  waitpid(pid, &ws, 0);
  EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0) << ws;
  EXPECT_TRUE(d.files().empty());
}

// At still instants (the menu, the menu one entry down, a page) each format's frame is the
// rasteriser's picture of the dumped screen, the text sharp.
TEST(VideoRun, TheDumpedScreenIsTheFrameOfItsInstant) {
  for (const Format& f : kFormats) {
    Dir d;
    std::string video = d / (std::string("page.") + f.extension);
    // The script's last line: the run ends there, the card waiting on the page.
    std::ofstream(d / "s") << "1.5 dump " + (d / "menu.bin") + "\n2 key Down\n2.5 dump " + (d / "down.bin") +
                                  "\n3 key Enter\n4.5 dump " + (d / "page.bin") + "\n";
    Outcome r = qmr92(d, {"--script=" + (d / "s"), "--video=" + video});
    EXPECT_EQ(r.status, 9) << r.err;
    Media m = probe(video);
    EXPECT_NEAR(m.video.duration_s, 4.5, 0.1) << f.extension;
    EXPECT_NEAR(m.audio.duration_s, 4.5, 0.1) << f.extension;
    Rasteriser raster;
    for (auto [t, dump] :
         {std::pair{1.5, "menu.bin"}, std::pair{2.5, "down.bin"}, std::pair{4.5, "page.bin"}}) {
      Image want, got;
      Planes p;
      raster.render_cells(read_dump(d / dump), 25, 80, pc::DisplayKind::colour, true, want);
      ASSERT_TRUE(picture_at(video, t, got, &p)) << f.extension << " " << t;
      EXPECT_GE(psnr(p, planes_of(scaled(want, 960, 720))), 40) << f.extension << " " << t;
    }
  }
}

// The encoder's own conversion gives swscale's samples (the point scaler's, which the
// players' pictures were made with), to within one step, at sizes that divide the dots
// unevenly.
TEST(Video, PicturesConvertAsSwscaleDoes) {
  Rasteriser raster;
  Image text;
  raster.render(text_frame(5, true), text, true);
  for (auto [w, h] : {std::pair{960, 720}, std::pair{320, 240}, std::pair{1440, 1080}, std::pair{722, 402}}) {
    Planes want = planes_of(scaled(text, w, h)), got;
    got.width = w;
    got.height = h;
    got.y.resize(static_cast<size_t>(w) * h);
    got.u.resize(static_cast<size_t>(w / 2) * (h / 2));
    got.v.resize(got.u.size());
    uint8_t* planes[3] = {got.y.data(), got.u.data(), got.v.data()};
    int linesize[3] = {w, w / 2, w / 2};
    frontends::record::YuvPicture().convert(text, w, h, planes, linesize);
    for (auto [a, b, name] : {std::tuple{&want.y, &got.y, "Y"}, std::tuple{&want.u, &got.u, "U"},
                              std::tuple{&want.v, &got.v, "V"}}) {
      int worst = 0;
      for (size_t i = 0; i < a->size(); ++i) worst = std::max(worst, std::abs((*a)[i] - (*b)[i]));
      EXPECT_LE(worst, 1) << name << " at " << w << "x" << h;
    }
  }
}

TEST(VideoRun, TheSoundHasTheWavsPitch) {
  Dir d;
  Outcome r =
      qmr92(d, {"--play=T120 O2 L2 A O3 L2 C", "--video=" + (d / "a.webm"), "--wav=" + (d / "a.wav")});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string wav = read_file(d / "a.wav");
  std::vector<int16_t> pcm((wav.size() - 44) / 2);
  std::memcpy(pcm.data(), wav.data() + 44, pcm.size() * 2);
  std::vector<float> sound = sound_of(d / "a.webm", 44100);
  // A of octave 2 for a second, then C of octave 3.
  for (auto [from, to, hz] : {std::tuple{0.2, 0.8, 440.0}, std::tuple{1.2, 1.8, 523.0}}) {
    size_t a = static_cast<size_t>(from * 44100), b = static_cast<size_t>(to * 44100);
    EXPECT_NEAR(pitch_hz(pcm, a, b, 44100), hz, 2);
    EXPECT_NEAR(pitch_hz(sound, a, b, 44100), pitch_hz(pcm, a, b, 44100), 1) << from;
  }
}

// The built-in tour, as a receiver meets it: the whole show, as long as the run, at a
// listening level (what the ebur128 filter of the ffmpeg tool measures), in both formats.
TEST(VideoRun, TheWholeShowByDefaultAtAListeningLevel) {
  for (const Format& f : kFormats) {
    Dir d;
    std::string video = d / (std::string("show.") + f.extension);
    Outcome r = qmr92(d, {"--video=" + video, "--video-size=320x240", "--trace=" + (d / "t.jsonl")});
    ASSERT_EQ(r.status, 0) << f.extension << r.err;
    std::string trace = read_file(d / "t.jsonl");
    for (const char* screen : {"\"XBells2\"", "\"qmrend2\"", "\"lastone\""})
      EXPECT_NE(trace.find(screen), std::string::npos) << screen;
    size_t last = trace.rfind("{\"t\":");
    double end = std::stod(trace.substr(last + 5));
    Media m = probe(video);
    EXPECT_GT(end, 420);
    EXPECT_NEAR(m.video.duration_s, end, 0.1) << f.extension;
    EXPECT_NEAR(m.audio.duration_s, end, 0.1) << f.extension;
    EXPECT_EQ(m.width, 320);
    if (!have_ffmpeg_tool()) continue;
    auto level = loudness_of(video);
    ASSERT_TRUE(level) << f.extension;
    EXPECT_NEAR(level->lufs, frontends::audio::kListeningLufs, 0.5) << f.extension;
    EXPECT_LE(level->true_peak_db, frontends::audio::kListeningTruePeakDb) << f.extension;
  }
  if (!have_ffmpeg_tool()) GTEST_SKIP() << "no ffmpeg tool: the level is not measured";
}

// What upload services and editors do to a video: decode it and encode it again with the
// ffmpeg tool's defaults. The decode says nothing, and the new file keeps every picture of
// the first minute (its menu, pages and effects) in order.
TEST(VideoRun, AConverterKeepsEveryPicture) {
  if (!have_ffmpeg_tool()) GTEST_SKIP() << "no ffmpeg tool";
  for (const Format& f : kFormats) {
    Dir d;
    std::string video = d / (std::string("minute.") + f.extension), again = d / "again.mp4";
    Outcome r = qmr92(d, {"--video=" + video, "--video-size=320x240", "--max-time=60"});
    ASSERT_TRUE(fs::exists(video)) << f.extension << r.err;
    EXPECT_NEAR(probe(video).video.duration_s, 60, 0.1) << f.extension;
    EXPECT_EQ(ffmpeg_tool("-v error -i " + shell_quoted(video) + " -f null -"), "") << f.extension;
    ffmpeg_tool("-v error -i " + shell_quoted(video) + " " + shell_quoted(again));
    Media m = probe(again);
    ASSERT_TRUE(m.ok) << f.extension;
    EXPECT_NEAR(m.video.duration_s, 60, 0.1) << f.extension;
    // The distinct pictures, each looked for in the new file after the one before it.
    std::vector<std::vector<uint8_t>> ours = thumbnails(video), theirs = thumbnails(again), distinct;
    for (const auto& t : ours)
      if (distinct.empty() || thumb_distance(t, distinct.back()) > 1) distinct.push_back(t);
    EXPECT_GT(distinct.size(), 30u) << f.extension << ": the first minute has its effects";
    size_t at = 0, kept = 0;
    for (const auto& t : distinct) {
      size_t i = at;
      while (i < theirs.size() && thumb_distance(t, theirs[i]) > 2) ++i;
      if (i == theirs.size()) continue;
      ++kept;
      at = i;
    }
    EXPECT_EQ(kept, distinct.size()) << f.extension << ": pictures lost in the re-encode";
  }
}

TEST(VideoRun, UsageAndHostErrors) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  Dir d;
  for (const Case& c :
       {Case{{"--video=" + (d / "x.mkv")}, 6, "x.mkv"}, Case{{"--video=" + (d / "none/x.mp4")}, 6, "x.mp4"},
        Case{{"--cast=" + (d / "none/x.cast")}, 6, "x.cast"},
        Case{{"--video=" + (d / "x.mp4"), "--video-size=100x100"}, 2, "--video-size"},
        Case{{"--video=" + (d / "x.mp4"), "--display=terminal"}, 2, "--display"}}) {
    Outcome r = qmr92(d, c.args);
    EXPECT_EQ(r.status, c.status) << c.says << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(d.files(), std::vector<std::string>{"Qmr.Qmr"}) << c.says;
  }
}

// The encoder is a module loaded only for --video: from beside the program, or from the
// prefix's lib/qmr92; without it --video fails in one line and all else runs.
TEST(VideoRun, TheModuleIsFoundFromTheProgramAndOnlyForVideo) {
  std::string module = std::string(QMR92_RUN_DIR) + "/" + frontends::record::kVideoModuleName;
  struct Case {
    const char* layout;
    const char* module_at;  // "" none; "garbage" a file that is no library
    int status;
    const char* says;
  };
  for (const Case& c :
       {Case{"beside", "bin", 0, ""}, Case{"installed", "lib/qmr92", 0, ""},
        Case{"missing", "", 6, "libqmr92-video.so"}, Case{"unloadable", "garbage", 6, "libqmr92-video.so"}}) {
    Dir d;
    fs::create_directories(d.path() / "bin");
    fs::copy_file(QMR92_BIN, d.path() / "bin/qmr92");
    std::string at = c.module_at;
    if (at == "garbage") {
      std::ofstream(d / ("bin/" + std::string(frontends::record::kVideoModuleName))) << "not a library\n";
    } else if (!at.empty()) {
      fs::create_directories(d.path() / at);
      fs::copy_file(module, d.path() / at / frontends::record::kVideoModuleName);
    }
    Dir run;
    Outcome r = qmr92(run, {"--play=T240 L8 C", "--video=" + (run / "x.mp4")}, d / "bin/qmr92");
    EXPECT_EQ(r.status, c.status) << c.layout << ": " << r.err;
    if (c.status != 0) {
      EXPECT_NE(r.err.find(c.says), std::string::npos) << c.layout << ": " << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.layout << ": " << r.err;
      EXPECT_EQ(run.files(), std::vector<std::string>{"Qmr.Qmr"}) << c.layout;
      EXPECT_EQ(qmr92(run, {"--play=T240 L8 C", "--audio=none"}, d / "bin/qmr92").status, 0)
          << c.layout << ": all else runs";
    } else {
      EXPECT_TRUE(probe(run / "x.mp4").ok) << c.layout;
    }
  }
  // Neither the current folder nor a relative name is looked in.
  auto nowhere = frontends::record::load_video_module({".", QMR92_BUILD_DIR});
  ASSERT_FALSE(nowhere.ok());
  EXPECT_NE(nowhere.error().find(frontends::record::kVideoModuleName), std::string::npos) << nowhere.error();
  auto found = frontends::record::load_video_module({QMR92_RUN_DIR});
  ASSERT_TRUE(found.ok()) << found.error();
  EXPECT_NE(*found, nullptr);
}

TEST(VideoRun, TheProgramsDoNotLinkFfmpeg) {
  for (const char* program : {QMR92_BIN, SCRNLIB_BIN}) {
    std::string cmd = std::string("ldd '") + program + "'";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_TRUE(p);
    std::string out;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
    EXPECT_NE(out.find("libc.so"), std::string::npos) << out;
    for (const char* lib : {"libavcodec", "libavformat", "libswscale", "libswresample", "libavutil"})
      EXPECT_EQ(out.find(lib), std::string::npos) << program << " links " << lib;
  }
}

// --- Cast ----------------------------------------------------------------------------------

// A JSON string's content from s[pos] (at its opening quote) on; pos ends after it.
std::optional<std::string> json_text(const std::string& s, size_t& pos) {
  if (pos >= s.size() || s[pos] != '"') return std::nullopt;
  std::string out;
  for (++pos; pos < s.size(); ++pos) {
    char c = s[pos];
    if (c == '"') {
      ++pos;
      return out;
    }
    if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
    if (c != '\\') {
      out += c;
      continue;
    }
    char e = s[++pos];
    if (e == 'u') {
      pc::append_utf8(out, static_cast<char32_t>(std::stoul(s.substr(pos + 1, 4), nullptr, 16)));
      pos += 4;
    } else {
      out += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
    }
  }
  return std::nullopt;
}

struct Cast {
  std::string header;
  std::vector<double> times;
  std::string output;  // everything written, in order
  std::string first;   // the first event's
};

// Reads an asciicast v2 file, failing the test at the first line that is not one.
Cast read_cast(const std::string& path) {
  Cast c;
  std::ifstream in(path);
  std::getline(in, c.header);
  EXPECT_EQ(c.header.rfind("{\"version\": 2, \"width\": 80, \"height\": 25,", 0), 0u) << c.header;
  EXPECT_EQ(c.header.back(), '}');
  std::string line;
  while (std::getline(in, line)) {
    size_t comma = line.find(", \"o\", ");
    EXPECT_TRUE(line.size() > 2 && line[0] == '[' && line.back() == ']' && comma != std::string::npos)
        << line;
    if (comma == std::string::npos) break;
    double t = std::stod(line.substr(1, comma - 1));
    if (!c.times.empty()) {
      EXPECT_GE(t, c.times.back());
    }
    c.times.push_back(t);
    size_t pos = comma + 7;
    auto text = json_text(line, pos);
    EXPECT_TRUE(text && pos == line.size() - 1) << line;
    if (text) c.output += *text;
    if (text && c.times.size() == 1) c.first = *text;
  }
  return c;
}

// Each cell's colours (0xRRGGBB; -1 the terminal's own) in a pane captured with its escapes.
struct PaneColours {
  int fg = -1, bg = -1;
};
std::vector<PaneColours> pane_colours(const std::string& escaped) {
  std::vector<PaneColours> cells(2000);
  PaneColours pen;
  int row = 0, column = 0;
  for (size_t i = 0; i < escaped.size();) {
    if (escaped[i] == '\n') {
      ++row, column = 0, ++i;
    } else if (escaped.compare(i, 2, "\x1b[") == 0) {
      size_t end = escaped.find_first_of("ABCDEFGHJKSTfhlm", i + 2);
      if (end == std::string::npos) break;
      if (escaped[end] == 'm') {
        std::vector<int> p;
        std::stringstream params(escaped.substr(i + 2, end - i - 2));
        for (std::string n; std::getline(params, n, ';');) p.push_back(n.empty() ? 0 : std::stoi(n));
        if (p.empty()) p.push_back(0);
        for (size_t k = 0; k < p.size(); ++k) {
          if (p[k] == 0) pen = {};
          if (p[k] == 39) pen.fg = -1;
          if (p[k] == 49) pen.bg = -1;
          if ((p[k] == 38 || p[k] == 48) && k + 4 < p.size() && p[k + 1] == 2) {
            (p[k] == 38 ? pen.fg : pen.bg) = p[k + 2] << 16 | p[k + 3] << 8 | p[k + 4];
            k += 4;
          }
        }
      }
      i = end + 1;
    } else {
      size_t at = i;
      pc::next_utf8(escaped, i);
      if (i == at) ++i;
      if (row < 25 && column < 80) cells[static_cast<size_t>(row * 80 + column)] = pen;
      ++column;
    }
  }
  return cells;
}

// The cast's output written into an 80 x 25 tmux pane, as a terminal would get it: the screen it
// leaves shows the glyphs of the dumped cells. Returns the pane with its colours.
std::string replayed_screen(const Dir& d, const Cast& c, const std::vector<uint16_t>& cells) {
  std::ofstream(d / "out.bin", std::ios::binary) << c.output;
  setenv("LC_ALL", "C.UTF-8", 1);
  terminal_test::TmuxSession tmux("cat " + terminal_test::quoted(d / "out.bin") + "; sleep 30", 80, 25);
  EXPECT_TRUE(tmux.started());
  EXPECT_EQ(cells.size(), 2000u);
  if (!tmux.started() || cells.size() != 2000u) return {};
  std::vector<std::string> want;
  for (int row = 0; row < 25; ++row) {
    std::string line;
    for (int col = 0; col < 80; ++col) {
      uint16_t cell = cells[static_cast<size_t>(row * 80 + col)];
      pc::append_utf8(line, frontends::terminal::glyph_for(static_cast<uint8_t>(cell), true));
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    want.push_back(line);
  }
  // The whole replay, not its first rows: on a loaded host tmux may show the screen half drawn.
  auto replayed = [&tmux] {
    std::vector<std::string> got = tmux.lines();
    got.resize(25);
    for (auto& line : got)
      while (!line.empty() && line.back() == ' ') line.pop_back();
    return got;
  };
  tmux.wait_for([&](const std::string&) { return replayed() == want; });
  EXPECT_EQ(replayed(), want);
  // Every cell in its PC colours, as far as it shows them: a blank shows no foreground, a full
  // block no background; black may be the terminal's own.
  std::string escaped = tmux.tmux({"capture-pane", "-p", "-e", "-N", "-t", "t"}).output;  // blanks kept
  std::vector<PaneColours> got = pane_colours(escaped);
  auto same = [](int got_rgb, uint32_t want_rgb) {
    return got_rgb == static_cast<int>(want_rgb) || (want_rgb == 0 && got_rgb == -1);
  };
  int wrong = 0;
  for (size_t i = 0; i < 2000; ++i) {
    uint8_t ch = static_cast<uint8_t>(cells[i] & 0xFF);
    uint32_t fg = frontends::terminal::pc_rgb(cells[i] >> 8 & 15),
             bg = frontends::terminal::pc_rgb(cells[i] >> 12 & 7);
    bool blank = ch == 0 || ch == ' ' || ch == 0xFF;
    if ((!blank && !same(got[i].fg, fg)) || (ch != 219 && !same(got[i].bg, bg))) {
      if (wrong++ == 0)
        ADD_FAILURE() << "row " << i / 80 + 1 << " column " << i % 80 + 1 << " colours " << std::hex
                      << got[i].fg << "/" << got[i].bg << " for " << fg << "/" << bg;
    }
  }
  EXPECT_EQ(wrong, 0);
  return escaped;
}

TEST(Cast, ValidAndReplayedItLeavesTheDumpedScreen) {
  if (!terminal_test::tmux_available()) GTEST_SKIP() << "no tmux";
  Dir d;
  // Mid-show, after pictures come in by curtains, pushes and the growing box: each cell
  // overwritten many times, pen by pen.
  std::ofstream(d / "show") << "2 key R\n2 key Enter\n6 key Space\n95 dump " + (d / "show.bin") +
                                   "\n95 quit\n";
  Outcome r = qmr92(d, {"--script=" + (d / "show"), "--cast=" + (d / "show.cast")});
  Cast shown = read_cast(d / "show.cast");
  EXPECT_GT(shown.times.size(), 100u) << r.err;
  EXPECT_FALSE(replayed_screen(d, shown, read_dump(d / "show.bin")).empty());

  std::ofstream(d / "s") << "2 key Down\n3 key Enter\n4.2 dump " + (d / "page.bin") + "\n";
  r = qmr92(d, {"--script=" + (d / "s"), "--cast=" + (d / "page.cast")});
  EXPECT_EQ(r.status, 9) << r.err;
  Cast c = read_cast(d / "page.cast");
  ASSERT_FALSE(c.times.empty());
  EXPECT_LE(c.times.back(), 4.3);
  std::vector<uint16_t> cells = read_dump(d / "page.bin");
  std::string coloured = replayed_screen(d, c, cells);
  ASSERT_FALSE(coloured.empty());
  // And in the PC's colours: every background and every colour of a glyph on the page comes
  // back as 24-bit colour (black may come back as the terminal's default).
  auto sgr = [](const char* kind, uint32_t rgb) {
    return std::string(kind) + std::to_string(rgb >> 16) + ";" + std::to_string(rgb >> 8 & 0xFF) + ";" +
           std::to_string(rgb & 0xFF);
  };
  std::set<std::string> missing;
  for (uint16_t cell : cells) {
    uint32_t bg = frontends::terminal::pc_rgb(cell >> 12 & 7),
             fg = frontends::terminal::pc_rgb(cell >> 8 & 15);
    if (bg != 0 && coloured.find(sgr("48;2;", bg)) == std::string::npos) missing.insert(sgr("48;2;", bg));
    if (fg != 0 && (cell & 0xFF) != ' ' && (cell & 0xFF) != 0 &&
        coloured.find(sgr("38;2;", fg)) == std::string::npos)
      missing.insert(sgr("38;2;", fg));
  }
  EXPECT_TRUE(missing.empty()) << *missing.begin();
}

// Made in two time zones, so at host times of day 9.5 hours apart, a recording is the same
// bytes; a time of day of its own changes it.
TEST(Recording, TheSameBytesAtAnyHourUnlessTheTimeOfDaySaysOtherwise) {
  struct Case {
    const char* file;
    std::vector<std::string> args;
  };
  Dir d;
  for (const Case& c : {Case{"card.cast", {"--display=headless"}},
                        Case{"tour.mp4", {"--video-size=320x240", "--max-time=40"}}}) {
    std::string path = d / c.file;
    std::vector<std::string> made;
    for (const char* when : {"UTC0", "<+0930>-9:30", "12:00:00.37"}) {
      std::vector<std::string> args = c.args;
      args.push_back((path.ends_with(".cast") ? "--cast=" : "--video=") + path);
      bool own_time = std::isdigit(static_cast<unsigned char>(when[0]));
      if (own_time) args.push_back(std::string("--time-of-day=") + when);
      Outcome r = run_qmr92(d, args, QMR92_BIN, own_time ? "UTC0" : when);
      EXPECT_TRUE(fs::exists(path)) << c.file << " " << when << r.err;
      made.push_back(read_file(path));
      fs::remove(path);
    }
    EXPECT_FALSE(made[0].empty());
    if (path.ends_with(".cast")) {
      // Colours written only where they change keep the whole card near 3 MB; rewriting them
      // at every change made it 7 MB.
      EXPECT_LE(made[0].size(), 3'500'000u) << "the whole card's cast";
    }
    EXPECT_EQ(made[0], made[1]) << c.file << ": the host's hour shows";
    EXPECT_NE(made[0], made[2]) << c.file << ": --time-of-day is not taken";
  }
  Outcome r = qmr92(d, {"--cast=" + (d / "card.cast"), "--display=headless"});
  ASSERT_EQ(r.status, 0) << r.err;
  Cast c = read_cast(d / "card.cast");
  EXPECT_GT(c.times.back(), 420) << "the show through to the goodbye";
  EXPECT_EQ(d.files(), (std::vector<std::string>{"Qmr.Qmr", "card.cast"}));
}

// A recording opens on a picture of the card (the menu by 0.2 s) and ends holding the goodbye
// picture, not the black screen the card leaves; the cast gives the terminal back at its end.
TEST(Recording, OpensOnThePicturesAndEndsHoldingTheGoodbye) {
  if (!terminal_test::tmux_available()) GTEST_SKIP() << "no tmux";
  Dir d;
  std::ofstream(d / "s") << "0.02 dump " + (d / "first.bin") + "\n0.2 dump " + (d / "menu.bin") +
                                "\n2 key Esc\n3 dump " + (d / "bye.bin") + "\n";
  Rasteriser raster;
  ASSERT_TRUE(raster.ok()) << raster.error();
  auto planes = [&raster](const std::string& dump) {
    Image image;
    raster.render_cells(read_dump(dump), 25, 80, pc::DisplayKind::colour, false, image);
    return planes_of(scaled(image, 320, 240));
  };

  Outcome r = qmr92(d, {"--script=" + (d / "s"), "--video=" + (d / "card.mp4"), "--video-size=320x240"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<uint16_t> menu = read_dump(d / "menu.bin");
  ASSERT_EQ(menu.size(), 2000u);
  EXPECT_EQ(menu[11 * 80 + 22] & 0xFF, 201) << "the menu's box by 0.2 s";
  Media m = probe(d / "card.mp4");
  Image got;
  Planes p;
  EXPECT_EQ(read_dump(d / "first.bin").at(0) & 0xFF, 176) << "the card's backdrop";
  ASSERT_TRUE(picture_at(d / "card.mp4", 0, got, &p));
  EXPECT_GE(psnr(p, planes(d / "first.bin")), 40) << "the first frame is a picture of the card";
  ASSERT_TRUE(picture_at(d / "card.mp4", 0.2, got, &p));
  EXPECT_GE(psnr(p, planes(d / "menu.bin")), 40);
  ASSERT_TRUE(picture_at(d / "card.mp4", m.video.duration_s, got, &p));
  EXPECT_GE(psnr(p, planes(d / "bye.bin")), 40) << "the last frame is the goodbye";

  r = qmr92(d, {"--script=" + (d / "s"), "--cast=" + (d / "card.cast")});
  ASSERT_EQ(r.status, 0) << r.err;
  Cast c = read_cast(d / "card.cast");
  ASSERT_FALSE(c.times.empty());
  EXPECT_EQ(c.times.front(), 0);
  EXPECT_NE(c.first.find("\u2591"), std::string::npos) << "the first event draws the card's backdrop";
  EXPECT_TRUE(c.output.ends_with("\x1b[0m\x1b[?25h")) << "colours reset and the cursor shown at the end";
  EXPECT_FALSE(replayed_screen(d, c, read_dump(d / "bye.bin")).empty());
}

// An end the user asked for is a success: the time limit and a script's quit end with 0,
// and the recording is whole, playable to the instant the run ended.
TEST(Recording, AnEndAskedForIsZeroWithTheRecordingWhole) {
  Dir d;
  std::ofstream(d / "quit.script") << "2 key R\n2 key Enter\n4.5 quit\n";
  struct Case {
    std::vector<std::string> args;
    double end_s;
  } cases[] = {{{"--max-time=6"}, 6.0}, {{"--script=" + (d / "quit.script")}, 4.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--video=" + (d / "x.mp4"), "--video-size=320x240"});
    Outcome video = qmr92(d, args);
    ASSERT_EQ(video.status, 0) << video.err;
    Media m = probe(d / "x.mp4");
    ASSERT_TRUE(m.ok);
    EXPECT_NEAR(m.video.duration_s, c.end_s, 0.05);
    EXPECT_NEAR(m.audio.duration_s, c.end_s, 0.05);
    args = c.args;
    args.insert(args.end(), {"--cast=" + (d / "x.cast"), "--display=headless"});
    Outcome cast = qmr92(d, args);
    ASSERT_EQ(cast.status, 0) << cast.err;
    Cast k = read_cast(d / "x.cast");
    ASSERT_FALSE(k.times.empty());
    EXPECT_LE(k.times.back(), c.end_s + 0.001);
    EXPECT_EQ(d.files(), (std::vector<std::string>{"Qmr.Qmr", "quit.script", "x.cast", "x.mp4"}));
    fs::remove(d / "x.mp4");
    fs::remove(d / "x.cast");
  }
}

TEST(Greeting, TheTickerStripShowsOnesOwn) {
  Dir d;
  // Into the show, past the title, then the strip every tenth of a second for a while.
  std::string script = "2 key R\n2 key Enter\n6 key Space\n";
  for (int i = 0; i < 150; ++i)
    script += std::to_string(8 + i * 0.1) + " dump " + (d / ("d" + std::to_string(i) + ".bin")) + "\n";
  script += "24 quit\n";
  std::ofstream(d / "s") << script;
  Outcome r = qmr92(d, {"--script=" + (d / "s"), "--greeting=Happy Holidays from us"});
  EXPECT_EQ(r.status, 0) << r.err;
  bool seen = false;
  for (int i = 0; i < 150 && !seen; ++i) {
    auto cells = read_dump(d / ("d" + std::to_string(i) + ".bin"));
    std::string strip;
    for (int c = 26; c < 57 && cells.size() == 2000; ++c)
      strip += static_cast<char>(cells[21 * 80 + c] & 0xFF);
    seen = strip == std::string(9, ' ') + "Happy Holidays from us";
  }
  EXPECT_TRUE(seen);
}

}  // namespace
