#include "diagnosis/diagnosis_stage.h"

#include <cstdio>
#include <system_error>
#include <string>
#include <unordered_map>

#include "diagnosis/atomic_file.h"
#include "diagnosis/check_point_table.h"
#include "diagnosis/control_tests.h"
#include "diagnosis/input_warnings.h"
#include "diagnosis/list_scan.h"
#include "diagnosis/surveyor_parameters.h"
#include "text/cp1250.h"
#include "text/field_formats.h"
#include "text/text_files.h"
#include "vexfit.h"

namespace tp {

DiagnosisPaths diagnosisPaths(const std::string& folder) {
  return {folder, folder + "\\wykluczone", folder + "\\Analiza.tra"};
}

namespace {

// The common points as matching will find them (names are unique after
// screening), in secondary order, without the excluded ones: the rows
// 1..n of four columns and their names.
struct Candidates {
  std::vector<long double> x1{0}, y1{0}, x2{0}, y2{0};
  std::vector<PointName> names{PointName{}};
  std::int32_t n() const { return static_cast<std::int32_t>(names.size()) - 1; }
};

Candidates candidates(const PointTables& t, const ExclusionList& excluded) {
  std::unordered_map<std::string, std::int32_t> primary;
  primary.reserve(static_cast<std::size_t>(t.primaryCount));
  for (std::int32_t j = 1; j <= t.primaryCount; ++j) primary.emplace(std::string(t.primary.name[j].view()), j);
  Candidates c;
  for (std::int32_t i = 1; i <= t.secondaryCount; ++i) {
    if (excluded.contains(t.secondary.name[i])) continue;
    const auto it = primary.find(std::string(t.secondary.name[i].view()));
    if (it == primary.end()) continue;
    c.x1.push_back(t.primary.x[it->second]);
    c.y1.push_back(t.primary.y[it->second]);
    c.x2.push_back(t.secondary.x[i]);
    c.y2.push_back(t.secondary.y[i]);
    c.names.push_back(t.secondary.name[i]);
  }
  return c;
}

}  // namespace

DiagnosisStage::DiagnosisStage(DiagnosisPaths paths, DiagnosisOptions options)
    : paths_(std::move(paths)), options_(std::move(options)) {
  if (!options_.enabled) return;
  if (options_.exclusionFile)
    if (std::optional<std::string> w = readExclusionFile(paths_.exclusions, excluded_)) warnings_.push_back(*w);
  for (const PointName& n : options_.exclude.names()) excluded_.add(n.view());
}

void DiagnosisStage::beforeMatching(PointTables& t, const SettledSettings& settings) {
  if (!options_.enabled) return;
  addListWarnings(scan1_.scan(), "xy1", warnings_);
  addListWarnings(scan2_.scan(), "xy2", warnings_);

  if (options_.snoop) {
    const Candidates c = candidates(t, excluded_);
    const ControlTests tests =
        testControlPoints(c.x1.data(), c.y1.data(), c.x2.data(), c.y2.data(), c.n(), settings, options_.alpha);
    snooped_ = true;
    applied_.applied = true;
    applied_.m0Initial = tests.m0;
    applied_.end = tests.snoopingEnd;
    for (const SnoopingStep& k : tests.snooping) {
      applied_.steps.push_back({c.names[k.row], k.statistic, k.m0After});
      excluded_.add(c.names[k.row].view());
    }
  }
  if (!excluded_.empty()) checks_ = separateExcluded(t, excluded_);
}

void DiagnosisStage::afterAnalysis(const PointTables& t, const SettledSettings& settings, const Unknowns& unknowns,
                                   const FitResult& fit, Report& protocol) {
  if (!options_.enabled) return;
  if (!excluded_.empty()) {
    measureCheckPoints(checks_, t, settings, fit);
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
  // Nothing of this changes the tables or the members it reads until
  // afterResults takes its result.
  auto task = [this, &t, settings, unknowns, fit] {
    Background b;
    addOrientationWarnings(t, b.warnings);
    AnalysisReport report;
    report.folder = paths_.folder;
    report.settings = settings;
    report.unknowns = unknowns;
    report.tables = &t;
    report.tests = testControlPoints(t, settings, options_.alpha);
    report.parameters = computeSurveyorParameters(fit, settings, unknowns.r);
    report.snooping = snooped_ ? applied_ : snoopingOf(report.tests, t);
    report.checks = &checks_;
    report.warnings = warnings_;
    report.warnings.insert(report.warnings.end(), b.warnings.begin(), b.warnings.end());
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
}

void DiagnosisStage::writeAnalysis() {
  if (!options_.enabled) return;
  if (analysis_.empty()) {
    // A run that stopped at a defect: an Analiza.tra of an earlier run
    // would not belong to the protocol beside it.
    if (const auto path = fileSystemPath(paths_.analysis)) std::remove(path->c_str());
    return;
  }
  try {
    writeFileAtomically(paths_.analysis, analysis_);
  } catch (const FileError& e) {
    warnings_.push_back("Nie zapisano pliku Analiza.tra (pozostałe pliki wynikowe są kompletne): " + e.message());
  }
}

}  // namespace tp
