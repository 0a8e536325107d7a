// Reading a list, and the screening of both lists and the matching, on n points that are all
// common to both lists (names in a different order in each), and on n
// points with 1 000 common ones.  The time per point stays flat as n grows
// (the fitted complexity is O(N)); the nested scans would grow with n.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "points/common_points.h"
#include "points/duplicate_screening.h"
#include "points/list_reader.h"
#include "null_frontend.h"
#include "run/report_channels.h"
#include "text/output_file.h"
#include "text/text_files.h"

namespace tp {
namespace {

struct Lists {
  std::vector<PointName> primary, secondary;
};

Lists makeLists(std::int32_t n, std::int32_t common) {
  std::mt19937 rng(1);
  Lists l;
  for (std::int32_t k = 0; k < n; ++k) l.primary.push_back(PointName::fromToken("5501." + std::to_string(100000 + k)));
  l.secondary = l.primary;
  for (std::int32_t k = common; k < n; ++k) l.secondary[k] = PointName::fromToken("7.2-" + std::to_string(k));
  std::shuffle(l.secondary.begin(), l.secondary.end(), rng);
  return l;
}

void inputStages(benchmark::State& state, std::int32_t common) {
  const std::int32_t n = static_cast<std::int32_t>(state.range(0));
  static PointTables tables(kMaxPoints);
  static NameIndex index(kMaxPoints);
  const Lists lists = makeLists(n, common < 0 ? n : common);
  testsupport::NullFrontend frontend;
  OutputFile protocol, errLog;
  protocol.open("/dev/null");
  errLog.open("/dev/null");
  ReportChannels channels(frontend, protocol, errLog);
  for (auto _ : state) {
    state.PauseTiming();
    for (std::int32_t i = 1; i <= n; ++i) {
      tables.primary.name[i] = lists.primary[i - 1];
      tables.primary.x[i] = tables.primary.y[i] = i;
      tables.secondary.name[i] = lists.secondary[i - 1];
      tables.secondary.x[i] = tables.secondary.y[i] = -i;
    }
    state.ResumeTiming();
    tables.primaryCount = ScreenDuplicates(tables.primary, n, kListXy1, channels, index);
    tables.secondaryCount = ScreenDuplicates(tables.secondary, n, kListXy2, channels, index);
    MatchCommonPoints(tables, channels, index);
    benchmark::DoNotOptimize(tables.transformCount);
  }
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_AllCommon(benchmark::State& state) { inputStages(state, -1); }
void BM_ThousandCommon(benchmark::State& state) { inputStages(state, 1000); }

// Reading a list of n lines of a national grid ("name x y h code").
void BM_ReadPointList(benchmark::State& state) {
  const std::int32_t n = static_cast<std::int32_t>(state.range(0));
  const std::string path = "/tmp/tp-bench-xy1-" + std::to_string(n);
  {
    std::mt19937 rng(2);
    std::ofstream out(path, std::ios::binary);
    for (std::int32_t k = 0; k < n; ++k)
      out << "5501." << 100000 + k << "  " << 5500000 + rng() % 100000 << "." << rng() % 1000 << "  "
          << 7400000 + rng() % 100000 << "." << rng() % 1000 << "  123.45 7\r\n";
  }
  static PointTables tables(kMaxPoints);
  testsupport::NullFrontend frontend;
  OutputFile protocol, errLog;
  protocol.open("/dev/null");
  errLog.open("/dev/null");
  ReportChannels channels(frontend, protocol, errLog);
  for (auto _ : state) {
    InputFile file;
    file.open(path);
    ReadResult r = ReadPointList(file, tables.primary, kListXy1, channels);
    benchmark::DoNotOptimize(r.count);
  }
  std::remove(path.c_str());
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_ReadPointList)->RangeMultiplier(2)->Range(12500, 200000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllCommon)->RangeMultiplier(2)->Range(12500, 200000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThousandCommon)->RangeMultiplier(2)->Range(12500, 200000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tp

BENCHMARK_MAIN();
