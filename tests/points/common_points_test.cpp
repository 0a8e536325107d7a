#include "points/common_points.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "points/duplicate_screening.h"
#include "stage_channels.h"

namespace tp {
namespace {

using stagetest::crlfLines;
using stagetest::StageChannels;

const std::string kCommon = "  Liczba punkt\xF3w wsp\xF3lnych (xy1) i (xy2)         = ";

struct Point {
  std::string name;
  long double x, y;
  bool operator==(const Point&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Point& p) {
  return os << '{' << p.name << ' ' << static_cast<double>(p.x) << ' ' << static_cast<double>(p.y) << '}';
}

void fill(PointTable& t, const std::vector<Point>& points) {
  for (std::size_t i = 0; i < points.size(); ++i) {
    t.name[i + 1] = PointName::fromToken(points[i].name);
    t.x[i + 1] = points[i].x;
    t.y[i + 1] = points[i].y;
  }
}

std::vector<Point> rowsOf(const PointTable& t, std::int32_t n) {
  std::vector<Point> out;
  for (std::int32_t i = 1; i <= n; ++i) out.push_back({std::string(t.name[i].view()), t.x[i], t.y[i]});
  return out;
}

struct Matched {
  std::vector<Point> primary;    // rows 1..PrimaryCount after matching
  std::vector<Point> secondary;  // rows 1..ControlCount
  std::vector<Point> transform;  // rows 1..TransformCount
  std::int32_t controlCount = 0, secondaryCount = 0, transformCount = 0;
  std::string protocol;
  std::string monitor6;
};

Matched match(const std::vector<Point>& primary, const std::vector<Point>& secondary) {
  const std::int32_t cap = static_cast<std::int32_t>(primary.size() + secondary.size() + 2);
  PointTables t(cap);
  NameIndex index(cap);
  fill(t.primary, primary);
  fill(t.secondary, secondary);
  t.primaryCount = static_cast<std::int32_t>(primary.size());
  t.secondaryCount = static_cast<std::int32_t>(secondary.size());
  StageChannels io;
  MatchCommonPoints(t, io.channels(), index);
  Matched m;
  m.primary = rowsOf(t.primary, t.primaryCount);
  m.secondary = rowsOf(t.secondary, t.secondaryCount);
  m.transform = rowsOf(t.transform, t.transformCount);
  m.controlCount = t.controlCount;
  m.secondaryCount = t.secondaryCount;
  m.transformCount = t.transformCount;
  m.protocol = io.protocolBytes();
  m.monitor6 = io.frontend.monitor[6];
  EXPECT_EQ(io.errLogBytes(), "");
  return m;
}

// The matching as the plain nested scan over the names as they are at
// each moment.
Matched nestedScan(std::vector<Point> primary, std::vector<Point> secondary) {
  Matched m;
  std::int32_t n = 0;
  for (std::size_t i = 0; i < secondary.size(); ++i) {
    const std::string t = secondary[i].name.substr(0, 16);
    for (Point& p : primary) {
      if (p.name.substr(0, 16) != t) continue;
      ++n;
      secondary[static_cast<std::size_t>(n - 1)] = {t, secondary[i].x, secondary[i].y};
      m.transform.push_back({t, p.x, p.y});
      p.name = "*";
      break;
    }
  }
  secondary.resize(static_cast<std::size_t>(n));
  for (Point& p : primary) {
    p.name = p.name.substr(0, 16);
    if (p.name != "*") m.transform.push_back(p);
  }
  for (Point& p : secondary) p.name = p.name.substr(0, 16);
  m.primary = primary;
  m.secondary = secondary;
  m.controlCount = m.secondaryCount = n;
  m.transformCount = static_cast<std::int32_t>(m.transform.size());
  m.protocol = crlfLines({kCommon + std::to_string(n)});
  m.monitor6 = std::to_string(n) + " = Liczba punktów łącznych";
  return m;
}

TEST(CommonPoints, OrderOfTheSecondaryListThenTheOtherPrimaryPoints) {
  Matched m = match({{"1", 10, 11}, {"2", 20, 21}, {"a", 30, 31}, {"3", 40, 41}, {"4", 50, 51}},
                    {{"x", 0, 0}, {"3", 400, 401}, {"A", 9, 9}, {"1", 100, 101}, {"4", 500, 501}});
  EXPECT_EQ(m.controlCount, 3);
  EXPECT_EQ(m.secondaryCount, 3);
  EXPECT_EQ(m.secondary, (std::vector<Point>{{"3", 400, 401}, {"1", 100, 101}, {"4", 500, 501}}));
  EXPECT_EQ(m.transform, (std::vector<Point>{{"3", 40, 41}, {"1", 10, 11}, {"4", 50, 51}, {"2", 20, 21}, {"a", 30, 31}}));
  EXPECT_EQ(m.transformCount, 5);  // the verified primary count
  EXPECT_EQ(m.primary[0].name, "*");
  EXPECT_EQ(m.primary[1].name, "2");
  EXPECT_EQ(m.protocol, crlfLines({kCommon + "3"}));
  EXPECT_EQ(m.monitor6, "3 = Liczba punktów łącznych");

  Matched none = match({{"A", 1, 1}}, {{"a", 2, 2}});
  EXPECT_EQ(none.controlCount, 0);
  EXPECT_EQ(none.transform, (std::vector<Point>{{"A", 1, 1}}));
  EXPECT_EQ(none.protocol, crlfLines({kCommon + "0"}));
  EXPECT_EQ(none.monitor6, "0 = Liczba punktów łącznych");
}

// Random lists, screened first as in a run, and unscreened (repeated
// names and "*" in both lists): the same tables and lines as the nested
// scan.
TEST(CommonPoints, SameAsNestedScanOnRandomLists) {
  std::mt19937 rng(5);
  const char* alphabet[] = {"a", "A", "b", "c", "*", "d", "e", "ab"};
  for (int round = 0; round < 2000; ++round) {
    auto randomList = [&] {
      std::vector<Point> list(rng() % 14);
      for (Point& p : list) p = {alphabet[rng() % 8], static_cast<long double>(rng() % 100), static_cast<long double>(rng() % 100)};
      return list;
    };
    std::vector<Point> primary = randomList(), secondary = randomList();
    if (round % 2 == 0) {
      // A run's lists: screened, so without repeats and "*".
      for (auto* list : {&primary, &secondary}) {
        PointTables t(20);
        NameIndex index(20);
        fill(t.primary, *list);
        StageChannels io;
        std::int32_t n = ScreenDuplicates(t.primary, static_cast<std::int32_t>(list->size()), kListXy1, io.channels(), index);
        *list = rowsOf(t.primary, n);
      }
    }
    Matched got = match(primary, secondary);
    Matched want = nestedScan(primary, secondary);
    ASSERT_EQ(got.secondary, want.secondary) << round;
    ASSERT_EQ(got.transform, want.transform) << round;
    ASSERT_EQ(got.primary, want.primary) << round;
    ASSERT_EQ(got.controlCount, want.controlCount) << round;
    ASSERT_EQ(got.secondaryCount, want.secondaryCount) << round;
    ASSERT_EQ(got.transformCount, want.transformCount) << round;
    ASSERT_EQ(got.protocol, want.protocol) << round;
    ASSERT_EQ(got.monitor6, want.monitor6) << round;
  }
}

}  // namespace
}  // namespace tp

namespace tp {
namespace {

// A point with an invalid coordinate text in either list is never a
// control point: the pair is reported (protocol and err.tra, before the
// count), the secondary row dropped, and the primary row transformed with
// its invalid bits, which travel through the screening's compaction.
TEST(CommonPoints, PairWithAnInvalidCoordinateIsNoControlPoint) {
  PointTables t(20);
  NameIndex index(20);
  const Point primary[] = {{"R", 1, 1}, {"R", 2, 2}, {"1", 10, 11}, {"2", -1, 21}, {"3", 30, 31}, {"4", 40, -1}};
  const std::uint8_t primaryBits[] = {0, 0, 0, kInvalidX, 0, kInvalidY};
  for (std::int32_t i = 1; i <= 6; ++i) {
    t.primary.name[i] = PointName::fromToken(primary[i - 1].name);
    t.primary.x[i] = primary[i - 1].x;
    t.primary.y[i] = primary[i - 1].y;
    t.primary.invalid[i] = primaryBits[i - 1];
  }
  const Point secondary[] = {{"4", 400, 401}, {"3", -1, -1}, {"2", 200, 201}, {"1", 100, 101}, {"5", -1, 0}};
  const std::uint8_t secondaryBits[] = {0, kInvalidX | kInvalidY, 0, 0, kInvalidX};
  for (std::int32_t i = 1; i <= 5; ++i) {
    t.secondary.name[i] = PointName::fromToken(secondary[i - 1].name);
    t.secondary.x[i] = secondary[i - 1].x;
    t.secondary.y[i] = secondary[i - 1].y;
    t.secondary.invalid[i] = secondaryBits[i - 1];
  }
  // Stale bits of an earlier run in the transform rows.
  for (std::int32_t i = 0; i <= 20; ++i) t.transform.invalid[i] = kInvalidX | kInvalidY;
  StageChannels screening;
  t.primaryCount = ScreenDuplicates(t.primary, 6, kListXy1, screening.channels(), index);  // drops the second R
  t.secondaryCount = 5;
  StageChannels io;
  MatchCommonPoints(t, io.channels(), index);

  EXPECT_EQ(t.controlCount, 1);
  EXPECT_EQ(rowsOf(t.secondary, t.secondaryCount), (std::vector<Point>{{"1", 100, 101}}));
  EXPECT_EQ(rowsOf(t.transform, t.transformCount),
            (std::vector<Point>{{"1", 10, 11}, {"R", 1, 1}, {"2", -1, 21}, {"3", 30, 31}, {"4", 40, -1}}));
  const std::uint8_t wantBits[] = {0, 0, kInvalidX, 0, kInvalidY};
  for (std::int32_t i = 1; i <= t.transformCount; ++i) EXPECT_EQ(t.transform.invalid[i], wantBits[i - 1]) << i;

  const std::string skipTail = " z b\xB3\xEA" "dn\xB9 wsp\xF3\xB3rz\xEA" "dn\xB9 pomini\xEAty jako punkt dostosowania";
  const std::vector<std::string> skipped = {" *** Punkt 4" + skipTail, " *** Punkt 3" + skipTail,
                                            " *** Punkt 2" + skipTail};
  std::vector<std::string> matching = skipped;
  matching.push_back(kCommon + "1");
  EXPECT_EQ(io.protocolBytes(), crlfLines(matching));
  EXPECT_EQ(io.errLogBytes(), crlfLines(skipped));
  EXPECT_EQ(io.frontend.monitor[6], "1 = Liczba punktów łącznych");
}

}  // namespace
}  // namespace tp
