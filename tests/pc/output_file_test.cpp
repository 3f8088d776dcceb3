// host::OutputFile: where a name leads, and that a file changes only when its output is whole.
#include "pc/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "tests/support/output_nodes.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using host::OutputAccess;
using host::OutputFile;
using test_support::read_file;
using Kind = host::OutputTarget::Kind;

// Counts the names directly in the directory, hidden ones too, without descending. A temporary
// left behind therefore shows as one entry too many.
size_t entries(const fs::path& dir) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(OutputFile, EachNameLeadsWhereItShould) {
  test_support::TempDir dir("output_file");
  dir.write("file", "old");
  fs::create_directory(dir / "folder");
  // A relative link target is looked up from the link's own directory, so "file" here means the
  // file written above. "loop" names itself and can never be resolved.
  fs::create_symlink("file", dir / "link");
  fs::create_symlink("link", dir / "link-to-link");
  fs::create_symlink("gone", dir / "dangling");
  fs::create_symlink("loop", dir / "loop");
  test_support::FifoReader fifo(dir / "fifo");
  int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sock_path = (dir / "sock").string();
  // The strict comparison leaves room for the closing zero, which the zeroed addr already holds. A
  // temporary directory with a long path fails here instead of overrunning sun_path.
  ASSERT_LT(sock_path.size(), sizeof addr.sun_path);
  std::copy(sock_path.begin(), sock_path.end(), addr.sun_path);
  // Binding creates the socket's node in the directory, but nobody listens yet. The refused open
  // further down depends on that.
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);

  struct Case {
    std::string name;
    // Not compared for a refused case, since the loop moves on before reaching it; those rows hold
    // Kind::fresh only to fill the field.
    Kind kind;
    std::string leads_to;  // resolved name; or, for a refusal, a part of its reason
    bool refused = false;
  };
  const std::string fd_path = "/dev/fd/" + std::to_string(pipe_fds[1]);
  for (const Case& c : {
           Case{"new", Kind::fresh, "new"},
           Case{"file", Kind::file, "file"},
           Case{"link", Kind::file, "file"},
           Case{"link-to-link", Kind::file, "file"},
           Case{"fifo", Kind::node, "fifo"},
           Case{"sock", Kind::node, "sock"},
           Case{"dangling", Kind::fresh, "does not exist", true},
           Case{"folder", Kind::fresh, "directory", true},
           Case{"loop", Kind::fresh, "symbolic links", true},
       }) {
    SCOPED_TRACE(c.name);
    auto target = host::resolve_output((dir / c.name).string());
    if (c.refused) {
      ASSERT_FALSE(target.ok());
      EXPECT_NE(target.error().find(c.leads_to), std::string::npos) << target.error();
      continue;
    }
    ASSERT_TRUE(target.ok()) << target.error();
    EXPECT_EQ(target->kind, c.kind);
    // Only the last component is compared. For "link-to-link" it must be "file", which shows that
    // both links were followed and not just the first.
    EXPECT_EQ(fs::path(target->path).filename(), c.leads_to);
  }
  auto own = host::resolve_output(fd_path);
  ASSERT_TRUE(own.ok()) << own.error();
  EXPECT_EQ(own->kind, Kind::descriptor);
  // The very number in the name is expected back, not a duplicate of the descriptor.
  EXPECT_EQ(own->fd, pipe_fds[1]);
  // The read end of the same pipe: the descriptor exists, but output cannot go into it.
  auto reading = host::resolve_output("/dev/fd/" + std::to_string(pipe_fds[0]));
  ASSERT_FALSE(reading.ok());
  EXPECT_NE(reading.error().find("reading only"), std::string::npos) << reading.error();

  // A stream cannot take a format that seeks.
  for (const std::string& stream : {(dir / "fifo").string(), fd_path, sock_path})
    EXPECT_FALSE(host::check_output(stream, OutputAccess::seek).ok()) << stream;
  // The link leads to a regular file, so seeking is allowed. The check must leave that file as it
  // is, which the last line of the test confirms.
  EXPECT_TRUE(host::check_output((dir / "link").string(), OutputAccess::seek).ok());

  // A socket is connected to: refused while nobody listens, a stream once someone does.
  auto refused = OutputFile::open(sock_path);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().find("refused"), std::string::npos) << refused.error();
  // A Unix stream connection is complete once it is queued, before it is accepted. That lets this
  // single thread open, write and commit first and accept afterwards, with a backlog of one being
  // enough.
  ASSERT_EQ(::listen(sock, 1), 0);
  auto sent = OutputFile::open(sock_path);
  ASSERT_TRUE(sent.ok()) << sent.error();
  ASSERT_TRUE(sent->write("sent"));
  ASSERT_TRUE(sent->commit().ok());
  int peer = ::accept(sock, nullptr, nullptr);
  // Eight zero bytes for a message of four, so what was read is already a terminated string.
  char heard[8] = {};
  EXPECT_EQ(::read(peer, heard, sizeof heard), 4);
  EXPECT_STREQ(heard, "sent");
  ::close(peer);
  // The commit must not have put a regular file in the socket's place.
  EXPECT_TRUE(fs::is_socket(dir / "sock"));

  // Through our own descriptor the bytes go into what it is, here a pipe.
  auto out = OutputFile::open(fd_path);
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_TRUE(out->is_stream());
  // A pipe has no positions to go back to. The refused "x" must not slip into the stream either:
  // exactly "piped" is read below.
  EXPECT_FALSE(out->write_at(0, "x", 1));
  ASSERT_TRUE(out->write("piped"));
  ASSERT_TRUE(out->commit().ok());
  ::close(pipe_fds[1]);
  char got[8] = {};
  EXPECT_EQ(::read(pipe_fds[0], got, sizeof got), 5);
  EXPECT_STREQ(got, "piped");
  ::close(pipe_fds[0]);
  ::close(sock);
  EXPECT_EQ(read_file(dir / "file"), "old");  // nothing above wrote it
}

