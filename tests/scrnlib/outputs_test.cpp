// scrnlib's outputs aimed at a FIFO, a device, a link, standard output and the library it shows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "tests/support/output_nodes.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::ProcessOutcome;
using test_support::read_file;

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// A folder with a screen source, a library built from it and the same screen as a picture.
struct Tool : test_support::TempDir {
  Tool() : TempDir("scrnlib_outputs") {
    write("a.scr",
          "name: Angel-01\neffect: 4\nrows: 25\nrect: 1 1 2 "
          "4\nchars:\n|Noel|\n|1992|\nfg:\nEEEE\nFFFF\nbg:\n1111\n4444\n");
    EXPECT_EQ(run("build a.scr -o lib.qmr").status, 0);
    EXPECT_EQ(run("extract lib.qmr Angel-01 -o pic.bin").status, 0);
  }
  ProcessOutcome run(const std::string& args, int stdout_fd = -1) const {
    test_support::ProcessOptions options;
    options.cwd = path();
    options.stdout_fd = stdout_fd;
    return test_support::run_process(SCRNLIB_BIN, words(args), options);
  }
};

// Each command's output into a FIFO and a device, without --force: the bytes a file would
// get, and the node stays what it was. A device that takes nothing is a failure, and stays.
TEST(ScrnlibOutputs, AFifoOrADeviceIsWrittenIntoAndStays) {
  Tool tool;
  fs::create_directory(tool / "src");
  struct Command {
    std::string args, node, same_as;
  };
  const Command commands[] = {
      {"build a.scr -o node.qmr", "node.qmr", "lib.qmr"},
      {"extract lib.qmr Angel-01 -o node.bin", "node.bin", "pic.bin"},
      {"import pic.bin -o src", "src/pic.scr", ""},
  };
  const bool devices = test_support::make_char_device(tool / "probe");
  fs::remove(tool / "probe");
  for (const Command& c : commands) {
    SCOPED_TRACE(c.args);
    {
      test_support::FifoReader reader(tool / c.node);
      ProcessOutcome o = tool.run(c.args);
      EXPECT_EQ(o.status, 0) << o.err;
      std::string got = reader.finish();
      if (c.same_as.empty())
        EXPECT_NE(got.find("name: pic"), std::string::npos) << got;
      else
        EXPECT_EQ(got, read_file(tool / c.same_as));
      EXPECT_TRUE(fs::is_fifo(tool / c.node));
      fs::remove(tool / c.node);
    }
    if (!devices) continue;
    for (unsigned minor : {3u, 7u}) {  // like /dev/null, and like /dev/full
      ASSERT_TRUE(test_support::make_char_device(tool / c.node, 1, minor));
      ProcessOutcome o = tool.run(c.args);
      EXPECT_EQ(o.status, minor == 3 ? 0 : 1) << o.err;
      if (minor == 7) {
        EXPECT_NE(o.err.find(c.node), std::string::npos) << o.err;
      }
      EXPECT_TRUE(fs::is_character_file(tool / c.node));
      fs::remove(tool / c.node);
    }
  }
  EXPECT_EQ(fs::directory_iterator(tool / "src"), fs::directory_iterator());
}

// --force through a link replaces the file it names; the link stays. Standard output takes
// the library as it is, and the note of what was written goes to standard error instead.
TEST(ScrnlibOutputs, ALinkIsFollowedAndStandardOutputTakesTheBytesAlone) {
  Tool tool;
  tool.write("old.bin", "old");
  fs::create_symlink("old.bin", tool / "link.bin");
  EXPECT_EQ(tool.run("extract lib.qmr Angel-01 -o link.bin").status, 2);  // exists: --force
  ProcessOutcome o = tool.run("extract lib.qmr Angel-01 -o link.bin --force");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(fs::is_symlink(tool / "link.bin"));
  EXPECT_EQ(read_file(tool / "old.bin"), read_file(tool / "pic.bin"));

  int fd = ::open((tool / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  o = tool.run("build a.scr -o /dev/stdout", fd);
  ::close(fd);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(read_file(tool / "out"), read_file(tool / "lib.qmr"));
  EXPECT_NE(o.err.find("wrote /dev/stdout"), std::string::npos) << o.err;
}

// On a full disk each command fails and leaves the file it was to replace as it was, with no
// temporary beside it.
TEST(ScrnlibOutputs, AFullDiskLeavesTheOldFile) {
  Tool tool;
  test_support::SmallDisk disk(tool / "disk", 64 * 1024);
  test_support::ProcessOptions options;
  options.cwd = tool.path();
  if (!disk.mounted()) options.file_size_limit = 16;  // each output is larger
  for (const std::string command :
       {"build a.scr -o disk/out.qmr --force", "extract lib.qmr Angel-01 -o disk/out.bin --force",
        "extract lib.qmr Angel-01 -o disk/out.png --force"}) {
    SCOPED_TRACE(command);
    const std::string out =
        command.substr(command.find("disk/"), command.find(" --") - command.find("disk/"));
    tool.write(out, "old");
    if (disk.mounted()) disk.fill();
    ProcessOutcome o = test_support::run_process(SCRNLIB_BIN, words(command), options);
    EXPECT_EQ(o.status, 1) << o.err;
    if (disk.mounted()) {  // else the limit cuts the message short too
      EXPECT_NE(o.err.find(out), std::string::npos) << o.err;
    }
    EXPECT_EQ(read_file(tool / out), "old");
    fs::remove(tool / "disk" / "filler");
    fs::remove(tool / out);
    EXPECT_EQ(fs::directory_iterator(tool / "disk"), fs::directory_iterator());
  }
}

// A show's trace, sound and dumps never write the library it shows, under any name.
TEST(ScrnlibOutputs, AShowNeverWritesItsLibrary) {
  Tool tool;
  fs::create_symlink("lib.qmr", tool / "link");
  fs::create_hard_link(tool / "lib.qmr", tool / "hard");
  tool.write("s", "0.5 dump hard\n");
  const std::string library = read_file(tool / "lib.qmr");
  for (const std::string output : {"--trace=lib.qmr", "--wav=link", "--trace=hard", "--script=s"}) {
    SCOPED_TRACE(output);
    ProcessOutcome o = tool.run("show lib.qmr Angel-01 --display=headless --audio=none " + output);
    EXPECT_EQ(o.status, 2) << o.err;
    EXPECT_NE(o.err.find(output == "--script=s" ? "hard" : output.substr(output.find('=') + 1)),
              std::string::npos)
        << o.err;
    EXPECT_EQ(read_file(tool / "lib.qmr"), library);
  }
}

}  // namespace
