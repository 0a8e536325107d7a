// The bytes of a text file and the text of the document window.
//
// A file is read as 8-bit text: bytes that are well-formed UTF-8 and hold
// at least one non-ASCII character are read as UTF-8, anything else as
// Windows-1250 (every byte value maps to one character, so nothing is
// lost).  Lines are those of the run's list reader: a line ends at LF, a
// CR just before the LF belongs to the line end, and a CR anywhere else is
// a character of its line, shown as the sign U+23CE "⏎" (a file whose
// UTF-8 text holds that sign itself shows it as U+E00D instead).
//
// Saving keeps what the user did not touch: the lines at the start and at
// the end of the text that are as they were read are written with their
// own bytes and line ends, so a file saved unedited comes back byte for
// byte; each edited line ends as the line it replaces did, a line beyond
// those as most of the file's lines end (CR LF where none does), and a
// file that ended with a line break still does; the sign of a CR goes back
// as CR, in the encoding the file was read in.  A text that comes from no file (New, a
// missing file, an empty one) has every line, the last included, ended by
// CR LF.
#pragma once

#include <string>
#include <string_view>

namespace tp {

enum class TextEncoding { Windows1250, Utf8 };

struct DocumentText {
  std::string utf8;  // lines separated by "\n"
  TextEncoding encoding = TextEncoding::Windows1250;
  // The file as read; empty for a text of no file.
  std::string bytes;
  // The sign a CR inside a line is shown as (UTF-8).
  std::string crSign = "\xE2\x8F\x8E";
};

// File bytes to the text.
DocumentText decodeDocument(std::string_view bytes);

// The text to file bytes, keeping of the file read as original what the
// text has as it was (see above).  In Windows-1250 a character the code
// page lacks is written as "?".
std::string encodeDocument(std::string_view utf8, const DocumentText& original);

// The text of no file to file bytes: every line, the last included, ends
// with CR LF; a break after the last line starts no further line; an
// empty text is an empty file.
std::string encodeDocument(std::string_view utf8, TextEncoding encoding);

}  // namespace tp
