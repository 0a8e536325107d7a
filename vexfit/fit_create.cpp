#include "fit_create.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "centring.h"
#include "conformal_model.h"
#include "isometric_model.h"
#include "polynomial_model.h"
#include "rank_test.h"

namespace vexfit {

namespace {

template <class T>
bool copy_column(Column<T> c, int32_t n, std::vector<long double>& out) {
  out.assign(static_cast<std::size_t>(n) + 1, 0.0L);
  const unsigned char* b = reinterpret_cast<const unsigned char*>(c.p);
  bool finite = true;
  for (int32_t i = 0; i < n; ++i) {
    T v;
    std::memcpy(&v, b + static_cast<std::ptrdiff_t>(i) * c.stride, sizeof v);
    out[static_cast<std::size_t>(i) + 1] = v;
    finite = finite && std::isfinite(v);
  }
  return finite;
}

bool all_at_one_place(const FitState& s) {
  for (int32_t i = 2; i <= s.n; ++i)
    if (s.x1[i] != s.x1[1] || s.y1[i] != s.y1[1]) return false;
  return true;
}

}  // namespace

template <class T>
FitOutcome create_fit(Model model, int32_t degree, int32_t n, Column<T> x1, Column<T> y1,
                      Column<T> x2, Column<T> y2, long double precision,
                      std::shared_ptr<FitState>& out) {
  out.reset();
  if (model != Model::conformal && model != Model::polynomial && model != Model::isometric)
    return FitOutcome::failure(VEXFIT_E_ARGUMENT);
  if (model == Model::isometric) degree = 1;
  const int32_t u = model_unknowns(model, degree);
  if (u == 0 || n < 0 || !(precision >= 0) || !std::isfinite(precision))
    return FitOutcome::failure(VEXFIT_E_ARGUMENT);
  if (n > 0 && (!x1.p || !y1.p || !x2.p || !y2.p)) return FitOutcome::failure(VEXFIT_E_ARGUMENT);
  auto s = std::make_shared<FitState>();
  s->model = model;
  s->degree = degree;
  s->n = n;
  s->u = u;
  bool finite = copy_column(x1, n, s->x1);
  finite = copy_column(y1, n, s->y1) && finite;
  finite = copy_column(x2, n, s->x2) && finite;
  finite = copy_column(y2, n, s->y2) && finite;
  if (!finite) return FitOutcome::failure(VEXFIT_E_NOT_FINITE);
  if (2 * static_cast<int64_t>(n) < u || n < 1) return FitOutcome::failure(VEXFIT_E_TOO_FEW_POINTS);
  if (!centre(s->points(), s->centring))
    return all_at_one_place(*s) ? FitOutcome::defect(0, 0, 0) : FitOutcome::failure(VEXFIT_E_NOT_FINITE);
  const std::vector<long double> perturbation;
  FitOutcome r;
  switch (model) {
    case Model::conformal: r = fit_conformal(*s, perturbation); break;
    case Model::polynomial: r = fit_polynomial(*s, perturbation); break;
    case Model::isometric: r = fit_isometric(*s); break;
  }
  if (r.ok()) out = std::move(s);
  return r;
}

template FitOutcome create_fit<long double>(Model, int32_t, int32_t, Column<long double>,
                                            Column<long double>, Column<long double>,
                                            Column<long double>, long double,
                                            std::shared_ptr<FitState>&);
template FitOutcome create_fit<double>(Model, int32_t, int32_t, Column<double>, Column<double>,
                                       Column<double>, Column<double>, long double,
                                       std::shared_ptr<FitState>&);

}  // namespace vexfit
