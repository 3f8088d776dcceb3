/*
 * Checks that FileCrypt converts a card file in place, block by block, by combining it with a
 * repeating key, and that CipherString does the same for one string. The expected bytes are
 * rebuilt here without the code under test: working_key derives the key and enciphered applies it
 * to a given list of blocks. Because the combination is an exclusive or, a second pass with the
 * same password must restore the file.
 */
#include "FILECRPT/file_crypt.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/card_dir.h"
#include "toolkit/cipher_string.h"

namespace {

using test_support::CardDir;
namespace fs = std::filesystem;
using Kind = pc::DosFault::Kind;

// enciphered takes key bytes modulo 8, so this has to stay eight characters long.
const std::string kPassword = "53764815";

// The working key, worked out by hand: password byte i ^ constant byte (i mod 6).
std::string working_key() {
  const uint8_t constant[] = {0x9B, 0x57, 0x3D, 0xE2, 0x10, 0x6A};
  std::string key = kPassword;
  // The constant is shorter than the password and wraps: key bytes 6 and 7 use constant bytes 0
  // and 1 again.
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<char>(key[i] ^ constant[i % 6]);
  return key;
}

// The file as FileCrypt leaves it for the given blocks: each block starts at key byte 0.
std::string enciphered(const std::string& plain, const std::vector<size_t>& blocks, size_t blocks_done) {
  std::string out = plain;
  const std::string key = working_key();
  size_t start = 0;
  // Blocks past blocks_done stay plain, which gives the file expected after a run that stopped
  // early.
  for (size_t b = 0; b < blocks_done; ++b) {
    for (size_t j = 0; j < blocks[b]; ++j) out[start + j] = static_cast<char>(out[start + j] ^ key[j % 8]);
    start += blocks[b];
  }
  return out;
}

class FileCrypt : public CardDir {
 protected:
  bool crypt(const std::string& name, const std::string& password = kPassword) {
    return filecrpt::FileCrypt(files(), name, password);
  }
};

TEST_F(FileCrypt, BlocksFollowTheLengthsAndTheKeyRestartsInEach) {
  // Only the 4100 case can tell a restarted key from a continuous one. Its second block starts at
  // 4092, where a continuous key would be at byte 4092 mod 8 = 4; the other later blocks start at
  // multiples of 8, where both agree.
  struct Case {
    size_t length;
    std::vector<size_t> blocks;
  } cases[] = {
      {0, {}}, {5, {5}}, {100, {96, 4}}, {4096, {4096}}, {4100, {4092, 8}}, {10000, {4096, 4096, 1808}},
  };
  for (const auto& c : cases) {
    const std::string plain = pattern(c.length);
    put("Qmr.Cpt", plain);
    std::string password = kPassword;
    EXPECT_TRUE(filecrpt::FileCrypt(files(), "qmr.cpt", password)) << c.length;
    EXPECT_EQ(password, kPassword);
    EXPECT_EQ(get("Qmr.Cpt"), enciphered(plain, c.blocks, c.blocks.size())) << c.length;
    EXPECT_TRUE(crypt("Qmr.Cpt")) << c.length;
    EXPECT_EQ(get("Qmr.Cpt"), plain) << c.length;
    EXPECT_EQ(dos().open_handles(), 0);
  }
}

TEST_F(FileCrypt, AFailingWriteConvertsTheEarlierBlocksOnly) {
  const std::string plain = pattern(10000);
  const std::vector<size_t> blocks = {4096, 4096, 1808};
  struct Case {
    const char* what;
    pc::DosFault fault;
    size_t second_block_bytes_written;
  } cases[] = {
      {"disk full", {Kind::disk_full, 0, 0, 100}, 100},
      {"write-protected", {Kind::write_protected}, 0},
      {"drive not ready", {Kind::drive_not_ready}, 0},
  };
  for (const auto& c : cases) {
    put("Qmr.Cpt", plain);
    dos().inject_fault(pc::dos_fn::kWrite, 2, c.fault);
    EXPECT_FALSE(crypt("Qmr.Cpt")) << c.what;
    std::string expected = enciphered(plain, blocks, 1);
    std::string both = enciphered(plain, blocks, 2);
    // The second block is a mix: its first bytes, as many as reached the disk, come from the
    // two-block result and the rest stay plain. With 100 written, bytes 4096 to 4195 are
    // converted.
    std::copy_n(both.begin() + 4096, c.second_block_bytes_written, expected.begin() + 4096);
    EXPECT_EQ(get("Qmr.Cpt"), expected) << c.what;
    EXPECT_EQ(dos().open_handles(), 0) << c.what;
  }
}

TEST_F(FileCrypt, AFailingReadWritesNothingBack) {
  const std::string plain = pattern(10000);
  for (auto fault :
       {pc::DosFault{Kind::general_failure}, pc::DosFault{Kind::dos_error, pc::dos_err::kAccessDenied}}) {
    put("Qmr.Cpt", plain);
    dos().inject_fault(pc::dos_fn::kRead, 2, fault);
    EXPECT_FALSE(crypt("Qmr.Cpt"));
    EXPECT_EQ(get("Qmr.Cpt"), enciphered(plain, {4096, 4096, 1808}, 1));
  }
}

TEST_F(FileCrypt, FilesItCannotOpenAreLeftAlone) {
  EXPECT_FALSE(crypt("Missing.Cpt"));
  EXPECT_FALSE(there("Missing.Cpt"));
  put("Locked.Cpt", "locked");
  fs::permissions(dir_ / "Locked.Cpt", fs::perms::owner_read);
  EXPECT_FALSE(crypt("Locked.Cpt"));
  EXPECT_EQ(get("Locked.Cpt"), "locked");
  put("Plain.Cpt", "plain");
  EXPECT_FALSE(crypt("Plain.Cpt", ""));  // no key
  EXPECT_EQ(get("Plain.Cpt"), "plain");
}

TEST_F(FileCrypt, AKeyLongerThanABlockStillRoundTrips) {
  const std::string password(5000, 'k');
  // One length falls just short of the 5000-byte key and one beyond it. The converted bytes aren't
  // predicted here, only that they differ and that a second pass restores them.
  for (size_t length : {4999u, 6000u}) {
    const std::string plain = pattern(length);
    put("Long.Cpt", plain);
    EXPECT_TRUE(crypt("Long.Cpt", password));
    EXPECT_NE(get("Long.Cpt"), plain);
    EXPECT_TRUE(crypt("Long.Cpt", password));
    EXPECT_EQ(get("Long.Cpt"), plain);
  }
}

TEST_F(FileCrypt, ARunEndingMidwayLeavesNoHandleOpen) {
  restart_with_time_limit(10'000'000);  // taken at the first timer tick, well inside the file
  put("Qmr.Cpt", pattern(1 << 20));
  EXPECT_THROW(crypt("Qmr.Cpt"), pc::RunEnded);
  EXPECT_EQ(dos().open_handles(), 0);
}

TEST(CipherString, CombinesFromKeyByteZeroOnEveryCall) {
  struct Case {
    // Zero bytes show the key itself, repeated from its start: five of them with ab give ababa. A
    // space is 0x20, so combining it with A (0x41) gives a (0x61).
    std::string data, key, expected;
  } cases[] = {
      {"", "key", ""},
      {"data", "", "data"},
      {std::string("\x00\x00\x00\x00\x00", 5), "ab", "ababa"},
      {"AB", "  ", "ab"},
  };
  // c is a copy, because CipherString changes the data in place.
  for (auto c : cases) {
    toolkit::CipherString(c.data, c.key);
    EXPECT_EQ(c.data, c.expected) << c.key;
    toolkit::CipherString(c.data, c.key);  // starts again at key byte 0: undoes the first
    toolkit::CipherString(c.data, c.key);
    EXPECT_EQ(c.data, c.expected) << c.key;
  }
}

}  // namespace
