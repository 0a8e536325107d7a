// Text for the terminal streams of --run.
//
// Point names and folder names are bytes from the user's files: an ESC or
// another control character among them would be obeyed by the terminal
// (cursor moves, colours, a changed window title) instead of shown.  On
// stdout and stderr every control character is therefore written as
// \xHH: the C0 controls 0x00-0x1F, DEL 0x7F and the C1 controls
// U+0080-U+009F (as the UTF-8 pairs C2 80 to C2 9F, which a terminal may
// also obey).  Every other byte passes unchanged, so a line without
// control characters prints exactly as before.  The files of the run keep
// the names' bytes; only what is printed is escaped.
#pragma once

#include <string>
#include <string_view>

namespace tp {

// The text with every control character escaped; keepLineBreaks leaves
// LF as it is (a message of several lines).
std::string escapeControls(std::string_view text, bool keepLineBreaks = false);

}  // namespace tp
