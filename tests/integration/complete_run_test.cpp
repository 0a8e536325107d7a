// A complete small run checked line by line against outputs computed
// independently (fixtures/make_helmert_fixture.py: exact rational
// arithmetic) and checked by hand: centroids (1220, 2240), numeric scale
// 1/240, image scale 1.000316 (the data were made with 1.00031 and a
// rotation of 21.3 degrees, cos 0.93169), redundancy 6, Smax at 104.
#include <charconv>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <vector>

#include "run_fixture.h"

namespace tp {
namespace {

using testing_support::readFile;
using testing_support::WorkFolder;
namespace fs = std::filesystem;

const fs::path kFixture = fs::path(TP_FIXTURE_DIR) / "helmert";

std::vector<std::string> splitLines(const std::string& s, const std::string& end) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < s.size()) {
    std::size_t e = s.find(end, at);
    if (e == std::string::npos) {
      lines.push_back(s.substr(at) + "<no line end>");
      break;
    }
    lines.push_back(s.substr(at, e - at));
    at = e + end.size();
  }
  return lines;
}

// The constant terms a[0], b[0] of the similarity transformation are zero
// in exact arithmetic (centred coordinates); the program's value is a
// rounding residue, so only its size is checked there.
bool isConstantTermLine(const std::string& line) {
  return line.rfind("  a[0]:= ", 0) == 0 || line.rfind("  b[0]:= ", 0) == 0;
}

void expectSameLines(const std::string& actual, const std::string& expected, const char* what) {
  auto a = splitLines(actual, "\r\n");
  auto e = splitLines(expected, "\r\n");
  ASSERT_EQ(a.size(), e.size()) << what;
  for (std::size_t i = 0; i < e.size(); ++i) {
    if (isConstantTermLine(e[i])) {
      ASSERT_GE(a[i].size(), 32u) << what << " line " << i + 1;
      EXPECT_EQ(a[i].substr(0, 9), e[i].substr(0, 9));
      long double v = 1;
      std::string value = a[i].substr(9, 23);
      std::istringstream(value) >> v;
      EXPECT_LT(std::fabs(v), 1e-9L) << a[i];
      EXPECT_EQ(a[i].substr(32), e[i].substr(32)) << what << " line " << i + 1;
      continue;
    }
    EXPECT_EQ(a[i], e[i]) << what << " line " << i + 1;
  }
}

TEST(CompleteRun, HelmertFixtureLineByLine) {
  for (int threads : {1, 4}) {
    WorkFolder w;
    fs::copy_file(kFixture / "xy1", w.path() / "xy1");
    fs::copy_file(kFixture / "xy2", w.path() / "xy2");
    const std::string xy1 = w.file("xy1"), xy2 = w.file("xy2");
    auto o = w.run(RunSettings{}, threads);
    SCOPED_TRACE("threads " + std::to_string(threads));
    EXPECT_EQ(o.status, 0) << o.messages;  // a repeat alone leaves the error panel hidden
    EXPECT_EQ(o.messages, "Koniec\n");
    EXPECT_EQ(o.monitor, readFile(kFixture / "monitor.txt"));

    std::string protocol = readFile(kFixture / "Protokol.tra");
    protocol.replace(protocol.find("@FOLDER@"), 8, w.path().string());
    expectSameLines(w.file("Protokol.tra"), protocol, "Protokol.tra");
    for (const char* f : {"xy.tra", "xy_sk.tra", "xy_sk1.tra", "err.tra"})
      expectSameLines(w.file(f), readFile(kFixture / f), f);
    EXPECT_EQ(w.file("xy1"), xy1);
    EXPECT_EQ(w.file("xy2"), xy2);
  }
}

}  // namespace
}  // namespace tp
