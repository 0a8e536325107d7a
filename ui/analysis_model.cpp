#include "ui/analysis_model.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_set>

#include "fit/residual_figures.h"
#include "points/common_points.h"
#include "points/duplicate_screening.h"
#include "points/list_reader.h"
#include "points/name_index.h"
#include "points/point_tables.h"
#include "text/cp1250.h"
#include "text/report.h"
#include "text/text_files.h"
#include "fit/fit_handle.h"
#include "vexfit2.h"

namespace tp {

namespace {

// The input stages report to the protocol and the monitor of a run; the
// analysis only wants the tables they leave.
class SilentReport final : public Report {
 public:
  void protocolLine(std::string_view) override {}
  void protocolBlock(std::string_view) override {}
  void errLogLine(std::string_view) override {}
  void showErrorPanel() override {}
  void monitorLine(int, const std::string&) override {}
};

// The Polish reason of a failed fit.
std::string failureText(vexfit_status status, std::int32_t used, int unknowns) {
  switch (status) {
    case VEXFIT_E_TOO_FEW_POINTS:
      return "Za mało punktów dostosowania: " + std::to_string(used) + " punktów daje " + std::to_string(2 * used) +
             " równań na " + std::to_string(unknowns) + " niewiadomych.";
    case VEXFIT_E_RANK_DEFECT: return "Defekt układu: punkty dostosowania nie wyznaczają modelu.";
    case VEXFIT_E_NOT_FINITE: return "Współrzędne lub wynik wyrównania nie są liczbami skończonymi.";
    case VEXFIT_E_NO_MEMORY: return "Brak pamięci na wyrównanie.";
    default: return "Wyrównanie nie powiodło się.";
  }
}

constexpr int kFieldSide = 24;  // correction samples along each side of the grid
constexpr std::int32_t kFieldMaxControls = 20000;  // above this the field would take too long

}  // namespace

AnalysisResult analyse(const std::vector<AnalysisPoint>& points, const std::vector<bool>& off,
                       const std::vector<OtherPoint>& others, const SettledSettings& settings, long double alpha) {
  AnalysisResult res;
  res.alpha = alpha;
  res.rows.resize(points.size());
  std::vector<std::size_t> usedIndex;
  for (std::size_t i = 0; i < points.size(); ++i)
    if (!off[i]) usedIndex.push_back(i);
  res.used = static_cast<std::int32_t>(usedIndex.size());
  const int model = libraryModel(settings.model);
  res.unknowns = vexfit_unknowns(model, settings.degree);
  res.redundancy = 2 * res.used - res.unknowns;

  std::vector<long double> x1(usedIndex.size()), y1(x1.size()), x2(x1.size()), y2(x1.size());
  for (std::size_t k = 0; k < usedIndex.size(); ++k) {
    const AnalysisPoint& p = points[usedIndex[k]];
    x1[k] = p.x1;
    y1[k] = p.y1;
    x2[k] = p.x2;
    y2[k] = p.y2;
  }
  constexpr ptrdiff_t kStep = sizeof(long double);
  vexfit_fit* raw = nullptr;
  const vexfit_status st = vexfit_fit_create(model, settings.degree, res.used, x1.data(), kStep, y1.data(), kStep,
                                             x2.data(), kStep, y2.data(), kStep, 0.0L, &raw, nullptr);
  FitHandle fit(raw);
  for (std::size_t i = 0; i < points.size(); ++i)
    if (off[i]) res.rows[i].state = PointState::Off;
  if (st != VEXFIT_OK) {
    res.failure = failureText(st, res.used, res.unknowns);
    return res;
  }
  res.fitted = true;

  // The used points: residuals, the protocol's figures and the tests.
  std::vector<long double> vx(x1.size()), vy(x1.size()), h(x1.size()), lx(x1.size()), ly(x1.size()), t(x1.size());
  std::vector<int> verdict(x1.size());
  vexfit_fit_residuals(fit.get(), vx.data(), kStep, vy.data(), kStep);
  vexfit_diagnosis summary{};
  vexfit_diagnose(fit.get(), alpha, &summary, h.data(), kStep, lx.data(), kStep, ly.data(), kStep, t.data(), kStep,
                  verdict.data(), sizeof(int));
  res.critical = summary.critical;
  res.testable = summary.testable != 0;
  res.suspects = summary.suspects;
  // ResidualFigures counts rows from 1, as the run's tables do.
  std::vector<long double> vx1(x1.size() + 1), vy1(x1.size() + 1);
  std::copy(vx.begin(), vx.end(), vx1.begin() + 1);
  std::copy(vy.begin(), vy.end(), vy1.begin() + 1);
  const ResidualFigures fig = ComputeResidualFigures(vx1.data(), vy1.data(), res.used, res.unknowns);
  res.m0 = fig.m0;
  res.sx = fig.sx;
  res.sy = fig.sy;
  res.s = fig.s;
  res.smax = fig.smax;
  res.smaxPoint = res.used > 0 ? static_cast<std::int32_t>(usedIndex[static_cast<std::size_t>(fig.smaxRow - 1)]) : -1;
  for (std::size_t k = 0; k < usedIndex.size(); ++k) {
    AnalysisRow& row = res.rows[usedIndex[k]];
    switch (verdict[k]) {
      case VEXFIT_SUSPECT: row.state = PointState::Suspect; break;
      case VEXFIT_NO_TEST: row.state = PointState::NoTest; break;
      case VEXFIT_UNCHECKABLE: row.state = PointState::Uncheckable; break;
      default: row.state = PointState::Used; break;
    }
    row.vx = vx[k];
    row.vy = vy[k];
    row.v = std::hypot(vx[k], vy[k]);
    row.h = h[k];
    row.loox = lx[k];
    row.looy = ly[k];
    row.loov = std::hypot(lx[k], ly[k]);
    row.t = t[k];
  }

  // The switched-off points are check points: through the model with the
  // correction of the remaining control points.
  long double checkSum = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (!off[i]) continue;
    long double X = 0, Y = 0;
    vexfit_transform(fit.get(), 1, &points[i].x1, 0, &points[i].y1, 0, &X, 0, &Y, 0, nullptr, 0, nullptr, 0,
                     VEXFIT_ADD_CORRECTION);
    AnalysisRow& row = res.rows[i];
    row.vx = points[i].x2 - X;
    row.vy = points[i].y2 - Y;
    row.v = std::hypot(row.vx, row.vy);
    checkSum += row.v * row.v;
    ++res.checks;
  }
  if (res.checks > 0) res.checkRms = std::sqrt(checkSum / res.checks);

