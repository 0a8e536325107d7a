// The PROJ step: the pinned operation converts as cs2cs (proj-bin) does in
// the program's axes (x north, y east) for systems of either axis order,
// the pipeline restored from its record gives the same bits, threads give
// the same figures, and what PROJ cannot do is refused in Polish.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "apply/apply_error.h"
#include "apply/crs_conversion.h"

namespace tp {
namespace {

struct Point {
  double a, b;
};

// cs2cs with the authority's axis order, as surveyors run it.
std::vector<Point> cs2cs(const std::string& from, const std::string& to, const std::vector<Point>& in) {
  std::string input;
  for (const Point& p : in) input += std::to_string(p.a) + " " + std::to_string(p.b) + "\n";
  char name[] = "/tmp/tp-cs2cs-XXXXXX";
  const int fd = mkstemp(name);
  EXPECT_GE(fd, 0);
  FILE* f = fdopen(fd, "w");
  std::fputs(input.c_str(), f);
  std::fclose(f);
  const std::string command = "cs2cs -f %.6f " + from + " " + to + " < " + name;
  FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  std::vector<Point> out;
  char line[256];
  while (pipe && std::fgets(line, sizeof line, pipe)) {
    Point p{};
    if (std::sscanf(line, "%lf %lf", &p.a, &p.b) == 2) out.push_back(p);
  }
  if (pipe) pclose(pipe);
  std::remove(name);
  return out;
}

struct Case {
  const char* from;
  const char* to;
  bool fromEastFirst, toEastFirst;  // the authority's order of the axes
  std::vector<Point> points;        // in `from`'s authority order
};

// PL-1965 zone III to PL-2000 zones 6 and 7, PL-1992 to PL-2000 zone 7,
// and PL-1965 zone III to UTM 33N, whose first axis is the east.
const Case kCases[] = {
    {"EPSG:2173", "EPSG:2177", false, false, {{5948732.84, 3567170.81}, {5942000.0, 3575000.0}, {5955000.5, 3560000.25}}},
    {"EPSG:2173", "EPSG:2178", false, false, {{5948650.6, 3681356.1}, {5971149.3, 3687179.2}}},
    {"EPSG:2180", "EPSG:2178", false, false, {{500000.0, 600000.0}, {520000.0, 640000.0}}},
    {"EPSG:2173", "EPSG:32633", false, true, {{5948732.84, 3567170.81}, {5900000.0, 3400000.0}}},
    {"EPSG:32633", "EPSG:2177", true, false, {{600000.0, 5880000.0}, {650000.0, 5900000.0}}},
};

TEST(ProjConversion, ConvertsAsCs2csInTheSurveyorsAxes) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    const std::vector<Point> expected = cs2cs(c.from, c.to, c.points);
    ASSERT_EQ(expected.size(), c.points.size());
    // The program's (north, east) of the input.
    std::vector<long double> x, y;
    for (const Point& p : c.points) {
      x.push_back(c.fromEastFirst ? p.b : p.a);
      y.push_back(c.fromEastFirst ? p.a : p.b);
    }
    const auto conversion = chooseConversion(c.from, c.to, x[0], y[0]);
    EXPECT_EQ(conversion->record().swapSource, c.fromEastFirst);
    EXPECT_EQ(conversion->record().swapTarget, c.toEastFirst);
    std::vector<long double> X(x.size()), Y(x.size());
    ASSERT_TRUE(conversion->convert(x.size(), x.data(), y.data(), X.data(), Y.data()));
    for (std::size_t i = 0; i < x.size(); ++i) {
      const double north = c.toEastFirst ? expected[i].b : expected[i].a;
      const double east = c.toEastFirst ? expected[i].a : expected[i].b;
      // cs2cs prints 6 decimals: half a micrometre.
      EXPECT_NEAR(static_cast<double>(X[i]), north, 1e-6) << i;
      EXPECT_NEAR(static_cast<double>(Y[i]), east, 1e-6) << i;
    }
  }
}

TEST(ProjConversion, TheRecordedPipelineGivesTheSameBitsAndIsTheBestOperation) {
  const auto chosen = chooseConversion("EPSG:2173", "EPSG:2177", 5948000.0L, 3568000.0L);
  const ConversionRecord& r = chosen->record();
  EXPECT_TRUE(r.recorded);
  EXPECT_EQ(r.sourceName, "EPSG:2173 (Pulkovo 1942(58) / Poland zone III)");
  EXPECT_EQ(r.targetName, "EPSG:2177 (ETRF2000-PL / CS2000/18)");
  // PROJ knows a 1 m and a 7 m operation here; the 1 m one is taken.
  EXPECT_EQ(r.accuracy, 1.0);
  EXPECT_FALSE(r.ballpark);
  EXPECT_NE(r.operation.find("Pulkovo 1942(58) to ETRS89 (1)"), std::string::npos) << r.operation;
  EXPECT_EQ(r.pipeline.rfind("+proj=pipeline", 0), 0u) << r.pipeline;
  EXPECT_NE(r.pipeline.find("+proj=helmert +x=33.4"), std::string::npos) << r.pipeline;
  EXPECT_FALSE(r.projVersion.empty());

  const auto restored = restoreConversion(r);
  std::vector<long double> x{5948732.84L, 5941000.125L, 5956999.5L}, y{3567170.81L, 3561000.0L, 3575000.75L};
  std::vector<long double> a(3), b(3), c(3), d(3);
  ASSERT_TRUE(chosen->convert(3, x.data(), y.data(), a.data(), b.data()));
  ASSERT_TRUE(restored->convert(3, x.data(), y.data(), c.data(), d.data()));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(a[i], c[i]);
    EXPECT_EQ(b[i], d[i]);
  }
}

