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
#include "app/output_check.h"
#include "app/own_card.h"
#include "app/private_dir.h"
#include "app/recordings.h"
#include "app/show_tour.h"
#include "app/start_failure.h"
#include "frontends/audio/sound_output.h"
#include "frontends/headless/script.h"
#include "frontends/terminal/terminal.h"
#include "frontends/window/window.h"
#include "pc/output_file.h"
#include "pc/printable.h"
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
  host::interrupt_output_waits();  // a FIFO nobody reads holds the run no longer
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

std::string dos_tail(const std::vector<std::string>& words) {
  std::string tail;
  for (const auto& w : words) tail += " " + w;
  return tail;
}

pc::PcConfig pc_config(const RunOptions& o, Display display) {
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
  bool fixed_time = display == Display::headless || !o.video.empty() || !o.cast.empty();
  config.time_of_day_ns = o.time_of_day_ns;
  if (!o.time_of_day_ns && fixed_time) config.time_of_day_ns = kFixedTimeOfDayNs;
  config.dir = o.dir;
  config.max_time_ns = o.max_time_ns;
  return config;
}

host::Result<frontends::headless::Script> run_script(const RunOptions& o) {
  if (o.script.empty()) return frontends::headless::Script{};
  return frontends::headless::load_script(o.script).with_status(qmr92::kExitUsage);
}

// The display the run is shown on, if any: it owns the pacing sleep and the input.
struct Shown {
  std::unique_ptr<frontends::terminal::TerminalFrontend> terminal;
  std::unique_ptr<frontends::window::Window> window;

  pc::Frontend* frontend() const {
    if (terminal) return terminal.get();
    return window.get();
  }
  // The terminal given back (before anything is printed), the window closed.
  void close() {
    if (terminal) terminal->restore();
    window.reset();
  }
};

host::Result<Shown> open_display(pc::Pc& pc, Display display, const RunOptions& o, const std::string& program,
                                 frontends::audio::SoundOutput& sound) {
  Shown shown;
  if (display == Display::terminal) {
    frontends::terminal::TerminalOptions t;
    t.program = program;
    t.ascii = o.ascii;
    t.on_suspend = [&sound](bool suspended) {
      if (suspended)
        sound.pause();
      else
        sound.resume();
    };
    shown.terminal = std::make_unique<frontends::terminal::TerminalFrontend>(std::move(t));
    if (auto started = shown.terminal->start(); !started)
      return std::move(started).with_status(qmr92::kExitDisplayUnusable).failure();
  } else if (display == Display::window) {
    auto opened = frontends::window::Window::open(pc, {});
    if (!opened) return std::move(opened).with_status(qmr92::kExitDisplayUnusable).failure();
    shown.window = std::move(*opened);
  }
  return shown;
}

// One line on standard error, the program's name first; what it quotes from outside shows
// its control characters as escapes.
struct Say {
  const std::string& program;
  void operator()(const std::string& line) const {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), host::printable(line).c_str());
  }
  int operator()(const host::Failure& failure) const {
    (*this)(failure.message);
    return failure.status;
  }
};

// What a run leaves to be reported once the card has finished: the host files' failures,
// the remarks, the script's problems.
struct RunEnd {
  frontends::audio::SoundOutput& sound;
  Recordings& recordings;
  const frontends::headless::ScriptRunner& runner;
  const std::string& host_error;
  const std::string& notice;
};

int finish_run(int status, const RunEnd& end, const Say& say) {
  bool whole = true;
  // A card that could not start leaves no recording of its failure box.
  if (qmr92::CouldNotStart(status)) {
  } else if (auto finished = end.recordings.finish(); !finished) {
    say(finished.error());
    status = finished.status();
  }
  if (auto wav = end.sound.finish(); !wav) {
    say(wav.error());
    whole = false;
  }
  if (!end.host_error.empty()) say(end.host_error);
  if (!end.notice.empty()) say(end.notice);
  for (const auto& problem : end.runner.problems()) say(problem);
  if (status == kInputEndedStatus) say("the script has run out while the card waits for a key");
  // A recording that is not whole is a failure, unless a signal ended the run first.
  if ((!whole || !end.host_error.empty() || !end.runner.problems().empty()) && g_pending_signal.load() == 0)
    status = qmr92::kExitHostError;
  return status;
}

}  // namespace

