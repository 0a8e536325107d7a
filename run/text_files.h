// Files of a run.  Paths are texts as the user sees them (the working
// folder plus a suffix such as "\xy1"); when a file is opened every
// backslash becomes "/" (here a backslash would be an ordinary file-name
// character), and a path that begins with a drive letter and a colon
// (the default "c:\") names no file on this system.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tp {

// The file-system path for a shown path, or nothing when it names no file.
std::optional<std::string> fileSystemPath(std::string_view shown);

// True when a regular file or anything else that can be opened exists at
// the shown path (the existence test of the main window).
bool shownPathExists(std::string_view shown);

// A failed operation of the operating system on one file.  The run stops
// at once; the driver reports it in a message box naming the file and the
// system's reason.
class FileError : public std::runtime_error {
 public:
  enum class Operation { Open, Read, Write, Close };
  FileError(Operation op, std::string shownPath, int error);

  Operation operation() const { return op_; }
  const std::string& shownPath() const { return path_; }
  int error() const { return error_; }
  // The Polish message: what failed, the file as shown, and the system's
  // reason (in the user's language where the system has it).
  std::string message() const;

 private:
  Operation op_;
  std::string path_;
  int error_;
};

// A list opened for reading, delivered in raw byte chunks.
class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens the shown path; throws FileError.
  void open(const std::string& shownPath);
  // Reads up to cap bytes; returns 0 at the end of the file.  Throws
  // FileError on a read error.
  std::size_t read(char* buffer, std::size_t cap);
  void close();
  bool isOpen() const { return fd_ >= 0; }
  const std::string& shownPath() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

// An output text file, created or emptied when opened, written through a
// buffer.  Lines are given as Windows-1250 bytes without their end; the
// file adds CR LF.  Every failure throws FileError.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void open(const std::string& shownPath);
  // Appends the bytes and CR LF.
  void line(std::string_view bytes);
  // Appends bytes as they stand (for blocks that already hold CR LF).
  void write(std::string_view bytes);
  // Writes what is buffered and closes; throws on a write or close error.
  void close();
  // Closes without reporting anything (after another file's error).
  void abandon() noexcept;
  bool isOpen() const { return fd_ >= 0; }
  const std::string& shownPath() const { return path_; }

 private:
  void flush();
  int fd_ = -1;
  std::string path_;
  std::string buffer_;
};

}  // namespace tp
