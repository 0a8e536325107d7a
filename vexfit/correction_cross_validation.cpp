#include "correction_cross_validation.h"

#include <cmath>

#include "diagnostics.h"  // unit_eigenvalue_margin: an eigenvalue of H_ii this close to 1 counts as 1

namespace vexfit {

namespace {

long double dot(const long double* a, const long double* b, int32_t c) {
  long double s = 0;
  for (int32_t k = 0; k < c; ++k) s += a[k] * b[k];
  return s;
}

// x = R^-1 w (back substitution with the upper triangle R).
void solve_r(const FitState& s, const long double* w, long double* x) {
  for (int32_t j = s.columns - 1; j >= 0; --j) {
    long double t = w[j];
    for (int32_t k = j + 1; k < s.columns; ++k) t -= s.r_at(j, k) * x[k];
    x[j] = t / s.r_at(j, j);
  }
}

}  // namespace

CrossValidation cross_validate(const FitState& s, const Correction& corr) {
  CrossValidation out;
  const int32_t n = s.n, c = s.columns;
  if (n < 2 || c < 1 || s.r.size() != static_cast<std::size_t>(c) * c || corr.size() != n)
    return out;
  const std::size_t un = static_cast<std::size_t>(n), uc = static_cast<std::size_t>(c);

  // The design rows of every point: rows[i] holds count * c values.
  const int32_t count = s.model == Model::polynomial ? 1 : 2;
  std::vector<long double> rows(un * count * uc);
  for (int32_t i = 0; i < n; ++i)
    design_rows(s, s.x1[i + 1], s.y1[i + 1], rows.data() + static_cast<std::size_t>(i) * count * uc);

  // Columns for the weights: vx, vy, then the design columns (X rows,
  // then Y rows for two-row models).
  const int32_t columns = 2 + count * c;
  std::vector<long double> y(un * static_cast<std::size_t>(columns)), z(y.size());
  for (int32_t i = 0; i < n; ++i) {
    y[i] = s.vx[i + 1];
    y[un + i] = s.vy[i + 1];
    const long double* a = rows.data() + static_cast<std::size_t>(i) * count * uc;
    for (int32_t r = 0; r < count; ++r)
      for (int32_t k = 0; k < c; ++k)
        y[(2 + static_cast<std::size_t>(r) * uc + k) * un + i] = a[r * uc + k];
  }
  if (!corr.leave_one_out(columns, y.data(), z.data())) return out;

  out.ex.assign(un, 0);
  out.ey.assign(un, 0);
  out.checked.assign(un, 0);
  std::vector<long double> w(2 * uc), t(2 * uc), za(2 * uc);
  long double sum = 0;
  for (int32_t i = 0; i < n; ++i) {
    const long double* a = rows.data() + static_cast<std::size_t>(i) * count * uc;
    for (int32_t r = 0; r < count; ++r) solve_rt(s, a + r * uc, w.data() + r * uc);
    for (int32_t r = 0; r < count; ++r)
      for (int32_t k = 0; k < c; ++k) za[r * uc + k] = z[(2 + static_cast<std::size_t>(r) * uc + k) * un + i];
    const long double ex = s.vx[i + 1], ey = s.vy[i + 1];
    long double gx, gy, sx, sy;
    if (count == 2) {
      const long double h11 = dot(w.data(), w.data(), c), h12 = dot(w.data(), w.data() + c, c);
      const long double h22 = dot(w.data() + c, w.data() + c, c);
      const long double mean = (h11 + h22) / 2, half_gap = (h11 - h22) / 2;
      if (!(mean + std::sqrt(half_gap * half_gap + h12 * h12) < 1 - unit_eigenvalue_margin)) continue;
      const long double m11 = 1 - h11, m22 = 1 - h22, m12 = -h12;
      const long double det = m11 * m22 - m12 * m12;
      gx = (m22 * ex - m12 * ey) / det;
      gy = (m11 * ey - m12 * ex) / det;
      // t = R^-1 (W_i g), W_i = [w_X w_Y].
      for (int32_t k = 0; k < c; ++k) t[k + c] = w[k] * gx + w[k + c] * gy;
      solve_r(s, t.data() + c, t.data());
      sx = z[i] + dot(za.data(), t.data(), c);
      sy = z[un + i] + dot(za.data() + c, t.data(), c);
    } else {
      const long double h = dot(w.data(), w.data(), c);
      if (!(h < 1 - unit_eigenvalue_margin)) continue;
      gx = ex / (1 - h);
      gy = ey / (1 - h);
      // The X and the Y fit share the design: t^x = R^-1 w gx, likewise y.
      solve_r(s, w.data(), t.data());
      const long double q = dot(za.data(), t.data(), c);
      sx = z[i] + q * gx;
      sy = z[un + i] + q * gy;
    }
    out.ex[i] = gx - sx;
    out.ey[i] = gy - sy;
    out.checked[i] = 1;
    ++out.points;
    sum += out.ex[i] * out.ex[i] + out.ey[i] * out.ey[i];
  }
  if (out.points == 0) return out;
  out.available = true;
  out.rms = std::sqrt(sum / out.points);
  return out;
}

int32_t smallest_rms(const std::vector<const CrossValidation*>& figures) {
  int32_t best = -1;
  for (std::size_t k = 0; k < figures.size(); ++k) {
    const CrossValidation* f = figures[k];
    if (f == nullptr || !f->available) continue;
    // Better by more than rounding: figures within 1e-9 relative (the
    // same figure computed along other paths) are a tie.
    if (best < 0 || f->rms < figures[static_cast<std::size_t>(best)]->rms * (1 - 1e-9L)) best = static_cast<int32_t>(k);
  }
  return best;
}

}  // namespace vexfit
