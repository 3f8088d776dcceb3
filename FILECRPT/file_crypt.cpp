#include "FILECRPT/file_crypt.h"

#include <algorithm>

#include "toolkit/cipher_string.h"

namespace filecrpt {

namespace {

// Combined with the password at run time, so that the working key is in no file.
constexpr char kModuleConstant[] = {'\x9B', '\x57', '\x3D', '\xE2', '\x10', '\x6A'};
constexpr int32_t kBlockSize = 4096;

}  // namespace

bool FileCrypt(toolkit::DosFiles& dos, const std::string& fileName, const std::string& password) {
  std::string key = password;
  toolkit::CipherString(key, std::string(kModuleConstant, sizeof kModuleConstant));
  const auto length = static_cast<int32_t>(key.size());
  if (length == 0) return false;  // no key: nothing would change, and N mod L is undefined

  toolkit::ScopedHandle file(dos);  // closed quietly should the run end meanwhile
  file.Open(fileName);
  if (dos.DosError()) return false;
  int16_t& handle = file.handle();
  const int32_t n = dos.FileLength(handle);
  if (dos.DosError() || n < 0) {
    file.Close();
    return false;
  }

  // Blocks of s bytes while s remain, then the rest; s is a multiple of the key's length
  // short of 4096 where the file allows.
  int32_t s = std::min(kBlockSize, n);
  s -= n % length;
  if (s == 0) s = n;
  if (s < 0) s = std::min(kBlockSize, n);  // a key longer than a block
  std::string buffer(static_cast<size_t>(s), ' ');
  int32_t p = 0;
  bool written = true;
  while (!buffer.empty()) {
    dos.FileRead(handle, buffer);
    if (dos.DosError()) {  // writing back what was not read would spoil the block
      written = false;
      break;
    }
    toolkit::CipherString(buffer, key);
    dos.FileSeek(handle, p);
    if (dos.DosError()) {
      written = false;
      break;
    }
    dos.FileWrite(handle, buffer);
    if (dos.DosError()) {
      written = false;
      break;
    }
    p += static_cast<int32_t>(buffer.size());
    if (n - p < static_cast<int32_t>(buffer.size())) buffer.assign(static_cast<size_t>(n - p), ' ');
  }
  file.Close();
  return written && !dos.DosError();
}

}  // namespace filecrpt
