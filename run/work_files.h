// The working file set: the seven files of a run in the working folder.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tp {

// Entries of the working file set, in their fixed order.
enum WorkFile : int { kXy1 = 0, kXy2, kProtokol, kXyTra, kXySkTra, kXySk1Tra, kErrTra, kWorkFileCount };

// The working folder text followed by one of the seven fixed suffixes.
// Texts are UTF-8, shown to the user as they stand (backslashes included).
struct WorkFileSet {
  std::string folder;
  std::array<std::string, kWorkFileCount> path;
  std::array<std::int32_t, kWorkFileCount> exists{};  // 1 when the file existed at the last activation
};

// The fixed suffixes "\xy1" ... "\err.tra".
const char* workFileSuffix(WorkFile f);

// Builds the seven paths from the folder text by plain concatenation and
// sets every exists flag to 0.
WorkFileSet buildWorkFileSet(const std::string& folder);

// Sets each exists flag from the file system (entries 1 to 7 in order).
void refreshExistsFlags(WorkFileSet& set);

}  // namespace tp
