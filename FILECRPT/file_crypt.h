// In-place enciphering and deciphering of a file with a password: one routine does both.
#pragma once

#include <string>

#include "toolkit/dos_files.h"

namespace filecrpt {

// Every byte is combined with a key byte derived from password; the file is cut into blocks
// by its length and the key's length only, so a second call restores the file. True when
// every block was written back; false when the file could not be opened or a read or write
// failed (the blocks before the failure are converted, the later ones are not).
bool FileCrypt(toolkit::DosFiles& dos, const std::string& fileName, const std::string& password);

}  // namespace filecrpt
