// Cost of the fixed-point formatter against std::to_chars, and throughput
// of the results stage on 200 000 points (1 000 control points, conformal
// degree 1, the real library), serial and parallel, written to /dev/null.
#include <benchmark/benchmark.h>

#include <charconv>
#include <random>
#include <string>
#include <vector>

#include "fit/fit_report.h"
#include "results/point_entry.h"
#include "results/point_results_writer.h"
#include "results/point_transformation.h"
#include "fit/solvability.h"
#include "points/common_points.h"
#include "text/field_formats.h"
#include "points/point_tables.h"
#include "null_frontend.h"
#include "run/report_channels.h"
#include "text/output_file.h"
#include "text/text_files.h"

namespace tp {
namespace {

std::vector<long double> coordinates(std::size_t n) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> u(-8e6, 8e6), f(0, 1);
  std::vector<long double> v(n);
  for (auto& x : v) x = static_cast<long double>(u(rng)) + static_cast<long double>(f(rng)) * 1e-7L;
  return v;
}

void BM_FixedExact(benchmark::State& state) {
  const auto v = coordinates(4096);
  std::string out;
  out.reserve(1 << 16);
  std::size_t i = 0;
  for (auto _ : state) {
    if (out.size() > 60000) out.clear();
    appendFixed(out, v[i++ & 4095], 13, 4);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FixedExact);

void BM_FixedToChars(benchmark::State& state) {
  const auto v = coordinates(4096);
  char buf[64];
  std::size_t i = 0;
  for (auto _ : state) {
    auto r = std::to_chars(buf, buf + sizeof buf, v[i++ & 4095], std::chars_format::fixed, 4);
    benchmark::DoNotOptimize(r.ptr);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FixedToChars);

// 200 000 points in a local system, the first 1 000 control points with a
// similarity transformation plus noise, fitted once.
struct Workload {
  Workload() : tables(kMaxPoints) {
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> ux(-20000, 20000), un(-0.05, 0.05);
    const long double c = 0.93169L * 1.00031L, s = 0.36325L * 1.00031L;
    for (std::int32_t i = 1; i <= kMaxPoints; ++i) {
      const long double x = 12000 + ux(rng), y = 35000 + ux(rng);
      tables.transform.name[i] = PointName::fromToken(std::to_string(100000 + i));
      tables.transform.x[i] = x;
      tables.transform.y[i] = y;
      if (i <= 1000) {
        tables.secondary.name[i] = tables.transform.name[i];
        tables.secondary.x[i] = 5750000 + c * x - s * y + un(rng);
        tables.secondary.y[i] = 7450000 + s * x + c * y + un(rng);
      }
    }
    tables.controlCount = 1000;
    tables.transformCount = kMaxPoints;
    OutputFile protocol, err;
    protocol.open("/dev/null");
    err.open("/dev/null");
    ReportChannels ch(frontend, protocol, err);
    FitAndReport(tables, settings, Unknowns{4, 1996}, ch, fit);
  }
  testsupport::NullFrontend frontend;
  PointTables tables;
  SettledSettings settings;
  FitResult fit;
};

Workload& workload() {
  static Workload w;
  return w;
}

void resultsStage(benchmark::State& state, bool library) {
  Workload& w = workload();
  const int threads = static_cast<int>(state.range(0));
  auto noop = [](const long double* x, const long double* y, long double* X, long double* Y, long double* Xk,
                 long double* Yk, const std::int32_t*, const std::int32_t*, const long double*, const long double*,
                 const long double*, const long double*, const long double*, const long double*, const std::int32_t*,
                 const long double*, const std::int32_t*, const long double*, const std::int32_t*,
                 const long double*, const std::int32_t*, const long double*, const std::int32_t*, long double* dx,
                 long double* dy) {
    *X = *Xk = *x + 5750000;
    *Y = *Yk = *y + 7450000;
    *dx = *dy = 0.0012L;
  };
  for (auto _ : state) {
    OutputFile protocol, err, xy, sk, sk1;
    for (OutputFile* f : {&protocol, &err, &xy, &sk, &sk1}) f->open("/dev/null");
    ReportChannels ch(w.frontend, protocol, err);
    ResultFiles files{xy, sk, sk1};
    if (library) {
      TransformAndWrite(w.tables, w.settings, w.fit, ch, files, threads);
    } else {
      const PointTransformer t(noop, w.tables, w.settings, w.fit);
      WritePointResults(t, w.tables, 4, ch, files, threads);
    }
    for (OutputFile* f : {&protocol, &err, &xy, &sk, &sk1}) f->close();
  }
  state.SetItemsProcessed(state.iterations() * kMaxPoints);
}

// The whole stage: library calls (Hausbrandt over 1 000 control points),
// formatting and writing.  Argument: threads (0 = all).
void BM_ResultsStage(benchmark::State& state) { resultsStage(state, true); }
BENCHMARK(BM_ResultsStage)->Arg(1)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Formatting and writing alone (a trivial entry): 13 numbers per point.
void BM_ResultsFormatting(benchmark::State& state) { resultsStage(state, false); }
BENCHMARK(BM_ResultsFormatting)->Arg(1)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tp

BENCHMARK_MAIN();
