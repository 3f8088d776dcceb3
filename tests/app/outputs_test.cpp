// Every output of a run (--trace, --wav, --cast, --video, a script's dump) aimed at what it
// must not replace: the card's library, a FIFO, a device, a link, a full disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/output_nodes.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::names_in;
using test_support::ProcessOptions;
using test_support::ProcessOutcome;
using test_support::read_file;

const char* const kKinds[] = {"trace", "wav", "cast", "video", "dump"};

// A card folder with the shipped library, and a script that opens the first page and leaves
// through the menu (status 0), dumping the page where the output is a dump.
struct Card : test_support::TempDir {
  std::string library = read_file(fs::path(QMR92_RUN_DIR) / "Qmr.Qmr");
  Card() : TempDir("qmr92_outputs") { write("Qmr.Qmr", library); }

  ProcessOutcome run(const std::string& kind, const std::string& target, ProcessOptions options = {}) {
    std::string page = kind == "dump" ? "+2 dump " + target + "\n+0.5 key Space\n" : "+2.5 key Space\n";
    write("page.script", "1 key Down\n+0.5 key Enter\n" + page + "+1 key Esc\n");
    std::vector<std::string> args{"--dir=" + path().string(), "--display=headless", "--audio=none",
                                  "--script=" + (path() / "page.script").string()};
    if (kind != "dump") args.push_back("--" + kind + "=" + target);
    if (options.cwd.empty()) options.cwd = path();
    return test_support::run_process(QMR92_BIN, args, options);
  }
  bool library_intact() const { return read_file(path() / "Qmr.Qmr") == library; }
};

int lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// What each output holds when whole: its own beginning, and the WAV's header says its sizes
// (unknown on a stream).
void expect_whole(const std::string& kind, const std::string& bytes, bool stream) {
  if (kind == "trace") {
    EXPECT_EQ(bytes.rfind("{\"t\":", 0), 0u) << bytes.substr(0, 80);
    EXPECT_NE(bytes.find("\"event\":\"exit\""), std::string::npos);
  } else if (kind == "cast") {
    EXPECT_EQ(bytes.rfind("{\"version\": 2", 0), 0u) << bytes.substr(0, 80);
  } else if (kind == "dump") {
    EXPECT_EQ(bytes.size(), 4000u);
  } else if (kind == "wav") {
    ASSERT_GT(bytes.size(), 44u + 44100u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    auto u32 = [&](size_t at) {
      uint32_t v = 0;
      for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
      return v;
    };
    EXPECT_EQ(u32(40), stream ? 0xFFFFFFFFu : bytes.size() - 44);
    EXPECT_EQ(u32(4), stream ? 0xFFFFFFFFu : bytes.size() - 8);
  } else if (kind == "video") {
    EXPECT_EQ(bytes.substr(std::min<size_t>(4, bytes.size()), 4), "ftyp");
  }
}

// The library under every name that leads to it, and the working copy's name before it exists:
// a usage error naming the file, before anything is read or written.
TEST(Outputs, NoneMayBeTheCardsLibraryOrItsWorkingCopy) {
  Card card;
  test_support::TempDir elsewhere("qmr92_outputs_links");
  fs::create_symlink(card / "Qmr.Qmr", elsewhere / "link");
  fs::create_hard_link(card / "Qmr.Qmr", elsewhere / "hard");
  const std::vector<std::string> names = {"Qmr.Qmr",
                                          "qmr.QMR",
                                          (card.path() / "." / "Qmr.Qmr").string(),
                                          (elsewhere / "link").string(),
                                          (elsewhere / "hard").string(),
                                          "QMR.CPT",
                                          "qmr.cpt"};
  for (const char* kind : kKinds) {
    for (const std::string& name : names) {
      SCOPED_TRACE(std::string(kind) + " " + name);
      ProcessOutcome o = card.run(kind, name);
      EXPECT_EQ(o.status, 2) << o.err;
      EXPECT_NE(o.err.find(name), std::string::npos) << o.err;
      EXPECT_EQ(lines(o.err), 1) << o.err;
      EXPECT_TRUE(card.library_intact());
      EXPECT_EQ(names_in(card.path()), (std::vector<std::string>{"Qmr.Qmr", "page.script"}));
    }
  }
  // Playing a card of one's own from a folder of its own, the card's folder keeps its library.
  fs::create_directory(card / "mine");
  card.write("mine/card.toml", "greeting = \"Hello there\"\n");
  ProcessOutcome own = test_support::run_process(
      QMR92_BIN, {"--dir=" + card.path().string(), "--card=mine", "--display=headless", "--trace=qmr.qmr"},
      {card.path()});
  EXPECT_EQ(own.status, 2) << own.err;
  EXPECT_EQ(names_in(card.path()), (std::vector<std::string>{"Qmr.Qmr", "mine", "page.script"}));
  // The library as the standard output the run was given.
  int fd = ::open((card / "Qmr.Qmr").c_str(), O_WRONLY | O_APPEND);
  ProcessOptions to_library;
  to_library.stdout_fd = fd;
  ProcessOutcome o = card.run("trace", "/dev/stdout", to_library);
  ::close(fd);
  EXPECT_EQ(o.status, 2) << o.err;
  EXPECT_TRUE(card.library_intact());
}

// Two outputs renamed into one file would leave only the last: a usage error, nothing written.
TEST(Outputs, TwoNeverNameOneFile) {
  Card card;
  card.write("s", "1 dump ./x.out\n");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--trace=x.out", "--cast=./x.out"},
           {"--video=v.mp4", "--wav=" + (card / "v.mp4").string()},
           {"--trace=x.out", "--script=s"},
       }) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    std::vector<std::string> all{"--dir=.", "--display=headless", "--max-time=5"};
    all.insert(all.end(), args.begin(), args.end());
    ProcessOutcome o = test_support::run_process(QMR92_BIN, all, {card.path()});
    EXPECT_EQ(o.status, 2) << o.err;
    EXPECT_NE(o.err.find(args[0].substr(0, args[0].find('='))), std::string::npos) << o.err;
    EXPECT_EQ(lines(o.err), 1) << o.err;
    EXPECT_EQ(names_in(card.path()), (std::vector<std::string>{"Qmr.Qmr", "s"}));
  }
}

// A FIFO, a device and the run's own standard output are written into as streams and stay
// what they were; the video, finished by seeking, is refused before the run.
TEST(Outputs, AFifoADeviceAndStandardOutputAreWrittenIntoAndStay) {
  Card card;
  const bool device = test_support::make_char_device(card / "null");
  if (device) fs::remove(card / "null");
  for (const char* kind : kKinds) {
    for (const std::string node : {"fifo", "device", "stdout"}) {
      if (node == "device" && !device) continue;
      SCOPED_TRACE(std::string(kind) + " into " + node);
      std::optional<test_support::FifoReader> reader;
      std::string target = (card / "node").string();
      ProcessOptions options;
      if (node == "device") {
        ASSERT_TRUE(test_support::make_char_device(target));
      } else {
        reader.emplace(target);
      }
      if (node == "stdout") {
        options.stdout_fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
        target = "/dev/stdout";
      }
      ProcessOutcome o = card.run(kind, target, options);
      if (options.stdout_fd >= 0) ::close(options.stdout_fd);
      std::string got = reader ? reader->finish() : "";
      struct stat st {};
      ASSERT_EQ(::lstat((card / "node").c_str(), &st), 0);
      EXPECT_TRUE(node == "device" ? S_ISCHR(st.st_mode) : S_ISFIFO(st.st_mode));
      if (std::string(kind) == "video") {
        EXPECT_EQ(o.status, 6) << o.err;
        EXPECT_NE(o.err.find(target), std::string::npos) << o.err;
        EXPECT_EQ(lines(o.err), 1) << o.err;
        EXPECT_EQ(got, "");
      } else {
        EXPECT_EQ(o.status, 0) << o.err;
        if (reader) expect_whole(kind, got, true);
      }
      EXPECT_EQ(names_in(card.path()), (std::vector<std::string>{"Qmr.Qmr", "node", "page.script"}));
      EXPECT_TRUE(card.library_intact());
      fs::remove(card / "node");
    }
  }
}

