// The command line of transformacja.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "apply/layer_choice.h"
#include "diagnosis/diagnosis_stage.h"
#include "fit/run_settings.h"
#include "results/correction_choice.h"

namespace tp {

struct CommandLine {
  enum class Action { Windows, Run, Apply, Export, Help, Version, UsageError };
  Action action = Action::Windows;
  std::optional<std::string> folder;  // --folder DIR: instead of promerix.ini
  RunSettings settings;               // --model, --degree, --decimals (with --run)
  int threads = 0;                    // --threads N (with --run); 0 = all cores
  // --exclude NAME,..., --snoop, --alpha A, --tolerance, --compare (with --run)
  DiagnosisOptions diagnosis;
  CorrectionRequest correction;       // --correction KIND, --mean-errors (with --run)
  std::string error;                  // what was wrong, for UsageError

  // --save FILE (with --run): the fitted transformation, with --s_srs and
  // --t_srs recorded in it.  Both systems on a run: the primary
  // coordinates are converted from sourceCrs into targetCrs with PROJ
  // before the matching (convert); one of them alone only labels the
  // saved file, which it then needs.
  std::optional<std::string> saveFile;
  std::string sourceCrs, targetCrs;
  bool convert = false;
  // --report FILE.pdf (with --run): the report of the run; --author and
  // --object fill its head (the author by default from promerix.ini).
  std::optional<std::string> reportFile;
  std::optional<std::string> author;
  std::string object;
  // --apply FILE --in IN --out OUT: a saved transformation applied to a
  // list or a vector dataset.  targetCrs (--t_srs): the results
  // reprojected into it; decimals 0..9 (lists: default the saved run's).
  std::string applyFile, inPath, outPath, driver;
  bool noHausbrandt = false, quiet = false;
  std::optional<int> applyDecimals;
  // --a_srs (the system of the results), --reproject-input,
  // --ignore-input-srs, --xy-fields X,Y, --margin M, --no-extrapolation.
  std::string assignedCrs, xyFields;
  bool reprojectInput = false, ignoreInputCrs = false, noExtrapolation = false;
  std::optional<double> margin;
  // --layer NAME (again for more), -where, -sql, -dialect, -nln.
  LayerChoice choice;
  // A raster (a scanned sheet) on --apply: --pixels (xy1 holds the scan's
  // column and row; also with --export), --res M, --resampling NAME,
  // --et PX, --no-overviews.
  bool pixels = false, noOverviews = false;
  std::optional<double> resolution, maxError;
  std::string resampling;
  // --export FILE with --pipeline, --gcp, --points, --world and
  // --source-world: the saved transformation for other programs.
  std::string exportFile, pipelineOut, gcpOut, pointsOut, worldOut, sourceWorld;
};

// Parses the arguments after the program name.
CommandLine parseCommandLine(const std::vector<std::string>& args);

// The usage text (UTF-8).
std::string usageText();

}  // namespace tp
