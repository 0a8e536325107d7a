#include "fit_create.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "centring.h"
#include "conformal_model.h"
#include "isometric_model.h"
#include "polynomial_model.h"
#include "rank_test.h"

namespace vexfit {

namespace {

// Copies n values into out[1..n]; false when one is not finite.
template <class T>
bool copy_column(Column<T> c, int32_t n, long double* out) {
  const unsigned char* b = reinterpret_cast<const unsigned char*>(c.p);
  bool finite = true;
  for (int32_t i = 0; i < n; ++i) {
    T v;
    std::memcpy(&v, b + static_cast<std::ptrdiff_t>(i) * c.stride, sizeof v);
    out[i + 1] = v;
    finite = finite && std::isfinite(v);
  }
  return finite;
}

bool column_finite(const long double* t, int32_t n) {
  for (int32_t i = 1; i <= n; ++i)
    if (!std::isfinite(t[i])) return false;
  return true;
}

// Checks of model, degree and n; the unknowns, or 0 after setting `r`.
int32_t checked_unknowns(Model model, int32_t& degree, int32_t n, FitOutcome& r) {
  if (model != Model::conformal && model != Model::polynomial && model != Model::isometric) {
    r = FitOutcome::failure(VEXFIT_E_ARGUMENT);
    return 0;
  }
  if (model == Model::isometric) degree = 1;
  const int32_t u = model_unknowns(model, degree);
  if (u == 0 || n < 0) r = FitOutcome::failure(VEXFIT_E_ARGUMENT);
  return u == 0 || n < 0 ? 0 : u;
}

bool all_at_one_place(const FitState& s) {
  for (int32_t i = 2; i <= s.n; ++i)
    if (s.x1[i] != s.x1[1] || s.y1[i] != s.y1[1]) return false;
  return true;
}

// Centring and least squares once the state's points are in place (all
// finite).
FitOutcome fit_points(FitState& s, long double precision, RankRule rule, int32_t threads) {
  if (2 * static_cast<int64_t>(s.n) < s.u || s.n < 1) return FitOutcome::failure(VEXFIT_E_TOO_FEW_POINTS);
  if (!centre(s.points(), s.centring))
    return all_at_one_place(s) ? FitOutcome::defect(0, 0, 0) : FitOutcome::failure(VEXFIT_E_NOT_FINITE);
  // The gradient sums stay with the state: snooping's rank test of the
  // fits without its points starts from them (snooping.h).
  std::vector<long double> perturbation;
  if (rule == RankRule::precision && s.model != Model::isometric) {
    s.gradient_sums = gradient_squares(s);
    s.coordinate_delta = coordinate_uncertainty(s, precision);
    perturbation = perturbation_from(s.gradient_sums, s.coordinate_delta, s.centring.scale);
  }
  switch (s.model) {
    case Model::conformal: return fit_conformal(s, perturbation, threads);
    case Model::polynomial: return fit_polynomial(s, perturbation, threads);
    case Model::isometric: return fit_isometric(s);
  }
  return FitOutcome::failure(VEXFIT_E_INTERNAL);
}


}  // namespace

template <class T>
FitOutcome create_fit(Model model, int32_t degree, int32_t n, Column<T> x1, Column<T> y1,
                      Column<T> x2, Column<T> y2, long double precision,
                      std::shared_ptr<FitState>& out, RankRule rule, int32_t threads) {
  out.reset();
  FitOutcome r;
  const int32_t u = checked_unknowns(model, degree, n, r);
  if (u == 0) return r;
  if (!(precision >= 0) || !std::isfinite(precision)) return FitOutcome::failure(VEXFIT_E_ARGUMENT);
  if (n > 0 && (!x1.p || !y1.p || !x2.p || !y2.p)) return FitOutcome::failure(VEXFIT_E_ARGUMENT);
  auto s = std::make_shared<FitState>();
  s->model = model;
  s->degree = degree;
  s->n = n;
  s->u = u;
  s->input_epsilon = std::numeric_limits<T>::epsilon();
  const std::size_t rows = static_cast<std::size_t>(n) + 1;
  s->storage.assign(6 * rows, 0.0L);
  long double* t = s->storage.data();
  bool finite = copy_column(x1, n, t);
  finite = copy_column(y1, n, t + rows) && finite;
  finite = copy_column(x2, n, t + 2 * rows) && finite;
  finite = copy_column(y2, n, t + 3 * rows) && finite;
  if (!finite) return FitOutcome::failure(VEXFIT_E_NOT_FINITE);
  s->x1 = t;
  s->y1 = t + rows;
  s->x2 = t + 2 * rows;
  s->y2 = t + 3 * rows;
  s->vx = t + 4 * rows;
  s->vy = t + 5 * rows;
  r = fit_points(*s, precision, rule, threads);
  if (r.ok()) out = std::move(s);
  return r;
}

FitOutcome create_fit_on_tables(Model model, int32_t degree, int32_t n, const long double* x1,
                                const long double* y1, const long double* x2,
                                const long double* y2, long double* vx, long double* vy,
                                std::shared_ptr<FitState>& out) {
  out.reset();
  FitOutcome r;
  const int32_t u = checked_unknowns(model, degree, n, r);
  if (u == 0) return r;
  if (!column_finite(x1, n) || !column_finite(y1, n) || !column_finite(x2, n) ||
      !column_finite(y2, n))
    return FitOutcome::failure(VEXFIT_E_NOT_FINITE);
  auto s = std::make_shared<FitState>();
  s->model = model;
  s->degree = degree;
  s->n = n;
  s->u = u;
  s->x1 = x1;
  s->y1 = y1;
  s->x2 = x2;
  s->y2 = y2;
  s->vx = vx;
  s->vy = vy;
  r = fit_points(*s, 0, RankRule::precision, 0);
  if (r.ok()) out = std::move(s);
  return r;
}

template FitOutcome create_fit<long double>(Model, int32_t, int32_t, Column<long double>,
                                            Column<long double>, Column<long double>,
                                            Column<long double>, long double,
                                            std::shared_ptr<FitState>&, RankRule, int32_t);
template FitOutcome create_fit<double>(Model, int32_t, int32_t, Column<double>, Column<double>,
                                       Column<double>, Column<double>, long double,
                                       std::shared_ptr<FitState>&, RankRule, int32_t);

}  // namespace vexfit