// A dump into a FIFO nobody reads waits for its reader, as every writer does, until a signal
// ends the run: then it gives up, and the run ends with that signal's status.
TEST(Outputs, AFifoNobodyReadsHoldsTheRunOnlyUntilASignal) {
  Card card;
  ASSERT_EQ(::mkfifo((card / "unread").c_str(), 0600), 0);
  ProcessOptions options;
  options.signal = SIGTERM;
  options.signal_after_ms = 1000;
  options.kill_after_ms = 20000;
  ProcessOutcome o = card.run("dump", "unread", options);
  EXPECT_EQ(o.status, 128 + SIGTERM) << o.err;
  EXPECT_TRUE(fs::is_fifo(card / "unread"));
  EXPECT_EQ(names_in(card.path()), (std::vector<std::string>{"Qmr.Qmr", "page.script", "unread"}));
}

// Through a symbolic link the file it names is replaced, and the link stays a link.
TEST(Outputs, ALinkToAFileIsFollowedAndStaysALink) {
  Card card;
  fs::create_directory(card / "real");
  for (const char* kind : kKinds) {
    SCOPED_TRACE(kind);
    const std::string name = std::string("out.") + (std::string(kind) == "video" ? "mp4" : kind);
    card.write("real/" + name, "old");
    fs::create_symlink("real/" + name, card / ("link-" + name));
    ProcessOutcome o = card.run(kind, "link-" + name);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(fs::is_symlink(card / ("link-" + name)));
    EXPECT_EQ(fs::read_symlink(card / ("link-" + name)), "real/" + name);
    expect_whole(kind, read_file(card / "real" / name), false);
    EXPECT_EQ(names_in(card / "real"), std::vector<std::string>{name});
    EXPECT_EQ(names_in(card.path()),
              (std::vector<std::string>{"Qmr.Qmr", "link-" + name, "page.script", "real"}));
    fs::remove(card / ("link-" + name));
    fs::remove(card / "real" / name);
  }
  EXPECT_TRUE(card.library_intact());
}

// On a full disk every output ends the run with 6 and leaves the file it was to replace as
// it was: nothing half written, no header that says more than there is, no temporary.
TEST(Outputs, AFullDiskLeavesTheOldFileAndNothingHalfWritten) {
  Card card;
  test_support::SmallDisk disk(card / "disk", 256 * 1024);
  ProcessOptions options;
  // Without a disk of its own the test limits the size of the files the run writes, above
  // the working copy's; the trace and a dump stay below it.
  if (!disk.mounted()) options.file_size_limit = 48 * 1024;
  for (const char* kind : kKinds) {
    const std::string k = kind;
    if (!disk.mounted() && (k == "trace" || k == "dump")) continue;
    SCOPED_TRACE(k);
    const std::string name = "out." + (k == "video" ? std::string("mp4") : k);
    card.write("disk/" + name, "old");
    if (disk.mounted()) disk.fill();
    ProcessOutcome o = card.run(kind, "disk/" + name, options);
    EXPECT_EQ(o.status, 6) << o.err;
    EXPECT_NE(o.err.find("disk/" + name), std::string::npos) << o.err;
    EXPECT_EQ(read_file(card / "disk" / name), "old");
    std::vector<std::string> left = names_in(card / "disk");
    std::erase(left, "filler");
    EXPECT_EQ(left, std::vector<std::string>{name});
    fs::remove(card / "disk" / "filler");
    fs::remove(card / "disk" / name);
  }
  EXPECT_TRUE(card.library_intact());
}

}  // namespace
