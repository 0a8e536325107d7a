// The bytes of a text file and the text of the document window.
//
// A file is read as 8-bit text: bytes that are well-formed UTF-8 and hold
// at least one non-ASCII character are read as UTF-8, anything else as
// Windows-1250 (every byte value maps to one character, so nothing is
// lost).  A line ends at CR LF, LF or a lone CR.  Saving writes the text
// in the encoding it was read in, every line ended by CR LF, so an
// unedited file comes back byte for byte apart from its line ends.
#pragma once

#include <string>
#include <string_view>

namespace tp {

enum class TextEncoding { Windows1250, Utf8 };

struct DocumentText {
  std::string utf8;  // lines separated by "\n"
  TextEncoding encoding = TextEncoding::Windows1250;
};

// File bytes to the text.
DocumentText decodeDocument(std::string_view bytes);

// The text to file bytes.  A break after the last line starts no further
// line; every line, the last included, ends with CR LF; an empty text is
// an empty file.  In Windows-1250 a character the code page lacks is
// written as "?".
std::string encodeDocument(std::string_view utf8, TextEncoding encoding);

}  // namespace tp
