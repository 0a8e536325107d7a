// Saving a text over a file without ever losing it.
//
// Where the folder allows it the text goes into a new file beside the
// old one that then takes its name in one step (rename), so that a failed
// save leaves the old file as it was.  The file is written in place
// instead when that rename would change the file itself, not just its
// content: when the folder may not be written but the file may (a shared
// folder), when the file has further hard links (their inode is kept),
// or when it belongs to another user (a new file would be ours).  In
// place the file's room is reserved before anything is overwritten, and
// after a failure its old bytes are written back.
#pragma once

#include <string>
#include <string_view>

namespace tp {

// Writes bytes to the file-system path (a link is followed, the file it
// names is written).  Throws FileError with the shown path for messages.
void saveDocumentFile(const std::string& path, std::string_view bytes, const std::string& shownPath);

}  // namespace tp
