/*
 * Checks ScreenDuplicates, which marks repeated point names, logs their coordinate differences and
 * closes up the table, and NameIndex, which maps a name to a row number. Hand-written cases spell
 * out the expected lines, while random and star-heavy lists are compared with nestedScan, a
 * quadratic reference. Both screen and nestedScan return a Screened, so the two results can be
 * compared field by field. Table rows count from 1 and the input vectors from 0, a shift that the
 * helpers make when they load the points.
 */
#include "points/duplicate_screening.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "text/field_formats.h"
#include "stage_channels.h"

namespace tp {
namespace {

using stagetest::crlfLines;
using stagetest::StageChannels;

const std::string kRepeat = " * Powt\xF3rzenie punktu: ";
const std::string kRepeats1 = "  Liczba powt\xF3rze\xF1 w zbiorze (xy1): ";
const std::string kRepeats2 = "  Liczba powt\xF3rze\xF1 w zbiorze (xy2): ";
const std::string kVerified1 = "  Zweryfikowana liczba punkt\xF3w zbioru (xy1)      = ";
const std::string kVerified2 = "  Zweryfikowana liczba punkt\xF3w zbioru (xy2)      = ";

// The token is kept uncut here; fill and nestedScan turn it into a PointName, and that is where a
// 17-character token loses its last character.
struct Point {
  std::string token;
  long double x, y;
};

// Rows past kept are recorded as well, so comparing two results also covers what the compaction
// leaves in the tail of the table.
struct Screened {
  std::int32_t kept = 0;
  std::vector<std::string> names;  // rows 1..n after the screening
  std::vector<long double> xs, ys;
  std::string protocol, errLog;
  std::array<std::string, 14> monitor;
  bool panel = false;
};

// points[0] lands in row 1 and row 0 stays untouched. Nothing checks the bound here, so the table
// must have room for points.size() rows.
void fill(PointTable& t, const std::vector<Point>& points) {
  for (std::size_t i = 0; i < points.size(); ++i) {
    t.name[i + 1] = PointName::fromToken(points[i].token);
    t.x[i + 1] = points[i].x;
    t.y[i + 1] = points[i].y;
  }
}

// Runs the real screening on fresh tables, index and channels, so nothing carries over from one
// case to the next. Both are sized from the list with three places to spare, which also gives an
// empty list a table to work on.
Screened screen(const std::vector<Point>& points, ListKind list) {
  const std::int32_t n = static_cast<std::int32_t>(points.size());
  PointTables tables(n + 3);
  NameIndex index(n + 3);
  PointTable& t = list == kListXy1 ? tables.primary : tables.secondary;
  fill(t, points);
  StageChannels io;
  Screened s;
  s.kept = ScreenDuplicates(t, n, list, io.channels(), index);
  for (std::int32_t i = 1; i <= n; ++i) {
    s.names.emplace_back(t.name[i].view());
    s.xs.push_back(t.x[i]);
    s.ys.push_back(t.y[i]);
  }
  s.protocol = io.protocolBytes();
  s.errLog = io.errLogBytes();
  s.monitor = io.frontend.monitor;
  s.panel = io.frontend.panelVisible;
  return s;
}

// The screening as the plain nested scan: every row against every earlier
// row as it is at that moment, then the compaction.
Screened nestedScan(const std::vector<Point>& points, ListKind list) {
  const std::size_t n = points.size();
  std::vector<PointName> name(n + 1);
  std::vector<long double> x(n + 1), y(n + 1);
  for (std::size_t i = 0; i < n; ++i) {
    name[i + 1] = PointName::fromToken(points[i].token);
    x[i + 1] = points[i].x;
    y[i + 1] = points[i].y;
  }
  std::vector<std::string> lines;
  long long repeats = 0, starLines = 0;
  for (std::size_t i = 1; i <= n; ++i) {
    // The name is copied before the inner loop because the loop overwrites name[i] with "*". The
    // copy keeps row i matching under its own name, while later rows see the mark. So with A, A, A
    // the third row matches only row 1, as row 2 already reads "*"; a row read as "*" matches
    // every earlier star and every earlier marked repeat.
    const PointName t = name[i];
    for (std::size_t j = 1; j < i; ++j) {
      if (!(name[j] == t)) continue;
      // Counted before the bound is looked at, so a pair whose line is left out still adds to the
      // total.
      ++repeats;
      name[i] = PointName::fromToken("*");
      // Lines of rows named "*" only up to the bound.
      if (t.isMarker() && ++starLines > kStarLineBound) continue;
      // The difference is the later row minus the earlier one: 2.5 after 1 gives a dx of 1.500.
      lines.push_back(kRepeat + std::string(t.view()) + "  dx, dy : " + fixed(x[i] - x[j], 10, 3) + " " +
                      fixed(y[i] - y[j], 10, 3));
    }
  }
  // Appended after the last row, so the summary stands behind the lines of other names that repeat
  // later than the stars.
  if (starLines > kStarLineBound)
    lines.push_back(kRepeat + "*  pomini\xEAto dalsze powt\xF3rzenia: " + std::to_string(starLines - kStarLineBound));
  Screened s;
  // A slot the screening does not write is expected to hold a single space, not an empty string.
  s.monitor.fill(" ");
  // Taken before the count lines are added: err.tra gets just the repeat lines, the protocol gets
  // those and the counts.
  s.errLog = crlfLines(lines);
  const std::string suffix = list == kListXy1 ? "xy1" : "xy2";
  if (repeats > 0) {
    lines.push_back((list == kListXy1 ? kRepeats1 : kRepeats2) + std::to_string(repeats));
    // List xy1 uses slot 2 for repeats and slot 3 for the verified count; list xy2 uses slots 4
    // and 5. The repeat slot and the repeat line are left out when there are none, unlike the
    // verified count.
    s.monitor[list == kListXy1 ? 2 : 4] = std::to_string(repeats) + " punktów powtarza się w zbiorze " + suffix;
  }
  std::size_t kept = 0;
  for (std::size_t i = 1; i <= n; ++i) {
    // Drops marked repeats and rows that were read as "*" alike, which is why a lone star vanishes
    // without a line or a count. Since kept never passes i, no row is overwritten before it has
    // been read. Rows behind kept keep their old contents: P, *, Q becomes P, Q, Q with kept = 2.
    if (name[i] == PointName::fromToken("*")) continue;
    ++kept;
    name[kept] = name[i];
    x[kept] = x[i];
    y[kept] = y[i];
  }
  lines.push_back((list == kListXy1 ? kVerified1 : kVerified2) + std::to_string(kept));
  s.monitor[list == kListXy1 ? 3 : 5] = std::to_string(kept) + " = zweryfikowana liczba punktów zbioru " + suffix;
  s.protocol = crlfLines(lines);
  s.kept = static_cast<std::int32_t>(kept);
  for (std::size_t i = 1; i <= n; ++i) {
    s.names.emplace_back(name[i].view());
    s.xs.push_back(x[i]);
    s.ys.push_back(y[i]);
  }
  return s;
}

struct Expected {
  const char* what;
  std::vector<Point> points;
  std::vector<std::string> repeatLines;  // after kRepeat
  std::vector<std::string> keptNames;
};

// Hand-checked cases; the lines after kRepeat are written out in full.
TEST(DuplicateScreening, RepeatLinesAndKeptRows) {
  // In the sixteen-character case both 17-character tokens cut to the same name, and 1234567.25 -
  // 200 prints as 1234367.250, eleven characters that widen the ten-character field. In the star
  // case row 5 meets the stars in rows 1 and 2, both already there as read, and the marked X in
  // row 4, hence three lines. A coordinate of -1 is subtracted like any other: 4 - (-1) = 5.
  const Expected cases[] = {
      {"empty list", {}, {}, {}},
      {"one point", {{"A", 1, 2}}, {}, {"A"}},
      {"a name three times: both repeats against the first",
       {{"A", 1, 1}, {"B", 5, 5}, {"A", 2.5L, 0.25L}, {"C", 0, 0}, {"A", 1, 1}},
       {"A  dx, dy :      1.500     -0.750", "A  dx, dy :      0.000      0.000"},
       {"A", "B", "C"}},
      {"case matters, names are never numbers", {{"a", 1, 1}, {"A", 2, 2}, {"07", 3, 3}, {"7", 4, 4}}, {}, {"a", "A", "07", "7"}},
      {"sixteen characters decide",
       {{"ABCDEFGHIJKLMNOPQ", 100, 200}, {"ABCDEFGHIJKLMNOPZ", 99.75L, 1234567.25L}},
       {"ABCDEFGHIJKLMNOP  dx, dy :     -0.250 1234367.250"},
       {"ABCDEFGHIJKLMNOP"}},
      {"a lone star disappears silently", {{"*", 1, 1}, {"B", 2, 2}}, {}, {"B"}},
      {"stars match every earlier star: read ones and marked repeats",
       {{"*", 1, 1}, {"*", 2, 4}, {"X", 10, 10}, {"X", 13, 17}, {"*", 0, 0}},
       {"*  dx, dy :      1.000      3.000",
        "X  dx, dy :      3.000      7.000",
        "*  dx, dy :     -1.000     -1.000",
        "*  dx, dy :     -2.000     -4.000",
        "*  dx, dy :    -13.000    -17.000"},
       {"X"}},
      {"a star after a repeat", {{"P", 1, 1}, {"P", 1, 1}, {"*", 3, 3}}, {"P  dx, dy :      0.000      0.000", "*  dx, dy :      2.000      2.000"}, {"P"}},
      {"an invalid coordinate (-1) takes part", {{"Q", -1, 5}, {"Q", 4, -1}}, {"Q  dx, dy :      5.000     -6.000"}, {"Q"}},
  };
  for (const Expected& c : cases) {
    SCOPED_TRACE(c.what);
    Screened s = screen(c.points, kListXy1);
    std::vector<std::string> lines;
    for (const std::string& l : c.repeatLines) lines.push_back(kRepeat + l);
    // This has to be compared before the count lines are pushed onto the same vector, because
    // err.tra does not carry them.
    EXPECT_EQ(s.errLog, crlfLines(lines));
    if (!c.repeatLines.empty()) lines.push_back(kRepeats1 + std::to_string(c.repeatLines.size()));
    lines.push_back(kVerified1 + std::to_string(c.keptNames.size()));
    EXPECT_EQ(s.protocol, crlfLines(lines));
    ASSERT_EQ(s.kept, static_cast<std::int32_t>(c.keptNames.size()));
    // Just the first kept rows are compared, as the rest are leftovers of the compaction.
    EXPECT_EQ(std::vector<std::string>(s.names.begin(), s.names.begin() + s.kept), c.keptNames);
    EXPECT_EQ(s.monitor[2], c.repeatLines.empty() ? " " : std::to_string(c.repeatLines.size()) + " punktów powtarza się w zbiorze xy1");
    EXPECT_EQ(s.monitor[3], std::to_string(c.keptNames.size()) + " = zweryfikowana liczba punktów zbioru xy1");
    EXPECT_FALSE(s.panel);  // repeats do not show the error panel
  }
}

TEST(DuplicateScreening, FirstOccurrenceKeepsItsCoordinates) {
  // C moves from row 5 to row 3 and must bring its coordinates along. The list is xy2, so slots 2
  // and 3 of the other list have to stay blank.
  Screened s = screen({{"A", 7.5L, 8.5L}, {"B", 1, 2}, {"A", 100, 200}, {"B", 0, 0}, {"C", 3, 4}}, kListXy2);
  ASSERT_EQ(s.kept, 3);
  EXPECT_EQ(s.names[0], "A");
  EXPECT_EQ(s.xs[0], 7.5L);
  EXPECT_EQ(s.ys[0], 8.5L);
  EXPECT_EQ(s.names[2], "C");
  EXPECT_EQ(s.xs[2], 3.0L);
  EXPECT_EQ(s.monitor[4], "2 punktów powtarza się w zbiorze xy2");
  EXPECT_EQ(s.monitor[5], "3 = zweryfikowana liczba punktów zbioru xy2");
  EXPECT_EQ(s.monitor[2], " ");
  EXPECT_EQ(s.monitor[3], " ");
  EXPECT_NE(s.protocol.find(kRepeats2 + "2\r\n" + kVerified2 + "3\r\n"), std::string::npos);
}

// Random small lists over a tiny alphabet with "*": every line, every
// monitor line and every row as the nested scan leaves them.
TEST(DuplicateScreening, SameAsNestedScanOnRandomLists) {
  // The fixed seed makes a failing round repeatable. The star fills two of the eight places so
  // that star pairs are frequent, and the last two tokens differ only in their 17th character, so
  // they count as one name.
  std::mt19937 rng(3);
  const char* alphabet[] = {"a", "A", "b", "*", "ab", "*", "ABCDEFGHIJKLMNOPa", "ABCDEFGHIJKLMNOPb"};
  for (int round = 0; round < 1500; ++round) {
    // Lengths run from 0 to 23, empty lists included. Coordinates are multiples of 1/8 between
    // -250 and 250, so differences are exact and three decimals print them without rounding.
    std::vector<Point> points(rng() % 24);
    for (Point& p : points)
      p = {alphabet[rng() % 8], static_cast<long double>(static_cast<int>(rng() % 4001) - 2000) / 8,
           static_cast<long double>(static_cast<int>(rng() % 4001) - 2000) / 8};
    const ListKind list = round % 2 ? kListXy1 : kListXy2;
    Screened got = screen(points, list);
    Screened want = nestedScan(points, list);
    ASSERT_EQ(got.protocol, want.protocol) << round;
    ASSERT_EQ(got.errLog, want.errLog) << round;
    ASSERT_EQ(got.monitor, want.monitor) << round;
    ASSERT_EQ(got.kept, want.kept) << round;
    // This compares all n rows, so the screening has to leave the same tail behind the kept rows
    // as the reference does.
    ASSERT_EQ(got.names, want.names) << round;
    ASSERT_EQ(got.xs, want.xs) << round;
    ASSERT_EQ(got.ys, want.ys) << round;
  }
}

// The index is emptied by each screening: a second table with the same
// names gets its own first occurrences.
TEST(DuplicateScreening, IndexIsReusedAcrossScreenings) {
  PointTables tables(10);
  NameIndex index(10);
  fill(tables.primary, {{"A", 1, 1}, {"B", 2, 2}, {"A", 3, 3}});
  fill(tables.secondary, {{"B", 5, 5}, {"A", 6, 6}});
  StageChannels io;
  EXPECT_EQ(ScreenDuplicates(tables.primary, 3, kListXy1, io.channels(), index), 2);
  // Had A and B stayed in the index from the first call, both rows here would count as repeats and
  // the result would be 0. The channels are shared, so the log below would also show any extra
  // line.
  EXPECT_EQ(ScreenDuplicates(tables.secondary, 2, kListXy2, io.channels(), index), 2);
  EXPECT_EQ(io.errLogBytes(), crlfLines({kRepeat + "A  dx, dy :      2.000      2.000"}));
}

}  // namespace
}  // namespace tp

