#include "run/run_corrections.h"

#include <cerrno>
#include <cstdio>

#include "results/correction_texts.h"
#include "text/field_formats.h"
#include "text/output_file.h"
#include "text/text_files.h"

namespace tp {

RunCorrections::RunCorrections(const CorrectionRequest& request, std::string folder)
    : request_(request), folder_(std::move(folder)) {}

RunCorrections::~RunCorrections() = default;

void RunCorrections::afterAnalysis(const PointTables& tables, const ControlPointSet& set,
                                   const SettledSettings& settings, const FitResult& fit, DiagnosisStage& diagnosis,
                                   int threads) {
  if (!request_.given) return;
  correction_ = std::make_unique<PostCorrection>(request_, fit, tables, set, threads);
  std::vector<std::string> warnings = correction_->warnings();
  if (request_.meanErrorFile) {
    if (correction_->hasMeanErrors()) {
      // With no transformed point beyond the control points the file is
      // empty, as xy_sk1.tra is then.
      meanErrors_ = meanErrorFile(*correction_, tables, settings.decimals);
      write_ = true;
    } else {
      warnings.push_back(std::string("Nie zapisano pliku ") + kMeanErrorFileName +
                         ": błędy średnie korekt daje tylko kolokacja, a użyto korekty " +
                         correctionLabel(correction_->usedKind()) + ".");
    }
  }
  if (correction_->chosenAutomatically())
    for (const CorrectionFigure& f : correction_->figures())
      if (f.kind == correction_->usedKind())
        choice_ = "Korekta wybrana sprawdzianem krzyżowym (--correction auto): " + correctionLabel(f.kind) +
                  ", RMS LOO = " + fixed(f.looRms, 0, settings.decimals) + " m.";
  diagnosis.addCorrections(correctionSection(*correction_, tables, settings.decimals), warnings);
}

void RunCorrections::record(SavedFit& fit) const {
  if (!correction_) return;
  vexfit_correction_params p{};
  p.size = sizeof p;
  if (vexfit_correction_params_of(correction_->usedHandle(), &p) != VEXFIT_OK) return;
  SavedCorrection& c = fit.correction;
  c.recorded = true;
  c.kind = p.kind;
  c.covariance = p.covariance;
  c.c0 = p.c0;
  c.length = p.length;
  c.noise = p.noise;
  c.smoothing = p.smoothing;
}

void RunCorrections::writeFiles(std::vector<std::string>& warnings) {
  const std::string shown = folder_ + "\\" + kMeanErrorFileName;
  if (!write_) {
    if (const auto path = fileSystemPath(shown)) std::remove(path->c_str());
    return;
  }
  try {
    const auto path = fileSystemPath(shown);
    if (!path) throw FileError(FileError::Operation::Open, shown, ENOENT);
    writeWholeFile(*path, shown, meanErrors_, Naming::Program);
  } catch (const FileError& e) {
    warnings.push_back(std::string("Nie zapisano pliku ") + kMeanErrorFileName +
                       " (pozostałe pliki wynikowe są kompletne): " + e.message());
  }
}

}  // namespace tp
