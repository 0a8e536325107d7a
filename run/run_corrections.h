// The steps of a run that asks for a post-transformation correction
// (--correction): the comparison of the corrections after the accuracy
// analysis, the correction the results stage uses, and the file of
// collocation's mean errors beside the results.  A run that asks for none
// does nothing here but remove a file of mean errors that an earlier run
// left (it would not belong to the new results).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "apply/saved_fit.h"
#include "diagnosis/diagnosis_stage.h"
#include "fit/fit_report.h"
#include "points/control_points.h"
#include "points/point_tables.h"
#include "results/post_correction.h"

namespace tp {

class RunCorrections {
 public:
  // folder: the working folder as the protocol shows it.
  RunCorrections(const CorrectionRequest& request, std::string folder);
  ~RunCorrections();

  // After the accuracy analysis, before the diagnosis stage's: fits and
  // compares the corrections, gives the diagnosis stage the section of
  // Analiza.tra and the warnings.  Nothing unless asked.
  void afterAnalysis(const PointTables& tables, const ControlPointSet& set, const SettledSettings& settings,
                     const FitResult& fit, DiagnosisStage& diagnosis, int threads);

  // For the results stage: nullptr unless asked (Hausbrandt, as specified).
  const PostCorrection* correction() const { return correction_.get(); }

  // After the five outputs are complete: writes xy_sk1m.tra when asked
  // and possible (whole or not at all), else removes an earlier one.  A
  // failure is no failure of the run: it is added to the warnings.
  void writeFiles(std::vector<std::string>& warnings);

  // Into the saved transformation: the correction used and its constants,
  // when the run asked for a correction (nothing otherwise).
  void record(SavedFit& fit) const;

  // What the run says of the choice of `auto` (UTF-8), empty otherwise.
  const std::string& choiceMessage() const { return choice_; }

 private:
  CorrectionRequest request_;
  std::string folder_;
  std::unique_ptr<PostCorrection> correction_;
  std::string meanErrors_;  // xy_sk1m.tra
  bool write_ = false;
  std::string choice_;
};

}  // namespace tp
