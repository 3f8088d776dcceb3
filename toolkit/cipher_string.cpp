/*
 * XORs a string in place with a repeating key; repeating the call restores it.
 */
#include "toolkit/cipher_string.h"

namespace toolkit {

void CipherString(std::string& data, const std::string& key) {
  if (key.empty()) return;
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(data[i] ^ key[i % key.size()]);
}

}  // namespace toolkit
