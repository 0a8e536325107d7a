#include "diagnosis/model_comparison.h"

#include <algorithm>
#include <cmath>

#include <boost/math/distributions/fisher_f.hpp>

#include "diagnosis/analysis_file.h"
#include "diagnosis/control_analysis.h"
#include "diagnosis/control_tests.h"
#include "fit/fit_report.h"
#include "fit/solvability.h"
#include "text/field_formats.h"

namespace tp {

namespace {

struct CandidateModel {
  std::int32_t model, degree;
};
// In order of simplicity (unknowns 3, 4, 6, 8 and 6, 12, 20).
constexpr CandidateModel kCandidates[] = {{kIsometric, 1},        {kConformal, 1},         {kConformal, 2},
                                {kConformal, 3},        {kGeneralPolynomial, 1}, {kGeneralPolynomial, 2},
                                {kGeneralPolynomial, 3}};

// Lower model contained in the higher one, directly (indices above).
constexpr std::pair<std::size_t, std::size_t> kNested[] = {{0, 1}, {1, 2}, {2, 3}, {1, 4},
                                                           {4, 5}, {5, 6}, {2, 5}, {3, 6}};

// Whether candidate a is contained in candidate b (the closure of kNested).
bool contains(std::size_t lower, std::size_t higher) {
  if (lower == higher) return false;
  for (const auto& [l, h] : kNested)
    if (l == lower && (h == higher || contains(h, higher))) return true;
  return false;
}

using Policy = boost::math::policies::policy<boost::math::policies::overflow_error<boost::math::policies::ignore_error>>;

// P(F' > F) for F' ~ F(df1, df2).
long double upperTail(long double F, std::int32_t df1, std::int32_t df2) {
  if (!(F > 0)) return 1;
  if (!std::isfinite(F)) return 0;
  const boost::math::fisher_f_distribution<double, Policy> d(df1, df2);
  return boost::math::cdf(boost::math::complement(d, static_cast<double>(F)));
}

ModelCandidate fitCandidate(const GatheredControlPoints& points, CandidateModel candidate, long double alpha) {
  ModelCandidate c;
  c.model = candidate.model;
  c.degree = candidate.degree;
  RunSettings chosen;
  chosen.model = candidate.model;
  chosen.degree = candidate.degree;
  const SettledSettings settings = settleSettings(chosen);
  const ControlColumns columns = points.columns();
  c.u = static_cast<std::int32_t>(vexfit_unknowns(libraryModel(candidate.model), settings.degree));
  c.r = 2 * columns.n - c.u;
  if (c.r < 0) {
    c.failure = "za mało punktów dostosowania (" + integer(columns.n) + " punktów, " + integer(c.u) + " niewiadomych)";
    return c;
  }
  std::vector<long double> vx(static_cast<std::size_t>(columns.n) + 1), vy(vx.size());
  FitResult fit;
  FitControlPoints(columns, vx.data(), vy.data(), settings, fit);
  if (fit.status != VEXFIT_OK) {
    c.failure = fitFailureText(fit.status, columns.n, c.u);
    return c;
  }
  c.fitted = true;
  c.sumOfSquares = fit.sumOfSquares;
  c.m0 = c.r > 0 ? std::sqrt(std::fabs(fit.sumOfSquares) / c.r) : 0;
  const ControlTests tests = testFit(fit, alpha, 0);
  if (!tests.computed) return c;
  c.testable = tests.testable;
  c.suspects = tests.suspects;
  long double sum = 0;
  std::int32_t checked = 0;
  for (const ControlPointTest& t : tests.points) {
    if (t.verdict == PointVerdict::Uncheckable) {
      ++c.uncheckable;
      continue;
    }
    sum += t.looX * t.looX + t.looY * t.looY;
    ++checked;
    if (t.verdict == PointVerdict::Accepted || t.verdict == PointVerdict::Suspect)
      c.largestT = std::max(c.largestT, t.statistic);
  }
  if (checked > 0) c.looRms = std::sqrt(sum / checked);
  return c;
}

// "p = 0.123456" or "p < 0.000001".
std::string pText(long double p) {
  if (p < 0.000001L) return "p < 0.000001";
  return "p = " + fixed(p, 0, 6);
}

// Pads a UTF-8 text with blanks to `width` characters (not bytes).
std::string padded(const std::string& s, std::size_t width) {
  std::size_t chars = 0;
  for (unsigned char c : s) chars += (c & 0xC0) != 0x80;
  return chars >= width ? s : s + std::string(width - chars, ' ');
}

std::string right(const std::string& s, std::size_t width) {
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

}  // namespace

std::string candidateName(const ModelCandidate& c) {
  switch (c.model) {
    case kIsometric: return "izometryczny";
    case kGeneralPolynomial:
      return c.degree == 1 ? "ogólno-wielomianowy 1 (afiniczny)" : "ogólno-wielomianowy " + integer(c.degree);
    default: return c.degree == 1 ? "konforemny 1 (Helmert)" : "konforemny " + integer(c.degree);
  }
}

ModelComparison compareModels(const ControlPointSet& set, long double alpha) {
  ModelComparison mc;
  mc.alpha = alpha;
  const GatheredControlPoints points = set.gatherUsed();
  mc.points = points.columns().n;
  for (const CandidateModel& s : kCandidates) mc.candidates.push_back(fitCandidate(points, s, alpha));

  const std::size_t k = mc.candidates.size();
  for (std::size_t l = 0; l < k; ++l)
    for (std::size_t h = 0; h < k; ++h) {
      if (!contains(l, h)) continue;
      const ModelCandidate &lo = mc.candidates[l], &hi = mc.candidates[h];
      ModelTest t;
      t.lower = l;
      t.higher = h;
      t.df1 = hi.u - lo.u;
      t.df2 = hi.r;
      if (lo.fitted && hi.fitted && hi.r > 0 && t.df1 > 0) {
        t.made = true;
        const long double gain = std::max(0.0L, lo.sumOfSquares - hi.sumOfSquares);
        const long double s2 = hi.sumOfSquares / hi.r;
        t.F = s2 > 0 ? (gain / t.df1) / s2 : (gain > 0 ? INFINITY : 0);
        t.p = upperTail(t.F, t.df1, t.df2);
      }
      mc.tests.push_back(t);
    }
  // Each model's tests at alpha / (its number of tests): the chance of
  // rejecting a model that holds stays within alpha, however many richer
  // models there are (Bonferroni).
  std::vector<std::int32_t> made(k, 0);
  for (const ModelTest& t : mc.tests) made[t.lower] += t.made;
  std::vector<const ModelTest*> rejectedBy(k, nullptr);
  for (ModelTest& t : mc.tests) {
    if (!t.made) continue;
    t.rejects = t.p < kModelTestAlpha / made[t.lower];
    if (t.rejects && (!rejectedBy[t.lower] || t.p < rejectedBy[t.lower]->p)) rejectedBy[t.lower] = &t;
  }

  // The simplest fitted candidate no test rejects: fewest unknowns, then
  // the smaller leave-one-out RMS.
  for (std::size_t i = 0; i < k; ++i) {
    const ModelCandidate& c = mc.candidates[i];
    if (!c.fitted || rejectedBy[i]) continue;
    if (mc.recommended < 0) {
      mc.recommended = static_cast<std::int32_t>(i);
      continue;
    }
    const ModelCandidate& best = mc.candidates[static_cast<std::size_t>(mc.recommended)];
    if (c.u < best.u || (c.u == best.u && c.looRms < best.looRms)) mc.recommended = static_cast<std::int32_t>(i);
  }
  if (mc.recommended < 0) {
    mc.reasons.push_back("Żaden model nie jest wyznaczalny z tych punktów dostosowania.");
    return mc;
  }
  const std::size_t rec = static_cast<std::size_t>(mc.recommended);
  const ModelCandidate& r = mc.candidates[rec];
  // Why the simpler ones are not taken.
  for (std::size_t i = 0; i < k; ++i) {
    const ModelCandidate& c = mc.candidates[i];
    if (i == rec || c.u > r.u) continue;
    if (!c.fitted) {
      mc.reasons.push_back("Model " + candidateName(c) + " nie jest wyznaczalny: " + c.failure + ".");
    } else if (rejectedBy[i]) {
      const ModelTest& t = *rejectedBy[i];
      mc.reasons.push_back("Model " + candidateName(c) + " odrzucony: model " + candidateName(mc.candidates[t.higher]) +
                           " zmniejsza sumę kwadratów odchyłek istotnie, F(" + integer(t.df1) + ", " + integer(t.df2) +
                           ") = " + fixed(t.F, 0, 2) + ", " + pText(t.p) + ".");
    } else if (c.u == r.u) {
      mc.reasons.push_back("Model " + candidateName(c) + " ma tyle samo niewiadomych, ale większy błąd predykcji " +
                           "(RMS LOO " + fixed(c.looRms, 0, 4) + " m wobec " + fixed(r.looRms, 0, 4) + " m).");
    }
  }
  // Why not a richer one.
  std::string richer;
  long double smallestP = 2;
  for (const ModelTest& t : mc.tests) {
    if (t.lower != rec || !t.made) continue;
    if (!richer.empty()) richer += "; ";
    richer += candidateName(mc.candidates[t.higher]) + ": F(" + integer(t.df1) + ", " + integer(t.df2) + ") = " +
              fixed(t.F, 0, 2) + ", " + pText(t.p);
    smallestP = std::min(smallestP, t.p);
  }
  if (richer.empty())
    mc.reasons.push_back("Bogatszego modelu nie da się sprawdzić na tych punktach (za mała nadwymiarowość).");
  else
    mc.reasons.push_back("Żaden bogatszy model nie poprawia dopasowania istotnie (" + richer + ").");
  if (r.suspects > 0)
    mc.reasons.push_back("Uwaga: w tym modelu " + integer(r.suspects) +
                         " punktów jest podejrzanych; błędy grube zawyżają sumy kwadratów i testy modeli, "
                         "sprawdź je (opcja --snoop) i porównaj modele ponownie.");
  if (r.uncheckable > 0)
    mc.reasons.push_back("Uwaga: " + integer(r.uncheckable) + " punktów tego modelu jest niesprawdzalnych (h = 1).");
  return mc;
}

std::vector<std::string> comparisonLines(const ModelComparison& mc, int d) {
  std::vector<std::string> out;
  out.push_back(" PORÓWNANIE MODELI (te same punkty dostosowania, n = " + integer(mc.points) + "):");
  out.push_back("  " + padded("model", 34) + right("u", 3) + right("r", 7) + right("m0", 11) + right("RMS LOO", 11) +
                right("niespr.", 8) + right("T max", 9) + right("podejrz.", 9));
  for (std::size_t i = 0; i < mc.candidates.size(); ++i) {
    const ModelCandidate& c = mc.candidates[i];
    std::string line = "  " + padded(candidateName(c), 34) + right(integer(c.u), 3);
    if (!c.fitted) {
      out.push_back(line + "  niewyznaczalny: " + c.failure);
      continue;
    }
    line += right(integer(c.r), 7) + " " + fixed(c.m0, 10, d) + " " + fixed(c.looRms, 10, d) +
            right(integer(c.uncheckable), 8) + right(c.testable ? fixed(c.largestT, 0, 2) : "-", 9) +
            right(c.testable ? integer(c.suspects) : "-", 9);
    if (static_cast<std::int32_t>(i) == mc.recommended) line += "  <- zalecany";
    out.push_back(line);
  }
  out.push_back("  RMS LOO - średnia kwadratowa odchyłek vx', vy' względem transformacji bez punktu (błąd predykcji "
                "w nowym punkcie); niespr. - punkty o h = 1, pominięte w RMS LOO");
  out.push_back("  T max, podejrz. - największa statystyka testu punktu i liczba punktów podejrzanych (alfa = " +
                alphaText(mc.alpha) + ")");
  out.push_back("  Testy F modelu prostszego wobec bogatszego, który go zawiera (poziom " + fixed(kModelTestAlpha, 0, 2) +
                " na model, podzielony między jego testy):");
  for (const ModelTest& t : mc.tests) {
    std::string line = "  " + candidateName(mc.candidates[t.lower]) + " -> " + candidateName(mc.candidates[t.higher]);
    if (!t.made) {
      out.push_back(line + ": bez testu (model niewyznaczalny albo nadwymiarowość 0)");
      continue;
    }
    out.push_back(line + ": F(" + integer(t.df1) + ", " + integer(t.df2) + ") = " + fixed(t.F, 0, 2) +
                  ", " + pText(t.p) + (t.rejects ? ": odrzuca prostszy" : ": nie odrzuca"));
  }
  if (mc.recommended >= 0)
    out.push_back(" ZALECANY MODEL: " + candidateName(mc.candidates[static_cast<std::size_t>(mc.recommended)]) +
                  " - najprostszy model, którego dane nie odrzucają");
  else
    out.push_back(" ZALECANY MODEL: brak");
  for (const std::string& r : mc.reasons) out.push_back("  - " + r);
  return out;
}

}  // namespace tp
