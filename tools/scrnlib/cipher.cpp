/*
 * XORs a buffer in place with a key made from the password: crypt_buffer checks the password, then
 * walks the lengths from cipher_blocks, restarting the key at each.
 */
#include "tools/scrnlib/cipher.h"

#include <algorithm>

#include "tools/scrnlib/screen.h"

namespace scrnlib {

namespace {
constexpr uint8_t kModuleConstant[6] = {0x9B, 0x57, 0x3D, 0xE2, 0x10, 0x6A};
}

std::string working_key(std::string_view password) {
  std::string key(password);
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<char>(key[i] ^ kModuleConstant[i % 6]);
  return key;
}

std::vector<size_t> cipher_blocks(size_t n, size_t l) {
  std::vector<size_t> blocks;
  if (n == 0 || l == 0 || l > kMaxPasswordLength) return blocks;
  // With 10000 bytes and a key of 7, 10000 mod 7 is 4, so s is 4092 and the blocks are 4092, 4092
  // and 1816.
  size_t s = std::min<size_t>(4096, n) - n % l;
  // Data shorter than the key gives 0 here, and blocks of 0 would never end the loop.
  if (s == 0) s = n;
  for (size_t p = 0; p < n; p += blocks.back()) blocks.push_back(std::min(s, n - p));
  return blocks;
}

void crypt_buffer(std::span<uint8_t> data, std::string_view password) {
  if (password.empty()) throw Error("the password is empty");
  if (password.size() > kMaxPasswordLength) throw Error("the password is longer than 4096 characters");
  const std::string key = working_key(password);
  size_t p = 0;
  for (size_t block : cipher_blocks(data.size(), key.size())) {
    for (size_t j = 0; j < block; ++j) data[p + j] ^= static_cast<uint8_t>(key[j % key.size()]);
    p += block;
  }
}

}  // namespace scrnlib
