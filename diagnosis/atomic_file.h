// Writing a whole file so that it is either complete or not changed: the
// bytes go to a temporary file beside it, which is then renamed over it.
#pragma once

#include <string>
#include <string_view>

namespace tp {

// Writes bytes to the shown path (text/text_files.h) through a temporary
// file in the same folder and a rename; on any failure the temporary file
// is removed, the file at the path is left as it was and FileError is
// thrown.
void writeFileAtomically(const std::string& shownPath, std::string_view bytes);

}  // namespace tp
