// Windows-1250, the code page of every file the run writes.
//
// The conversion table is read once from iconv.  The five byte values that
// have no Windows-1250 character (0x81, 0x83, 0x88, 0x90, 0x98) decode to
// the C1 control characters of the same value and encode back to them, so
// bytes -> text -> bytes gives the same bytes for every input.
#pragma once

#include <string>
#include <string_view>

namespace tp {

// Windows-1250 bytes to UTF-8 (lossless, see above).
std::string cp1250ToUtf8(std::string_view bytes);

// UTF-8 to Windows-1250.  A character the code page lacks, and a byte
// sequence that is not UTF-8, becomes '?'.
std::string utf8ToCp1250(std::string_view utf8);

// True when the bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view bytes);

// A fixed text of the program, converted to Windows-1250 once.
class Cp1250Text {
 public:
  explicit Cp1250Text(std::string_view utf8) : bytes_(utf8ToCp1250(utf8)) {}
  const std::string& bytes() const { return bytes_; }
  operator std::string_view() const { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace tp
