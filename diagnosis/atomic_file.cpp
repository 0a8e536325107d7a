#include "diagnosis/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "text/text_files.h"

namespace tp {

void writeFileAtomically(const std::string& shownPath, std::string_view bytes) {
  const auto path = fileSystemPath(shownPath);
  if (!path) throw FileError(FileError::Operation::Open, shownPath, ENOENT);
  std::string temp = *path + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) throw FileError(FileError::Operation::Open, shownPath, errno);
  auto fail = [&](FileError::Operation op, int error) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw FileError(op, shownPath, error);
  };
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t k = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (k < 0) {
      if (errno == EINTR) continue;
      fail(FileError::Operation::Write, errno);
    }
    done += static_cast<std::size_t>(k);
  }
  // mkstemp makes 0600: the file keeps the permissions it had, a new one
  // gets rw-r--r-- (umask is process-wide state and is not read here, since
  // reading it means setting it, which would race with other threads).
  struct stat old {};
  const mode_t mode = ::stat(path->c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  if (::fchmod(fd, mode) != 0) fail(FileError::Operation::Write, errno);
  if (::fsync(fd) != 0) fail(FileError::Operation::Write, errno);
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    throw FileError(FileError::Operation::Close, shownPath, error);
  }
  if (std::rename(temp.c_str(), path->c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    throw FileError(FileError::Operation::Write, shownPath, error);
  }
}

}  // namespace tp
