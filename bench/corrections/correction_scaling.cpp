// How collocation and the thin-plate spline scale with the number of
// control points n: the fit (covariance function or smoothing, the dense
// solve), the cross-validation, the correction of 200 000 points and
// collocation's mean errors of 20 000 points (both on every hardware
// thread), beside the Hausbrandt correction of the same points.  Control
// points uniform over 20 x 20 km with a smooth distortion and 2 cm noise.
//
//   correction_scaling [N ...]      (default 500 1000 2000 3000 5000)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "collocation.h"
#include "correction_cross_validation.h"
#include "fit_create.h"
#include "hausbrandt_correction.h"
#include "thin_plate_spline.h"

namespace {

using Clock = std::chrono::steady_clock;
double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// f(first, count) over [0, m) on every hardware thread; the wall time.
template <class F>
double onAllThreads(std::size_t m, F f) {
  const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
  const auto t = Clock::now();
  std::vector<std::thread> workers;
  for (unsigned p = 0; p < hw; ++p)
    workers.emplace_back([&, p] {
      const std::size_t a = m * p / hw, b = m * (p + 1) / hw;
      f(a, b - a);
    });
  for (std::thread& w : workers) w.join();
  return since(t);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int k = 1; k < argc; ++k) sizes.push_back(std::atoi(argv[k]));
  if (sizes.empty()) sizes = {500, 1000, 2000, 3000, 5000};
  const std::size_t m = 200000, me = 20000;
  std::printf("| n | collocation fit (s) | its LOO (s) | TPS fit (s) | its LOO (s) | 200 000 corrections: Hausbrandt / collocation / TPS (s) | 20 000 mean errors (s) |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  for (int n : sizes) {
    std::mt19937_64 rng(static_cast<unsigned>(n));
    std::uniform_real_distribution<double> u(0, 20000);
    std::normal_distribution<double> noise(0, 0.02);
    std::vector<long double> x1(n), y1(n), x2(n), y2(n);
    for (int i = 0; i < n; ++i) {
      x1[i] = u(rng);
      y1[i] = u(rng);
      x2[i] = 5750000 + x1[i] + 0.08 * std::sin(x1[i] / 3000) + noise(rng);
      y2[i] = 7450000 + y1[i] + 0.06 * std::cos(y1[i] / 2500) + noise(rng);
    }
    std::shared_ptr<vexfit::FitState> s;
    if (!vexfit::create_fit<long double>(vexfit::Model::conformal, 1, n, {x1.data()}, {y1.data()}, {x2.data()},
                                         {y2.data()}, 0, s)
             .ok())
      return 1;
    const vexfit::ResidualField f = vexfit::ResidualField::of(s->residuals());
    std::vector<long double> X(m), Y(m), dx(m), dy(m), mean(me);
    for (std::size_t k = 0; k < m; ++k) {
      X[k] = 5750000 + u(rng);
      Y[k] = 7450000 + u(rng);
    }
    auto t = Clock::now();
    const vexfit::CorrectionFit c = vexfit::Collocation::fit(f);
    const double cfit = since(t);
    t = Clock::now();
    const bool cv1 = c.ok() && vexfit::cross_validate(*s, *c.model).available;
    const double cloo = since(t);
    t = Clock::now();
    const vexfit::CorrectionFit p = vexfit::ThinPlateSpline::fit(f);
    const double tfit = since(t);
    t = Clock::now();
    const bool cv2 = p.ok() && vexfit::cross_validate(*s, *p.model).available;
    const double tloo = since(t);
    const vexfit::HausbrandtCorrection h(s->residuals(), true);
    const double hs = onAllThreads(m, [&](std::size_t a, std::size_t k) { h.correct(k, &X[a], &Y[a], &dx[a], &dy[a]); });
    double cs = 0, ts = 0, ms = 0;
    if (c.ok()) {
      cs = onAllThreads(m, [&](std::size_t a, std::size_t k) { c.model->correct(k, &X[a], &Y[a], &dx[a], &dy[a]); });
      ms = onAllThreads(me, [&](std::size_t a, std::size_t k) { c.model->mean_error(k, &X[a], &Y[a], &mean[a]); });
    }
    if (p.ok())
      ts = onAllThreads(m, [&](std::size_t a, std::size_t k) { p.model->correct(k, &X[a], &Y[a], &dx[a], &dy[a]); });
    auto cell = [](bool ok, double v) {
      char out[32] = "-";
      if (ok) std::snprintf(out, sizeof out, "%.3f", v);
      return std::string(out);
    };
    std::printf("| %d | %s | %s | %s | %s | %.3f / %s / %s | %s |\n", n, cell(c.ok(), cfit).c_str(),
                cell(cv1, cloo).c_str(), cell(p.ok(), tfit).c_str(), cell(cv2, tloo).c_str(), hs,
                cell(c.ok(), cs).c_str(), cell(p.ok(), ts).c_str(), cell(c.ok(), ms).c_str());
    std::fflush(stdout);
  }
  return 0;
}
