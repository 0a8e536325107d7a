// The name index as its users make and use it: an index made for a few
// names and used once (a test's or a small list's), the run's index made
// for the full capacity and used for a small run, and the screening of
// both lists and the matching of 200 000 common points through an index
// made for them (its making counted or not).  Every iteration first
// writes the names into the tables again (the matching marks rows): the
// same work in every case, timed with the rest, since pausing the clock
// would cost more than a small index.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "points/common_points.h"
#include "points/duplicate_screening.h"
#include "null_frontend.h"
#include "run/report_channels.h"
#include "text/text_files.h"

namespace tp {
namespace {

struct Lists {
  std::vector<PointName> primary, secondary;
};

// n names in each list, all of them common, in another order in xy2.
Lists commonLists(std::int32_t n) {
  std::mt19937 rng(1);
  Lists l;
  for (std::int32_t k = 0; k < n; ++k) l.primary.push_back(PointName::fromToken("5501." + std::to_string(100000 + k)));
  l.secondary = l.primary;
  std::shuffle(l.secondary.begin(), l.secondary.end(), rng);
  return l;
}

class Channels {
 public:
  Channels() {
    protocol_.open("/dev/null");
    errLog_.open("/dev/null");
  }
  ReportChannels& get() { return channels_; }

 private:
  testsupport::NullFrontend frontend_;
  OutputFile protocol_, errLog_;
  ReportChannels channels_{frontend_, protocol_, errLog_};
};

void fill(PointTables& tables, const Lists& lists) {
  const auto n = static_cast<std::int32_t>(lists.primary.size());
  for (std::int32_t i = 1; i <= n; ++i) {
    tables.primary.name[i] = lists.primary[static_cast<std::size_t>(i - 1)];
    tables.primary.x[i] = tables.primary.y[i] = i;
    tables.secondary.name[i] = lists.secondary[static_cast<std::size_t>(i - 1)];
    tables.secondary.x[i] = tables.secondary.y[i] = -i;
  }
}

void screenAndMatch(PointTables& tables, std::int32_t n, ReportChannels& channels, NameIndex& index) {
  tables.primaryCount = ScreenDuplicates(tables.primary, n, kListXy1, channels, index);
  tables.secondaryCount = ScreenDuplicates(tables.secondary, n, kListXy2, channels, index);
  MatchCommonPoints(tables, channels, index);
  benchmark::DoNotOptimize(tables.transformCount);
}

// An index made with capacity range(1) and used for range(0) common names;
// its making and its release are timed with the use.
void BM_MakeAndUse(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const auto capacity = static_cast<std::int32_t>(state.range(1));
  const Lists lists = commonLists(n);
  PointTables tables(n);
  Channels channels;
  for (auto _ : state) {
    fill(tables, lists);
    NameIndex index(capacity);
    screenAndMatch(tables, n, channels.get(), index);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// The same index used again and again, as the program's workspace is.
void BM_Reused(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const Lists lists = commonLists(n);
  PointTables tables(n);
  NameIndex index(n);
  Channels channels;
  for (auto _ : state) {
    fill(tables, lists);
    screenAndMatch(tables, n, channels.get(), index);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// A few names (a test's lists), a small run in the program's workspace,
// and the full capacity used whole.
BENCHMARK(BM_MakeAndUse)->Args({20, 42})->Args({2000, 4003})->Args({2000, kMaxPoints})
    ->Args({kMaxPoints, kMaxPoints})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Reused)->Arg(2000)->Arg(kMaxPoints)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tp

BENCHMARK_MAIN();
