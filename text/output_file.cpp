#include "text/output_file.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "text/output_set.h"
#include "text/stop_signals.h"
#include "text/temporary_names.h"

namespace tp {

namespace {

using Op = FileError::Operation;

constexpr std::size_t kOutputBuffer = 1 << 16;

FileIdentity identityOf(const struct stat& st) {
  return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

// Back to blocking I/O once the open itself could not wait.
void clearNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

[[noreturn]] void fail(Op op, const std::string& shown, int fd, int error) {
  if (fd >= 0) ::close(fd);
  throw FileError(op, shown, error);
}

std::string sameFileReason(const std::string& name) {
  return "to ten sam plik co " + name + " (nie zostanie nadpisany)";
}

void refuseProtected(const struct stat& st, const std::vector<OutputFile::Protected>& keep, const std::string& shown,
                     int fd) {
  for (const OutputFile::Protected& k : keep)
    if (identityOf(st) == k.file) {
      if (fd >= 0) ::close(fd);
      throw FileError(Op::Open, shown, sameFileReason(k.name));
    }
}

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
  for (off_t at = 0;;) {
    const ssize_t got = ::pread(fd, chunk, sizeof chunk, at);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) return true;
    out.append(chunk, static_cast<std::size_t>(got));
    at += got;
  }
}

// The folder part and the last name of a file-system path.
void splitPath(const std::string& path, std::string& folder, std::string& name) {
  const std::size_t slash = path.rfind('/');
  folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
  name = slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

OutputFile::~OutputFile() { abandon(); }

void OutputFile::adopt(int fd, Mode mode) {
  clearNonBlocking(fd);
  fd_ = fd;
  mode_ = mode;
  finished_ = false;
  buffer_.clear();
  buffer_.reserve(kOutputBuffer + 256);
}

void OutputFile::open(const std::string& shownPath, const std::vector<Protected>& keep) {
  const std::optional<std::string> p = fileSystemPath(shownPath);
  if (!p) throw FileError(Op::Open, shownPath, ENOENT);
  create(*p, shownPath, Naming::User, keep);
}

void OutputFile::attach(int fd, const std::string& shownPath) {
  abandon();
  path_ = shownPath;
  const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) throw FileError(Op::Open, shownPath, errno);
  struct stat st;
  if (::fstat(own, &st) != 0) fail(Op::Open, shownPath, own, errno);
  if (S_ISREG(st.st_mode) && (::ftruncate(own, 0) != 0 || ::lseek(own, 0, SEEK_SET) != 0))
    fail(Op::Open, shownPath, own, errno);
  identity_ = identityOf(st);
  adopt(own, Mode::Direct);
}

void OutputFile::create(const std::string& path, const std::string& shownPath, Naming naming,
                        const std::vector<Protected>& keep) {
  abandon();
  std::string folder, name;
  splitPath(path, folder, name);
  if (name.empty() || name == "." || name == "..") throw FileError(Op::Open, shownPath, EISDIR);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw FileError(Op::Open, shownPath, errno);
  try {
    create(fd, name, shownPath, naming, keep, true);
  } catch (...) {
    ::close(fd);
    throw;
  }
  ownsFolder_ = true;
}

void OutputFile::create(int folderFd, const std::string& name, const std::string& shownPath, Naming naming,
                        const std::vector<Protected>& keep, bool cleanFolder) {
  abandon();
  path_ = shownPath;
  name_ = name;
  folderFd_ = folderFd;
  ownsFolder_ = false;
  replaces_ = false;
  mode_ = Mode::Temporary;

  // What stands at the name now.
  struct stat old;
  const bool exists = ::fstatat(folderFd, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (!exists && errno != ENOENT) throw FileError(Op::Open, shownPath, errno);
  if (exists && S_ISDIR(old.st_mode)) throw FileError(Op::Open, shownPath, EISDIR);
  if (exists && naming == Naming::User && !S_ISREG(old.st_mode)) {
    // A device or FIFO the user named, also through a link, is written
    // directly; a link to anything else is replaced like any name.
    struct stat target;
    const bool resolves = !S_ISLNK(old.st_mode) || ::fstatat(folderFd, name.c_str(), &target, 0) == 0;
    const struct stat& what = S_ISLNK(old.st_mode) ? target : old;
    if (resolves && (S_ISCHR(what.st_mode) || S_ISFIFO(what.st_mode))) return openDirect(keep);
    if (resolves && S_ISLNK(old.st_mode) && S_ISDIR(what.st_mode)) throw FileError(Op::Open, shownPath, EISDIR);
    if (!S_ISLNK(old.st_mode)) throw FileError(Op::Open, shownPath, std::string("to nie jest zwykły plik"));
  }
  if (exists && S_ISREG(old.st_mode)) {
    // A file the user may not write is one the user keeps; so is one that
    // nobody may write, which root could otherwise write past.
    if (::faccessat(folderFd, name.c_str(), W_OK, AT_EACCESS) != 0) throw FileError(Op::Open, shownPath, errno);
    if ((old.st_mode & 0222) == 0) throw FileError(Op::Open, shownPath, EACCES);
    replaces_ = true;
    mode_bits_ = old.st_mode & 0777;
    owner_ = old.st_uid;
    group_ = old.st_gid;
  }
  if (cleanFolder) cleanUpFolder(folderFd);

  // In a sticky folder only the owner of a file (or of the folder) may
  // replace it: another user's file there can only be written in place.
  bool replaceable = true;
  if (replaces_ && old.st_uid != ::geteuid() && ::geteuid() != 0) {
    struct stat dir;
    if (::fstat(folderFd, &dir) == 0 && (dir.st_mode & S_ISVTX) && dir.st_uid != ::geteuid()) replaceable = false;
  }

  for (int attempt = 0; replaceable && attempt < 100; ++attempt) {
    std::string temp = tp::temporaryName(name);
    // Recorded before it exists, so that a stop signal finds it.
    const stopping::Section section;
    stopping::addTemporary(folderFd, temp);
    // Private while it is written; finish() gives it its permissions.
    const int fd =
        ::openat(folderFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, replaces_ ? 0600 : 0666);
    if (fd >= 0) {
      struct stat st;
      if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        ::unlinkat(folderFd, temp.c_str(), 0);
        stopping::dropTemporary(folderFd, temp);
        throw FileError(Op::Open, shownPath, e);
      }
      tempName_ = std::move(temp);
      identity_ = identityOf(st);
      adopt(fd, Mode::Temporary);
      return;
    }
    const int e = errno;
    stopping::dropTemporary(folderFd, temp);
    errno = e;
    if (errno == EEXIST) continue;
    if (errno == EACCES || errno == EPERM) break;  // no new file here: in place
    throw FileError(Op::Open, shownPath, errno);
  }
  openInPlace(keep);
}

void OutputFile::openDirect(const std::vector<Protected>& keep) {
  // O_NONBLOCK: a FIFO without a reader fails at once (ENXIO) instead of
  // waiting.  The name is followed here: the device is what the user named.
  const int fd = ::openat(folderFd_, name_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw FileError(Op::Open, path_, errno);
  struct stat st;
  if (::fstat(fd, &st) != 0) fail(Op::Open, path_, fd, errno);
  if (!S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode)) {
    ::close(fd);
    throw FileError(Op::Open, path_, std::string("to nie jest zwykły plik"));
  }
  refuseProtected(st, keep, path_, fd);
  identity_ = identityOf(st);
  adopt(fd, Mode::Direct);
}

void OutputFile::openInPlace(const std::vector<Protected>& keep) {
  // The folder admits no new file: the old regular file is rewritten in
  // place.  A link at the name is not followed (ELOOP).  Read access, where
  // there is some, lets a whole text put the old bytes back after a failure.
  int fd = ::openat(folderFd_, name_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0 && errno == EACCES)
    fd = ::openat(folderFd_, name_.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) throw FileError(Op::Open, path_, errno);
  struct stat st;
  if (::fstat(fd, &st) != 0) fail(Op::Open, path_, fd, errno);
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw FileError(Op::Open, path_, std::string("to nie jest zwykły plik"));
  }
  refuseProtected(st, keep, path_, fd);
  identity_ = identityOf(st);
  replaces_ = false;
  adopt(fd, Mode::InPlace);
}

