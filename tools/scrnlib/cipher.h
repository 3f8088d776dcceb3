// The card's file cipher, on a buffer in memory: the same bytes that FileCrypt leaves in a file.
//
// The working key is the password with byte i XORed with byte i mod 6 of 9B 57 3D E2 10 6A. The
// data is cut into blocks of S = min(4096, N) - N mod L bytes (S = N when that is 0; L the key's
// length, N the data's) and a last shorter block; every block is XORed with the working key
// starting again from key byte 0. Applying it twice restores the data.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace scrnlib {

// The longest password whose block size stays positive for every data length.
inline constexpr size_t kMaxPasswordLength = 4096;

std::string working_key(std::string_view password);

// The lengths of the blocks the cipher cuts `data_length` bytes into with a key of `key_length`.
std::vector<size_t> cipher_blocks(size_t data_length, size_t key_length);

// Enciphers or deciphers `data` in place. Throws Error for an empty password (which would leave
// the data as it was) or one longer than kMaxPasswordLength.
void crypt_buffer(std::span<uint8_t> data, std::string_view password);

}  // namespace scrnlib
