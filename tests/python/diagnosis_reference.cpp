// The point tests and snooping through the C interface, for the tests of
// the Python package's bindings.  Reads from argv[1]: int32 model, int32
// degree, int32 n, then the long doubles (16 bytes each) x1[n], y1[n],
// x2[n], y2[n], alpha.  Fits with precision 0 and writes to argv[2]:
//   vexfit_diagnose: the long doubles alpha, critical, leverage[n],
//   loo_x[n], loo_y[n], statistic[n], then the int32 df, testable,
//   suspects, most_significant and verdict[n];
//   vexfit_snoop (no limit, precision 0): int32 steps, stop, removed[steps],
//   then the long doubles statistic[steps], m0_after[steps].
// Exit 1 when the library refuses the fit or a call.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "vexfit2.h"

namespace {

template <class T>
bool put(FILE* f, const T* v, std::size_t n) {
  return n == 0 || std::fwrite(v, sizeof(T), n, f) == n;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  FILE* in = std::fopen(argv[1], "rb");
  if (!in) return 2;
  int32_t head[3];
  if (std::fread(head, sizeof head, 1, in) != 1) return 2;
  const int32_t model = head[0], degree = head[1], n = head[2];
  if (n < 1) return 2;
  std::vector<long double> x1(n), y1(n), x2(n), y2(n);
  for (std::vector<long double>* t : {&x1, &y1, &x2, &y2})
    if (std::fread(t->data(), sizeof(long double), n, in) != static_cast<size_t>(n)) return 2;
  long double alpha;
  if (std::fread(&alpha, sizeof alpha, 1, in) != 1) return 2;
  std::fclose(in);

  constexpr ptrdiff_t s = sizeof(long double);
  vexfit_fit* fit = nullptr;
  if (vexfit_fit_create(model, degree, n, x1.data(), s, y1.data(), s, x2.data(), s, y2.data(), s, 0, &fit,
                        nullptr, nullptr) != VEXFIT_OK)
    return 1;
  vexfit_diagnosis summary{};
  std::vector<long double> leverage(n), looX(n), looY(n), statistic(n);
  std::vector<int> verdict(n);
  if (vexfit_diagnose(fit, alpha, &summary, leverage.data(), s, looX.data(), s, looY.data(), s, statistic.data(), s,
                      verdict.data(), sizeof(int), nullptr) != VEXFIT_OK)
    return 1;
  std::vector<int32_t> removed(n);
  std::vector<long double> removedStatistic(n), m0After(n);
  int32_t steps = 0;
  int stop = 0;
  if (vexfit_snoop(fit, alpha, 0, -1, removed.data(), removedStatistic.data(), m0After.data(), &steps, &stop,
                   nullptr) != VEXFIT_OK)
    return 1;
  vexfit_fit_destroy(fit);

  FILE* out = std::fopen(argv[2], "wb");
  if (!out) return 2;
  const long double scalars[] = {summary.alpha, summary.critical};
  const int32_t counts[] = {summary.df, summary.testable, summary.suspects, summary.most_significant};
  std::vector<int32_t> verdicts(verdict.begin(), verdict.end());
  const int32_t stopped[] = {steps, stop};
  const bool ok = put(out, scalars, 2) && put(out, leverage.data(), n) && put(out, looX.data(), n) &&
                  put(out, looY.data(), n) && put(out, statistic.data(), n) && put(out, counts, 4) &&
                  put(out, verdicts.data(), n) && put(out, stopped, 2) && put(out, removed.data(), steps) &&
                  put(out, removedStatistic.data(), steps) && put(out, m0After.data(), steps);
  return std::fclose(out) == 0 && ok ? 0 : 2;
}