  // The other points where the model puts them (the correction changes
  // nothing a picture shows).
  if (!others.empty()) {
    res.others.resize(others.size());
    const ptrdiff_t in = sizeof(OtherPoint), out = sizeof(std::pair<long double, long double>);
    vexfit_transform(fit.get(), others.size(), &others[0].x1, in, &others[0].y1, in, &res.others[0].first, out,
                     &res.others[0].second, out, nullptr, 0, nullptr, 0, VEXFIT_NO_CORRECTION);
  }

  // The correction field on a grid over the control points' extent in the
  // primary system, placed where the model puts the grid points.
  if (res.used >= 2 && res.used <= kFieldMaxControls) {
    const auto [xmin, xmax] = std::minmax_element(x1.begin(), x1.end());
    const auto [ymin, ymax] = std::minmax_element(y1.begin(), y1.end());
    std::vector<long double> gx, gy;
    for (int a = 0; a < kFieldSide; ++a)
      for (int b = 0; b < kFieldSide; ++b) {
        gx.push_back(*xmin + (*xmax - *xmin) * (a + 0.5L) / kFieldSide);
        gy.push_back(*ymin + (*ymax - *ymin) * (b + 0.5L) / kFieldSide);
      }
    res.field.resize(gx.size());
    const ptrdiff_t out = sizeof(CorrectionSample);
    vexfit_transform(fit.get(), gx.size(), gx.data(), kStep, gy.data(), kStep, &res.field[0].x, out, &res.field[0].y,
                     out, &res.field[0].dx, out, &res.field[0].dy, out, 0);
  }
  return res;
}

