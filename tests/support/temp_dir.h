#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// A fresh directory of its own under the system's temporary one, named `<prefix>-XXXXXX` so
// that parallel test programs never share one. It goes, with all in it, when the object does,
// folders a test made read-only included.
class TempDir {
 public:
  explicit TempDir(std::string_view prefix = "qmr92");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  // Writes a file in the directory, replacing any of the name.
  void write(const std::string& name, const std::vector<uint8_t>& bytes) const;
  void write(const std::string& name, std::string_view text) const;
  bool exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

 private:
  std::filesystem::path path_;
};

// The whole of a file as bytes ("" when it cannot be read).
std::string read_file(const std::filesystem::path& path);
// The names in a folder, sorted.
std::vector<std::string> names_in(const std::filesystem::path& dir);

// Removes a tree a test may have left unreadable or unwritable, ignoring whatever fails.
void remove_tree(const std::filesystem::path& root);

}  // namespace test_support
