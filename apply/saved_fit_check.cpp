#include "apply/saved_fit_check.h"

#include <cmath>
#include <new>
#include <vector>

#include "apply/apply_error.h"
#include "apply/saved_fit_json.h"
#include "fit/library_status.h"
#include "vexfit2.h"

namespace tp {

namespace {

[[noreturn]] void refuse(const std::string& why) {
  throw ApplyError("niespójny plik transformacji (zmieniony po zapisaniu?): " + why, 2);
}

struct Handle {
  vexfit_fit* fit = nullptr;
  ~Handle() { vexfit_fit_destroy(fit); }
};

// a and b agree to `relative` of the larger magnitude, or to `absolute`.
bool near(long double a, long double b, long double relative, long double absolute = 0) {
  const long double d = std::fabs(a - b);
  return d <= absolute || d <= relative * std::fmax(std::fabs(a), std::fabs(b));
}

std::string shown(long double v) { return exactText(v); }

// A call that cannot fail on a handle the library made: a failure is the
// library's own (no memory, an internal fault), not the file's.
void library(vexfit_status st) {
  if (st == VEXFIT_OK) return;
  if (st == VEXFIT_E_NO_MEMORY) throw std::bad_alloc();
  throw ApplyError("biblioteka vexfit nie sprawdziła pliku transformacji (" + libraryStatusText(st) + ")", 3);
}

}  // namespace

void checkSavedFitConsistency(const SavedFit& f) {
  constexpr long double kRelative = 1e-15L;
  const auto n = static_cast<std::int32_t>(f.points.size());
  std::vector<long double> columns(4 * static_cast<std::size_t>(n));
  long double *x1 = columns.data(), *y1 = x1 + n, *x2 = y1 + n, *y2 = x2 + n;
  long double largest = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    const SavedControlPoint& p = f.points[static_cast<std::size_t>(i)];
    x1[i] = p.x1;
    y1[i] = p.y1;
    x2[i] = p.x2;
    y2[i] = p.y2;
    largest = std::fmax(largest, std::fmax(std::fmax(std::fabs(p.x1), std::fabs(p.y1)),
                                           std::fmax(std::fabs(p.x2), std::fabs(p.y2))));
  }
  constexpr std::ptrdiff_t s = sizeof(long double);
  Handle h;
  const vexfit_status st =
      vexfit_fit_create(f.model, f.degree, n, x1, s, y1, s, x2, s, y2, s, 0, &h.fit, nullptr, nullptr);
  if (st == VEXFIT_E_NO_MEMORY) throw std::bad_alloc();
  if (st == VEXFIT_E_TOO_FEW_POINTS || st == VEXFIT_E_RANK_DEFECT || st == VEXFIT_E_NOT_FINITE)
    refuse("zapisane punkty dostosowania nie wyznaczają modelu (" + libraryStatusText(st) + ")");
  library(st);

  long double scale = 0, xo = 0, yo = 0, Xo = 0, Yo = 0;
  library(vexfit_fit_centring(h.fit, &scale, &xo, &yo, &Xo, &Yo));
  const struct {
    const char* name;
    long double saved, fitted;
  } centring[] = {{"centring.scale", f.scale, scale}, {"centring.xo", f.xo, xo}, {"centring.yo", f.yo, yo},
                  {"centring.Xo", f.Xo, Xo},          {"centring.Yo", f.Yo, Yo}};
  for (const auto& c : centring)
    if (!near(c.saved, c.fitted, kRelative))
      refuse(std::string(c.name) + " = " + shown(c.saved) + ", a z punktów dostosowania wynika " + shown(c.fitted));

  const int count = vexfit_coefficient_count(f.model, f.degree);
  std::vector<long double> coefficients(static_cast<std::size_t>(count)), cofactors(coefficients.size());
  library(vexfit_fit_coefficients(h.fit, coefficients.data(), count));
  library(vexfit_fit_cofactors(h.fit, cofactors.data(), count));
  // A coefficient is compared with the largest of them: one that is zero
  // in exact arithmetic comes out as rounding noise of that size.
  long double largestCoefficient = 0;
  for (long double c : coefficients) largestCoefficient = std::fmax(largestCoefficient, std::fabs(c));
  for (int k = 0; k < count; ++k) {
    const auto i = static_cast<std::size_t>(k);
    const std::string name = coefficientName(f.model, f.degree, k + 1);
    if (!near(f.coefficients[i], coefficients[i], 1e-13L, 1e-13L * largestCoefficient))
      refuse("współczynnik " + name + " = " + shown(f.coefficients[i]) + ", a z punktów dostosowania wynika " +
             shown(coefficients[i]));
    if (!near(f.cofactors[i], cofactors[i], 1e-12L))
      refuse("kofaktor współczynnika " + name + " = " + shown(f.cofactors[i]) + ", a z punktów dostosowania wynika " +
             shown(cofactors[i]));
  }

  std::vector<long double> vx(static_cast<std::size_t>(n)), vy(vx.size());
  library(vexfit_fit_residuals(h.fit, vx.data(), s, vy.data(), s));
  const long double residualTolerance = 1e-12L + 64 * 1.0842e-19L * largest;
  for (std::int32_t i = 0; i < n; ++i) {
    const SavedControlPoint& p = f.points[static_cast<std::size_t>(i)];
    const auto k = static_cast<std::size_t>(i);
    const struct {
      const char* axis;
      long double saved, fitted;
    } residuals[] = {{"vx", p.vx, vx[k]}, {"vy", p.vy, vy[k]}};
    for (const auto& r : residuals)
      if (!near(r.saved, r.fitted, 0, residualTolerance))
        refuse("odchyłka " + std::string(r.axis) + " punktu " + p.name + " = " + shown(r.saved) +
               ", a z modelu i punktów dostosowania wynika " + shown(r.fitted));
  }
  long double sum = 0, m0 = 0;
  library(vexfit_fit_sum_of_squares(h.fit, &sum));
  library(vexfit_fit_m0(h.fit, &m0));
  if (!near(f.sumOfSquares, sum, 1e-12L, residualTolerance * residualTolerance * 2 * n))
    refuse("accuracy.sum_of_squares = " + shown(f.sumOfSquares) + ", a z punktów dostosowania wynika " + shown(sum));
  if (!near(f.m0, m0, 1e-12L, residualTolerance))
    refuse("accuracy.m0 = " + shown(f.m0) + ", a z punktów dostosowania wynika " + shown(m0));
  for (int k = 0; k < count; ++k) {
    const auto i = static_cast<std::size_t>(k);
    const long double expected = m0 * std::sqrt(cofactors[i]);
    if (!near(f.meanErrors[i], expected, 1e-12L, residualTolerance))
      refuse("błąd średni współczynnika " + coefficientName(f.model, f.degree, k + 1) + " = " +
             shown(f.meanErrors[i]) + ", a z punktów dostosowania wynika " + shown(expected));
  }
}

}  // namespace tp
