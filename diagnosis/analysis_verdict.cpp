#include "diagnosis/analysis_verdict.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "text/cp1250.h"
#include "text/field_formats.h"

namespace tp {

namespace {

std::string nameOf(const ControlColumns& used, std::int32_t row) { return cp1250ToUtf8(used.name[row].view()); }

// The direction of a blunder estimated by (bx, by).
std::string blunderText(long double bx, long double by, int d) {
  const long double ax = std::fabs(bx), ay = std::fabs(by);
  const std::string size = fixed(std::hypot(bx, by), 0, d) + " m";
  if (ax >= 3 * ay) return "prawdopodobnie błąd " + size + " w X (vx' = " + fixed(bx, 0, d) + ")";
  if (ay >= 3 * ax) return "prawdopodobnie błąd " + size + " w Y (vy' = " + fixed(by, 0, d) + ")";
  return "prawdopodobnie błąd " + size + " (vx' = " + fixed(bx, 0, d) + ", vy' = " + fixed(by, 0, d) + ")";
}

std::set<std::string> snoopedNames(const ControlAnalysis& a) {
  std::set<std::string> s;
  for (const NamedSnoopingStep& k : a.snooping.steps) s.insert(cp1250ToUtf8(k.name.view()));
  return s;
}

}  // namespace

RobustDisagreement robustDisagreement(const ControlAnalysis& a, const ControlColumns& used) {
  RobustDisagreement d;
  const RobustTests& r = a.tests.robust;
  if (!r.computed) return d;
  const std::set<std::string> snooped = snoopedNames(a);
  std::set<std::string> outlying;
  for (std::size_t i = 0; i < r.points.size(); ++i)
    if (r.points[i].outlier) outlying.insert(nameOf(used, static_cast<std::int32_t>(i + 1)));
  for (const std::string& n : outlying)
    if (!snooped.count(n)) d.robustOnly.push_back(n);
  // Points snooping removed under --snoop are not in this fit: only those
  // of a proposal can be compared.
  if (!a.snooping.applied)
    for (const std::string& n : snooped)
      if (!outlying.count(n)) d.snoopingOnly.push_back(n);
  return d;
}

AnalysisVerdict analysisVerdict(const ControlAnalysis& a, const ControlColumns& used, int d) {
  AnalysisVerdict v;
  const ControlTests& t = a.tests;
  if (!t.computed) {
    v.line = "testów punktów nie obliczono.";
    return v;
  }
  v.neighboursNote = t.suspects > 0;
  const SnoopingReport& s = a.snooping;
  std::string line;
  if (!t.testable) {
    line = "test punktów niemożliwy przy nadwymiarowości r = " + integer(a.unknowns.r) +
           ": błędu grubego nie można wykryć, dodaj punkty dostosowania";
  } else if (!s.steps.empty() && !s.applied) {
    const NamedSnoopingStep& first = s.steps.front();
    // Its row in this fit: the set's candidate among the used ones.
    std::int32_t row = 0;
    for (std::size_t i = 0; i < a.usedCandidates.size(); ++i)
      if (a.usedCandidates[i] == first.candidate) row = static_cast<std::int32_t>(i + 1);
    line = "sprawdź punkt " + cp1250ToUtf8(first.name.view());
    if (row > 0) {
      const ControlPointTest& p = t.points[static_cast<std::size_t>(row - 1)];
      line += ": " + blunderText(p.looX, p.looY, d);
    }
    if (s.steps.size() > 1) {
      line += "; następne wskazane: ";
      for (std::size_t k = 1; k < s.steps.size() && k < 6; ++k)
        line += (k > 1 ? ", " : "") + cp1250ToUtf8(s.steps[k].name.view());
      if (s.steps.size() > 6) line += ", ...";
      line += "; po wyłączeniu wszystkich " + integer(static_cast<long long>(s.steps.size())) + " m0 " +
              fixed(s.steps.back().m0After, 0, d);
    } else {
      line += "; po wyłączeniu m0 " + fixed(first.m0After, 0, d);
    }
    if (s.end == SnoopingEnd::Limit) line += " (punkty podejrzane pozostały: model może być za prosty)";
  } else if (!s.steps.empty()) {
    line = "wyłączono (--snoop) punkt" + std::string(s.steps.size() > 1 ? "y " : " ");
    for (std::size_t k = 0; k < s.steps.size() && k < 6; ++k)
      line += (k ? ", " : "") + cp1250ToUtf8(s.steps[k].name.view());
    if (s.steps.size() > 6) line += ", ...";
    line += ": sprawdź je; m0 bez nich " + fixed(t.m0, 0, d);
  } else if (a.reliability.global.testable && !a.reliability.global.accepted &&
             a.reliability.global.statistic > a.reliability.global.upper) {
    line = "m0 = " + fixed(t.m0, 0, d) + " m jest za duże wobec dokładności a priori " +
           fixed(a.reliability.sigma0, 0, d) +
           " m (test globalny odrzucony), choć żaden punkt nie jest podejrzany: błędy grube w kilku punktach "
           "naraz (maskowanie) albo model za prosty";
    if (!t.robust.computed) line += "; uruchom z --robust";
  } else {
    line = "brak punktów podejrzanych (m0 = " + fixed(t.m0, 0, d) + " m)";
  }
  if (a.reliability.computed && a.reliability.weak > 0 && t.testable) {
    line += "; słabo kontrolowane: ";
    int shown = 0;
    for (std::size_t i = 0; i < a.reliability.points.size() && shown < 5; ++i) {
      const PointReliabilityRow& p = a.reliability.points[i];
      if (!p.weak || std::isinf(p.mdb)) continue;
      line += (shown++ ? ", " : "") + nameOf(used, static_cast<std::int32_t>(i + 1));
      if (a.reliability.noncentrality > 0) line += " (MDB " + fixed(p.mdb, 0, d) + " m)";
    }
    if (a.reliability.weak > shown) line += ", ...";
  }
  const RobustDisagreement dis = robustDisagreement(a, used);
  if (!dis.robustOnly.empty() || !dis.snoopingOnly.empty())
    line += "; wyrównanie odporne wskazuje inne punkty niż wykrywanie błędów grubych (zob. niżej)";
  v.line = line;
  return v;
}

}  // namespace tp
