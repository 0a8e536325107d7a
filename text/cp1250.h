// Windows-1250, the code page of every file the run writes.
//
// The conversion table is read once from iconv.  The five byte values that
// have no Windows-1250 character (0x81, 0x83, 0x88, 0x90, 0x98) decode to
// the C1 control characters of the same value and encode back to them, so
// bytes -> text -> bytes gives the same bytes for every input.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tp {

// The C library cannot give the code page (its conversion modules are
// missing, or the process cannot open one more file): what() is the Polish
// message.
class CodePageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the conversion table (once).  The conversions below read it at
// their first use; a program that is to write files calls this before it
// opens any, so that the table does not take the last descriptor a file
// would need.  Throws CodePageError.
void loadCp1250();

// Windows-1250 bytes to UTF-8 (lossless, see above).
std::string cp1250ToUtf8(std::string_view bytes);

// UTF-8 to Windows-1250.  A character the code page lacks, and a byte
// sequence that is not UTF-8, becomes '?'.
std::string utf8ToCp1250(std::string_view utf8);

// The first at most limit Windows-1250 bytes of a UTF-8 text, reading only
// the characters they need (a long text costs no more than its prefix).
// A character the code page lacks, and a byte that is not UTF-8, becomes
// '?'; replaced tells whether that happened.
std::string utf8ToCp1250Prefix(std::string_view utf8, std::size_t limit, bool& replaced);

// True when the bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view bytes);

// Well-formed UTF-8 checked piece by piece: a sequence may be split
// between two pieces.
class Utf8Check {
 public:
  // Takes the next bytes; false once the text so far cannot be UTF-8.
  bool feed(std::string_view bytes);
  // True when everything fed is well-formed UTF-8 and no sequence is left
  // open.
  bool complete() const { return ok_ && need_ == 0; }

 private:
  bool ok_ = true;
  int need_ = 0;                  // continuation bytes still due
  unsigned char low_ = 0x80, high_ = 0xBF;  // the range of the next one
};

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
