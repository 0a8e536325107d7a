#include "text/text_files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tp {

std::optional<std::string> fileSystemPath(std::string_view shown) {
  if (shown.size() >= 2 && shown[1] == ':' &&
      ((shown[0] >= 'A' && shown[0] <= 'Z') || (shown[0] >= 'a' && shown[0] <= 'z')))
    return std::nullopt;
  std::string p(shown);
  for (char& c : p)
    if (c == '\\') c = '/';
  if (p.empty() || p.find('\0') != std::string::npos) return std::nullopt;
  return p;
}

bool shownPathExists(std::string_view shown) {
  auto p = fileSystemPath(shown);
  if (!p) return false;
  struct stat st;
  return ::stat(p->c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

namespace {

std::string systemReason(int error) {
  // The reason in the language of the user's locale where the system has
  // a translation; the process's own locale is left alone.  The character
  // set of the text is that of the locale's LC_CTYPE: without it the C
  // locale's ASCII would turn every Polish letter into '?'.
  locale_t loc = ::newlocale(LC_MESSAGES_MASK | LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  std::string text;
  if (loc != static_cast<locale_t>(0)) {
    text = ::strerror_l(error, loc);
    ::freelocale(loc);
  } else {
    text = std::strerror(error);
  }
  return text;
}

}  // namespace

FileError::FileError(Operation op, std::string shownPath, int error)
    : std::runtime_error("file error"), op_(op), path_(std::move(shownPath)), error_(error) {}

FileError::FileError(Operation op, std::string shownPath, std::string reason)
    : std::runtime_error("file error"), op_(op), path_(std::move(shownPath)), error_(0), reason_(std::move(reason)) {}

std::string FileError::message() const {
  const char* what = "";
  switch (op_) {
    case Operation::Open: what = "Nie można otworzyć pliku "; break;
    case Operation::Read: what = "Błąd odczytu pliku "; break;
    case Operation::Write: what = "Błąd zapisu pliku "; break;
    case Operation::Close: what = "Błąd zamknięcia pliku "; break;
    case Operation::Replace: what = "Nie można zastąpić pliku "; break;
  }
  return std::string(what) + path_ + "\n" + (reason_.empty() ? systemReason(error_) : reason_);
}

InputFile::~InputFile() { close(); }

namespace {

FileIdentity identityOf(const struct stat& st) {
  return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

// Back to blocking I/O once the open itself could not wait.
void clearNonBlocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

}  // namespace

void InputFile::open(const std::string& shownPath) {
  close();
  path_ = shownPath;
  auto p = fileSystemPath(shownPath);
  if (!p) throw FileError(FileError::Operation::Open, shownPath, ENOENT);
  int fd = ::open(p->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw FileError(FileError::Operation::Open, shownPath, errno);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    int e = errno;
    ::close(fd);
    throw FileError(FileError::Operation::Open, shownPath, e);
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw FileError(FileError::Operation::Open, shownPath, EISDIR);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw FileError(FileError::Operation::Open, shownPath, std::string("to nie jest zwykły plik"));
  }
  clearNonBlocking(fd);
  identity_ = identityOf(st);
  fd_ = fd;
}

std::size_t InputFile::read(char* buffer, std::size_t cap) {
  if (fd_ < 0) return 0;
  for (;;) {
    ssize_t got = ::read(fd_, buffer, cap);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EINTR) continue;
    throw FileError(FileError::Operation::Read, path_, errno);
  }
}

void InputFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

namespace {

constexpr std::size_t kOutputBuffer = 1 << 16;

[[noreturn]] void fail(FileError::Operation op, const std::string& shown, int fd, int error) {
  if (fd >= 0) ::close(fd);
  throw FileError(op, shown, error);
}

std::string sameFileReason(const std::string& name) {
  return "to ten sam plik co " + name + " (nie zostanie nadpisany)";
}

// Six characters for the name of a temporary file.
std::string randomSuffix() {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[6] = {};
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    static unsigned counter = 0;
    const unsigned long long v = static_cast<unsigned long long>(::getpid()) * 7919u + ++counter;
    for (std::size_t k = 0; k < sizeof bytes; ++k) bytes[k] = static_cast<unsigned char>(v >> (5 * k));
  }
  std::string s;
  for (unsigned char b : bytes) s.push_back(kAlphabet[b % (sizeof kAlphabet - 1)]);
  return s;
}

}  // namespace

OutputFile::~OutputFile() { abandon(); }

void OutputFile::adopt(int fd) {
  clearNonBlocking(fd);
  fd_ = fd;
  buffer_.clear();
  buffer_.reserve(kOutputBuffer + 256);
}

void OutputFile::open(const std::string& shownPath, const std::vector<Protected>& keep) {
  abandon();
  path_ = shownPath;
  auto p = fileSystemPath(shownPath);
  if (!p) throw FileError(FileError::Operation::Open, shownPath, ENOENT);
  // Opened without emptying it first: it is emptied only once it is known
  // not to be a protected file.  O_NONBLOCK makes a FIFO without a reader
  // fail at once instead of waiting.
  int fd = ::open(p->c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) throw FileError(FileError::Operation::Open, shownPath, errno);
  struct stat st;
  if (::fstat(fd, &st) != 0) fail(FileError::Operation::Open, shownPath, fd, errno);
  for (const Protected& k : keep) {
    if (identityOf(st) == k.file) {
      ::close(fd);
      throw FileError(FileError::Operation::Open, shownPath, sameFileReason(k.name));
    }
  }
  if (S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) fail(FileError::Operation::Open, shownPath, fd, errno);
  identity_ = identityOf(st);
  adopt(fd);
}

void OutputFile::create(int folderFd, const std::string& name, const std::string& shownPath,
                        const std::vector<Protected>& keep) {
  abandon();
  path_ = shownPath;
  name_ = name;
  folderFd_ = folderFd;
  inPlace_ = false;
  using Op = FileError::Operation;

  // What stands at the name now.  A directory cannot be replaced by a
  // file; an existing file the user may not write is one the user keeps.
  struct stat old;
  const bool exists = ::fstatat(folderFd, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (!exists && errno != ENOENT) throw FileError(Op::Open, shownPath, errno);
  if (exists && S_ISDIR(old.st_mode)) throw FileError(Op::Open, shownPath, EISDIR);
  if (exists && S_ISREG(old.st_mode) && ::faccessat(folderFd, name.c_str(), W_OK, AT_EACCESS) != 0)
    throw FileError(Op::Open, shownPath, errno);

  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = "." + name + "." + randomSuffix();
    const int fd = ::openat(folderFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      struct stat st;
      if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        ::unlinkat(folderFd, temp.c_str(), 0);
        throw FileError(Op::Open, shownPath, e);
      }
      tempName_ = std::move(temp);
      identity_ = identityOf(st);
      adopt(fd);
      return;
    }
    if (errno == EEXIST) continue;
    if (errno == EACCES || errno == EPERM || errno == EROFS) break;  // no new file here: in place
    throw FileError(Op::Open, shownPath, errno);
  }

  // The folder admits no new file: the old regular file is rewritten in
  // place.  A link at the name is not followed (ELOOP), and the file is
  // emptied only by start(), once every output has been opened.
  inPlace_ = true;
  const int fd = ::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) throw FileError(Op::Open, shownPath, errno);
  struct stat st;
  if (::fstat(fd, &st) != 0) fail(Op::Open, shownPath, fd, errno);
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw FileError(Op::Open, shownPath, std::string("to nie jest zwykły plik"));
  }
  for (const Protected& k : keep) {
    if (identityOf(st) == k.file) {
      ::close(fd);
      throw FileError(Op::Open, shownPath, sameFileReason(k.name));
    }
  }
  identity_ = identityOf(st);
  adopt(fd);
}