int run_on_pc(const RunOptions& o, const std::string& program, const std::function<int(pc::Pc&)>& body) {
  const Say say{program};
  auto script = run_script(o);
  if (!script) {
    std::fprintf(stderr, "%s\n", host::printable(script.error()).c_str());
    return script.status();
  }
  if (auto outputs = check_outputs(o, *script); !outputs) return say(outputs.failure());
  Display display = choose_display(o);
  pc::Pc pc(pc_config(o, display));
  // A host file that cannot be written ends the run as a hang-up would, with its own status.
  std::string host_error;
  auto host_failure = [&pc, &host_error](const std::string& why) {
    if (host_error.empty()) host_error = why;
    pc.request_end(qmr92::kExitHostError);
  };
  if (!o.trace.empty()) {
    if (auto opened = pc.trace().open(o.trace).with_status(qmr92::kExitHostError); !opened)
      return say(opened.failure());
  }
  pc.trace().set_failure_report(host_failure);
  frontends::headless::ScriptRunner runner(pc, std::move(*script));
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
  auto sound = frontends::audio::open_sound(pc, sound_options, notice).with_status(qmr92::kExitHostError);
  if (!sound) return say(sound.failure());
  auto recordings = Recordings::open(pc, o);
  if (!recordings) return say(recordings.failure());
  auto shown = open_display(pc, display, o, program, **sound);
  if (!shown) return say(shown.failure());
  pc.set_frontend(shown->frontend());
  pc.clock().anchor();

  int status;
  try {
    status = body(pc);
  } catch (...) {
    shown->close();  // the terminal back before the one handler says what went wrong
    throw;
  }
  pc.set_frontend(nullptr);
  shown->close();
  pc.trace().close();  // named now: a failure is the run's
  return finish_run(status, RunEnd{**sound, **recordings, runner, host_error, notice}, say);
}

int run_card(const RunOptions& options) {
  // Started where there is no library (from a desktop menu, in any folder), the installed
  // card runs in a private folder of its own holding a copy of the installed library.
  RunOptions o = options;
  if (!o.display && o.script.empty() && o.video.empty() && o.cast.empty() &&
      choose_display(o) == Display::headless) {
    std::fprintf(stderr, "qmr92: no terminal to show the card on; try --display=window or --script=FILE\n");
    return qmr92::kExitUsage;
  }
  o.end_when_input_ends = true;
  std::optional<HeldSignals> held;
  std::optional<PrivateDir> own;  // after `held`: removed before a held signal can strike
  keep_libraries(o);              // before the run moves to a folder of its own
  if (!o.card.empty()) {
    if (int status = prepare_own_card(o, held, own); status != 0) return status;
  } else if (!o.dir_given && !holds_library(o.dir)) {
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
  const bool headless = choose_display(o) == Display::headless;
  const std::string tail = dos_tail(o.tail);
  std::optional<qmr92::StartFailure> failed;
  int status = run_on_pc(o, "qmr92", [&](pc::Pc& pc) {
    if (held) held->release();  // the run's handlers are in place
    qmr92::CardSettings settings{o.password, &g_working_copy, [&lock] { return lock.claim(); }, o.greeting};
    settings.on_failure = [&](qmr92::StartFailure failure) {
      failed = failure;
      // No key can answer the box of a headless run: it ends there, with the box's status.
      if (headless) pc.request_end(qmr92::StatusOf(failure));
    };
    qmr92::Card card(pc, tail, std::move(settings));
    return card.Run();
  });
  // Said once the terminal is back: the box went with its screen.
  if (failed && status == qmr92::StatusOf(*failed))
    std::fprintf(stderr, "qmr92: %s\n", host::printable(start_failure_reason(*failed, o, tail)).c_str());
  return status;
}

int run_play(const RunOptions& options) {
  // No screen for music alone; heard as it plays, or written at once into a file.
  RunOptions o = options;
  if (!o.display) o.display = Display::headless;
  const bool recorded = !o.wav.empty() || !o.video.empty() || !o.cast.empty();
  if (!o.clock) o.clock = recorded ? pc::Pacing::fast : pc::Pacing::realtime;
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
