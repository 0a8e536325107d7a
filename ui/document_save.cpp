#include "ui/document_save.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "text/text_files.h"

namespace tp {

namespace {

using Op = FileError::Operation;

bool writeAll(int fd, std::string_view bytes, off_t at) {
  while (!bytes.empty()) {
    const ssize_t put = ::pwrite(fd, bytes.data(), bytes.size(), at);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
    at += put;
  }
  return true;
}

bool readAll(int fd, std::string& out) {
  char chunk[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) return true;
    out.append(chunk, static_cast<std::size_t>(got));
  }
}

// A new file beside the old one, renamed over it.  False (errno set,
// nothing changed) when the folder allows no new file.
bool saveByRename(const std::string& path, std::string_view bytes, const struct stat* old, const std::string& shown) {
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  const mode_t mode = old ? (old->st_mode & 07777) : (0666 & ~[] {
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
  }());
  bool ok = writeAll(fd, bytes, 0) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  int error = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    throw FileError(Op::Write, shown, error);
  }
  return true;
}

// Over the old bytes in the same file: its room is reserved first, and
// after a failure the old bytes go back.
void saveInPlace(const std::string& path, std::string_view bytes, const std::string& shown) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw FileError(Op::Open, shown, errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    throw FileError(Op::Open, shown, e);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw FileError(Op::Write, shown, std::string("to nie jest zwykły plik"));
  }
  std::string before;
  if (!readAll(fd, before)) {
    const int e = errno;
    ::close(fd);
    throw FileError(Op::Read, shown, e);
  }
  const off_t room = static_cast<off_t>(std::max(before.size(), bytes.size()));
  int error = room > 0 ? ::posix_fallocate(fd, 0, room) : 0;
  if (error == EOPNOTSUPP || error == EINVAL) error = 0;  // the file system reserves nothing ahead
  if (error != 0) {
    ::close(fd);
    throw FileError(Op::Write, shown, error);
  }
  bool ok = writeAll(fd, bytes, 0) && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && ::fsync(fd) == 0;
  error = errno;
  if (!ok) {
    // The old text back, as far as the system lets it.
    if (writeAll(fd, before, 0) && ::ftruncate(fd, static_cast<off_t>(before.size())) != 0) {
      // Nothing more can be done: the error reported is the first one.
    }
    ::close(fd);
    throw FileError(Op::Write, shown, error);
  }
  if (::close(fd) != 0 && errno != EINTR) throw FileError(Op::Close, shown, errno);
}

}  // namespace

void saveDocumentFile(const std::string& givenPath, std::string_view bytes, const std::string& shown) {
  std::string path = givenPath;
  char resolved[PATH_MAX];
  struct stat st;
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && ::realpath(givenPath.c_str(), resolved)) path = resolved;
  if (exists && S_ISDIR(st.st_mode)) throw FileError(Op::Open, shown, EISDIR);
  if (exists && !S_ISREG(st.st_mode)) throw FileError(Op::Open, shown, std::string("to nie jest zwykły plik"));
  const bool keepFile = exists && (st.st_nlink > 1 || st.st_uid != ::geteuid());
  if (!keepFile) {
    if (saveByRename(path, bytes, exists ? &st : nullptr, shown)) return;
    const int e = errno;
    // Only a folder that allows no new file falls back to the file itself.
    if (!exists || (e != EACCES && e != EPERM && e != EROFS)) throw FileError(Op::Open, shown, e);
  }
  saveInPlace(path, bytes, shown);
}

}  // namespace tp
