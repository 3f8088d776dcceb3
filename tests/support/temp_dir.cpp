/*
 * Gives tests a directory of their own and small helpers to fill, list, read and remove it. The
 * destructor hands the path to remove_tree, which uses error codes instead of exceptions, since a
 * destructor must not throw.
 */
#include "tests/support/temp_dir.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace test_support {

namespace fs = std::filesystem;

TempDir::TempDir(std::string_view prefix) {
  std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot make a directory like " + pattern);
  // mkdtemp has replaced the X's in place, so the pattern now holds the real name.
  path_ = pattern;
}

TempDir::~TempDir() { remove_tree(path_); }

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  // The iterator gives no fixed order; sorting lets tests compare whole lists.
  std::sort(out.begin(), out.end());
  return out;
}

void TempDir::write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  std::ofstream(path_ / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void TempDir::write(const std::string& name, std::string_view text) const {
  std::ofstream(path_ / name, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
}

void remove_tree(const fs::path& root) {
  // An empty path stands for no directory, so there is nothing to do.
  if (root.empty()) return;
  std::error_code ec;
  // Give back the owner's rights first: a folder left without them keeps its files.
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // Done while the iterator stands on the folder, before the increment tries to enter it.
    if (it->is_directory(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(root, ec);
}

}  // namespace test_support
