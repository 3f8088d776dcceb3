// The tool's buffer cipher and the card's FileCrypt on the emulated DOS leave the same bytes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "FILECRPT/file_crypt.h"
#include "QMR92/password.h"
#include "pc/pc.h"
#include "tests/support/temp_dir.h"
#include "toolkit/dos_files.h"
#include "tools/scrnlib/cipher.h"

namespace scrnlib {
namespace {

namespace fs = std::filesystem;

class FileCryptMatch : public testing::Test {
 protected:
  void SetUp() override {
    temp_ = std::make_unique<test_support::TempDir>("scrnlib-crypt");
    dir_ = temp_->path();
    pc::PcConfig config;
    config.dir = dir_;
    config.time_of_day_ns = 0;
    pc_ = std::make_unique<pc::Pc>(config);
    dos_ = std::make_unique<toolkit::DosFiles>(*pc_);
  }
  void TearDown() override {
    dos_.reset();
    pc_.reset();
    temp_.reset();
  }

  std::unique_ptr<test_support::TempDir> temp_;
  fs::path dir_;
  std::unique_ptr<pc::Pc> pc_;
  std::unique_ptr<toolkit::DosFiles> dos_;
};

TEST_F(FileCryptMatch, SameBytesForEveryBlockLayout) {
  const std::string passwords[] = {std::string(qmr92::kDefaultPassword), "x", "six ch",
                                   "a longer password, 29 chars"};
  for (const std::string& password : passwords) {
    for (size_t length : {0u, 1u, 7u, 8u, 9u, 100u, 4095u, 4096u, 4097u, 4100u, 10000u, 12289u}) {
      std::string plain(length, '\0');
      for (size_t i = 0; i < length; ++i) plain[i] = static_cast<char>(i * 7 + i / 251);
      std::ofstream(dir_ / "QMR.CPT", std::ios::binary | std::ios::trunc) << plain;

      ASSERT_TRUE(filecrpt::FileCrypt(*dos_, "QMR.CPT", password));
      std::ifstream in(dir_ / "QMR.CPT", std::ios::binary);
      const std::string card{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

      std::vector<uint8_t> tool(plain.begin(), plain.end());
      crypt_buffer(tool, password);
      ASSERT_EQ(card, std::string(tool.begin(), tool.end()))
          << length << " bytes, password of " << password.size();
    }
  }
}

}  // namespace
}  // namespace scrnlib
