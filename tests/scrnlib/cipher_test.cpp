/*
 * Checks the library cipher from the key up: first the working key, then how a buffer is split
 * into blocks, then the whole XOR pass over a buffer. The key starts afresh in each block, so the
 * split decides which key byte meets which data byte. Since the pass is a XOR, the same call
 * enciphers and deciphers.
 */
#include "tools/scrnlib/cipher.h"

#include <gtest/gtest.h>

#include "tools/scrnlib/screen.h"

namespace scrnlib {
namespace {

// "53764815" XOR 9B 57 3D E2 10 6A 9B 57, worked out by hand.
const std::vector<uint8_t> kCardKey = {0xAE, 0x64, 0x0A, 0xD4, 0x24, 0x52, 0xAA, 0x62};

TEST(Cipher, WorkingKeyIsThePasswordXorTheConstant) {
  const std::string key = working_key("53764815");
  EXPECT_EQ(std::vector<uint8_t>(key.begin(), key.end()), kCardKey);
}

struct Blocks {
  size_t length;
  std::vector<size_t> blocks;
};

class CipherBlocks : public testing::TestWithParam<Blocks> {};

TEST_P(CipherBlocks, FollowTheFileLength) {
  EXPECT_EQ(cipher_blocks(GetParam().length, 8), GetParam().blocks);

  // Each byte of zeros becomes the key byte of its offset within its block.
  std::vector<uint8_t> data(GetParam().length, 0);
  crypt_buffer(data, "53764815");
  size_t p = 0;
  for (size_t block : GetParam().blocks) {
    for (size_t j = 0; j < block; ++j, ++p) ASSERT_EQ(data[p], kCardKey[j % 8]) << p;
  }
}

// The 4100 row is the one that shows the key restarting: 4092 is not a multiple of 8, so a key
// running on would put its byte 4 at offset 4092, where byte 0 is expected. In the other rows each
// block begins at a multiple of 8.
INSTANTIATE_TEST_SUITE_P(Table, CipherBlocks,
                         testing::Values(Blocks{0, {}}, Blocks{5, {5}}, Blocks{100, {96, 4}},
                                         Blocks{4096, {4096}}, Blocks{4100, {4092, 8}},
                                         Blocks{10000, {4096, 4096, 1808}}));

TEST(Cipher, TwiceRestoresTheData) {
  std::vector<uint8_t> data(9001);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 31 + 7);
  const std::vector<uint8_t> original = data;
  crypt_buffer(data, "another password");
  // Without this check a crypt_buffer that did nothing would pass the round trip.
  EXPECT_NE(data, original);
  crypt_buffer(data, "another password");
  EXPECT_EQ(data, original);
}

TEST(Cipher, RefusesPasswordsThatWouldDoNothingOrBreakTheBlocks) {
  std::vector<uint8_t> data(10, 1);
  EXPECT_THROW(crypt_buffer(data, ""), Error);
  EXPECT_THROW(crypt_buffer(data, std::string(kMaxPasswordLength + 1, 'x')), Error);
  // Both refusals must come before the first byte is changed.
  EXPECT_EQ(data, std::vector<uint8_t>(10, 1));
  // At the longest password every block is still positive.
  for (size_t n : {1u, 4095u, 4096u, 4097u, 8191u, 12000u}) {
    size_t sum = 0;
    for (size_t b : cipher_blocks(n, kMaxPasswordLength)) {
      ASSERT_GT(b, 0u);
      sum += b;
    }
    EXPECT_EQ(sum, n);
  }
}

}  // namespace
}  // namespace scrnlib
