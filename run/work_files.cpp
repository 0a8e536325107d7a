#include "run/work_files.h"

#include "text/text_files.h"

namespace tp {

const char* workFileSuffix(WorkFile f) {
  static const char* const kSuffix[kWorkFileCount] = {
      "\\xy1", "\\xy2", "\\Protokol.tra", "\\xy.tra", "\\xy_sk.tra", "\\xy_sk1.tra", "\\err.tra"};
  return kSuffix[f];
}

WorkFileSet buildWorkFileSet(const std::string& folder) {
  WorkFileSet set;
  set.folder = folder;
  for (int f = 0; f < kWorkFileCount; ++f) set.path[f] = folder + workFileSuffix(static_cast<WorkFile>(f));
  return set;
}

void refreshExistsFlags(WorkFileSet& set) {
  for (int f = 0; f < kWorkFileCount; ++f) set.exists[f] = shownPathExists(set.path[f]) ? 1 : 0;
}

}  // namespace tp
