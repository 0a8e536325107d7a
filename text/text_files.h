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
  // The Polish message: what failed, the file as shown, and the system's
  // reason (in the user's language where the system has it).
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

// An output text file written through a buffer.  Lines are given as
// Windows-1250 bytes without their end; the file adds CR LF.  Every
// failure throws FileError.
//
// The outputs of a run are made with create() in the working folder: each
// is written to a new temporary file beside its name (".<name>.XXXXXX")
// and only put under its name by commit() once the whole run has been
// written, so whatever stood at the name before (a symbolic link, a hard
// link shared with another file, a FIFO) is replaced and never followed or
// written through, and a run that fails leaves the name as it was.  When
// the folder admits no new file but the old output can be written (a
// shared folder), the old regular file is rewritten in place instead,
// opened without following a link.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Another file an output must not be: it is refused before anything is
  // written to it.
  struct Protected {
    FileIdentity file;
    std::string name;  // as the message names it: "wykaz xy1", "plik Protokol.tra"
  };

  // Creates or empties the file at the path as it stands (links followed):
  // for files that are not outputs of a run in a working folder.  An
  // output that is the same file as a protected one is refused before it
  // is emptied; so is a FIFO nobody reads.
  void open(const std::string& shownPath, const std::vector<Protected>& keep = {});

  // An output of a run: name (no "/") in the folder open as folderFd.  A
  // directory at the name, or an existing file the user may not write (a
  // read-only output is kept, not replaced), is refused.  Nothing at the
  // name changes until start() (in place) or commit() (replaced).  In the
  // in-place case a file that is not a regular one or is one of keep is
  // refused.
  void create(int folderFd, const std::string& name, const std::string& shownPath,
              const std::vector<Protected>& keep = {});
  // Empties a file rewritten in place; nothing for a temporary one.
  void start();
  // True when the old file is rewritten in place.
  bool inPlace() const { return inPlace_; }
  FileIdentity identity() const { return identity_; }

  // Appends the bytes and CR LF.
  void line(std::string_view bytes);
  // Appends bytes as they stand (for blocks that already hold CR LF).
  void write(std::string_view bytes);
  // Writes what is buffered and closes; throws on a write or close error.
  void close();
  // Writes what is buffered, forces it to the disk and closes; a file that
  // lost its last name meanwhile (the folder was removed) is an error.
  void finish();
  // Puts a finished temporary file under its name (replacing what stood
  // there); nothing for a file written in place.
  void commit();
  // Closes without reporting anything (after another file's error) and
  // removes a temporary file that was not committed.
  void abandon() noexcept;
  bool isOpen() const { return fd_ >= 0; }
  const std::string& shownPath() const { return path_; }

 private:
  void flush();
  void adopt(int fd);
  int fd_ = -1;
  int folderFd_ = -1;      // the folder of a temporary file (not owned)
  std::string name_;       // its name in the folder
  std::string tempName_;   // the temporary file, empty once committed
  bool inPlace_ = false;
  std::string path_;
  std::string buffer_;
  FileIdentity identity_;
};

}  // namespace tp
