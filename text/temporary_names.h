// The names of the program's temporary files and folders.
//
// Every file the program writes is first written under a temporary name
// beside its own, and a process killed meanwhile leaves that temporary
// behind.  The name is marked so that only the program's temporaries can
// match it, and it says which process made it:
//
//   .<name>.tp~<host>~<boot>~<pid>~<random>
//
// host and boot are eight hexadecimal digits of a hash of this machine's
// host name and of the kernel's boot id, pid the process in decimal,
// random six letters or digits.  A later writer removes a temporary whose
// process no longer runs on this machine (or ran before the last boot),
// and only when it belongs to the writer's own user: a user's own hidden
// file (".xy.tra.backup", ".err.tra.stare1") never matches, and neither
// does the temporary of a process that still writes it, nor one made on
// another machine that shares the folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tp {

// A fresh temporary name for a file (or folder) that is to be put under
// name.  A long name is cut, so that the temporary stays within the 255
// bytes a file name may have.
std::string temporaryName(std::string_view name);

// True when entry has the form of a temporary name (of any name).
bool isTemporaryName(std::string_view entry);

// True when entry is a temporary name of a process of this machine that
// no longer runs, or of an earlier boot of it.
bool isStaleTemporaryName(std::string_view entry);

// Removes from the folder open as folderFd every temporary file or
// folder that isStaleTemporaryName and is owned by the effective user,
// except the entries named in keep.  A folder is removed with all it
// holds, links inside it removed and never followed.  Errors are ignored:
// what cannot be removed now is left for a later writer.
void removeStaleTemporaries(int folderFd, const std::vector<std::string>& keep = {}) noexcept;

// Removes the entry name of the folder open as folderFd: a file, or a
// folder with everything in it, links inside removed and never followed
// (a temporary folder of this process that is given up).
void removeTemporaryTree(int folderFd, const std::string& name) noexcept;

}  // namespace tp
