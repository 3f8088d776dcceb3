// A fresh PC over a temporary card directory (inside a temporary parent, so that tests can
// place files just outside it), with helpers to look at the host files.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "pc/dos/dos.h"
#include "pc/pc.h"
#include "tests/support/temp_dir.h"
#include "toolkit/dos_files.h"

namespace test_support {

namespace fs = std::filesystem;

class CardDir : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_ = std::make_unique<TempDir>("qmr-dos");
    parent_ = temp_->path();
    dir_ = parent_ / "card";
    fs::create_directory(dir_);
    pc_ = std::make_unique<pc::Pc>(config());
    files_ = std::make_unique<toolkit::DosFiles>(*pc_);
  }
  void TearDown() override {
    files_.reset();
    pc_.reset();
    temp_.reset();
  }

  // A fast PC over the card directory, at midnight.
  pc::PcConfig config() const {
    pc::PcConfig c;
    c.dir = dir_;
    c.time_of_day_ns = 0;
    return c;
  }

  // The PC made anew with a time limit: the run ends at the first event past it.
  void restart_with_time_limit(int64_t max_time_ns) {
    files_.reset();
    pc::PcConfig c = config();
    c.max_time_ns = max_time_ns;
    pc_ = std::make_unique<pc::Pc>(c);
    files_ = std::make_unique<toolkit::DosFiles>(*pc_);
  }

  static void put_host(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
  }
  static std::string get_host(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void put(const std::string& name, const std::string& bytes) { put_host(dir_ / name, bytes); }
  std::string get(const std::string& name) { return get_host(dir_ / name); }
  bool there(const std::string& name) { return fs::exists(fs::symlink_status(dir_ / name)); }
  // Bytes 0..n-1 of a pattern that repeats neither with 8 nor with 4096.
  static std::string pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
  }

  pc::Dos& dos() { return pc_->dos(); }
  toolkit::DosFiles& files() { return *files_; }

  std::unique_ptr<TempDir> temp_;
  fs::path parent_, dir_;
  std::unique_ptr<pc::Pc> pc_;
  std::unique_ptr<toolkit::DosFiles> files_;
};

}  // namespace test_support
