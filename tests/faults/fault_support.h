// Working folders in /tmp, the real binary run on them, and the
// immutable flag that even root cannot write past.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "run_messages.h"
#include "temp_folder.h"

namespace tp::faults {

// True in a build with AddressSanitizer (GCC or clang): some faults (an
// address-space limit, a preloaded library) cannot be set up under it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

using testsupport::readFile;
using testsupport::withoutWarnings;
using testsupport::writeFile;

// A temporary folder whose immutable flags are cleared before it is
// removed.  file() and put() read and write a whole file of it.
class Folder : public testsupport::TempFolder {
 public:
  Folder() : TempFolder("faults") {}
  ~Folder() override;
  std::string file(const char* name) const { return read(name); }
  void put(const char* name, const std::string& bytes) const { write(name, bytes); }
};

// Sets the immutable attribute (no new entries in a folder, no write to a
// file, for root too).  Returns an empty text on success, otherwise why
// the file system refused.
std::string makeImmutable(const std::filesystem::path& p);
void clearImmutable(const std::filesystem::path& p) noexcept;

struct BinaryRun {
  int status = -1;  // exit status, or 128 + signal
  bool timedOut = false;  // killed after the time limit
  std::string out;  // stdout: the monitor lines
  std::string err;  // stderr: the message texts
};

struct Limits {
  int seconds = 120;                 // killed (SIGKILL) after this
  unsigned long long addressSpace = 0;  // RLIMIT_AS in bytes, 0 = none
  unsigned long long processes = 0;     // RLIMIT_NPROC (processes and threads of the user), 0 = none
  int user = -1;                     // run as this user and group id (from root), -1 = as we are
  std::vector<std::string> environment;  // NAME=value entries, before the defaults
  std::chrono::microseconds killAfter{0};  // SIGKILL this long after the start, 0 = never
  unsigned long long fileSize = 0;      // RLIMIT_FSIZE in bytes, 0 = none
  unsigned long long files = 0;         // RLIMIT_NOFILE (open descriptors, 0 1 2 among them), 0 = none
  // Called with the process id once it runs (to signal it, to watch its
  // files); the run is waited for when it returns.
  std::function<void(int pid)> during;
};

// Runs the built transformacja with the arguments, in the C locale (where
// the system's reasons are Polish all the same, from the program's own
// table) and with an empty settings folder, unless the limits'
// environment says otherwise.
BinaryRun runBinary(const std::vector<std::string>& args, Limits limits = {});

// The 14 monitor lines of a run that opened no file (or stopped before the
// protocol head), as --run prints them.
std::string blankMonitor();

}  // namespace tp::faults
