#include "text/working_folder.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "text/temporary_names.h"
#include "text/text_files.h"

namespace tp {

namespace {

constexpr const char* kLockFile = ".tp~blokada";
constexpr std::chrono::milliseconds kRetry{50};

std::string readLockFile(int folder) {
  std::string text;
  const int fd = ::openat(folder, kLockFile, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return text;
  char buf[256];
  for (;;) {
    const ssize_t got = ::read(fd, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buf, static_cast<std::size_t>(got));
    if (text.size() > 1024) break;
  }
  ::close(fd);
  return text;
}

}  // namespace

WorkingFolder::~WorkingFolder() { close(); }

void WorkingFolder::open(const std::string& fileSystemFile, const std::string& shownPath) {
  close();
  // The folder of the file: "." for a bare name, "/" for a file in the root.
  const std::size_t slash = fileSystemFile.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".")
                             : slash == 0               ? std::string("/")
                                                        : fileSystemFile.substr(0, slash);
  fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) throw FileError(FileError::Operation::Open, shownPath, errno);
}

WorkingFolder::Lock WorkingFolder::lock(std::chrono::milliseconds wait, Kind kind) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (::flock(fd_, (kind == Kind::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0) {
      locked_ = true;
      return Lock::Taken;
    }
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return lockByFile(deadline);
    if (std::chrono::steady_clock::now() >= deadline) return Lock::Busy;
    std::this_thread::sleep_for(kRetry);
  }
}

WorkingFolder::Lock WorkingFolder::lockByFile(std::chrono::steady_clock::time_point deadline) {
  // The lock file says whose it is in the form of a temporary name, so
  // that one left by a killed process is known as such.
  const std::string mine = temporaryName("tp~blokada") + "\n";
  for (;;) {
    const int fd = ::openat(fd_, kLockFile, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
      const bool written = ::write(fd, mine.data(), mine.size()) == static_cast<ssize_t>(mine.size());
      ::close(fd);
      if (!written) {
        ::unlinkat(fd_, kLockFile, 0);
        return Lock::Unavailable;
      }
      lockFile_ = true;
      lockText_ = mine;
      return Lock::Taken;
    }
    if (errno == EINTR) continue;
    if (errno != EEXIST) return Lock::Unavailable;  // no new file can be made here
    const std::string owner = readLockFile(fd_);
    const std::string name = owner.empty() || owner.back() != '\n' ? std::string() : owner.substr(0, owner.size() - 1);
    if (!name.empty() && isStaleTemporaryName(name)) {
      // Left by a process that has ended: taken over.  (Two processes that
      // find the same stale file at the same moment may both take it; a
      // lock file cannot be as exact as the system's own lock.)
      ::unlinkat(fd_, kLockFile, 0);
      continue;
    }
    if (std::chrono::steady_clock::now() >= deadline) return Lock::Busy;
    std::this_thread::sleep_for(kRetry);
  }
}

void WorkingFolder::unlock() noexcept {
  if (fd_ >= 0 && locked_) ::flock(fd_, LOCK_UN);
  locked_ = false;
  if (fd_ >= 0 && lockFile_) {
    // Only the file this process made: one that replaced it after it was
    // taken over stays.
    try {
      if (readLockFile(fd_) == lockText_) ::unlinkat(fd_, kLockFile, 0);
    } catch (...) {
    }
  }
  lockFile_ = false;
}

void WorkingFolder::sync() noexcept {
  if (fd_ >= 0) ::fsync(fd_);
}

void WorkingFolder::close() noexcept {
  unlock();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace tp
