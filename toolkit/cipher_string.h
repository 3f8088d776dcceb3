// Combining a string with a key by exclusive or.
#pragma once

#include <string>

namespace toolkit {

// data byte i ^= key byte (i mod key length), key byte 0 first on every call. An empty data
// string or an empty key leaves data as it is.
void CipherString(std::string& data, const std::string& key);

}  // namespace toolkit
