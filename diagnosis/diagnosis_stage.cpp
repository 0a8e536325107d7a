#include "diagnosis/diagnosis_stage.h"

#include <string>
#include <system_error>
#include <unordered_set>

#include "diagnosis/check_point_table.h"
#include "diagnosis/input_warnings.h"
#include "points/common_points.h"
#include "text/cp1250.h"
#include "text/field_formats.h"
#include "text/text_files.h"

namespace tp {

DiagnosisPaths diagnosisPaths(const std::string& folder) {
  return {folder, folder + "\\wykluczone", folder + "\\Analiza.tra"};
}

namespace {

// What the surveyor is told besides Analiza.tra when data snooping did not
// end by itself.
void addSnoopingWarnings(const SnoopingReport& s, std::vector<std::string>& out) {
  if (s.end == SnoopingEnd::Limit)
    out.push_back("Wykrywanie błędów grubych przerwano po " + integer(static_cast<long long>(s.steps.size())) +
                  " krokach: punkty podejrzane pozostały (model może być za prosty dla tych danych); " +
                  (s.applied ? "usunięte punkty wykluczono z obliczenia" : "szczegóły w pliku Analiza.tra") + ".");
  else if (s.end == SnoopingEnd::Failed && s.applied)
    out.push_back("Wykrywania błędów grubych (--snoop) nie wykonano: biblioteka nie wyznaczyła transformacji "
                  "punktów dostosowania; żadnego punktu nie wykluczono z tego powodu.");
}

}  // namespace

DiagnosisStage::DiagnosisStage(DiagnosisPaths paths, DiagnosisOptions options)
    : paths_(std::move(paths)), options_(std::move(options)) {
  if (!options_.enabled) return;
  if (options_.exclusionFile)
    if (std::optional<std::string> w = readExclusionFile(paths_.exclusions, excluded_)) warnings_.push_back(*w);
  fromFile_ = excluded_.names().size();
  for (const PointName& n : options_.exclude.names()) excluded_.add(n.view());
  fromOptions_ = excluded_.names().size();
}

const ControlPointSet& DiagnosisStage::controlPoints(const PointTables& t, NameIndex& index,
                                                     const SettledSettings& settings) {
  if (!options_.enabled) {
    set_ = FindControlPoints(t, index, ExclusionList{});
    return set_;
  }
  const std::vector<CommaLine> commas1 = decimalCommaLines(scan1_.scan()), commas2 = decimalCommaLines(scan2_.scan());
  commaLines_ = !commas1.empty() || !commas2.empty();
  addListWarnings(scan1_.scan(), commas1, "xy1", warnings_);
  addListWarnings(scan2_.scan(), commas2, "xy2", warnings_);
  set_ = FindControlPoints(t, index, excluded_);
  if (options_.snoop) {
    applied_ = snoopControlPoints(set_, settings, options_.tests());
    snooped_ = true;
    for (const NamedSnoopingStep& k : applied_.steps) excluded_.add(k.name.view());
    addSnoopingWarnings(applied_, warnings_);
  }
  return set_;
}

void DiagnosisStage::afterDefect(const Unknowns& unknowns) {
  const ControlPointSet& set = set_;
  if (!options_.enabled || !set.anyOff()) return;
  const std::int32_t all = static_cast<std::int32_t>(set.size());
  if (2 * all - unknowns.u < 0) return;  // too few even with every point: not the exclusions
  warnings_.push_back("Defekt układu wynika z wykluczeń: z " + integer(all) +
                      " punktów dostosowania wykluczono " + integer(all - set.used()) +
                      " (plik wykluczone, opcje --exclude, --snoop), a pozostałe " + integer(set.used()) +
                      " dają " + integer(2 * set.used()) + " równań na " + integer(unknowns.u) + " niewiadomych.");
}

void DiagnosisStage::addCorrections(std::string section, const std::vector<std::string>& warnings) {
  corrections_ = std::move(section);
  warnings_.insert(warnings_.end(), warnings.begin(), warnings.end());
}

void DiagnosisStage::afterAnalysis(const PointTables& t, const SettledSettings& settings, const FitResult& fit,
                                   Report& protocol, int threads) {
  if (!options_.enabled) return;
  used_ = controlColumns(t);
  checks_ = measureCheckPoints(set_, fit, settings.decimals, threads);
  if (!excluded_.empty()) {
    addExclusionWarnings(checks_, warnings_);
    static const Cp1250Text kHeading(
        " PUNKTY WYKLUCZONE Z DOSTOSOWANIA (plik wykluczone, opcje --exclude, --snoop): ");
    static const Cp1250Text kChecks(" PUNKTY KONTROLNE (wykluczone punkty transformowane jak pozostałe):");
    protocol.protocolLine(kHeading.bytes() + integer(static_cast<long long>(excluded_.names().size())));
    std::string names = "  ";
    for (std::size_t k = 0; k < excluded_.names().size(); ++k) {
      if (k) names += ", ";
      names += excluded_.names()[k].view();
    }
    protocol.protocolLine(names);
    protocol.protocolLine(kChecks);
    std::vector<std::string> lines;
    appendCheckPointTable(lines, checks_, settings.decimals);
    for (const std::string& l : lines) protocol.protocolLine(l);
    protocol.protocolLine(std::string(89, '-'));
  }
  // Nothing of this changes the tables, the set or the members it reads
  // until afterResults takes its result.
  auto task = [this, &t, settings, fit] {
    Background b;
    addOrientationWarnings(used_, commaLines_, b.warnings);
    b.analysis = analyseFit(set_, used_, t.vx, t.vy, fit, settings, options_.tests(), checks_,
                            snooped_ ? &applied_ : nullptr);
    if (!snooped_) addSnoopingWarnings(b.analysis.snooping, b.warnings);
    b.extrapolation = findExtrapolatedPoints(t, options_.margin);
    if (std::string w = extrapolationWarning(b.extrapolation); !w.empty()) b.warnings.push_back(std::move(w));
    if (options_.compare) {
      b.comparison = compareModels(set_, options_.alpha);
      b.compared = true;
    }
    const ToleranceVerdict verdict = judgeTolerances(options_.tolerances, b.analysis, set_);
    const ConversionCheck check = conversionDiscrepancies(set_);
    AnalysisReport report;
    report.folder = paths_.folder;
    report.settings = settings;
    report.used = used_;
    report.analysis = &b.analysis;
    report.warnings = warnings_;
    report.warnings.insert(report.warnings.end(), b.warnings.begin(), b.warnings.end());
    report.corrections = std::move(corrections_);
    report.extrapolation = &b.extrapolation;
    if (conversion_.recorded) {
      report.conversion = &conversion_;
      report.conversionCheck = &check;
    }
    if (b.compared) report.comparison = &b.comparison;
    report.verdict = &verdict;
    b.text = analysisText(report);
    return b;
  };
  try {
    background_ = std::async(std::launch::async, task);
  } catch (const std::system_error&) {
    // No thread to be had (a limit of the user's processes): afterResults
    // then does it all.
    background_ = std::async(std::launch::deferred, task);
  }
}

void DiagnosisStage::afterResults() {
  if (!options_.enabled || !background_.valid()) return;
  Background b = background_.get();
  warnings_.insert(warnings_.end(), b.warnings.begin(), b.warnings.end());
  analysis_ = std::move(b.text);
  analysed_ = std::move(b.analysis);
  extrapolation_ = std::move(b.extrapolation);
  compared_ = b.compared;
  comparison_ = std::move(b.comparison);
}

RunAnalysis DiagnosisStage::runAnalysis(const PointTables& t, const SettledSettings& settings,
                                        const FitResult* fit) const {
  const ControlPointSet& set = set_;
  RunAnalysis r;
  r.settings = settings;
  r.alpha = options_.alpha;
  r.tests = options_.tests();
  r.set = set;
  r.warnings = warnings_;
  r.conversion = conversion_;
  if (conversion_.recorded) r.conversionCheck = conversionDiscrepancies(set);
  r.tolerances = options_.tolerances;
  r.compared = compared_;
  r.comparison = comparison_;
  // The other valid points of xy1: the transform rows after the control
  // points that are no switched-off candidate.
  std::unordered_set<std::string> off;
  for (std::size_t k = 0; k < set.size(); ++k)
    if (set.off(k)) off.emplace(set.candidates()[k].name.view());
  for (std::int32_t i = t.controlCount + 1; i <= t.transformCount; ++i)
    if (t.transform.invalid[i] == 0 && (off.empty() || !off.count(std::string(t.transform.name[i].view()))))
      r.others.emplace_back(t.transform.x[i], t.transform.y[i]);
  if (analysed_.fitted) {
    r.analysis = analysed_;
  } else if (fit) {
    // The fit without the analysis (the stage disabled), or its defect.
    r.analysis = analyseFit(set, controlColumns(t), t.vx, t.vy, *fit, settings, options_.tests(),
                            fit->handle ? measureCheckPoints(set, *fit, settings.decimals) : CheckPoints{});
  } else {
    // Stopped at the first defect: too few used points for the model.
    FitResult none;
    none.status = VEXFIT_E_TOO_FEW_POINTS;
    r.analysis = analyseFit(set, controlColumns(t), t.vx, t.vy, none, settings, options_.tests(), CheckPoints{});
  }
  r.verdict = judgeTolerances(r.tolerances, r.analysis, set);
  const std::vector<PointName>& names = excluded_.names();
  for (std::size_t k = 0; k < names.size(); ++k) {
    std::string why;
    if (k >= fromOptions_) {
      why = "usunięty przez wykrywanie błędów grubych (--snoop)";
      for (const NamedSnoopingStep& step : applied_.steps)
        if (step.name == names[k]) why += ", T = " + fixed(step.statistic, 0, 2);
    } else if (!options_.exclusionFile) {
      why = "wyłączony w oknie analizy (plik wykluczone)";
    } else {
      why = k < fromFile_ ? "plik wykluczone" : "opcja --exclude";
    }
    r.exclusions.emplace_back(std::string(names[k].view()), why);
  }
  return r;
}

ToleranceVerdict DiagnosisStage::verdict() const {
  if (!options_.enabled || !analysed_.fitted) return {};
  return judgeTolerances(options_.tolerances, analysed_, set_);
}

bool DiagnosisStage::writeAnalysis(OutputFile& file) {
  if (!options_.enabled || analysis_.empty()) return false;
  file.write(analysis_);
  return true;
}

}  // namespace tp
