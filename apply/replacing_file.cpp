#include "apply/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "apply/apply_error.h"

namespace tp {

std::string systemReason(int e) { return std::strerror(e); }

bool identityOf(const std::string& path, FileIdentity& out) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  out.device = st.st_dev;
  out.inode = st.st_ino;
  return true;
}

namespace {

constexpr std::size_t kBuffer = 1 << 20;

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

ReplacingFile::~ReplacingFile() { abandon(); }

void ReplacingFile::open(const std::string& path, const std::vector<FileIdentity>& keep) {
  abandon();
  FileIdentity target;
  if (identityOf(path, target)) {
    for (const FileIdentity& k : keep)
      if (k == target) throw ApplyError("plik wynikowy " + path + " jest plikiem wejściowym (lub dowiązaniem do niego); nie nadpisuję go", 2);
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      throw ApplyError("plik wynikowy " + path + " jest folderem", 2);
  }
  path_ = path;
  std::string pattern = folderOf(path) + "/." + baseOf(path) + ".tmp-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd_ = ::mkstemp(name.data());
  if (fd_ < 0) {
    const int e = errno;
    throw ApplyError("nie można utworzyć pliku tymczasowego obok " + path + ": " + systemReason(e), 3);
  }
  temp_.assign(name.data());
  // mkstemp gives 0600; a finished output gets the permissions any new file gets.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd_, 0666 & ~mask);
  buffer_.reserve(kBuffer);
}

void ReplacingFile::fail(const char* what, int e) {
  const std::string message = std::string(what) + " " + path_ + ": " + systemReason(e);
  abandon();
  throw ApplyError(message, 3);
}

void ReplacingFile::flush() {
  const char* p = buffer_.data();
  std::size_t left = buffer_.size();
  while (left > 0) {
    const ssize_t w = ::write(fd_, p, left);
    if (w < 0) {
      if (errno == EINTR) continue;
      fail("błąd zapisu pliku", errno);
    }
    p += w;
    left -= static_cast<std::size_t>(w);
  }
  buffer_.clear();
}

void ReplacingFile::write(std::string_view bytes) {
  if (fd_ < 0) return;
  if (buffer_.size() + bytes.size() > kBuffer) {
    flush();
    if (bytes.size() >= kBuffer) {
      buffer_.assign(bytes);
      flush();
      return;
    }
  }
  buffer_.append(bytes);
}

void ReplacingFile::commit() {
  if (fd_ < 0) return;
  flush();
  if (::fsync(fd_) != 0 && errno != EINVAL) fail("błąd zapisu pliku", errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    const int e = errno;
    fd_ = -1;
    ::unlink(temp_.c_str());
    temp_.clear();
    throw ApplyError("błąd zapisu pliku " + path_ + ": " + systemReason(e), 3);
  }
  if (::rename(temp_.c_str(), path_.c_str()) != 0) {
    const int e = errno;
    ::unlink(temp_.c_str());
    temp_.clear();
    throw ApplyError("nie można zapisać pliku " + path_ + ": " + systemReason(e), 3);
  }
  temp_.clear();
}

void ReplacingFile::abandon() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  buffer_.clear();
}

}  // namespace tp
