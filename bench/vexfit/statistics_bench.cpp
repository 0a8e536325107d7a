// What the tests of the control points cost in the library, beside the fit
// and the transformation they come with: 200 000 control points (a
// county-sized local system into the national grid, conformal degree 1,
// 1 cm normal noise on the secondary coordinates, primary coordinates to
// the centimetre), every one of them also transformed, as in the run where
// every point is a control point.
//
//   statistics_bench [REPEATS] [POINTS] [STEPS]
//
// Each repetition, in one process: the fit (vexfit_fit_create) and the
// transformation of every point (vexfit_transform, the flags of the
// program) -- the reference, the run without statistics -- then
// vexfit_diagnose of every point and vexfit_snoop with the run's limit of
// 50 removals (with this noise about 200 points exceed the critical value
// at alpha = 0.001, so the limit is reached).  Prints every repetition and
// the medians with the ratios to the reference; the statistics belong to a
// run that needs at most 1.25 times the run without them.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "vexfit2.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

[[noreturn]] void fail(const char* what, vexfit_status s) {
  std::fprintf(stderr, "%s: %s\n", what, vexfit_status_message(s));
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  const int repeats = argc > 1 ? std::atoi(argv[1]) : 5;
  const int32_t n = argc > 2 ? std::atoi(argv[2]) : 200000;
  const int32_t steps = argc > 3 ? std::atoi(argv[3]) : 50;
  std::mt19937_64 rng(43);
  std::uniform_real_distribution<double> u(1000, 21000);
  std::normal_distribution<double> noise(0, 0.01);
  const long double c = std::cos(-0.04339L) * 1.000287L, s = std::sin(-0.04339L) * 1.000287L;
  std::vector<long double> x1(n), y1(n), x2(n), y2(n);
  for (int32_t i = 0; i < n; ++i) {
    x1[i] = std::round(u(rng) * 100) / 100;
    y1[i] = std::round(u(rng) * 100) / 100;
    const long double a = x1[i] - 11000, b = y1[i] - 11000;
    x2[i] = std::round((5751873.412L + c * a - s * b + noise(rng)) * 1000) / 1000;
    y2[i] = std::round((7452196.538L + s * a + c * b + noise(rng)) * 1000) / 1000;
  }
  const ptrdiff_t st = sizeof(long double);
  std::vector<long double> X(n), Y(n), h(n), lx(n), ly(n), t(n);
  std::vector<int> verdict(n);
  std::vector<int32_t> removed(static_cast<std::size_t>(std::max(steps, 1)));
  std::vector<long double> statistic(removed.size()), m0(removed.size());
  std::vector<double> fits, diagnoses, snoops;
  int32_t done = 0, suspects = 0;
  int stop = 0;
  std::printf("%d control points, conformal 1, 1 cm noise; snooping at most %d steps\n", n, steps);
  std::printf("%4s %10s %10s %10s %10s\n", "rep", "fit+tr [s]", "diagn. [s]", "snoop [s]", "ratio");
  for (int r = 0; r < repeats; ++r) {
    const Clock::time_point t0 = Clock::now();
    vexfit_fit* fit = nullptr;
    if (const vexfit_status e = vexfit_fit_create(VEXFIT_CONFORMAL, 1, n, x1.data(), st, y1.data(), st, x2.data(),
                                                  st, y2.data(), st, 0, &fit, nullptr, nullptr);
        e != VEXFIT_OK)
      fail("vexfit_fit_create", e);
    if (const vexfit_status e = vexfit_transform(fit, n, x1.data(), st, y1.data(), st, X.data(), st, Y.data(), st,
                                                 nullptr, 0, nullptr, 0, VEXFIT_FAST_CORRECTION, nullptr);
        e != VEXFIT_OK)
      fail("vexfit_transform", e);
    const Clock::time_point t1 = Clock::now();
    vexfit_diagnosis sum;
    if (const vexfit_status e = vexfit_diagnose(fit, VEXFIT_DEFAULT_ALPHA, &sum, h.data(), st, lx.data(), st,
                                                ly.data(), st, t.data(), st, verdict.data(), sizeof(int), nullptr);
        e != VEXFIT_OK)
      fail("vexfit_diagnose", e);
    const Clock::time_point t2 = Clock::now();
    if (const vexfit_status e = vexfit_snoop(fit, VEXFIT_DEFAULT_ALPHA, 0, steps, removed.data(), statistic.data(),
                                             m0.data(), &done, &stop, nullptr);
        e != VEXFIT_OK)
      fail("vexfit_snoop", e);
    const Clock::time_point t3 = Clock::now();
    vexfit_fit_destroy(fit);
    suspects = sum.suspects;
    fits.push_back(seconds(t0, t1));
    diagnoses.push_back(seconds(t1, t2));
    snoops.push_back(seconds(t2, t3));
    std::printf("%4d %10.4f %10.4f %10.4f %10.3f\n", r + 1, fits.back(), diagnoses.back(), snoops.back(),
                (fits.back() + diagnoses.back() + snoops.back()) / fits.back());
  }
  const double f = median(fits), d = median(diagnoses), sn = median(snoops);
  std::printf("suspects %d, snooping removed %d (stop %d), m0 %.5Lf after the last removal\n", suspects, done, stop,
              done > 0 ? m0[static_cast<std::size_t>(done - 1)] : 0.0L);
  std::printf("median: fit and transformation %.4f s, diagnosis %.4f s (%.3f of it), snooping %.4f s (%.3f of it)\n",
              f, d, d / f, sn, sn / f);
  std::printf("with the statistics / without: %.3f\n", (f + d + sn) / f);
  return 0;
}
