#include "diagnosis/control_analysis.h"

namespace tp {

namespace {

SnoopingReport proposalOf(const ControlTests& tests, const std::vector<std::size_t>& usedCandidates,
                          const ControlPointSet& set) {
  SnoopingReport s;
  s.m0Initial = tests.m0;
  s.end = tests.snoopingEnd;
  for (const SnoopingStep& k : tests.snooping) {
    const std::size_t c = usedCandidates[static_cast<std::size_t>(k.row - 1)];
    s.steps.push_back({set.candidates()[c].name, k.statistic, k.m0After, c});
  }
  return s;
}

std::vector<std::size_t> usedCandidatesOf(const ControlPointSet& set) {
  std::vector<std::size_t> used;
  used.reserve(static_cast<std::size_t>(set.used()));
  for (std::size_t k = 0; k < set.size(); ++k)
    if (!set.off(k)) used.push_back(k);
  return used;
}

}  // namespace

std::string fitFailureText(vexfit_status status, std::int32_t used, std::int32_t unknowns) {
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

ControlAnalysis analyseFit(const ControlPointSet& set, const ControlColumns& used, const long double* vx,
                           const long double* vy, const FitResult& fit, const SettledSettings& settings,
                           const TestSettings& tests, CheckPoints checks, const SnoopingReport* applied) {
  ControlAnalysis a;
  a.fitted = fit.status == VEXFIT_OK && fit.handle;
  a.fit = fit;
  a.unknowns.u = unknownsFor(settings.model, settings.degree);
  a.unknowns.r = 2 * used.n - a.unknowns.u;
  a.usedCandidates = usedCandidatesOf(set);
  a.checks = std::move(checks);
  if (!a.fitted) {
    a.failure = fitFailureText(fit.status, used.n, a.unknowns.u);
    return a;
  }
  a.vx.assign(vx, vx + used.n + 1);
  a.vy.assign(vy, vy + used.n + 1);
  a.figures = ComputeResidualFigures(vx, vy, used.n, a.unknowns.u);
  a.tests = testFit(fit, tests, applied ? 0 : kSnoopingSteps);
  a.reliability = assessReliability(fit, tests.alpha, tests.sigma);
  a.snooping = applied ? *applied : proposalOf(a.tests, a.usedCandidates, set);
  a.parameters = computeSurveyorParameters(fit, settings, a.unknowns.r);
  return a;
}

ControlAnalysis analyseControlPoints(const ControlPointSet& set, const SettledSettings& settings,
                                     const TestSettings& tests, int threads) {
  const GatheredControlPoints g = set.gatherUsed();
  const ControlColumns used = g.columns();
  std::vector<long double> vx(g.x1.size()), vy(g.x1.size());
  FitResult fit;
  FitControlPoints(used, vx.data(), vy.data(), settings, fit);
  CheckPoints checks = fit.handle ? measureCheckPoints(set, fit, settings.decimals, threads) : CheckPoints{};
  return analyseFit(set, used, vx.data(), vy.data(), fit, settings, tests, std::move(checks));
}

SnoopingReport snoopControlPoints(ControlPointSet& set, const SettledSettings& settings, const TestSettings& tests) {
  const GatheredControlPoints g = set.gatherUsed();
  std::vector<long double> vx(g.x1.size()), vy(g.x1.size());
  FitResult fit;
  FitControlPoints(g.columns(), vx.data(), vy.data(), settings, fit);
  SnoopingReport s;
  s.applied = true;
  if (!fit.handle) {
    s.end = SnoopingEnd::Failed;
    return s;
  }
  const ControlTests t = testFit(fit, tests);
  s.m0Initial = t.m0;
  s.end = t.computed ? t.snoopingEnd : SnoopingEnd::Failed;
  for (const SnoopingStep& k : t.snooping) {
    const std::size_t c = g.candidate[static_cast<std::size_t>(k.row)];
    s.steps.push_back({set.candidates()[c].name, k.statistic, k.m0After, c});
  }
  for (const NamedSnoopingStep& k : s.steps) set.switchOff(k.candidate);
  return s;
}

}  // namespace tp
