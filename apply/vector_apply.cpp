#include "apply/vector_apply.h"

#include <sys/stat.h>

#include "apply/geodata_module.h"
#include "apply/vector_formats.h"

namespace tp {

bool looksLikeVectorDataset(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  return vectorDriverForName(path) != nullptr;
}

VectorApplySummary applyToDataset(const Transformation& t, const std::string& in, const std::string& out,
                                  const VectorApplyOptions& options, Progress& progress) {
  VectorApplySummary summary;
  throwIfFailed(geodataModule().applyToDataset(t, in, out, options, progress, summary));
  return summary;
}

}  // namespace tp
