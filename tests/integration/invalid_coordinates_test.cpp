// A point whose coordinate text is invalid never becomes a control point
// and never gets results that look like coordinates: the run with such a
// point gives the same fit and the same results as the run without it in
// xy2, apart from the lines that name it.
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "run_fixture.h"

namespace tp {
namespace {

using testing_support::readFile;
using testing_support::WorkFolder;
namespace fs = std::filesystem;

const fs::path kHelmert = fs::path(TP_FIXTURE_DIR) / "helmert";
const fs::path kExampleWithErrors = fs::path(TP_EXAMPLES_DIR) / "bledy";

std::vector<std::string> crlfLines(const std::string& s) {
  std::vector<std::string> v;
  for (std::size_t at = 0; at < s.size();) {
    std::size_t e = s.find("\r\n", at);
    if (e == std::string::npos) e = s.size();
    v.push_back(s.substr(at, e - at));
    at = e + 2;
  }
  return v;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

std::vector<std::string> without(std::vector<std::string> lines, const std::vector<std::string>& drop) {
  std::vector<std::string> out;
  for (std::string& l : lines) {
    bool dropped = false;
    for (const std::string& d : drop) dropped = dropped || l.rfind(d, 0) == 0;
    if (!dropped) out.push_back(std::move(l));
  }
  return out;
}

struct ListRun {
  WorkFolder w;
  WorkFolder::Outcome o;
  ListRun(const std::string& xy1, const std::string& xy2) {
    w.put("xy1", xy1);
    w.put("xy2", xy2);
    o = w.run();
  }
  std::vector<std::string> lines(const char* f) const { return crlfLines(w.file(f)); }
};

const std::string kSkipTail = " z b\xB3\xEA" "dn\xB9 wsp\xF3\xB3rz\xEA" "dn\xB9 pomini\xEAty jako punkt dostosowania";
const std::string kInvalid = " *** B\xB3\xB9" "d wsp\xF3\xB3rz\xEA" "dnej punktu ";

TEST(InvalidCoordinates, ControlPointWithAnInvalidTextIsLeftOutOfTheFit) {
  const std::string xy1 = readFile(kHelmert / "xy1"), xy2 = readFile(kHelmert / "xy2");
  struct Case {
    const char* what;
    std::string name, xy1, xy2;  // the lists with the invalid text
    bool primaryInvalid;         // the point's own results are stars
  } cases[] = {
      {"invalid y in xy2", "104", xy1, replaced(xy2, "7452644.64", "7452644.6x"), false},
      {"invalid x in xy1", "102", replaced(xy1, "1400.00", "14OO.00"), xy2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListRun bad(c.xy1, c.xy2);
    // The valid lists with the point's line deleted from xy2.
    const std::size_t at = xy2.find(c.name + " ");
    ListRun without2(xy1, replaced(xy2, xy2.substr(at, xy2.find('\n', at) - at + 1), ""));
    EXPECT_EQ(bad.o.status, 1);  // the invalid text shows the error panel
    EXPECT_EQ(without2.o.status, 0);

    const std::string skip = " *** Punkt " + c.name + kSkipTail;
    std::vector<std::string> errLog = bad.lines("err.tra");
    // The invalid text, the repeat of 103 (in list order) and the pair left out.
    ASSERT_EQ(errLog.size(), 3u);
    EXPECT_NE(std::find(errLog.begin(), errLog.end(), kInvalid + c.name), errLog.end());
    EXPECT_EQ(errLog[2], skip);

    // The protocol: the lines naming the point, the counts of xy2 and the
    // point's listing line aside, line for line the run without it.
    const std::string listed = std::string(16 - c.name.size(), ' ') + c.name + " ";
    const std::vector<std::string> aside = {" OBIEKT ROBOCZY: ", kInvalid, " *** Punkt ",
                                            "  Liczba danych punkt\xF3w zbioru wt",
                                            "  Zweryfikowana liczba punkt\xF3w zbioru (xy2)", listed};
    const std::vector<std::string> protocol = bad.lines("Protokol.tra");
    EXPECT_EQ(without(protocol, aside), without(without2.lines("Protokol.tra"), aside));
    EXPECT_NE(std::find(protocol.begin(), protocol.end(), skip), protocol.end());
    EXPECT_NE(std::find(protocol.begin(), protocol.end(), "  Liczba punkt\xF3w wsp\xF3lnych (xy1) i (xy2)         = 4"),
              protocol.end());

    for (const char* f : {"xy.tra", "xy_sk.tra", "xy_sk1.tra"}) {
      if (!c.primaryInvalid) {
        // Valid in xy1: transformed like any other point, byte for byte.
        EXPECT_EQ(bad.w.file(f), without2.w.file(f)) << f;
        continue;
      }
      std::vector<std::string> got = bad.lines(f), want = without2.lines(f);
      ASSERT_EQ(got.size(), want.size()) << f;
      for (std::size_t i = 0; i < got.size(); ++i) {
        if (got[i].rfind(listed, 0) == 0) {
          EXPECT_EQ(got[i].find_first_not_of("* ", 16), std::string::npos) << f << ": " << got[i];
          EXPECT_EQ(want[i].find('*'), std::string::npos) << want[i];
        } else {
          EXPECT_EQ(got[i], want[i]) << f;
        }
      }
    }
  }
}

TEST(InvalidCoordinates, ExampleWithErrorsHasNoPlausibleResultForThem) {
  // examples/bledy: 1009 has the x "2822.7O" and 1023 the y "5142.07a".
  WorkFolder w;
  fs::copy_file(kExampleWithErrors / "xy1", w.path() / "xy1");
  fs::copy_file(kExampleWithErrors / "xy2", w.path() / "xy2");
  const auto o = w.run();
  EXPECT_EQ(o.status, 1);
  const std::string p1009 = "            1009 ", p1023 = "            1023 ";
  EXPECT_EQ(crlfLines(w.file("xy.tra"))[15], p1009 + "************* ************* ******** ********");
  EXPECT_EQ(crlfLines(w.file("xy_sk1.tra"))[8], p1009 + "************* ************* ********");
  int starred = 0;
  for (const char* f : {"xy.tra", "xy_sk.tra", "xy_sk1.tra", "Protokol.tra"})
    for (const std::string& l : crlfLines(w.file(f))) {
      if (l.find("********") == std::string::npos) continue;
      ++starred;
      EXPECT_TRUE(l.rfind(p1009, 0) == 0 || l.rfind(p1023, 0) == 0) << f << ": " << l;
    }
  EXPECT_EQ(starred, 8);  // two points in four files
  const std::vector<std::string> protocol = crlfLines(w.file("Protokol.tra"));
  EXPECT_NE(std::find(protocol.begin(), protocol.end(),
                      "            1009 ************* " + std::string("    1215.2000 ") +
                          "************* ************* ******** ********"),
            protocol.end());
}

}  // namespace
}  // namespace tp
