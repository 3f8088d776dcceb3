#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

namespace test_support {

// A FIFO of the test's own with a reader on a thread: a writer's open never waits for it, and
// all that was written is there once the writer has gone.
class FifoReader {
 public:
  explicit FifoReader(const std::filesystem::path& path);
  ~FifoReader();
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;

  // Everything read, once every writer is done.
  std::string finish();

 private:
  int fd_ = -1;
  std::atomic<bool> done_{false};
  std::string got_;
  std::thread thread_;
};

// A character device at path, by default one like /dev/null (1, 3); false where this process
// may not make one or its file system refuses to open device nodes.
bool make_char_device(const std::filesystem::path& path, unsigned major = 1, unsigned minor = 3);

// A small file system of the test's own at path (a tmpfs, in a mount namespace of this
// process, so nothing outside sees it), gone with the object. Where the test may not mount
// one, mounted() is false and the caller limits file sizes instead.
class SmallDisk {
 public:
  SmallDisk(const std::filesystem::path& path, size_t bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  // Takes up all the room that is left.
  void fill() const;

 private:
  std::filesystem::path path_;
  bool mounted_ = false;
};

}  // namespace test_support
