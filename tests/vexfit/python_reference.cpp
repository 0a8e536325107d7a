// The figures of the table entries of vexfit.h for the Python module's
// test.  Reads from argv[1]: int32 model (1 conformal, 2 polynomial,
// 3 isometric), int32 degree, int32 n, int32 m, then the long doubles
// x1[n], y1[n], x2[n], y2[n], x[m], y[m] (16 bytes each).  Writes to
// argv[2] the long doubles: coefficients, cofactors, sum of squares, m0,
// vx[n], vy[n], then Xk[m], Yk[m], dx[m], dy[m]; or exits with 1 when
// the fit reports a defect.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "vexfit.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  FILE* in = std::fopen(argv[1], "rb");
  if (!in) return 2;
  int32_t head[4];
  if (std::fread(head, sizeof head, 1, in) != 1) return 2;
  const int32_t model = head[0], degree = head[1], n = head[2], m = head[3];
  const int32_t high = VEXFIT_TABLE_HIGH;
  if (n < 1 || n > high || m < 0) return 2;
  std::vector<long double> x1(high + 1), y1 = x1, x2 = x1, y2 = x1, vx = x1, vy = x1, fit = x1;
  std::vector<long double> x(m), y(m);
  for (std::vector<long double>* t : {&x1, &y1, &x2, &y2})
    if (std::fread(t->data() + 1, sizeof(long double), n, in) != static_cast<size_t>(n)) return 2;
  for (std::vector<long double>* t : {&x, &y})
    if (std::fread(t->data(), sizeof(long double), m, in) != static_cast<size_t>(m)) return 2;
  std::fclose(in);

  const int32_t fit_degree = model == 3 ? -1 : degree, point_degree = model == 3 ? 1 : degree;
  long double scale, xo, yo, Xo, Yo;
  int32_t status = 0;
  (model == 2 ? vexpoly : vexconf)(&fit_degree, &n, x1.data(), &high, y1.data(), &high, x2.data(),
                                   &high, y2.data(), &high, vx.data(), &high, vy.data(), &high,
                                   fit.data(), &high, &scale, &xo, &yo, &Xo, &Yo, &status);
  if (status != 0) return 1;
  const int32_t u = model == 1 ? 2 * degree + 2 : model == 2 ? (degree + 1) * (degree + 2) : 3;
  const int32_t count = model == 3 ? 4 : u;
  std::vector<long double> out;
  for (int32_t k = 1; k <= count; ++k) out.push_back(fit[vexfit_position(VEXFIT_COEFFICIENT, u, k)]);
  for (int32_t k = 1; k <= count; ++k) out.push_back(fit[vexfit_position(VEXFIT_COFACTOR, u, k)]);
  const long double sum = fit[vexfit_position(VEXFIT_SUM_OF_SQUARES, u, 1)];
  out.push_back(sum);
  const int32_t r = 2 * n - u;
  out.push_back(r > 0 ? std::sqrt(sum / r) : 0.0L);
  out.insert(out.end(), vx.begin() + 1, vx.begin() + 1 + n);
  out.insert(out.end(), vy.begin() + 1, vy.begin() + 1 + n);
  std::vector<long double> Xk(m), Yk(m), dx(m), dy(m);
  for (int32_t i = 0; i < m; ++i) {
    long double X, Y;
    (model == 2 ? vexpolypt : vexconfpt)(&x[i], &y[i], &X, &Y, &Xk[i], &Yk[i], &n, &point_degree,
                                         &scale, &xo, &yo, &Xo, &Yo, x2.data(), &high, y2.data(),
                                         &high, vx.data(), &high, vy.data(), &high, fit.data(),
                                         &high, &dx[i], &dy[i]);
  }
  for (const auto* t : {&Xk, &Yk, &dx, &dy}) out.insert(out.end(), t->begin(), t->end());
  FILE* o = std::fopen(argv[2], "wb");
  if (!o || std::fwrite(out.data(), sizeof(long double), out.size(), o) != out.size()) return 2;
  return std::fclose(o) == 0 ? 0 : 2;
}
