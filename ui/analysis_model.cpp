#include "ui/analysis_model.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "diagnosis/analysis_verdict.h"
#include "text/cp1250.h"
#include "vexfit2.h"

namespace tp {

namespace {

constexpr int kFieldSide = 24;  // correction samples along each side of the grid
constexpr std::int32_t kFieldMaxControls = 20000;  // above this the field would take too long

PointState stateOf(PointVerdict v) {
  switch (v) {
    case PointVerdict::Suspect: return PointState::Suspect;
    case PointVerdict::NoTest: return PointState::NoTest;
    case PointVerdict::Uncheckable: return PointState::Uncheckable;
    default: return PointState::Used;
  }
}

}  // namespace

std::string settingsText(const SettledSettings& s) {
  std::string text;
  switch (s.model) {
    case kGeneralPolynomial:
      text = "Transformacja ogólnowielomianowa (lokalnie afiniczna) stopnia " + std::to_string(s.degree);
      break;
    case kIsometric: text = "Transformacja izometryczna (3-parametrowa)"; break;
    default: text = "Transformacja konforemna stopnia " + std::to_string(s.degree); break;
  }
  static const char* const kPrecision[] = {"0.01", "0.001", "0.0001"};
  if (s.decimals >= 2 && s.decimals <= 4) text += std::string(", precyzja wyników ") + kPrecision[s.decimals - 2];
  return text;
}

std::vector<AnalysisPoint> analysisPoints(const ControlPointSet& set) {
  std::vector<AnalysisPoint> points;
  points.reserve(set.size());
  for (const ControlCandidate& c : set.candidates())
    points.push_back({std::string(c.name.view()), c.x1, c.y1, c.x2, c.y2});
  return points;
}

std::vector<OtherPoint> otherPoints(const RunAnalysis& run) {
  std::vector<OtherPoint> others;
  others.reserve(run.others.size());
  for (const auto& [x, y] : run.others) others.push_back({x, y});
  return others;
}

AnalysisResult resultOf(const ControlAnalysis& a, const ControlPointSet& set, const std::vector<OtherPoint>& others,
                        long double alpha) {
  AnalysisResult res;
  res.alpha = alpha;
  res.rows.resize(set.size());
  res.used = set.used();
  res.unknowns = a.unknowns.u;
  res.redundancy = a.unknowns.r;
  for (std::size_t i = 0; i < set.size(); ++i)
    if (set.off(i)) res.rows[i].state = PointState::Off;
  if (!a.fitted) {
    res.failure = a.failure;
    return res;
  }
  res.fitted = true;
  {
    // The names of the fit's rows (1..n) for the verdict.
    std::vector<PointName> names(a.usedCandidates.size() + 1);
    for (std::size_t i = 0; i < a.usedCandidates.size(); ++i) names[i + 1] = set.candidates()[a.usedCandidates[i]].name;
    ControlColumns used;
    used.name = names.data();
    used.n = static_cast<std::int32_t>(a.usedCandidates.size());
    res.verdict = analysisVerdict(a, used, 4).line;
  }
  const ControlTests& t = a.tests;
  res.critical = t.critical;
  res.testable = t.testable;
  res.suspects = t.suspects;
  if (t.computed) res.alpha = t.alpha;
  res.m0 = a.figures.m0;
  res.sx = a.figures.sx;
  res.sy = a.figures.sy;
  res.s = a.figures.s;
  res.smax = a.figures.smax;
  res.smaxPoint = res.used > 0 ? static_cast<std::int32_t>(a.usedCandidates[static_cast<std::size_t>(a.figures.smaxRow - 1)]) : -1;
  for (std::size_t k = 0; k < a.usedCandidates.size(); ++k) {
    AnalysisRow& row = res.rows[a.usedCandidates[k]];
    const long double vx = a.vx[k + 1], vy = a.vy[k + 1];
    row.vx = vx;
    row.vy = vy;
    row.v = std::hypot(vx, vy);
    if (!t.computed) continue;
    const ControlPointTest& p = t.points[k];
    row.state = stateOf(p.verdict);
    row.h = p.leverage;
    row.loox = p.looX;
    row.looy = p.looY;
    row.loov = std::hypot(p.looX, p.looY);
    row.t = p.statistic;
  }
  res.snoopingProposed = !a.snooping.applied;
  if (res.snoopingProposed)
    for (const NamedSnoopingStep& step : a.snooping.steps) res.snooped.push_back(step.candidate);
  res.snoopingEnd = a.snooping.end;

  // The switched-off points are check points: known minus transformed with
  // the correction of the remaining control points, the sign of a residual.
  std::size_t c = 0;
  for (std::size_t i = 0; i < set.size() && c < a.checks.points.size(); ++i) {
    if (!set.off(i)) continue;
    const CheckPoint& p = a.checks.points[c++];
    AnalysisRow& row = res.rows[i];
    row.vx = p.dX;
    row.vy = p.dY;
    row.v = p.d;
  }
  res.checks = a.checks.measured;
  res.checkRms = a.checks.m;

  // The other points where the model puts them (the correction changes
  // nothing a picture shows), and the correction field on a grid over the
  // control points' extent in the primary system, placed where the model
  // puts the grid points.
  const vexfit_fit* fit = a.fit.handle.get();
  if (!others.empty()) {
    res.others.resize(others.size());
    const ptrdiff_t in = sizeof(OtherPoint), out = sizeof(std::pair<long double, long double>);
    if (vexfit_transform(fit, others.size(), &others[0].x1, in, &others[0].y1, in, &res.others[0].first, out,
                         &res.others[0].second, out, nullptr, 0, nullptr, 0, VEXFIT_NO_CORRECTION, nullptr) != VEXFIT_OK)
      res.others.clear();
  }
  if (res.used >= 2 && res.used <= kFieldMaxControls) {
    long double xmin = INFINITY, xmax = -INFINITY, ymin = INFINITY, ymax = -INFINITY;
    for (std::size_t i = 0; i < set.size(); ++i) {
      if (set.off(i)) continue;
      const ControlCandidate& p = set.candidates()[i];
      xmin = std::min(xmin, p.x1), xmax = std::max(xmax, p.x1);
      ymin = std::min(ymin, p.y1), ymax = std::max(ymax, p.y1);
    }
    std::vector<long double> gx, gy;
    for (int u = 0; u < kFieldSide; ++u)
      for (int v = 0; v < kFieldSide; ++v) {
        gx.push_back(xmin + (xmax - xmin) * (u + 0.5L) / kFieldSide);
        gy.push_back(ymin + (ymax - ymin) * (v + 0.5L) / kFieldSide);
      }
    res.field.resize(gx.size());
    constexpr ptrdiff_t step = sizeof(long double), out = sizeof(CorrectionSample);
    if (vexfit_transform(fit, gx.size(), gx.data(), step, gy.data(), step, &res.field[0].x, out, &res.field[0].y, out,
                         &res.field[0].dx, out, &res.field[0].dy, out, 0, nullptr) != VEXFIT_OK)
      res.field.clear();
  }
  return res;
}

AnalysisResult analyse(const ControlPointSet& set, const std::vector<bool>& off, const std::vector<OtherPoint>& others,
                       const SettledSettings& settings, const TestSettings& tests) {
  const ControlPointSet switched = set.withOff(off);
  return resultOf(analyseControlPoints(switched, settings, tests), switched, others, tests.alpha);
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

ExclusionList windowExclusions(const std::vector<AnalysisPoint>& points, const std::vector<bool>& off,
                               const std::vector<std::string>& previous) {
  ExclusionList list;
  std::unordered_set<std::string> controls;
  for (const AnalysisPoint& p : points) controls.insert(p.name);
  for (const std::string& name : previous)
    if (!controls.count(name)) list.add(name);
  for (std::size_t i = 0; i < points.size(); ++i)
    if (i < off.size() && off[i]) list.add(points[i].name);
  return list;
}

std::string exclusionFileText(const ExclusionList& exclusions) {
  std::string out = utf8ToCp1250("# Punkty dostosowania wyłączone z wyrównania, jeden numer w wierszu") + "\r\n";
  for (const PointName& name : exclusions.names()) {
    out += name.view();
    out += "\r\n";
  }
  return out;
}

std::string exclusionFileText(const std::vector<AnalysisPoint>& points, const std::vector<bool>& off,
                              const std::vector<std::string>& previous) {
  return exclusionFileText(windowExclusions(points, off, previous));
}

}  // namespace tp
