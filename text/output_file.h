// Every file the program writes, written one way.
//
// The rules, whoever writes (the run's outputs and Analiza.tra, --save,
// --apply, the document window, the settings file):
//
// - The text goes to a new temporary file beside the name (a marked name,
//   see text/temporary_names.h), which is forced to the disk and only then
//   renamed over the name, and the folder's entry is forced to the disk
//   too: the name holds either the old file or the whole new one, and a
//   failed or abandoned write leaves the old file as it was.
// - A link at the name is never followed: the name gets the new regular
//   file and whatever the link pointed to stays as it was.  So does a hard
//   link: the other names of the old file keep its old bytes.
// - A regular file the user may not write, or one with no write
//   permission for anybody (as root too), is refused before anything is
//   written.  A folder at the name is refused.
// - The new file keeps the permissions of the file it replaces (and its
//   owner and group where the system lets the user give them); a new name
//   gets the permissions of the user's umask.
// - A character device or a FIFO at a path the user named (or a link to
//   one) is what the user asked to write to: it is written directly, never
//   renamed over (/dev/null stays a device).  A FIFO without a reader is an
//   error, not a wait.  At a name the program gives its own file (the
//   run's outputs) anything that is no folder is replaced.
// - Where no new file can be made beside the name (a folder the user may
//   not write, or a sticky folder where the old file is another user's),
//   an existing regular file is written in place, opened without
//   following a link: a whole text with its room reserved first and the
//   old bytes written back after a failure; a streamed output is emptied
//   when its writing starts.
// - The temporaries a killed process left in the folder are removed by
//   the next writer, and a half-done switch of a set of files
//   (text/output_set.h) is finished first.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/text_files.h"

namespace tp {

// Who gave the name of an output.
enum class Naming {
  Program,  // the program's own file under a fixed name
  User,     // a path the user gave
};

// An output text file written through a buffer.  Lines are given as
// Windows-1250 bytes without their end; the file adds CR LF.  Every
// failure throws FileError.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Another file an output must not be: it is refused before anything is
  // written to it where the writing would go into that file itself (in
  // place, or directly); a new file put under the name leaves it alone.
  struct Protected {
    FileIdentity file;
    std::string name;  // as the message names it: "wykaz xy1", "plik Protokol.tra"
  };

  // The file name (no "/") in the folder open as folderFd (not owned; it
  // must stay open until the file is committed or abandoned).  Nothing at
  // the name changes until start() (in place) or commit().  cleanFolder:
  // first remove what killed writers left in the folder (a set does that
  // once for all its files).
  void create(int folderFd, const std::string& name, const std::string& shownPath, Naming naming,
              const std::vector<Protected>& keep = {}, bool cleanFolder = true);
  // The same for a file-system path: the links of its folder part are
  // followed, its last name is the name.
  void create(const std::string& path, const std::string& shownPath, Naming naming,
              const std::vector<Protected>& keep = {});
  // A file on its own by its shown path (text/text_files.h), named by the
  // user; close() puts it under its name.
  void open(const std::string& shownPath, const std::vector<Protected>& keep = {});

  // An output into a descriptor the caller opened and keeps (a pipe, a
  // memory file): written directly from its start, a regular file emptied
  // first; nothing is replaced.  The descriptor is duplicated.
  void attach(int fd, const std::string& shownPath);

  // Empties a file rewritten in place; nothing otherwise.
  void start();
  // True when the old file is rewritten in place.
  bool inPlace() const { return mode_ == Mode::InPlace; }
  // True when a device or FIFO is written directly.
  bool direct() const { return mode_ == Mode::Direct; }
  FileIdentity identity() const { return identity_; }

  // Appends the bytes and CR LF.
  void line(std::string_view bytes);
  // Appends bytes as they stand (for blocks that already hold CR LF).
  void write(std::string_view bytes);
  // Writes what is buffered, forces it to the disk and closes; a file that
  // lost its last name meanwhile (the folder was removed) is an error.
  void finish();
  // Puts a finished temporary file under its name (replacing what stood
  // there) and, unless told not to, forces the folder's entry to the disk;
  // nothing for a file written in place or directly.
  void commit(bool syncFolder = true);
  // finish() and commit().
  void close();
  // Closes without reporting anything (after another file's error) and
  // removes a temporary file that was not committed.
  void abandon() noexcept;

  bool isOpen() const { return fd_ >= 0; }
  const std::string& shownPath() const { return path_; }
  const std::string& name() const { return name_; }
  // The temporary file's name in the folder; empty when there is none (in
  // place, direct, or committed).
  const std::string& temporaryName() const { return tempName_; }

 private:
  friend void writeWholeFile(const std::string&, const std::string&, std::string_view, Naming,
                             const std::vector<Protected>&);
  enum class Mode { Temporary, InPlace, Direct };
  void flush();
  void put(std::string_view bytes);
  void adopt(int fd, Mode mode);
  void openInPlace(const std::vector<Protected>& keep);
  void openDirect(const std::vector<Protected>& keep);
  void rewriteInPlace(std::string_view bytes);
  int fd_ = -1;
  int folderFd_ = -1;      // the folder of the file
  bool ownsFolder_ = false;
  std::string name_;       // its name in the folder
  std::string tempName_;   // the temporary file, empty once committed
  Mode mode_ = Mode::Temporary;
  bool finished_ = false;
  // The file replaced: its permissions and owner go to the new one.
  bool replaces_ = false;
  unsigned mode_bits_ = 0;
  unsigned owner_ = 0, group_ = 0;
  std::string path_;
  std::string buffer_;
  FileIdentity identity_;
};

// The path of the file that the symbolic links at path lead to (a link's
// relative target taken from the link's folder); path itself when no link
// stands there.  A file the user keeps under a link of its own (a settings
// file linked from a folder of such files) is then written at its target
// by the rules above, and the link stays.  The target need not exist.
// Throws FileError (ELOOP) after 40 links.
std::string pathThroughLinks(const std::string& path);

// Writes a whole text (bytes as they stand) to a file-system path by the
// rules above; shownPath names it in messages.  Throws FileError.
void writeWholeFile(const std::string& path, const std::string& shownPath, std::string_view bytes, Naming naming,
                    const std::vector<OutputFile::Protected>& keep = {});

}  // namespace tp
