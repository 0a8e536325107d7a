// The reasons of the system's errors (errno values) in Polish.
#pragma once

namespace tp {

// The Polish text of the errors a file operation meets (no such file, no
// access, no space, a read-only file system, too many open files, a
// file-size limit, ...), lower case, without a full stop; nullptr for
// another value.
const char* polishSystemReason(int error);

}  // namespace tp
