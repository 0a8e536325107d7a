// Several files of one folder put under their names together: the run's
// six outputs, the files of one vector dataset.
//
// Renaming six files one by one takes milliseconds, and a process killed
// between two renames would leave a mix of two sets.  So the set is put in
// place in steps that can be finished by somebody else:
//
//   1. every member is written to its temporary file and forced to the
//      disk (OutputFile::finish);
//   2. a journal that names the complete set (each temporary with its
//      name and the file it is, each old file the new set does not have)
//      is written into the folder under a marked temporary name of this
//      process and forced to the disk with the folder's entry;
//   3. the members are renamed over their names, the old files the set
//      lacks are removed, the folder is forced to the disk;
//   4. the journal is removed.
//
// A process killed before step 2 is complete leaves the old set and its
// temporaries (removed by the next writer).  Killed later, it leaves a
// journal that the next writer in the folder (cleanUpFolder: the next run,
// or the main window when it shows that folder) follows to the end.  The
// names therefore hold the whole old set or the whole new one, once the
// folder has been cleaned up.
#pragma once

#include <string>
#include <vector>

#include "text/output_file.h"

namespace tp {

class OutputSet {
 public:
  // The folder open as folderFd (not owned), shown as shownFolder in the
  // messages.
  OutputSet(int folderFd, std::string shownFolder) : folderFd_(folderFd), shownFolder_(std::move(shownFolder)) {}
  ~OutputSet();
  OutputSet(const OutputSet&) = delete;
  OutputSet& operator=(const OutputSet&) = delete;

  // A member, created in the set's folder (with cleanFolder false: the
  // folder is cleaned up once, before the first member).
  void add(OutputFile& member) { members_.push_back({&member, {}, {}}); }
  // A member written by somebody else (a file or folder that a library
  // wrote): from is its path relative to the set's folder, a temporary
  // name or an entry of a temporary folder ("<temporary>/<entry>"); it is
  // renamed to name.  It must be on the disk already.
  void add(const std::string& from, const std::string& name) { members_.push_back({nullptr, from, name}); }
  // An old file that the new set does not have: removed with the switch.
  void removeWith(const std::string& name) { removed_.push_back(name); }

  // Steps 1 to 4 above.  Throws FileError; after a failure in step 1 or 2
  // the old set is untouched (the temporaries are the caller's to abandon),
  // after one in step 3 the journal stays for the next writer to finish.
  void commit();
  // True once step 3 has begun: the names no longer hold the old set alone.
  bool switching() const { return switching_; }

 private:
  int folderFd_;
  std::string shownFolder_;
  struct Member {
    OutputFile* file;  // or null for one given by its path
    std::string from, name;
  };
  std::vector<Member> members_;
  std::vector<std::string> removed_;
  std::string journal_;  // its name while it exists
  bool switching_ = false;
};

// Forces a file, or a folder with everything in it, to the disk (a file or
// folder another library wrote, before it becomes a member of a set).
// Throws FileError naming shownPath.
void syncTree(int folderFd, const std::string& name, const std::string& shownPath, int depth = 0);

// What a folder was left with by writers that were killed.
struct Leftovers {
  int setsFinished = 0;   // journals followed to their end
  int setsAbandoned = 0;  // incomplete journals (the old set stayed)
};

// Finishes the half-done switches of killed processes in the folder open
// as folderFd, then removes their temporaries (text/temporary_names.h).
// Errors are ignored: what cannot be done now is left for a later writer.
Leftovers cleanUpFolder(int folderFd) noexcept;

// The same for a folder given by its file-system path.
Leftovers cleanUpFolder(const std::string& folder) noexcept;

}  // namespace tp
