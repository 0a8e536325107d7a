#include "text/working_folder.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

#include "text/text_files.h"

namespace tp {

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

WorkingFolder::Lock WorkingFolder::lock(std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
      locked_ = true;
      return Lock::Taken;
    }
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return Lock::Unavailable;
    if (std::chrono::steady_clock::now() >= deadline) return Lock::Busy;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void WorkingFolder::unlock() noexcept {
  if (fd_ >= 0 && locked_) ::flock(fd_, LOCK_UN);
  locked_ = false;
}

namespace {

// ".<name>." followed by exactly six letters or digits.
bool isTemporaryOf(const std::string& entry, const std::string& name) {
  if (entry.size() != name.size() + 8 || entry[0] != '.' || entry.compare(1, name.size(), name) != 0 ||
      entry[name.size() + 1] != '.')
    return false;
  for (std::size_t k = name.size() + 2; k < entry.size(); ++k) {
    const char c = entry[k];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

}  // namespace

void WorkingFolder::removeStaleTemporaries(const std::vector<std::string>& names) noexcept {
  if (fd_ < 0 || !locked_) return;
  const int copy = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (copy < 0) return;
  DIR* dir = ::fdopendir(copy);
  if (!dir) {
    ::close(copy);
    return;
  }
  std::vector<std::string> stale;
  while (const dirent* e = ::readdir(dir)) {
    const std::string entry = e->d_name;
    if (entry.empty() || entry[0] != '.') continue;
    for (const std::string& n : names)
      if (isTemporaryOf(entry, n)) stale.push_back(entry);
  }
  ::closedir(dir);
  for (const std::string& s : stale) ::unlinkat(fd_, s.c_str(), 0);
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
