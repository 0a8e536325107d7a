// The working file set: the seven files of a run in the working folder.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tp {

// Entries of the working file set, in their fixed order.
enum WorkFile : int { kXy1 = 0, kXy2, kProtokol, kXyTra, kXySkTra, kXySk1Tra, kErrTra, kWorkFileCount };

// The working folder followed by one of the seven fixed suffixes.
//
// A backslash in the folder text is a folder separator (a file is opened
// with every backslash read as "/"), so the folder and the paths are kept
// with "/" in its place: what the user sees and what the protocol shows
// is the path that is opened.  Nothing else is normalised (a folder that
// ends with "/" gives paths with "//").
struct WorkFileSet {
  // The folder as it is shown and written into the protocol: UTF-8, each
  // byte that is not part of a UTF-8 character given as its Windows-1250
  // character, so that converting the text to Windows-1250 gives the
  // folder's own bytes back.
  std::string folder;
  // The paths as the file system names them (the folder's own bytes).
  std::array<std::string, kWorkFileCount> path;
  std::array<std::int32_t, kWorkFileCount> exists{};  // 1 when the file existed at the last activation
};

// The fixed suffixes "/xy1" ... "/err.tra".
const char* workFileSuffix(WorkFile f);

// The folder text with every backslash replaced by "/".
std::string withForwardSlashes(std::string_view folder);

// Bytes as a UTF-8 text to show: UTF-8 characters as they stand, every
// other byte as its Windows-1250 character.
std::string shownText(std::string_view bytes);

// Builds the seven paths from the folder text (backslashes as "/") by
// plain concatenation and sets every exists flag to 0.
WorkFileSet buildWorkFileSet(const std::string& folder);

// Sets each exists flag from the file system (entries 1 to 7 in order).
void refreshExistsFlags(WorkFileSet& set);

// Every file a run reads or writes in the working folder (the paths as in
// the set): the seven, wykluczone, Analiza.tra and the lock file that
// stands in for the folder lock where the file system has none.  Another
// command's output must be none of them.
std::vector<std::string> runFilePaths(const WorkFileSet& set);

// What a killed run (or another killed writer) left in the working folder:
// a half-done switch of its outputs is finished, its temporaries are
// removed (text/output_set.h).  The main window does it whenever it shows
// the folder, so that the panels never show a mix of two runs' files.
void finishInterruptedWrites(const WorkFileSet& set);

}  // namespace tp
