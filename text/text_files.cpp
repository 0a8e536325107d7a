#include "text/text_files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include "text/system_reasons.h"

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

std::string systemReason(int error) {
  if (const char* polish = polishSystemReason(error)) return polish;
  // A reason outside the table: the system's text in the language of the
  // user's locale where the system has a translation; the process's own
  // locale is left alone.  The character set of the text is that of the
  // locale's LC_CTYPE: without it the C locale's ASCII would turn every
  // Polish letter into '?'.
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
  if (!reason_.empty()) return std::string(what) + path_ + "\n" + reason_;
  // The system's reason on a line of its own, as a sentence.
  std::string reason = systemReason(error_);
  if (!reason.empty() && reason[0] >= 'a' && reason[0] <= 'z') reason[0] = static_cast<char>(reason[0] - 'a' + 'A');
  return std::string(what) + path_ + "\n" + reason;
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

std::optional<FileIdentity> identityOfPath(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return identityOf(st);
}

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

}  // namespace tp