std::optional<std::string> loadControlPoints(const WorkFileSet& files, std::vector<AnalysisPoint>& points,
                                             std::vector<OtherPoint>& others) {
  points.clear();
  others.clear();
  try {
    auto tables = std::make_unique<PointTables>(kMaxPoints);
    auto names = std::make_unique<NameIndex>(kMaxPoints);
    SilentReport report;
    InputFile xy1, xy2;
    xy1.open(files.path[kXy1]);
    const ReadResult r1 = ReadPointList(xy1, tables->primary, kListXy1, report);
    if (r1.overflow) return std::string("Wykaz xy1 ma więcej niż 200 000 punktów.");
    tables->primaryCount = ScreenDuplicates(tables->primary, r1.count, kListXy1, report, *names);
    xy2.open(files.path[kXy2]);
    const ReadResult r2 = ReadPointList(xy2, tables->secondary, kListXy2, report);
    if (r2.overflow) return std::string("Wykaz xy2 ma więcej niż 200 000 punktów.");
    tables->secondaryCount = ScreenDuplicates(tables->secondary, r2.count, kListXy2, report, *names);
    MatchCommonPoints(*tables, report, *names);
    const PointTables& t = *tables;
    for (std::int32_t i = 1; i <= t.controlCount; ++i)
      points.push_back({std::string(t.transform.name[i].view()), t.transform.x[i], t.transform.y[i], t.secondary.x[i],
                        t.secondary.y[i]});
    for (std::int32_t i = t.controlCount + 1; i <= t.transformCount; ++i)
      if (t.transform.invalid == nullptr || t.transform.invalid[i] == 0)
        others.push_back({t.transform.x[i], t.transform.y[i]});
  } catch (const FileError& e) {
    return e.message();
  } catch (const std::bad_alloc&) {
    return std::string("Brak pamięci na wczytanie wykazów.");
  }
  return std::nullopt;
}

void ExclusionSet::reset(std::size_t count) {
  off_.assign(count, false);
  undo_.clear();
  redo_.clear();
}

void ExclusionSet::reset(std::vector<bool> off) {
  off_ = std::move(off);
  undo_.clear();
  redo_.clear();
}

void ExclusionSet::change(std::vector<bool> next) {
  if (next == off_) return;
  undo_.push_back(std::move(off_));
  off_ = std::move(next);
  redo_.clear();
}

void ExclusionSet::set(std::size_t point, bool off) {
  if (point >= off_.size()) return;
  std::vector<bool> next = off_;
  next[point] = off;
  change(std::move(next));
}

void ExclusionSet::setMany(const std::vector<std::size_t>& points, bool off) {
  std::vector<bool> next = off_;
  for (std::size_t p : points)
    if (p < next.size()) next[p] = off;
  change(std::move(next));
}

void ExclusionSet::restoreAll() { change(std::vector<bool>(off_.size(), false)); }

bool ExclusionSet::undo() {
  if (undo_.empty()) return false;
  redo_.push_back(std::move(off_));
  off_ = std::move(undo_.back());
  undo_.pop_back();
  return true;
}

bool ExclusionSet::redo() {
  if (redo_.empty()) return false;
  undo_.push_back(std::move(off_));
  off_ = std::move(redo_.back());
  redo_.pop_back();
  return true;
}

std::vector<std::size_t> snoopedPoints(const std::vector<AnalysisPoint>& points, const std::vector<bool>& off,
                                       const SettledSettings& settings, long double alpha) {
  std::vector<std::size_t> usedIndex;
  std::vector<long double> x1, y1, x2, y2;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (off[i]) continue;
    usedIndex.push_back(i);
    x1.push_back(points[i].x1);
    y1.push_back(points[i].y1);
    x2.push_back(points[i].x2);
    y2.push_back(points[i].y2);
  }
  constexpr ptrdiff_t kStep = sizeof(long double);
  vexfit_fit* raw = nullptr;
  if (vexfit_fit_create(libraryModel(settings.model), settings.degree, static_cast<std::int32_t>(usedIndex.size()),
                        x1.data(), kStep, y1.data(), kStep, x2.data(), kStep, y2.data(), kStep, 0.0L, &raw,
                        nullptr) != VEXFIT_OK)
    return {};
  FitHandle fit(raw);
  std::vector<std::int32_t> removed(usedIndex.size());
  std::int32_t steps = 0;
  int stop = 0;
  if (vexfit_snoop(fit.get(), alpha, 0.0L, -1, removed.data(), nullptr, nullptr, &steps, &stop) != VEXFIT_OK) return {};
  std::vector<std::size_t> out;
  for (std::int32_t k = 0; k < steps; ++k) out.push_back(usedIndex[static_cast<std::size_t>(removed[k])]);
  return out;
}

std::string exclusionFileText(const std::vector<AnalysisPoint>& points, const std::vector<bool>& off,
                              const std::vector<std::string>& previous) {
  std::string out = utf8ToCp1250("# Punkty dostosowania wyłączone z wyrównania, jeden numer w wierszu") + "\r\n";
  std::unordered_set<std::string> controls;
  for (const AnalysisPoint& p : points) controls.insert(p.name);
  for (const std::string& name : previous)
    if (!controls.count(name)) out += name + "\r\n";
  for (std::size_t i = 0; i < points.size(); ++i)
    if (off[i]) out += points[i].name + "\r\n";
  return out;
}

}  // namespace tp
