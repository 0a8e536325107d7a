// The working folder of a run, held open for the run's duration: the
// folder its outputs are created in and renamed within, and the lock that
// keeps two runs from writing the same folder at once.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace tp {

class WorkingFolder {
 public:
  WorkingFolder() = default;
  ~WorkingFolder();
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

  // Opens the folder that holds the file-system path file (the part before
  // its last "/"), following links as the user's paths do.  Throws
  // FileError (shown as shownPath) when it cannot be opened.
  void open(const std::string& fileSystemFile, const std::string& shownPath);
  int fd() const { return fd_; }

  enum class Lock {
    Taken,       // this run holds the folder
    Busy,        // another run held it for the whole wait
    Unavailable  // the file system offers no such lock (the run goes on)
  };
  // An exclusive advisory lock (flock) on the folder itself, which needs
  // no file and works in a folder nobody may write.  Retried until wait
  // has passed.  Released by unlock() or when the folder is closed, and by
  // the system when the process ends however it ends.
  Lock lock(std::chrono::milliseconds wait);
  void unlock() noexcept;

  // Removes the temporary files ".<name>.XXXXXX" of the given output names
  // left by a run that was killed before it could remove them.  Only while
  // the lock is held (no other run has temporary files then).
  void removeStaleTemporaries(const std::vector<std::string>& names) noexcept;

  // Forces the folder's entries (the renames) to the disk; errors ignored,
  // as not every file system can.
  void sync() noexcept;

  void close() noexcept;

 private:
  int fd_ = -1;
  bool locked_ = false;
};

}  // namespace tp
