#include "app/run.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "QMR92/card.h"
#include "QMR92/exit_status.h"
#include "app/dir_lock.h"
#include "app/end_signals.h"
#include "app/private_dir.h"
#include "app/show_tour.h"
#include "frontends/audio/sample_sink.h"
#include "frontends/audio/sound_output.h"
#include "frontends/headless/script.h"
#include "frontends/raster/raster.h"
#include "frontends/record/video_recorder.h"
#include "frontends/terminal/cast_recorder.h"
#include "frontends/terminal/terminal.h"
#include "frontends/window/window.h"
#include "runtime/music_player.h"

namespace app {

namespace {

// The one place where host signals meet the machine: the handler asks the running PC to
// end; the run then unwinds at its next step and the way out removes the working copy.
std::atomic<pc::Pc*> g_running_pc{nullptr};
constexpr int kInputEndedStatus = qmr92::kExitScriptEnded;
std::atomic<int> g_pending_signal{0};

extern "C" void on_end_signal(int sig, siginfo_t* info, void*) {
  // A write to a closed pipe or past the file size limit raises its signal in this very
  // process: the failing write reports it as that host file's failure.
  if ((sig == SIGPIPE || sig == SIGXFSZ) && info && info->si_code == SI_USER && info->si_pid == getpid())
    return;
  g_pending_signal.store(sig);
  if (pc::Pc* p = g_running_pc.load()) p->request_end(qmr92::kExitSignalBase + sig);
}

class SignalScope {
 public:
  explicit SignalScope(pc::Pc& pc) {
    struct sigaction sa {};
    sa.sa_sigaction = on_end_signal;
    sa.sa_flags = SA_SIGINFO;
    sigemptyset(&sa.sa_mask);
    for (int sig : kEndSignals) sigaction(sig, &sa, nullptr);
    g_running_pc.store(&pc);
    if (int sig = g_pending_signal.load()) pc.request_end(qmr92::kExitSignalBase + sig);
  }
  ~SignalScope() { g_running_pc.store(nullptr); }
  SignalScope(const SignalScope&) = delete;
  SignalScope& operator=(const SignalScope&) = delete;
};

// A crash must not leave the working copy behind either. Installed before the terminal
// frontend, which puts the terminal back first and then hands the signal on to this.
// A run in a directory of its own (scrnlib show, the installed card) has the directory and
// the library's copy in it removed too.
std::atomic<int> g_card_dir_fd{-1};
std::atomic<bool> g_working_copy{false};
std::atomic<bool> g_own_dir{false};
char g_own_dir_path[4096];
// The working copy as the run made it: its name on the host and its identity. Only that file
// is removed; whatever has taken the name since is not the card's.
char g_made_name[256];
std::atomic<bool> g_made{false};
std::atomic<dev_t> g_made_dev{0};
std::atomic<ino_t> g_made_ino{0};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

extern "C" void on_crash_signal(int sig) {
  int fd = g_card_dir_fd.load();
  bool own = g_own_dir.load();
  struct stat st {};
  if (fd >= 0 && g_working_copy.load() && g_made.load() &&
      fstatat(fd, g_made_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == g_made_dev.load() &&
      st.st_ino == g_made_ino.load())
    unlinkat(fd, g_made_name, 0);
  if (fd >= 0 && own) {
    unlinkat(fd, qmr92::kWorkingLibraryName, 0);
    unlinkat(fd, qmr92::kLibraryName, 0);
    rmdir(g_own_dir_path);
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

class CrashCleanup {
 public:
  CrashCleanup(pc::Pc& pc, const std::string& dir, bool own_dir) {
    g_card_dir_fd.store(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (own_dir && dir.size() < sizeof g_own_dir_path) {
      std::memcpy(g_own_dir_path, dir.c_str(), dir.size() + 1);
      g_own_dir.store(true);
    }
    pc.dos().set_made_observer([](const std::string& host_name, dev_t dev, ino_t ino) {
      if (strcasecmp(host_name.c_str(), qmr92::kWorkingLibraryName) != 0 ||
          host_name.size() >= sizeof g_made_name)
        return;
      g_made.store(false);
      std::memcpy(g_made_name, host_name.c_str(), host_name.size() + 1);
      g_made_dev.store(dev);
      g_made_ino.store(ino);
      g_made.store(true);
    });
    struct sigaction sa {};
    sa.sa_handler = on_crash_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    for (int sig : kCrashSignals) sigaction(sig, &sa, nullptr);
  }
  ~CrashCleanup() {
    for (int sig : kCrashSignals) signal(sig, SIG_DFL);
    g_own_dir.store(false);
    g_made.store(false);
    int fd = g_card_dir_fd.exchange(-1);
    if (fd >= 0) close(fd);
  }
  CrashCleanup(const CrashCleanup&) = delete;
  CrashCleanup& operator=(const CrashCleanup&) = delete;
};

Display choose_display(const RunOptions& o) {
  if (o.display) return *o.display;
  return (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) ? Display::terminal : Display::headless;
}

// The screen to more than one place: the display, and the recordings beside it. Input and
// the pacing sleep are the display's.
class FrontendFan final : public pc::Frontend {
 public:
  void add(pc::Frontend* f) {
    if (f) all_.push_back(f);
  }
  pc::Frontend* single() { return all_.size() == 1 ? all_.front() : all_.empty() ? nullptr : this; }
  void present(const pc::Frame& frame) override {
    for (auto* f : all_) f->present(frame);
  }
  void idle(pc::HostPort& port, int64_t wall_ns) override { all_.front()->idle(port, wall_ns); }
  void resumed() override {
    for (auto* f : all_) f->resumed();
  }

 private:
  std::vector<pc::Frontend*> all_;
};

// The screen as it is now, for the recordings' last picture: the run may end between two
// refreshes, after the last frame was presented.
pc::Frame frame_now(const pc::Pc& pc) {
  pc::Frame f;
  f.rows = pc.text_rows();
  f.cells = pc.visible_cells();
  uint16_t cursor = pc.bda().word(pc::bda::kCursorPos);
  f.cursor_row = cursor >> 8;
  f.cursor_column = cursor & 0xFF;
  f.cursor_visible = pc.cursor_visible();
  f.adapter = &pc.adapter();
  auto frame_ns = static_cast<int64_t>(1e9 / pc.adapter().refresh_hz());
  f.blink_on = (pc.now_ns() / frame_ns / pc.adapter().blink_frames) % 2 == 0;
  f.damaged = ~pc::RowSet{0};
  return f;
}

std::string dos_tail(const std::vector<std::string>& words) {
  std::string tail;
  for (const auto& w : words) tail += " " + w;
  return tail;
}

}  // namespace

int run_on_pc(const RunOptions& o, const std::string& program, const std::function<int(pc::Pc&)>& body) {
  auto say = [&](const std::string& line) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), line.c_str());
  };
  frontends::headless::Script script;
  if (!o.script.empty()) {
    auto loaded = frontends::headless::load_script(o.script);
    if (!loaded) {
      std::fprintf(stderr, "%s\n", loaded.error().c_str());
      return qmr92::kExitUsage;
    }
    script = std::move(*loaded);
  }
  Display display = choose_display(o);

  pc::PcConfig config;
  config.machine = *pc::find_machine_profile(o.machine);
  if (o.adapter) {
    config.adapter = *pc::find_adapter(*o.adapter);
  } else if (display == Display::terminal) {
    // A terminal that cannot show colour is a monochrome display to the card.
    std::string preferred = frontends::terminal::TerminalFrontend::preferred_adapter();
    if (!preferred.empty()) config.adapter = *pc::find_adapter(preferred);
  }
  config.pacing = o.clock.value_or(display == Display::headless ? pc::Pacing::fast : pc::Pacing::realtime);
  config.time_of_day_ns = o.time_of_day_ns;
  config.dir = o.dir;
  config.max_time_ns = o.max_time_ns;

  pc::Pc pc(config);
  // A host file that cannot be written ends the run as a hang-up would, with its own status.
  std::string host_error;
  auto host_failure = [&pc, &host_error](const std::string& why) {
    if (host_error.empty()) host_error = why;
    pc.request_end(qmr92::kExitHostError);
  };
  if (!o.trace.empty()) {
    if (auto opened = pc.trace().open(o.trace); !opened) {
      say(opened.error());
      return qmr92::kExitHostError;
    }
  }
  pc.trace().set_failure_report(host_failure);
  frontends::headless::ScriptRunner runner(pc, std::move(script));
  // A recording without a script follows the built-in tour.
  std::optional<ShowTour> tour;
  if (o.tour && o.script.empty() && display == Display::headless) tour.emplace(pc);
  pc::BoundaryHook input_end;
  if (o.end_when_input_ends && display == Display::headless) {
    // Headless the script (or the tour) is the only input: once it has run out, a wait for
    // a key would never end.
    input_end = pc.add_boundary_hook([&pc, &runner, &tour] {
      if (runner.done() && pc.waiting_for_key() && !(tour && tour->will_answer()))
        pc.request_end(kInputEndedStatus);
    });
  }
  SignalScope signals(pc);
  CrashCleanup crash_cleanup(pc, o.dir, o.own_dir);

  std::string notice;
  frontends::audio::SoundOptions sound_options;
  sound_options.wav_path = o.wav;
  sound_options.device = o.audio;
  sound_options.volume = o.volume;
  sound_options.on_error = [&pc](const std::string&) { pc.request_end(qmr92::kExitHostError); };
  auto opened_sound = frontends::audio::open_sound(pc, sound_options, notice);
  if (!opened_sound) {
    say(opened_sound.error());
    return qmr92::kExitHostError;
  }
  std::unique_ptr<frontends::audio::SoundOutput> sound = std::move(*opened_sound);

  // The recordings: each written under a temporary name and named only once complete.
  auto now = [&pc] { return pc.now_ns(); };
  std::unique_ptr<frontends::raster::Rasteriser> raster;
  std::unique_ptr<frontends::record::VideoRecorder> video;
  std::unique_ptr<frontends::audio::SampleSink> video_sound;
  if (!o.video.empty()) {
    raster = std::make_unique<frontends::raster::Rasteriser>();
    if (!raster->ok()) {
      say("cannot make the video: " + raster->error());
      return qmr92::kExitHostError;
    }
    frontends::record::VideoOptions vo;
    vo.width = o.video_width;
    vo.height = o.video_height;
    auto writer = frontends::record::VideoWriter::open(o.video, vo);
    if (!writer) {
      say(writer.error());
      return qmr92::kExitHostError;
    }
    video = std::make_unique<frontends::record::VideoRecorder>(std::move(*writer), *raster, now);
    video_sound = std::make_unique<frontends::audio::SampleSink>(
        vo.sample_rate_hz, o.volume,
        [v = video.get()](const int16_t* s, size_t n) { v->writer().sound(s, n); });
    pc.speaker().add_sink(video_sound.get());
  }
  std::unique_ptr<frontends::terminal::CastRecorder> cast;
  if (!o.cast.empty()) {
    auto writer = frontends::terminal::CastWriter::open(o.cast, frontends::terminal::kCastColumns,
                                                        frontends::terminal::kCastRows,
                                                        "Quillmere, Holiday Greeting For 1992");
    if (!writer) {
      say(writer.error());
      return qmr92::kExitHostError;
    }
    cast = std::make_unique<frontends::terminal::CastRecorder>(std::move(*writer), now);
  }
  struct SinkScope {
    pc::Pc& pc;
    pc::SpeakerSink* sink;
    ~SinkScope() {
      if (sink) pc.speaker().remove_sink(sink);
    }
  } video_sink{pc, video_sound.get()};
  FrontendFan fan;

  std::unique_ptr<frontends::terminal::TerminalFrontend> terminal;
  std::unique_ptr<frontends::window::Window> window;
  if (display == Display::terminal) {
    frontends::terminal::TerminalOptions t;
    t.program = program;
    t.ascii = o.ascii;
    t.on_suspend = [&sound](bool suspended) {
      if (suspended)
        sound->pause();
      else
        sound->resume();
    };
    terminal = std::make_unique<frontends::terminal::TerminalFrontend>(std::move(t));
    if (auto started = terminal->start(); !started) {
      say(started.error());
      return qmr92::kExitDisplayUnusable;
    }
    fan.add(terminal.get());
  } else if (display == Display::window) {
    auto opened = frontends::window::Window::open(pc, {});
    if (!opened) {
      say(opened.error());
      return qmr92::kExitDisplayUnusable;
    }
    window = std::move(*opened);
    fan.add(window.get());
  }
  fan.add(video.get());
  fan.add(cast.get());
  pc.set_frontend(fan.single());
  pc.clock().anchor();

  int status;
  try {
    status = body(pc);
  } catch (const std::exception& e) {
    if (terminal) terminal->restore();
    say(std::string("internal error: ") + e.what());
    return qmr92::kExitInternalError;
  }
  pc.set_frontend(nullptr);
  if (terminal) terminal->restore();
  window.reset();
  if (video_sound) video_sound->advance_to(pc.now_ns());
  if (video) {
    if (auto finished = video->finish_video(frame_now(pc), pc.now_ns()); !finished) {
      say(finished.error());
      status = qmr92::kExitHostError;
    }
  }
  if (cast) {
    if (auto finished = cast->finish_cast(frame_now(pc), pc.now_ns()); !finished) {
      say(finished.error());
      status = qmr92::kExitHostError;
    }
  }
  auto wav = sound->finish();
  if (!wav) say(wav.error());
  if (!host_error.empty()) say(host_error);
  if (!notice.empty()) say(notice);
  for (const auto& problem : runner.problems()) say(problem);
  if (status == kInputEndedStatus)
    say("the script has no more actions and the card waits for a key; the run ends here");
  // A recording that is not whole is a failure, unless a signal ended the run first.
  if ((!wav || !host_error.empty()) && g_pending_signal.load() == 0) status = qmr92::kExitHostError;
  return status;
}

int run_card(const RunOptions& options) {
  // Started where there is no library (from a desktop menu, in any folder), the installed
  // card runs in a private folder of its own holding a copy of the installed library.
  RunOptions o = options;
  if (!o.display && o.script.empty() && o.video.empty() && o.cast.empty() &&
      choose_display(o) == Display::headless) {
    std::fprintf(stderr,
                 "qmr92: no terminal to show the card on; use --display=window, or record a run "
                 "with --display=headless --script=FILE\n");
    return qmr92::kExitUsage;
  }
  o.end_when_input_ends = true;
  std::optional<HeldSignals> held;
  std::optional<PrivateDir> own;  // after `held`: removed before a held signal can strike
  if (!o.dir_given && !holds_library(o.dir)) {
    if (std::filesystem::path library = installed_library(); !library.empty()) {
      held.emplace();
      try {
        own.emplace(private_dir_base(), "qmr92");
        std::filesystem::copy_file(library, own->path() / "Qmr.Qmr");
      } catch (const std::filesystem::filesystem_error& e) {
        std::fprintf(stderr, "qmr92: cannot copy %s into a private folder: %s\n", library.c_str(),
                     e.code().message().c_str());
        return qmr92::kExitLibraryNotPrepared;
      } catch (const std::exception& e) {
        std::fprintf(stderr, "qmr92: %s\n", e.what());
        return qmr92::kExitLibraryNotPrepared;
      }
      o.dir = own->path().string();
      o.own_dir = true;
    }
  }
  DirLock lock(o.dir);
  o.tour = !o.video.empty() || !o.cast.empty();
  return run_on_pc(o, "qmr92", [&](pc::Pc& pc) {
    if (held) held->release();  // the run's handlers are in place
    qmr92::CardSettings settings{o.password, &g_working_copy, [&lock] { return lock.claim(); }, o.greeting};
    qmr92::Card card(pc, dos_tail(o.tail), std::move(settings));
    return card.Run();
  });
}

int run_play(const RunOptions& options) {
  // No screen for music alone; heard as it plays, or written at once into a WAV file.
  RunOptions o = options;
  if (!o.display) o.display = Display::headless;
  if (!o.clock) o.clock = o.wav.empty() ? pc::Pacing::realtime : pc::Pacing::fast;
  return run_on_pc(o, "qmr92", [&](pc::Pc& pc) {
    runtime::MusicPlayer player(pc);
    try {
      for (const auto& text : o.play) player.PlayMusic(text);
      player.PlayMusic("");  // let the last notes sound
    } catch (const pc::RunEnded& end) {
      return end.status;
    }
    return qmr92::kExitNormal;
  });
}

}  // namespace app