// A file given as a descriptor is written where the descriptor stands, and gone back into
// from there (a WAV's header) unless it is appended to.
TEST(OutputFile, AFileGivenAsADescriptorIsWrittenFromWhereItStands) {
  test_support::TempDir dir("output_file");
  for (int append : {0, O_APPEND}) {
    SCOPED_TRACE(append ? "appended" : "at its place");
    // O_TRUNC empties what the first round left, so both rounds start from nothing.
    int fd = ::open((dir / "given").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | append, 0644);
    // These five bytes move the descriptor to offset 5, which becomes position 0 of the output.
    // Writing "DA" at 0 thus lands on file offset 5 and turns "lead:data" into "lead:DAta", with
    // the lead untouched.
    ASSERT_EQ(::write(fd, "lead:", 5), 5);
    auto out = OutputFile::open("/dev/fd/" + std::to_string(fd));
    ASSERT_TRUE(out.ok()) << out.error();
    // Being a stream and being able to seek are separate answers: this output is a stream in both
    // rounds, yet seeks in the first.
    EXPECT_TRUE(out->is_stream());
    EXPECT_EQ(out->can_seek(), append == 0);
    ASSERT_TRUE(out->write("data"));
    EXPECT_EQ(out->write_at(0, "DA", 2), append == 0);
    ASSERT_TRUE(out->commit().ok());
    ::close(fd);
    EXPECT_EQ(read_file(dir / "given"), append ? "lead:data" : "lead:DAta");
  }
}

// Until the commit the old file stands; an output abandoned, or dropped, leaves no trace.
TEST(OutputFile, AFileChangesOnlyWhenItsOutputIsWholeAndKeepsItsMode) {
  test_support::TempDir dir("output_file");
  dir.write("file", "old");
  // A mode other than the 0644 a new file commonly gets, so that the check after the commit can
  // tell a kept mode from a default one.
  fs::permissions(dir / "file", fs::perms(0640));
  // Two ways to end without a commit: an explicit abandon, and a move into a local that is
  // destroyed as the lambda returns. After the move, the caller's object is still destroyed at the
  // end of its round.
  const std::function<void(OutputFile&)> endings[] = {
      [](OutputFile& f) { f.abandon(); },
      [](OutputFile& f) { OutputFile dropped = std::move(f); },
  };
  for (const auto& end : endings) {
    auto out = OutputFile::open((dir / "file").string(), OutputAccess::seek);
    ASSERT_TRUE(out.ok()) << out.error();
    ASSERT_TRUE(out->write("half"));
    end(*out);
    EXPECT_EQ(read_file(dir / "file"), "old");
    // The temporary must be gone as soon as the ending has run, while out itself is still alive.
    EXPECT_EQ(entries(dir.path()), 1u);
  }
  auto out = OutputFile::open((dir / "file").string(), OutputAccess::seek);
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_FALSE(out->is_stream());
  ASSERT_TRUE(out->write("new text"));
  // Goes back over the first three of the eight bytes written, giving "NEW text", still only in
  // the temporary.
  ASSERT_TRUE(out->write_at(0, "NEW", 3));
  EXPECT_EQ(read_file(dir / "file"), "old");
  EXPECT_EQ(entries(dir.path()), 2u);  // the temporary beside it
  ASSERT_TRUE(out->commit().ok());
  EXPECT_EQ(read_file(dir / "file"), "NEW text");
  EXPECT_EQ(fs::status(dir / "file").permissions(), fs::perms(0640));
  EXPECT_EQ(entries(dir.path()), 1u);
}

}  // namespace
