// The working folder of a run, held open for the run's duration: the
// folder its outputs are created in and renamed within, and the lock that
// keeps two runs (or a run and an application writing into its folder)
// from writing the same folder at once.
#pragma once

#include <chrono>
#include <string>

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
    Taken,       // this process holds the folder
    Busy,        // another one held it for the whole wait
    Unavailable  // the folder can be locked neither way (the caller says so and goes on)
  };
  enum class Kind {
    Exclusive,  // a run: nobody else writes the folder
    Shared      // an application writing into the folder: no run meanwhile, other applications may
  };
  // An advisory lock (flock) on the folder itself, which needs no file and
  // works in a folder nobody may write; released by unlock(), close() and
  // by the system when the process ends however it ends.  Where the file
  // system has no such locks (NFS without its lock manager: ENOLCK), a lock
  // file ".tp~blokada" made with O_EXCL stands in for it, exclusive for
  // both kinds; one left by a process of this machine that has ended is
  // taken over.  Retried until wait has passed.
  Lock lock(std::chrono::milliseconds wait, Kind kind = Kind::Exclusive);
  // True when the lock is the lock file.
  bool lockedByFile() const { return lockFile_; }
  void unlock() noexcept;

  // Forces the folder's entries (the renames) to the disk; errors ignored,
  // as not every file system can.
  void sync() noexcept;

  void close() noexcept;

 private:
  Lock lockByFile(std::chrono::steady_clock::time_point deadline);
  int fd_ = -1;
  bool locked_ = false;
  bool lockFile_ = false;
  std::string lockText_;  // what this process wrote into the lock file
};

}  // namespace tp
