// Files of a run.  Paths are texts as the user sees them (the working
// folder plus a suffix such as "\xy1"); when a file is opened every
// backslash becomes "/" (here a backslash would be an ordinary file-name
// character), and a path that begins with a drive letter and a colon
// (the default "c:\") names no file on this system.
#pragma once

#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tp {

// The file-system path for a shown path, or nothing when it names no file.
std::optional<std::string> fileSystemPath(std::string_view shown);

// True when a regular file or anything else that can be opened exists at
// the shown path (the existence test of the main window).
bool shownPathExists(std::string_view shown);

// The system's reason for errno error in Polish, whatever the locale
// (text/system_reasons.h), lower case; for a value outside that table the
// system's own text in the language of the user's environment.
std::string systemReason(int error);

// A failed operation of the operating system on one file.  The run stops
// at once; the driver reports it in a message box naming the file and the
// system's reason.
class FileError : public std::runtime_error {
 public:
  enum class Operation { Open, Read, Write, Close, Replace };
  FileError(Operation op, std::string shownPath, int error);
  // A failure the program itself detects; reason is shown instead of the
  // system's text.
  FileError(Operation op, std::string shownPath, std::string reason);

  Operation operation() const { return op_; }
  const std::string& shownPath() const { return path_; }
  int error() const { return error_; }
  // The Polish message: what failed, the file as shown, and on a line of
  // its own the reason (the system's, see systemReason, as a sentence).
  std::string message() const;

 private:
  Operation op_;
  std::string path_;
  int error_;
  std::string reason_;
};

// Which file an open descriptor refers to, whatever name it was opened by.
struct FileIdentity {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The file a file-system path names (links followed), or nothing when
// nothing is there.
std::optional<FileIdentity> identityOfPath(const std::string& path);

// A list opened for reading, delivered in raw byte chunks.
class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens the shown path; throws FileError.  Only a regular file is a
  // list: a FIFO (which would wait for a writer), a device such as
  // /dev/zero (which never ends) or a socket is refused.
  void open(const std::string& shownPath);
  FileIdentity identity() const { return identity_; }
  // Reads up to cap bytes; returns 0 at the end of the file.  Throws
  // FileError on a read error.
  std::size_t read(char* buffer, std::size_t cap);
  void close();
  bool isOpen() const { return fd_ >= 0; }
  const std::string& shownPath() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
  FileIdentity identity_;
};

}  // namespace tp
