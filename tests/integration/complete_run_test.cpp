// A complete small run checked line by line against outputs computed
// independently (fixtures/make_helmert_fixture.py: exact rational
// arithmetic) and checked by hand: centroids (1220, 2240), numeric scale
// 1/240, image scale 1.000316 (the data were made with 1.00031 and a
// rotation of 21.3 degrees, cos 0.93169), redundancy 6, Smax at 104.
#include <charconv>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>

#include "run_messages.h"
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

// The coefficient lines carry 15 significant digits.  The residuals of a
// control point near x = 5 750 000 m are known to about 1e-13 m in 80-bit
// arithmetic (the input coordinates themselves are not exact binary
// values), so a mean error of 0.01 m is good to about 1e-11 relative and a
// coefficient to about 1e-14: the coefficients are compared within 1e-12
// relative, the mean errors within 1e-9, the texts around them exactly.  The constant terms a[0], b[0] of the similarity
// transformation are zero in exact arithmetic (centred coordinates): there
// the program's value must be below 1e-9.
bool isCoefficientLine(const std::string& line) {
  return line.rfind("  a[", 0) == 0 || line.rfind("  b[", 0) == 0;
}

// Splits a line into its texts and its 23-character scientific numbers.
void splitScientific(const std::string& line, std::string& text, std::vector<long double>& numbers) {
  text.clear();
  numbers.clear();
  for (std::size_t i = 0; i < line.size();) {
    std::size_t e = line.find('E', i);
    if (e == std::string::npos || e < 16 || e + 5 >= line.size() + 0 || line[e - 15] != '.') {
      text.append(line, i, std::string::npos);
      break;
    }
    std::size_t begin = e - 17;  // sign or blank, digit, point, 14 digits
    text.append(line, i, begin - i);
    text.append("<number>");
    numbers.push_back(std::stold(line.substr(begin, 23)));
    i = begin + 23;
  }
}

void expectSameLines(const std::string& actual, const std::string& expected, const char* what) {
  auto a = splitLines(actual, "\r\n");
  auto e = splitLines(expected, "\r\n");
  ASSERT_EQ(a.size(), e.size()) << what;
  for (std::size_t i = 0; i < e.size(); ++i) {
    if (!isCoefficientLine(e[i])) {
      EXPECT_EQ(a[i], e[i]) << what << " line " << i + 1;
      continue;
    }
    std::string at, et;
    std::vector<long double> an, en;
    splitScientific(a[i], at, an);
    splitScientific(e[i], et, en);
    EXPECT_EQ(at, et) << what << " line " << i + 1;
    ASSERT_EQ(an.size(), en.size()) << what << " line " << i + 1;
    for (std::size_t k = 0; k < en.size(); ++k) {
      const long double relative = k == 0 ? 1e-12L : 1e-9L;  // the value, then its mean error
      long double tolerance = en[k] == 0 ? 1e-9L : relative * std::fabs(en[k]);
      EXPECT_NEAR(an[k], en[k], tolerance) << what << " line " << i + 1 << ": " << a[i];
    }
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
    EXPECT_EQ(testsupport::withoutWarnings(o.messages), "");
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
