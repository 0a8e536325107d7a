// A point whose transformed coordinates overflow the reals (a valid input
// coordinate of 1e600 through the polynomial of degree 9): its result
// cannot be printed, so the run names it as an error instead of ending as
// a clean success with '*' fields.
#include <cmath>
#include <gtest/gtest.h>

#include "run_messages.h"
#include <string>

#include "run_fixture.h"

namespace tp {
namespace {

using testing_support::WorkFolder;

// 60 control points of a mildly curved mapping and, after them, n ordinary
// points with one overflowing point (number 1009) in the middle.  The
// control points' primary coordinates are written to the micrometre: with
// millimetres the library's rank test rejects the polynomial of degree 9 on
// them (one direction of it is barely above what rounding the coordinates
// could change).
void putLists(const WorkFolder& w, int ordinary) {
  std::string xy1, xy2;
  char line[128];
  for (int i = 1; i <= 60; ++i) {
    const double x = 100 + 37 * std::cos(i * 0.7) * (1 + i * 0.05), y = 200 + 41 * std::sin(i * 1.3) * (1 + i * 0.03);
    std::snprintf(line, sizeof line, "%d %.6f %.6f\n", i, x, y);
    xy1 += line;
    std::snprintf(line, sizeof line, "%d %.3f %.3f\n", i, x * 1.0001 + 5000000 + 0.001 * (i % 3), y * 0.9999 + 6000000);
    xy2 += line;
  }
  for (int i = 1; i <= ordinary; ++i) {
    if (i == ordinary / 2) xy1 += "1009 1e600 250\n";
    std::snprintf(line, sizeof line, "Q%d %.3f %.3f\n", i, 100 + 0.001 * i, 200 - 0.002 * i);
    xy1 += line;
  }
  w.put("xy1", xy1);
  w.put("xy2", xy2);
}

const std::string kLine = " *** Wynik transformacji punktu 1009 poza zakresem";

TEST(OutOfRangeResult, IsAnErrorOfTheRunNamingThePoint) {
  RunSettings general;
  general.model = 2;
  general.degree = 9;
  // Few points (the serial loop) and enough for several blocks of the
  // parallel loop: the same files either way.
  for (int ordinary : {10, 20000}) {
    SCOPED_TRACE(ordinary);
    WorkFolder serial, parallel;
    putLists(serial, ordinary);
    putLists(parallel, ordinary);
    const auto s = serial.run(general, 1);
    const auto p = parallel.run(general, 4);
    EXPECT_EQ(s.status, 1) << s.messages;  // the error panel
    EXPECT_EQ(testsupport::withoutWarnings(s.messages), "");
    EXPECT_EQ(serial.file("err.tra"), kLine + "\r\n");
    const std::string protocol = serial.file("Protokol.tra");
    const std::size_t listing = protocol.find("\r\n            1009 ");
    ASSERT_NE(listing, std::string::npos);
    const std::size_t next = protocol.find("\r\n", listing + 2);
    EXPECT_EQ(protocol.compare(next + 2, kLine.size() + 2, kLine + "\r\n"), 0);
    EXPECT_EQ(p.status, s.status);
    for (const char* o : {"Protokol.tra", "xy.tra", "xy_sk.tra", "xy_sk1.tra", "err.tra"}) {
      std::string a = serial.file(o), b = parallel.file(o);
      const std::string sp = serial.path().string(), pp = parallel.path().string();
      if (a.find(sp) != std::string::npos) a.replace(a.find(sp), sp.size(), pp);
      EXPECT_TRUE(a == b) << o << " differs between the serial and the parallel loop";
    }
  }
  // A finite result far away is printed, however long: no error line.
  WorkFolder far;
  putLists(far, 10);
  std::string xy1 = far.file("xy1");
  xy1.replace(xy1.find("1009 1e600"), 10, "1009 1e30");
  far.put("xy1", xy1);
  EXPECT_EQ(far.run(general, 1).status, 0);
  EXPECT_EQ(far.file("err.tra"), "");
}

}  // namespace
}  // namespace tp
