#include "fit_state.h"

#include <cmath>

#include "conformal_model.h"
#include "isometric_model.h"
#include "layout.h"
#include "polynomial_model.h"

namespace vexfit {

int32_t model_unknowns(Model m, int32_t degree) {
  switch (m) {
    case Model::conformal: return degree >= 1 && degree <= 9 ? conformal_unknowns(degree) : 0;
    case Model::polynomial: return degree >= 1 && degree <= 9 ? polynomial_unknowns(degree) : 0;
    case Model::isometric: return isometric_unknowns;
  }
  return 0;
}

int32_t model_coefficients(Model m, int32_t degree) {
  return m == Model::isometric ? 4 : model_unknowns(m, degree);
}

const ControlIndex& FitState::index() const {
  // The flag spares the per-point entries the cost of call_once per call.
  if (const ControlIndex* p = built_.load(std::memory_order_acquire)) return *p;
  std::call_once(index_once_, [this] {
    index_ = std::make_unique<const ControlIndex>(residuals());
    built_.store(index_.get(), std::memory_order_release);
  });
  return *index_;
}

const std::vector<PointStatistics>& FitState::point_blocks(int32_t threads) const {
  std::call_once(blocks_once_, [this, threads] {
    auto blocks = std::make_unique<std::vector<PointStatistics>>(static_cast<std::size_t>(n));
    const FitForDiagnosis in{columns, r.data(), n, redundancy(), sum_of_squares, vx + 1, vy + 1};
    vexfit::point_blocks(
        in, [this](int32_t i, long double* rows) { return design_rows(*this, x1[i + 1], y1[i + 1], rows); },
        blocks->data(), threads);
    blocks_ = std::move(blocks);
  });
  return *blocks_;
}

int32_t design_rows(const FitState& s, long double x, long double y, long double* rows) {
  const Centring& c = s.centring;
  const long double xi = (x - c.xo) * c.scale, eta = (y - c.yo) * c.scale;
  switch (s.model) {
    case Model::conformal:
      conformal_rows(s.degree, xi, eta, rows, rows + s.columns);
      return 2;
    case Model::polynomial:
      polynomial_row(s.degree, xi, eta, rows);
      return 1;
    case Model::isometric: {
      // a[1] = cos(alpha) / scale, b[1] = sin(alpha) / scale.
      const long double ca = s.coef[2] * c.scale, sa = s.coef[3] * c.scale;
      isometric_rows(sa, ca, xi, eta, rows, rows + s.columns);
      return 2;
    }
  }
  return 0;
}

void solve_rt(const FitState& s, const long double* a, long double* w) {
  for (int32_t j = 0; j < s.columns; ++j) {
    long double t = a[j];
    for (int32_t i = 0; i < j; ++i) t -= s.r_at(i, j) * w[i];
    w[j] = t / s.r_at(j, j);
  }
}

}  // namespace vexfit