void OutputFile::start() {
  if (fd_ >= 0 && inPlace_ && ::ftruncate(fd_, 0) != 0) throw FileError(FileError::Operation::Open, path_, errno);
}

void OutputFile::line(std::string_view bytes) {
  buffer_.append(bytes);
  buffer_.append("\r\n", 2);
  if (buffer_.size() >= kOutputBuffer) flush();
}

void OutputFile::write(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.size() >= kOutputBuffer) flush();
}

void OutputFile::flush() {
  if (fd_ < 0) return;
  std::size_t done = 0;
  while (done < buffer_.size()) {
    ssize_t put = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      throw FileError(FileError::Operation::Write, path_, errno);
    }
    done += static_cast<std::size_t>(put);
  }
  buffer_.clear();
}

void OutputFile::close() {
  if (fd_ < 0) return;
  flush();
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) throw FileError(FileError::Operation::Close, path_, errno);
}

void OutputFile::finish() {
  if (fd_ < 0) return;
  flush();
  // On the disk before any name points at it: a crash after the renames
  // cannot leave a named output with missing blocks.
  if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS)
    throw FileError(FileError::Operation::Write, path_, errno);
  struct stat st;
  if (::fstat(fd_, &st) == 0 && st.st_nlink == 0)
    throw FileError(FileError::Operation::Write, path_, std::string("plik usunięto w trakcie przebiegu (czy katalog roboczy jeszcze istnieje?)"));
  close();
}

void OutputFile::commit() {
  if (tempName_.empty() || fd_ >= 0) return;
  if (::renameat(folderFd_, tempName_.c_str(), folderFd_, name_.c_str()) != 0)
    throw FileError(FileError::Operation::Replace, path_, errno);
  tempName_.clear();
}

void OutputFile::abandon() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  buffer_.clear();
  if (!tempName_.empty()) ::unlinkat(folderFd_, tempName_.c_str(), 0);
  tempName_.clear();
}

}  // namespace tp
