// SHA-256 of a whole file (OpenSSL's EVP), read in bounded memory.
#pragma once

#include <string>

namespace tp {

// Lower-case hex of the file's SHA-256; throws ApplyError (3) when the file
// cannot be read.
std::string fileSha256(const std::string& path);

}  // namespace tp
