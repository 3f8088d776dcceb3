/*
 * Makes output targets that ordinary files cannot stand in for: a FIFO drained by a thread, a
 * device node and a file system with little room. They answer missing rights differently:
 * FifoReader throws, make_char_device returns false and SmallDisk stays unmounted.
 */
#include "tests/support/output_nodes.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace test_support {

FifoReader::FifoReader(const std::filesystem::path& path) {
  if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("cannot make the FIFO " + path.string());
  // Without O_NONBLOCK this open would wait for a writer.
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) throw std::runtime_error("cannot open the FIFO " + path.string());
  thread_ = std::thread([this] {
    char buffer[65536];
    while (true) {
      // The 20 ms limit lets the loop notice done_ even when nobody writes.
      pollfd p{fd_, POLLIN, 0};
      ::poll(&p, 1, 20);
      ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n > 0) {
        got_.append(buffer, static_cast<size_t>(n));
        continue;
      }
      // Looked at only after a read that brought nothing, so data still in the pipe is collected
      // first.
      if (done_.load()) break;     // no writer and nothing left
      if (n == 0) ::usleep(2000);  // no writer yet, or between two
    }
  });
}

FifoReader::~FifoReader() {
  done_.store(true);
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) ::close(fd_);
}

std::string FifoReader::finish() {
  done_.store(true);
  if (thread_.joinable()) thread_.join();
  // got_ has no lock; the join above is what makes reading it here sound.
  return got_;
}

bool make_char_device(const std::filesystem::path& path, unsigned major, unsigned minor) {
  if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(major, minor)) != 0) return false;
  // mknod can succeed where opening the node is refused, so the open is tried too.
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    ::unlink(path.c_str());
    return false;
  }
  ::close(fd);
  return true;
}

SmallDisk::SmallDisk(const std::filesystem::path& path, size_t bytes) : path_(path) {
  std::filesystem::create_directories(path);
  // A namespace of this process's own: the mount is seen by it and its children only.
  if (::unshare(CLONE_NEWNS) != 0) return;
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return;
  std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
  mounted_ = ::mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
  if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
}

void SmallDisk::fill() const {
  int fd = ::open((path_ / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::vector<char> block(4096, 'x');
  // Halves the block after each failed or short write, 4096, 2048 and so on down to 1, to use up
  // the last bytes.
  for (size_t size = block.size(); size > 0;) {
    if (::write(fd, block.data(), size) != static_cast<ssize_t>(size)) size /= 2;
  }
  ::close(fd);
}

}  // namespace test_support
