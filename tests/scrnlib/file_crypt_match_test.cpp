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
#include "tests/support/card_dir.h"
#include "toolkit/dos_files.h"
#include "tools/scrnlib/cipher.h"

namespace scrnlib {
namespace {

namespace fs = std::filesystem;

// Runs the same plain bytes through FileCrypt on a file in the test's folder and through
// crypt_buffer() in memory, and requires equal results for each password and length. FileCrypt
// changes QMR.CPT in place, so the file is written anew before each call and read back after it.
class FileCryptMatch : public test_support::CardDir {};

TEST_F(FileCryptMatch, SameBytesForEveryBlockLayout) {
  const std::string passwords[] = {std::string(qmr92::kDefaultPassword), "x", "six ch",
                                   "a longer password, 29 chars"};
  for (const std::string& password : passwords) {
    // Lengths lie on and beside 8 and multiples of 4096; 12289 is 3 * 4096 + 1.
    for (size_t length : {0u, 1u, 7u, 8u, 9u, 100u, 4095u, 4096u, 4097u, 4100u, 10000u, 12289u}) {
      std::string plain(length, '\0');
      // Adding i / 251 keeps the pattern from repeating every 256 bytes: byte 0 is 0, byte 256 is
      // 1.
      for (size_t i = 0; i < length; ++i) plain[i] = static_cast<char>(i * 7 + i / 251);
      std::ofstream(dir_ / "QMR.CPT", std::ios::binary | std::ios::trunc) << plain;

      ASSERT_TRUE(filecrpt::FileCrypt(files(), "QMR.CPT", password));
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