void OutputFile::start() {
  if (fd_ >= 0 && mode_ == Mode::InPlace && ::ftruncate(fd_, 0) != 0) throw FileError(Op::Open, path_, errno);
}

void OutputFile::line(std::string_view bytes) {
  buffer_.append(bytes);
  buffer_.append("\r\n", 2);
  if (buffer_.size() >= kOutputBuffer) flush();
}

void OutputFile::write(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > 4 * kOutputBuffer) {
    // A long block goes out as it is, without a copy.
    flush();
    put(bytes);
    return;
  }
  buffer_.append(bytes);
  if (buffer_.size() >= kOutputBuffer) flush();
}

void OutputFile::put(std::string_view bytes) {
  if (fd_ < 0) return;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileError(Op::Write, path_, errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void OutputFile::flush() {
  if (fd_ >= 0) put(buffer_);
  buffer_.clear();
}

void OutputFile::finish() {
  if (fd_ < 0) return;
  flush();
  if (mode_ == Mode::Temporary && replaces_) {
    // The owner first: changing it clears the permission bits it guards.
    if (::fchown(fd_, owner_, group_) != 0 && ::fchown(fd_, static_cast<uid_t>(-1), group_) != 0) {
      // Another user's file becomes the user's own, with its permissions.
    }
    if (::fchmod(fd_, mode_bits_) != 0) throw FileError(Op::Write, path_, errno);
  }
  // On the disk before any name points at it: a crash after the rename
  // cannot leave a named output with missing blocks.  A device or FIFO
  // has nothing to force.
  if (mode_ != Mode::Direct && ::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS)
    throw FileError(Op::Write, path_, errno);
  if (mode_ == Mode::Temporary) {
    struct stat st;
    if (::fstat(fd_, &st) == 0 && st.st_nlink == 0)
      throw FileError(Op::Write, path_,
                      std::string("plik usunięto w trakcie zapisu (czy folder jeszcze istnieje?)"));
  }
  const int fd = fd_;
  fd_ = -1;
  finished_ = true;
  if (::close(fd) != 0 && errno != EINTR) throw FileError(Op::Close, path_, errno);
}

void OutputFile::commit(bool syncFolder) {
  if (fd_ >= 0) finish();
  if (!tempName_.empty() && finished_) {
    const stopping::Section section;
    if (::renameat(folderFd_, tempName_.c_str(), folderFd_, name_.c_str()) != 0)
      throw FileError(Op::Replace, path_, errno);
    stopping::dropTemporary(folderFd_, tempName_);
    tempName_.clear();
    // Errors ignored: not every file system can force a folder.
    if (syncFolder) ::fsync(folderFd_);
  }
  if (ownsFolder_) {
    ::close(folderFd_);
    folderFd_ = -1;
    ownsFolder_ = false;
  }
}

void OutputFile::close() {
  finish();
  commit();
}

void OutputFile::abandon() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  buffer_.clear();
  if (!tempName_.empty() && folderFd_ >= 0) {
    const stopping::Section section;
    ::unlinkat(folderFd_, tempName_.c_str(), 0);
    stopping::dropTemporary(folderFd_, tempName_);
  }
  tempName_.clear();
  if (ownsFolder_ && folderFd_ >= 0) ::close(folderFd_);
  folderFd_ = -1;
  ownsFolder_ = false;
  finished_ = false;
}

void OutputFile::rewriteInPlace(std::string_view bytes) {
  // Over the old bytes in the same file: its room is reserved first, and
  // after a failure the old bytes go back, as far as the system lets them.
  std::string before;
  const bool readable = readAll(fd_, before);
  const off_t room = static_cast<off_t>(std::max(before.size(), bytes.size()));
  int error = room > 0 ? ::posix_fallocate(fd_, 0, room) : 0;
  if (error == EOPNOTSUPP || error == EINVAL) error = 0;  // the file system reserves nothing ahead
  if (error != 0) throw FileError(Op::Write, path_, error);
  const bool ok = writeAll(fd_, bytes, 0) && ::ftruncate(fd_, static_cast<off_t>(bytes.size())) == 0 &&
                  ::fsync(fd_) == 0;
  if (!ok) {
    error = errno;
    if (readable && writeAll(fd_, before, 0) && ::ftruncate(fd_, static_cast<off_t>(before.size())) != 0) {
      // Nothing more can be done: the error reported is the first one.
    }
    throw FileError(Op::Write, path_, error);
  }
  const int fd = fd_;
  fd_ = -1;
  finished_ = true;
  if (::close(fd) != 0 && errno != EINTR) throw FileError(Op::Close, path_, errno);
}

std::string pathThroughLinks(const std::string& path) {
  std::string at = path;
  for (int hops = 0;; ++hops) {
    struct stat st;
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    if (hops == 40) throw FileError(Op::Open, path, ELOOP);
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4095) + 1, '\0');
    const ssize_t n = ::readlink(at.c_str(), target.data(), target.size());
    if (n < 0) throw FileError(Op::Open, path, errno);
    if (static_cast<std::size_t>(n) >= target.size()) throw FileError(Op::Open, path, ENAMETOOLONG);
    target.resize(static_cast<std::size_t>(n));
    if (target.empty()) throw FileError(Op::Open, path, ENOENT);
    if (target[0] != '/') {
      std::string folder, name;
      splitPath(at, folder, name);
      target = folder + "/" + target;
    }
    at = std::move(target);
  }
}

void writeWholeFile(const std::string& path, const std::string& shownPath, std::string_view bytes, Naming naming,
                    const std::vector<OutputFile::Protected>& keep) {
  OutputFile f;
  f.create(path, shownPath, naming, keep);
  if (f.inPlace()) {
    f.rewriteInPlace(bytes);
    f.commit();
    return;
  }
  f.write(bytes);
  f.close();
}

}  // namespace tp
