// Fits of 200 000 control points and the per-point entry, at the program's
// table size.  Targets: general polynomial degree 9 <= 3 s, conformal
// degree 9 <= 2 s, Helmert <= 0.1 s; 200 000 points with 1 000 control
// points <= 1.5 s on one core; 200 000 control points, every point a
// control point, <= 0.5 s.  The fits factorise chunks of 25 000 control
// points on up to 8 threads: run under `taskset -c 0` for one core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "vexfit.h"
#include "vexfit2.h"

namespace {

constexpr int32_t kHigh = VEXFIT_TABLE_HIGH;

struct State {
  std::vector<long double> x1 = std::vector<long double>(kHigh + 1), y1 = x1, x2 = x1,
                           y2 = x1, vx = x1, vy = x1, fit = x1;
  int32_t high = kHigh, n = 0, degree = 1;
  long double scale = 0, xo = 0, yo = 0, Xo = 0, Yo = 0;
  int32_t status = 0;

  explicit State(int32_t points) : n(points) {
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> u(0, 1);
    std::normal_distribution<double> noise(0, 0.02);
    for (int32_t i = 1; i <= n; ++i) {
      const long double x = 20000 * u(rng), y = 15000 * u(rng);
      x1[i] = 5750000 + x;
      y1[i] = 7450000 + y;
      x2[i] = 6500000 + 0.9998L * x - 0.0201L * y + 1e-9L * x * y + noise(rng);
      y2[i] = 5600000 + 0.0201L * x + 0.9998L * y + noise(rng);
    }
  }
  void fit_with(decltype(&vexconf) entry, int32_t d) {
    status = 0;
    entry(&d, &n, x1.data(), &high, y1.data(), &high, x2.data(), &high, y2.data(), &high,
          vx.data(), &high, vy.data(), &high, fit.data(), &high, &scale, &xo, &yo, &Xo, &Yo,
          &status);
  }
  void point(long double x, long double y, long double& Xk, long double& Yk) const {
    long double X, Y, dx, dy;
    vexconfpt(&x, &y, &X, &Y, &Xk, &Yk, &n, &degree, &scale, &xo, &yo, &Xo, &Yo, x2.data(),
              &high, y2.data(), &high, vx.data(), &high, vy.data(), &high, fit.data(), &high,
              &dx, &dy);
  }
};

void fit_bench(benchmark::State& st, decltype(&vexconf) entry, int32_t d) {
  State s(200000);
  for (auto _ : st) {
    s.fit_with(entry, d);
    benchmark::DoNotOptimize(s.fit[2]);
  }
  if (s.status != 0) st.SkipWithError("status 1");
}

void BM_FitPolynomial9(benchmark::State& st) { fit_bench(st, vexpoly, 9); }
void BM_FitConformal9(benchmark::State& st) { fit_bench(st, vexconf, 9); }
void BM_FitHelmert(benchmark::State& st) { fit_bench(st, vexconf, 1); }
void BM_FitIsometric(benchmark::State& st) { fit_bench(st, vexconf, -1); }

// 200 000 points (not control points) with 1 000 control points, one core.
void BM_Points200kWith1000Control(benchmark::State& st) {
  State s(1000);
  s.fit_with(vexconf, 1);
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<std::pair<long double, long double>> q(200000);
  for (auto& p : q) p = {5750000 + 20000 * static_cast<long double>(u(rng)), 7450000 + 15000 * static_cast<long double>(u(rng))};
  for (auto _ : st) {
    long double sum = 0;
    for (auto [x, y] : q) {
      long double Xk, Yk;
      s.point(x, y, Xk, Yk);
      sum += Xk;
    }
    benchmark::DoNotOptimize(sum);
  }
}

// The same points through one call of the batch entry on a handle fitted to
// the same control points: per point at least as fast as the per-point
// entry above (the ratio of the two is the figure to watch).  Argument 0:
// the model alone (no correction), 1: with the correction in 80-bit, 2:
// with VEXFIT_FAST_CORRECTION (the double sums, the widest variant the
// processor has: the options are the defaults).  The correction's own time is
// that of 1 or 2 less that of 0.
void BM_Batch200kWith1000Control(benchmark::State& st) {
  const unsigned flags[] = {VEXFIT_NO_CORRECTION, VEXFIT_ADD_CORRECTION,
                            VEXFIT_ADD_CORRECTION | VEXFIT_FAST_CORRECTION};
  const char* labels[] = {"model only", "correction in long double", "correction, double sums"};
  const unsigned mode = flags[st.range(0)];
  st.SetLabel(labels[st.range(0)]);
  State s(1000);
  vexfit_fit* fit = nullptr;
  if (vexfit_fit_create(VEXFIT_CONFORMAL, 1, s.n, &s.x1[1], 16, &s.y1[1], 16, &s.x2[1], 16,
                        &s.y2[1], 16, 0, &fit, nullptr, nullptr) != VEXFIT_OK) {
    st.SkipWithError("fit failed");
    return;
  }
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<long double> x(200000), y(200000), X(200000), Y(200000);
  for (size_t i = 0; i < x.size(); ++i) {
    x[i] = 5750000 + 20000 * static_cast<long double>(u(rng));
    y[i] = 7450000 + 15000 * static_cast<long double>(u(rng));
  }
  for (auto _ : st) {
    if (vexfit_transform(fit, x.size(), x.data(), 16, y.data(), 16, X.data(), 16, Y.data(), 16,
                         nullptr, 0, nullptr, 0, mode, nullptr) != VEXFIT_OK) {
      st.SkipWithError("transform failed");
      break;
    }
    benchmark::DoNotOptimize(X[0]);
  }
  vexfit_fit_destroy(fit);
}

// 200 000 control points, every point transformed is a control point.  Each
// iteration starts from a new fit (not timed), so the time includes
// building the control index once.
void BM_Points200kAllControl(benchmark::State& st) {
  State s(200000);
  for (auto _ : st) {
    st.PauseTiming();
    s.fit_with(vexconf, 1);  // new fit: the index is built again in the loop
    st.ResumeTiming();
    long double sum = 0;
    for (int32_t i = 1; i <= s.n; ++i) {
      long double Xk, Yk;
      s.point(s.x1[i], s.y1[i], Xk, Yk);
      sum += Xk;
    }
    benchmark::DoNotOptimize(sum);
  }
}

// The same with the batch entry: each iteration a new handle (not timed),
// so the time includes building its control index.
void BM_Batch200kAllControl(benchmark::State& st) {
  State s(200000);
  std::vector<long double> X(s.n), Y(s.n);
  for (auto _ : st) {
    st.PauseTiming();
    vexfit_fit* fit = nullptr;
    if (vexfit_fit_create(VEXFIT_CONFORMAL, 1, s.n, &s.x1[1], 16, &s.y1[1], 16, &s.x2[1], 16,
                          &s.y2[1], 16, 0, &fit, nullptr, nullptr) != VEXFIT_OK) {
      st.SkipWithError("fit failed");
      break;
    }
    st.ResumeTiming();
    if (vexfit_transform(fit, s.n, &s.x1[1], 16, &s.y1[1], 16, X.data(), 16, Y.data(), 16, nullptr,
                         0, nullptr, 0, VEXFIT_ADD_CORRECTION, nullptr) != VEXFIT_OK) {
      st.SkipWithError("transform failed");
      vexfit_fit_destroy(fit);
      break;
    }
    benchmark::DoNotOptimize(X[0]);
    st.PauseTiming();
    vexfit_fit_destroy(fit);
    st.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(BM_FitPolynomial9)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_FitConformal9)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FitHelmert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FitIsometric)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Points200kWith1000Control)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Batch200kWith1000Control)->Unit(benchmark::kMillisecond)->Iterations(3)->DenseRange(0, 2);
BENCHMARK(BM_Points200kAllControl)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Batch200kAllControl)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
