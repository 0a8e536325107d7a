// The results stage with a synthetic per-point entry: the listing and
// the three result files line by line against hand-computed texts, the
// arguments every call gets, the parallel loop byte for byte against the
// serial one, and errors that must reach the caller.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "results/point_entry.h"
#include "results/point_results_writer.h"
#include "results/result_lines.h"
#include "points/point_tables.h"
#include "text/output_file.h"
#include "text/text_files.h"
#include "stage_channels.h"

namespace tp {
namespace {

using stagetest::StageChannels;
using stagetest::expectLines;
using stagetest::splitCrlf;

std::atomic<long> gCalls{0};
std::atomic<int> gBadArguments{0};
std::atomic<int> gDegreeSeen{0};
std::int32_t gExpectN = 0, gExpectHigh = 0;
long gThrowAtCall = -1;

// X = 2x + 1, Y = y - 3, dx = x / 1000, dy = -y / 1000.  Checks that the
// fit state arrives unchanged (and that a stand-in gets no fit vector).
void syntheticEntry(const long double* x, const long double* y, long double* X, long double* Y, long double* Xk,
                    long double* Yk, const std::int32_t* n, const std::int32_t* degree, const long double* scale,
                    const long double* xo, const long double* yo, const long double* Xo, const long double* Yo,
                    const long double* x2, const std::int32_t* x2High, const long double* y2,
                    const std::int32_t* y2High, const long double* vx, const std::int32_t* vxHigh,
                    const long double* vy, const std::int32_t* vyHigh, const long double* fit,
                    const std::int32_t* fitHigh, long double* dx, long double* dy) {
  const long call = gCalls.fetch_add(1);
  if (call == gThrowAtCall) throw std::runtime_error("entry failed");
  if (*n != gExpectN || *x2High != gExpectHigh || *y2High != gExpectHigh || *vxHigh != gExpectHigh ||
      *vyHigh != gExpectHigh || *fitHigh != 0 || *scale != 0.5L || *xo != 1.0L || *yo != 2.0L ||
      *Xo != 3.0L || *Yo != 4.0L || x2 == nullptr || y2 == nullptr || vx == nullptr || vy == nullptr ||
      fit != nullptr)
    gBadArguments.fetch_add(1);
  gDegreeSeen.store(*degree);
  *X = 2 * *x + 1;
  *Y = *y - 3;
  *dx = *x / 1000;
  *dy = -*y / 1000;
  *Xk = *X + *dx;
  *Yk = *Y + *dy;
}

FitResult fitState() {
  FitResult f;
  f.scale = 0.5L;
  f.xo = 1.0L;
  f.yo = 2.0L;
  f.Xo = 3.0L;
  f.Yo = 4.0L;
  return f;
}

// The protocol channels plus the three result files.
struct ResultRun {
  ResultRun() {
    xy.open(c.folder.file("xy.tra"));
    xySk.open(c.folder.file("xy_sk.tra"));
    xySk1.open(c.folder.file("xy_sk1.tra"));
  }
  ResultFiles files() { return ResultFiles{xy, xySk, xySk1}; }
  std::string bytes(const char* name) {
    c.close();
    if (xy.isOpen()) xy.close();
    if (xySk.isOpen()) xySk.close();
    if (xySk1.isOpen()) xySk1.close();
    return c.folder.read(name);
  }
  std::vector<std::string> lines(const char* name) {
    std::vector<std::string> out;
    for (const std::string& l : splitCrlf(bytes(name))) out.push_back(cp1250ToUtf8(l));
    return out;
  }
  StageChannels c;
  OutputFile xy, xySk, xySk1;
};

void prepare(const PointTables& t) {
  gCalls = 0;
  gBadArguments = 0;
  gDegreeSeen = 0;
  gExpectN = t.controlCount;
  gExpectHigh = t.capacity();
  gThrowAtCall = -1;
}

void runStage(const PointTables& t, const SettledSettings& s, ResultRun& r, int threads) {
  prepare(t);
  const PointTransformer transform(&syntheticEntry, t, s, fitState());
  WriteListingHead(r.c.channels());
  WritePointResults(transform, t, s.decimals, r.c.channels(), r.files(), threads);
  WriteResultsTail(r.c.channels());
}

void setRow(PointTables& t, std::int32_t i, const char* name, long double x, long double y) {
  t.transform.name[i] = PointName::fromToken(name);
  t.transform.x[i] = x;
  t.transform.y[i] = y;
}

TEST(ResultsStage, SmallRunLineByLine) {
  // Rows 1 and 2 are control points.  Row 2 carries -1 values that are
  // real coordinates (no invalid bits); row 3 has values wider than their
  // fields.
  PointTables t(20);
  setRow(t, 1, "K1", 100.0L, 200.0L);
  setRow(t, 2, "K2", -1.0L, -1.0L);
  setRow(t, 3, "ABCDEFGHIJKLMNOP", 987.654L, 123456789012.5L);
  setRow(t, 4, "STALE", 1.0L, 1.0L);  // beyond the count: never transformed
  t.controlCount = 2;
  t.transformCount = 3;
  SettledSettings s;
  s.model = kConformal;
  s.degree = 3;
  s.decimals = 2;
  ResultRun r;
  runStage(t, s, r, 1);
  EXPECT_EQ(gCalls.load(), 3);
  EXPECT_EQ(gBadArguments.load(), 0);
  EXPECT_EQ(gDegreeSeen.load(), 3);
  expectLines(
      r.lines("Protokol.tra"),
      {" WYKAZ WSPÓŁRZĘDNYCH PRZED I PO TRANSFORMACJI",
       "                            współrzędne dane      współrzędne po transf.          korekty",
       "                                  (pierwotne)   (bez korekt Hausbrandta)      Hausbrandta",
       "              Nr             x             y             X             Y       dx      dy",
       "              K1        100.00        200.00        201.00        197.00     0.10    -0.20",
       "              K2         -1.00         -1.00         -1.00         -4.00    -0.00     0.00",
       "ABCDEFGHIJKLMNOP        987.65 123456789012.50       1976.31 123456789009.50     0.99 -123456789.01",
       std::string(101, '-'),
       " OPIS POZOSTAŁYCH PLIKÓW WYNIKOWYCH UTWORZONYCH W KATALOGU ROBOCZYM:",
       " xy.tra     - współrzędne po transformacji (bez korekt Hausbrandta) oraz",
       "              obliczone składowe korekt Hausbrandta dx, dy",
       " xy_sk.tra  - współrzędne  ostateczne  (po dodaniu korekt) oraz wartości",
       "              wypadkowe (długości wektorów) korekt dr=sqrt(dx*dx+dy*dy)",
       "              jako miary dokładności wpasowania punktów",
       " xy_sk1.tra - wykaz analogiczny do poprzedniego  ale  tylko  dla punktów",
       "              transformowanych (z wyłączeniem punktów dostosowania)",
       std::string(87, '_') + "kolven_2006___"});
  expectLines(r.lines("xy.tra"), {"              K1        201.00        197.00     0.10    -0.20",
                                  "              K2         -1.00         -4.00    -0.00     0.00",
                                  "ABCDEFGHIJKLMNOP       1976.31 123456789009.50     0.99 -123456789.01"});
  expectLines(r.lines("xy_sk.tra"), {"              K1        201.10        196.80     0.22",
                                     "              K2         -1.00         -4.00     0.00",
                                     "ABCDEFGHIJKLMNOP       1977.30 123333332220.49 123456789.01"});
  expectLines(r.lines("xy_sk1.tra"), {"ABCDEFGHIJKLMNOP       1977.30 123333332220.49 123456789.01"});
}

TEST(ResultsStage, RowsWithInvalidCoordinateTextsCarryNoValues) {
  // Rows 2 and 3 hold the -1.0 of an invalid x, of an invalid y.  They are
  // not sent through the entry; every value of theirs, and the invalid
  // given coordinate, prints as stars.
  PointTables t(20);
  setRow(t, 1, "K1", 100.0L, 200.0L);
  setRow(t, 2, "BX", -1.0L, 300.0L);
  setRow(t, 3, "BY", 400.0L, -1.0L);
  setRow(t, 4, "P", 1.0L, 2.0L);
  t.transform.invalid[2] = kInvalidX;
  t.transform.invalid[3] = kInvalidY;
  t.controlCount = 1;
  t.transformCount = 4;
  SettledSettings s;
  s.decimals = 3;
  ResultRun r;
  runStage(t, s, r, 1);
  EXPECT_EQ(gCalls.load(), 2);
  const std::vector<std::string> protocol = r.lines("Protokol.tra");
  ASSERT_EQ(protocol.size(), 4u + 4u + 10u);
  EXPECT_EQ(protocol[5], "              BX ************* " + std::string("      300.000 ") + "************* ************* ******** ********");
  EXPECT_EQ(protocol[6], "              BY       400.000 ************* ************* ************* ******** ********");
  EXPECT_EQ(protocol[7], "               P         1.000         2.000         3.000        -1.000    0.001   -0.002");
  expectLines(r.lines("xy.tra"), {"              K1       201.000       197.000    0.100   -0.200",
                                  "              BX ************* ************* ******** ********",
                                  "              BY ************* ************* ******** ********",
                                  "               P         3.000        -1.000    0.001   -0.002"});
  expectLines(r.lines("xy_sk1.tra"), {"              BX ************* ************* ********",
                                      "              BY ************* ************* ********",
                                      "               P         3.001        -1.002    0.002"});
  EXPECT_EQ(r.lines("xy_sk.tra").size(), 4u);
}

TEST(ResultsStage, NominalLineLengthsAndBytes) {
  PointTables t(20);
  setRow(t, 1, "1", 1234.5678L, -2345.6789L);
  setRow(t, 2, "\xb3\xb9", 0.0L, 0.0L);  // a Windows-1250 name, written as its bytes
  t.controlCount = 1;
  t.transformCount = 2;
  SettledSettings s;
  s.decimals = 4;
  ResultRun r;
  runStage(t, s, r, 1);
  const std::vector<std::string> protocol = splitCrlf(r.bytes("Protokol.tra"));
  ASSERT_EQ(protocol.size(), 4u + 2u + 10u);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(protocol[static_cast<std::size_t>(i)].size(), 89u);
  EXPECT_EQ(protocol[4].size(), 90u);
  EXPECT_EQ(protocol[5], "              \xb3\xb9        0.0000        0.0000        1.0000       -3.0000   0.0000   0.0000");
  EXPECT_EQ(protocol.back().size(), 101u);
  EXPECT_EQ(protocol[0], " WYKAZ WSP\xd3\xa3RZ\xca" "DNYCH PRZED I PO TRANSFORMACJI");
  for (const std::string& l : splitCrlf(r.bytes("xy.tra"))) EXPECT_EQ(l.size(), 62u);
  for (const std::string& l : splitCrlf(r.bytes("xy_sk.tra"))) EXPECT_EQ(l.size(), 53u);
  EXPECT_EQ(r.bytes("xy_sk1.tra"), "              \xb3\xb9        1.0000       -3.0000   0.0000\r\n");
}

TEST(ResultsStage, EveryPointAControlPoint) {
  PointTables t(20);
  for (int i = 1; i <= 5; ++i) setRow(t, i, "P", i, -i);
  t.controlCount = 5;
  t.transformCount = 5;
  SettledSettings s;
  ResultRun r;
  runStage(t, s, r, 1);
  EXPECT_EQ(splitCrlf(r.bytes("xy.tra")).size(), 5u);
  EXPECT_EQ(splitCrlf(r.bytes("xy_sk.tra")).size(), 5u);
  EXPECT_EQ(r.bytes("xy_sk1.tra"), "");
}

TEST(ResultsStage, IsometricEntryGetsDegreeOne) {
  PointTables t(20);
  setRow(t, 1, "A", 1, 1);
  t.controlCount = 1;
  t.transformCount = 1;
  // Whatever degree was chosen.
  const SettledSettings s = settleSettings(RunSettings{kIsometric, 4, 4});
  ResultRun r;
  runStage(t, s, r, 1);
  EXPECT_EQ(gDegreeSeen.load(), 1);
}

// A layout of many points with coordinates of every kind.
void fillMany(PointTables& t, std::int32_t rows, std::int32_t controls) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> u(-1e7, 1e7);
  for (std::int32_t i = 1; i <= rows; ++i) {
    long double x = u(rng), y = u(rng);
    if (i % 97 == 0) x = -1.0L;
    if (i % 101 == 0) y = std::ldexp(static_cast<long double>(rng() | 1), -5);  // exact ties at d = 4
    if (i % 1009 == 0) x = 1e20L;
    const std::string name = std::to_string(i * 7919 % 1000003);
    setRow(t, i, name.c_str(), x, y);
  }
  t.controlCount = controls;
  t.transformCount = rows;
}

struct ParallelCase {
  std::int32_t rows, controls;
  int decimals;
};

// The case as the test's name shows it.
void PrintTo(const ParallelCase& c, std::ostream* os) {
  *os << c.rows << " rows, " << c.controls << " control points, decimals " << c.decimals;
}

// One test entry per case, so that the cases run at the same time.
class ResultsStageParallel : public ::testing::TestWithParam<ParallelCase> {};

TEST_P(ResultsStageParallel, BytesEqualSerial) {
  const ParallelCase& c = GetParam();
  PointTables t(c.rows + 1);
  fillMany(t, c.rows, c.controls);
  SettledSettings s;
  s.decimals = c.decimals;
  ResultRun serial;
  runStage(t, s, serial, 1);
  const char* names[] = {"Protokol.tra", "xy.tra", "xy_sk.tra", "xy_sk1.tra"};
  std::vector<std::string> want;
  for (const char* n : names) want.push_back(serial.bytes(n));
  ASSERT_EQ(splitCrlf(want[1]).size(), static_cast<std::size_t>(c.rows));
  ASSERT_EQ(splitCrlf(want[3]).size(), static_cast<std::size_t>(c.rows - c.controls));
  for (int threads : {2, 3, 8, 0}) {
    ResultRun parallel;
    runStage(t, s, parallel, threads);
    EXPECT_EQ(gCalls.load(), c.rows);
    EXPECT_EQ(gBadArguments.load(), 0);
    for (int f = 0; f < 4; ++f)
      EXPECT_TRUE(parallel.bytes(names[f]) == want[static_cast<std::size_t>(f)])
          << names[f] << " differs, rows " << c.rows << ", threads " << threads;
  }
}

// Block boundaries: exactly one block, one more row, control points
// across a block boundary, many blocks and a tail.
INSTANTIATE_TEST_SUITE_P(Blocks, ResultsStageParallel,
                         ::testing::Values(ParallelCase{kPointBlock, 10, 4}, ParallelCase{kPointBlock + 1, kPointBlock, 3},
                                           ParallelCase{50000, 5000, 2}, ParallelCase{123457, 1000, 4}));

TEST(ResultsStage, FileErrorReachesTheCaller) {
  // xy_sk.tra on a device that is always full: the first flush fails.
  PointTables t(40001);
  fillMany(t, 40000, 100);
  SettledSettings s;
  for (int threads : {1, 4}) {
    StageChannels c;
    OutputFile xy, full, xySk1;
    xy.open(c.folder.file("xy.tra"));
    full.open("/dev/full");
    xySk1.open(c.folder.file("xy_sk1.tra"));
    prepare(t);
    const PointTransformer transform(&syntheticEntry, t, s, fitState());
    try {
      WritePointResults(transform, t, s.decimals, c.channels(), ResultFiles{xy, full, xySk1}, threads);
      ADD_FAILURE() << "no FileError, threads " << threads;
    } catch (const FileError& e) {
      EXPECT_EQ(e.shownPath(), "/dev/full");
      EXPECT_EQ(e.operation(), FileError::Operation::Write);
    }
    full.abandon();
  }
}

TEST(ResultsStage, WorkerFailureReachesTheCaller) {
  PointTables t(30001);
  fillMany(t, 30000, 10);
  SettledSettings s;
  ResultRun r;
  prepare(t);
  gThrowAtCall = 17000;
  const PointTransformer transform(&syntheticEntry, t, s, fitState());
  EXPECT_THROW(WritePointResults(transform, t, s.decimals, r.c.channels(), r.files(), 4), std::runtime_error);
  gThrowAtCall = -1;
}

TEST(ResultsStage, ThreadCount) {
  EXPECT_EQ(resultThreads(1, 200000), 1);
  EXPECT_EQ(resultThreads(8, 200000), 8);
  EXPECT_EQ(resultThreads(8, kPointBlock * 3), 3);  // no more workers than blocks
  EXPECT_EQ(resultThreads(8, 10), 1);
  EXPECT_GE(resultThreads(0, 200000), 1);
}

}  // namespace
}  // namespace tp
