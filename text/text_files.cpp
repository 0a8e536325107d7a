#include "text/text_files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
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
  // a translation; the process's own locale is left alone.
  locale_t loc = ::newlocale(LC_MESSAGES_MASK, "", static_cast<locale_t>(0));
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
}

OutputFile::~OutputFile() { abandon(); }

void OutputFile::open(const std::string& shownPath, std::initializer_list<Protected> keep) {
  abandon();
  path_ = shownPath;
  auto p = fileSystemPath(shownPath);
  if (!p) throw FileError(FileError::Operation::Open, shownPath, ENOENT);
  // Opened without emptying it first: it is emptied only once it is known
  // not to be one of the lists.  O_NONBLOCK makes a FIFO without a reader
  // fail at once instead of waiting.
  int fd = ::open(p->c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) throw FileError(FileError::Operation::Open, shownPath, errno);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    int e = errno;
    ::close(fd);
    throw FileError(FileError::Operation::Open, shownPath, e);
  }
  for (const Protected& k : keep) {
    if (identityOf(st) == k.file) {
      ::close(fd);
      throw FileError(FileError::Operation::Open, shownPath,
                      std::string("to ten sam plik co wykaz ") + k.name + " (wykaz nie zostanie nadpisany)");
    }
  }
  if (S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) {
    int e = errno;
    ::close(fd);
    throw FileError(FileError::Operation::Open, shownPath, e);
  }
  clearNonBlocking(fd);
  fd_ = fd;
  buffer_.clear();
  buffer_.reserve(kOutputBuffer + 256);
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

void OutputFile::abandon() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  buffer_.clear();
}

}  // namespace tp
