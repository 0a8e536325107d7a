// An output file written under a temporary name in its own folder and
// renamed over the final name only when everything is written: a reader
// never sees a partial file under the final name, and a failed or
// abandoned write leaves the file that was there before untouched.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/text_files.h"

namespace tp {

// The file a path names (links followed), or nothing when it does not exist.
bool identityOf(const std::string& path, FileIdentity& out);

class ReplacingFile {
 public:
  ReplacingFile() = default;
  ~ReplacingFile();  // abandons an uncommitted file
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Creates the temporary file beside path.  Refuses (ApplyError, status 2)
  // a path that is another name of one of the protected files, and throws
  // ApplyError (status 3) when the folder takes no new file.
  void open(const std::string& path, const std::vector<FileIdentity>& keep = {});
  void write(std::string_view bytes);
  // Writes what is buffered, syncs, closes and renames over the final
  // name; throws ApplyError (3) on any failure, after removing the
  // temporary file.
  void commit();
  // Closes and removes the temporary file (nothing thrown).
  void abandon() noexcept;
  const std::string& path() const { return path_; }
  const std::string& temporaryPath() const { return temp_; }

 private:
  void flush();
  [[noreturn]] void fail(const char* what, int e);
  int fd_ = -1;
  std::string path_, temp_, buffer_;
};

}  // namespace tp
