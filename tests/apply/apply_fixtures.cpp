#include "apply_fixtures.h"

#include <filesystem>

#include "null_frontend.h"
#include "run/work_files.h"

namespace tp::testsupport {

SavedFit runExample(const std::string& name, const TempFolder& folder, RunSettings settings, RunWorkspace& ws) {
  for (const char* f : {"xy1", "xy2"})
    std::filesystem::copy_file(std::string(TP_EXAMPLES_DIR) + "/" + name + "/" + f, folder / f,
                               std::filesystem::copy_options::overwrite_existing);
  WorkFileSet files = buildWorkFileSet(folder.path().string());
  refreshExistsFlags(files);
  NullFrontend fe;
  SavedFit record;
  record.unknowns = -1;
  RunOptions options;
  options.fitRecord = &record;
  runTransformation(settleSettings(settings), files, fe, ws, options);
  record.program = "transformacja test";
  record.created = "2026-12-24T00:00:00Z";
  record.xy1Sha256 = std::string(64, 'a');
  record.xy2Sha256 = std::string(64, 'b');
  return record;
}


}  // namespace tp::testsupport