namespace tp {
namespace {

TEST(NameIndex, InsertFindClearAndCapacity) {
  // Capacity counts distinct names: the second insert of "A" returns the row stored first, 1, and
  // takes no place, so "A", "a" and the empty name fill the index.
  NameIndex index(3);
  bool inserted = false;
  EXPECT_EQ(index.insert(PointName::fromToken("A"), 1, inserted), 1);
  EXPECT_TRUE(inserted);
  EXPECT_EQ(index.insert(PointName::fromToken("A"), 2, inserted), 1);
  EXPECT_FALSE(inserted);
  index.insert(PointName::fromToken("a"), 3, inserted);
  EXPECT_TRUE(inserted);
  // The empty name is a key like any other and must not be confused with a free place.
  index.insert(PointName::fromToken(""), 4, inserted);
  EXPECT_TRUE(inserted);
  ASSERT_NE(index.find(PointName::fromToken("a")), nullptr);
  EXPECT_EQ(*index.find(PointName::fromToken("a")), 3);
  EXPECT_EQ(*index.find(PointName::fromToken("")), 4);
  EXPECT_EQ(index.find(PointName::fromToken("b")), nullptr);
  // A new name beyond the capacity throws instead of displacing a stored one; after clear the same
  // name goes in.
  EXPECT_THROW(index.insert(PointName::fromToken("b"), 5, inserted), std::length_error);
  index.clear();
  EXPECT_EQ(index.size(), 0);
  EXPECT_EQ(index.find(PointName::fromToken("A")), nullptr);
  index.insert(PointName::fromToken("b"), 6, inserted);
  EXPECT_TRUE(inserted);
  EXPECT_EQ(*index.find(PointName::fromToken("b")), 6);
}

// A full index of 200 000 names of 16 bytes that differ in one position.
TEST(NameIndex, FullCapacity) {
  NameIndex index(kMaxPoints);
  bool inserted = false;
  char token[17] = "PPPPPPPPPPPPPPPP";
  for (std::int32_t k = 0; k < kMaxPoints; ++k) {
    // Writes k as four base-32 digits into positions 1, 4, 7 and 10, so k = 33 puts 'B' in
    // positions 1 and 4. Four digits cover 1 048 576 values, more than the index holds, so no
    // token occurs twice.
    for (int b = 0; b < 4; ++b) token[3 * b + 1] = static_cast<char>('A' + (k >> (5 * b)) % 32);
    index.insert(PointName::fromToken(token), k + 1, inserted);
    ASSERT_TRUE(inserted) << k;
  }
  EXPECT_EQ(index.size(), kMaxPoints);
  for (std::int32_t k = 0; k < kMaxPoints; k += 7) {
    for (int b = 0; b < 4; ++b) token[3 * b + 1] = static_cast<char>('A' + (k >> (5 * b)) % 32);
    ASSERT_NE(index.find(PointName::fromToken(token)), nullptr);
    EXPECT_EQ(*index.find(PointName::fromToken(token)), k + 1);
  }
}

// Rows read as "*" match every earlier "*" row: n of them would make
// n(n-1)/2 lines.  Up to the bound every line stands as the scan gives it;
// beyond it one line counts the rest, in the protocol and in err.tra,
// while the repeat count stays that of the scan.
TEST(DuplicateScreening, StarRowsWriteTheirLinesUpToTheBound) {
  // The expected lines follow n(n-1)/2: 45 * 44 / 2 = 990, 46 * 45 / 2 = 1035 and 3000 * 2999 / 2
  // = 4498500.
  struct Case {
    int stars;
    long long lines;  // star lines of the plain scan
  } cases[] = {{45, 990}, {46, 1035}, {3000, 4498500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stars);
    std::vector<Point> points{{"A", 1, 1}};
    for (int k = 0; k < c.stars; ++k) points.push_back({"*", 2.0L * k, -1.0L * k});
    points.push_back({"A", 4, 5});  // a repeat after them: its line still comes in row order
    const Screened s = screen(points, kListXy1);
    EXPECT_EQ(s.kept, 1);
    const std::vector<std::string> err = stagetest::splitCrlf(s.errLog);
    const long long written = std::min<long long>(c.lines, kStarLineBound);
    const bool over = c.lines > kStarLineBound;
    // The star lines, the line of A and, over the bound, the summary.
    ASSERT_EQ(static_cast<long long>(err.size()), written + 1 + (over ? 1 : 0));
    EXPECT_EQ(err[0], kRepeat + "*  dx, dy :      2.000     -1.000");
    // Star lines over the bound are left out where they would stand, so the line of A follows
    // directly after the last one written.
    EXPECT_EQ(err[static_cast<std::size_t>(written)], kRepeat + "A  dx, dy :      3.000      4.000");
    if (over) {
      EXPECT_EQ(err.back(), kRepeat + "*  pomini\xEAto dalsze powt\xF3rzenia: " + std::to_string(c.lines - kStarLineBound));
    }
    // The count line and the monitor count every repeat of the scan.
    const std::string count = kRepeats1 + std::to_string(c.lines + 1);
    // The extra one is the repeat of A. The line breaks on both sides make sure the whole line
    // matches, not just the start of a longer number.
    EXPECT_NE(s.protocol.find("\r\n" + count + "\r\n"), std::string::npos);
    EXPECT_EQ(s.monitor[2], std::to_string(c.lines + 1) + " punktów powtarza się w zbiorze xy1");
    EXPECT_EQ(s.protocol.compare(0, s.errLog.size(), s.errLog), 0);  // the same lines lead the protocol
    // Keeps the log small even for 3000 stars, whose pairs would otherwise give about 4.5 million
    // lines.
    EXPECT_LT(s.errLog.size(), 64000u);
    const Screened literal = nestedScan(points, kListXy1);
    EXPECT_EQ(s.protocol, literal.protocol);
  }
}

}  // namespace
}  // namespace tp