TEST(ProjConversion, ThreadsConvertAtOnceWithTheFiguresOfOne) {
  const auto conversion = chooseConversion("EPSG:2173", "EPSG:2178", 5948650.6L, 3681356.1L);
  constexpr std::size_t n = 20000;
  std::vector<long double> x(n), y(n);
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = 5940000.0L + static_cast<long double>(i) * 3.25L;
    y[i] = 3670000.0L + static_cast<long double>(i % 977) * 11.5L;
  }
  std::vector<long double> X(n), Y(n);
  ASSERT_TRUE(conversion->convert(n, x.data(), y.data(), X.data(), Y.data()));
  constexpr int kThreads = 4;
  std::vector<std::vector<long double>> tx(kThreads, std::vector<long double>(n)), ty = tx;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] { conversion->convert(n, x.data(), y.data(), tx[t].data(), ty[t].data()); });
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_TRUE(tx[t] == X) << t;
    EXPECT_TRUE(ty[t] == Y) << t;
  }
}

TEST(ProjConversion, APointPROJCannotConvertGetsNaNInPlaceOfFigures) {
  const auto conversion = chooseConversion("EPSG:2173", "EPSG:2177", 5948000.0L, 3568000.0L);
  std::vector<long double> x{5948000.0L, NAN, INFINITY}, y{3568000.0L, 3568000.0L, 3568000.0L};
  // In place, as the run converts its table.
  ASSERT_TRUE(conversion->convert(3, x.data(), y.data(), x.data(), y.data()));
  EXPECT_TRUE(std::isfinite(x[0]) && std::isfinite(y[0]));
  EXPECT_TRUE(std::isnan(x[1]) && std::isnan(y[1]));
  EXPECT_TRUE(std::isnan(x[2]) && std::isnan(y[2]));
}

TEST(ProjConversion, RefusesWhatItCannotConvertNamingTheOption) {
  struct Refusal {
    const char* from;
    const char* to;
    const char* text;
  };
  const Refusal refusals[] = {
      {"EPSG:999999", "EPSG:2177", "--s_srs"},
      {"EPSG:2173", "nie-układ", "--t_srs"},
      {"EPSG:4326", "EPSG:2177", "nie jest układem płaskim"},
      {"EPSG:2173", "EPSG:4979", "nie jest układem płaskim"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(std::string(r.from) + " -> " + r.to);
    try {
      checkConversion(r.from, r.to);
      ADD_FAILURE() << "accepted";
    } catch (const ApplyError& e) {
      EXPECT_EQ(e.exitStatus(), 2);
      EXPECT_NE(std::string(e.what()).find(r.text), std::string::npos) << e.what();
    }
  }
  // The middle of the points outside the area where a system is used:
  // coordinates of another system (a local one, PL-1992 given as 1965),
  // or a zone of PL-2000 far from the points.
  struct Outside {
    const char* from;
    const char* to;
    long double north, east;
    const char* text;
  };
  const Outside outside[] = {
      {"EPSG:2173", "EPSG:2177", 3000.0L, 4000.0L, "czy xy1 jest w układzie EPSG:2173"},
      {"EPSG:2173", "EPSG:2177", 1e30L, 1e30L, "czy xy1 jest w układzie EPSG:2173"},
      {"EPSG:2173", "EPSG:2180", 500000.0L, 600000.0L, "czy xy1 jest w układzie EPSG:2173"},
      {"EPSG:2173", "EPSG:2179", 5948000.0L, 3568000.0L, "czy to właściwy układ (strefa)"},
  };
  for (const Outside& o : outside) {
    SCOPED_TRACE(std::string(o.from) + " -> " + o.to);
    try {
      chooseConversion(o.from, o.to, o.north, o.east);
      ADD_FAILURE() << "accepted";
    } catch (const ApplyError& e) {
      EXPECT_EQ(e.exitStatus(), 2);
      EXPECT_NE(std::string(e.what()).find(o.text), std::string::npos) << e.what();
    }
  }
  ConversionRecord bad;
  bad.recorded = true;
  bad.pipeline = "+proj=nonexistent";
  EXPECT_THROW(restoreConversion(bad), ApplyError);
}

}  // namespace
}  // namespace tp
