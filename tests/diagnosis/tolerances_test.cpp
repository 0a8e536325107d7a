// Tolerances: the option's text, the verdict at and around each limit (a
// figure is judged as it is printed), what cannot be judged, and the exit
// status of a headless run whose tolerance is exceeded.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "cli/headless_run.h"
#include "diagnosis/tolerances.h"
#include "temp_folder.h"
#include "text/cp1250.h"

namespace tp {
namespace {

TEST(Tolerances, ParsesTheOptionAndRefusesWhatIsNoLimit) {
  Tolerances t;
  std::string why;
  ASSERT_TRUE(parseTolerances("m0=0.03,smax=0.080", t, why)) << why;
  ASSERT_TRUE(parseTolerances("check=.1", t, why)) << why;  // a second --tolerance adds to the first
  EXPECT_EQ(tolerancesText(t), "m0=0.03,smax=0.080,check=.1");
  EXPECT_EQ(t.m0->value, 0.03L);
  EXPECT_EQ(t.check->value, 0.1L);

  const char* const refused[] = {"",          "m0",       "m1=0.1",         "m0=0",     "m0=-0.1", "m0=0,03",
                                 "m0=1e-2",   "m0=abc",   "m0=2000",        "m0=0.03,", "=0.1",    "m0=0.03,m0=0.04",
                                 "smax=0.1 ", "check=0.", "m0=0.03,smax=x"};
  for (const char* text : refused) {
    Tolerances u;
    std::string reason;
    EXPECT_FALSE(parseTolerances(text, u, reason)) << text;
    EXPECT_FALSE(reason.empty()) << text;
    EXPECT_FALSE(u.any()) << text;  // nothing taken from a refused text
  }
  Tolerances again = t;
  EXPECT_FALSE(parseTolerances("m0=0.05", again, why));  // given twice over two options
  EXPECT_TRUE(again == t);
}

// An analysis with the given figures: one used control point "K1" (the
// Smax point), check points C1.. with the given discrepancies.
struct Figures {
  long double m0 = 0.02L, smax = 0.05L;
  std::vector<long double> checks;
  std::int32_t r = 10;
  bool fitted = true;
};

struct Analysed {
  ControlPointSet set;
  ControlAnalysis analysis;
};

Analysed analysisOf(const Figures& f) {
  Analysed a;
  std::vector<ControlCandidate> c{{PointName::fromToken("K1"), 0, 0, 0, 0}};
  std::vector<bool> off{false};
  for (std::size_t i = 0; i < f.checks.size(); ++i) {
    c.push_back({PointName::fromToken("C" + std::to_string(i + 1)), 0, 0, 0, 0});
    off.push_back(true);
    CheckPoint p;
    p.name = c.back().name;
    p.d = f.checks[i];
    a.analysis.checks.points.push_back(p);
  }
  a.set = ControlPointSet::of(c, off);
  a.analysis.fitted = f.fitted;
  a.analysis.unknowns.r = f.r;
  a.analysis.figures.m0 = f.m0;
  a.analysis.figures.smax = f.smax;
  a.analysis.figures.smaxRow = 1;
  a.analysis.usedCandidates = {0};
  a.analysis.checks.measured = static_cast<std::int32_t>(f.checks.size());
  return a;
}

Tolerances limits(const char* text) {
  Tolerances t;
  std::string why;
  EXPECT_TRUE(parseTolerances(text, t, why)) << why;
  return t;
}

TEST(Tolerances, JudgesEachFigureAsPrintedAtAndAroundItsLimit) {
  struct Case {
    long double value;
    const char* limit;
    ToleranceState state;
    const char* printed;
  } cases[] = {
      {0.0300L, "0.03", ToleranceState::Pass, "0.0300"},     // at the limit
      {0.030049L, "0.03", ToleranceState::Pass, "0.0300"},   // above it, printed as the limit
      {0.030051L, "0.03", ToleranceState::Fail, "0.0301"},   // printed above it
      {0.0299L, "0.03", ToleranceState::Pass, "0.0299"},
      {0.0301L, "0.03", ToleranceState::Fail, "0.0301"},
      {0.03L, "0.0300", ToleranceState::Pass, "0.0300"},     // the limit's own decimals do not matter
      {0.03004L, "0.03005", ToleranceState::Pass, "0.0300"},  // a limit finer than the figures
      {0.03006L, "0.03005", ToleranceState::Fail, "0.0301"},
      {0.0L, "0.001", ToleranceState::Pass, "0.0000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printed + std::string(" against ") + c.limit);
    // The same rule for each of the three figures.
    for (const char* key : {"m0", "smax", "check"}) {
      Figures f;
      if (std::string(key) == "m0") f.m0 = c.value;
      if (std::string(key) == "smax") f.smax = c.value;
      if (std::string(key) == "check") f.checks = {c.value / 2, c.value, c.value / 4};  // the largest judged
      const Analysed a = analysisOf(f);
      const ToleranceVerdict v = judgeTolerances(limits((std::string(key) + "=" + c.limit).c_str()), a.analysis, a.set);
      ASSERT_EQ(v.items.size(), 1u);
      EXPECT_EQ(v.items[0].key, key);
      EXPECT_EQ(v.items[0].state, c.state) << key;
      EXPECT_EQ(v.items[0].valueText, c.printed) << key;
      EXPECT_EQ(v.state, c.state == ToleranceState::Pass ? VerdictState::Pass : VerdictState::Fail) << key;
      // The line states the figure against the limit and the outcome.
      const std::string line = toleranceItemLine(v.items[0]);
      EXPECT_NE(line.find(std::string(c.printed) + " m " + (c.state == ToleranceState::Pass ? "<= " : "> ") + c.limit),
                std::string::npos)
          << line;
    }
  }
}

TEST(Tolerances, SaysWhatItCannotJudgeAndNamesThePoints) {
  {  // No redundancy: no m0 to judge; no check point: none to judge.
    Figures f;
    f.r = 0;
    const Analysed a = analysisOf(f);
    const ToleranceVerdict v = judgeTolerances(limits("m0=0.01,check=0.05"), a.analysis, a.set);
    EXPECT_EQ(v.state, VerdictState::NotJudged);
    EXPECT_EQ(v.items[0].note, "nadwymiarowość 0: m0 nie jest wyznaczony");
    EXPECT_EQ(v.items[1].note, "brak punktów kontrolnych");
    EXPECT_EQ(verdictLine(v), " WERDYKT: TOLERANCJI NIE OCENIONO");
  }
  {  // One passes, one is not judged: passed; any failure fails.
    Figures f;
    const Analysed a = analysisOf(f);
    EXPECT_EQ(judgeTolerances(limits("smax=0.05,check=0.05"), a.analysis, a.set).state, VerdictState::Pass);
    const ToleranceVerdict v = judgeTolerances(limits("m0=0.01,smax=0.05"), a.analysis, a.set);
    EXPECT_EQ(v.state, VerdictState::Fail);
    EXPECT_EQ(v.items[1].point, "K1");
    EXPECT_EQ(verdictLine(v), " WERDYKT: TOLERANCJE PRZEKROCZONE");
  }
  {  // The check point with the largest discrepancy is judged and named.
    Figures f;
    f.checks = {0.02L, 0.07L, 0.03L};
    const Analysed a = analysisOf(f);
    const ToleranceVerdict v = judgeTolerances(limits("check=0.05"), a.analysis, a.set);
    EXPECT_EQ(v.items[0].point, "C2");
    EXPECT_EQ(v.items[0].valueText, "0.0700");
  }
  {  // No transformation: every tolerance fails; none given: no verdict.
    Figures f;
    f.fitted = false;
    const Analysed a = analysisOf(f);
    EXPECT_EQ(judgeTolerances(limits("check=0.05"), a.analysis, a.set).state, VerdictState::Fail);
    EXPECT_EQ(judgeTolerances(Tolerances{}, a.analysis, a.set).state, VerdictState::None);
  }
}

using testsupport::TempFolder;

int runWith(const TempFolder& f, const std::string& tolerance, std::string& err) {
  HeadlessOptions o;
  std::string why;
  if (!tolerance.empty()) {
    EXPECT_TRUE(parseTolerances(tolerance, o.diagnosis.tolerances, why)) << why;
  }
  o.save = {f.file("t.json"), "", ""};
  std::ostringstream out, messages;
  const int status = runHeadless(f.path().string(), RunSettings{1, 1, 4}, 1, out, messages, o);
  err = messages.str();
  return status;
}

TEST(Tolerances, AnExceededToleranceEndsTheRunWithStatusFourAndIsSaved) {
  TempFolder f("tolerance-run");
  for (const char* file : {"xy1", "xy2"})
    std::filesystem::copy_file(std::string(TP_SOURCE_DIR) + "/examples/powiat/" + file, f / file);
  std::string err;
  ASSERT_EQ(runWith(f, "", err), 0) << err;
  const std::string plain = cp1250ToUtf8(f.read("Analiza.tra"));
  // The printed m0 of the run, as the limit and just below it.
  const std::size_t at = plain.find("Błąd średni jednostkowy m0  = ");
  ASSERT_NE(at, std::string::npos);
  double m0 = 0;
  ASSERT_EQ(std::sscanf(plain.c_str() + at + std::string("Błąd średni jednostkowy m0  = ").size(), "%lf", &m0), 1);
  char limit[32], below[32];
  std::snprintf(limit, sizeof limit, "m0=%.4f", m0);
  std::snprintf(below, sizeof below, "m0=%.4f", m0 - 0.0001);

  const std::string protocol = f.read("Protokol.tra");
  ASSERT_EQ(runWith(f, limit, err), 0) << err;
  EXPECT_NE(cp1250ToUtf8(f.read("Analiza.tra")).find(" WERDYKT: TOLERANCJE SPEŁNIONE\r\n"), std::string::npos);
  EXPECT_TRUE(f.read("Protokol.tra") == protocol);  // the protocol says nothing of tolerances

  ASSERT_EQ(runWith(f, below, err), kToleranceExceeded) << err;
  const std::string analysis = cp1250ToUtf8(f.read("Analiza.tra"));
  EXPECT_NE(analysis.find(" WERDYKT: TOLERANCJE PRZEKROCZONE\r\n"), std::string::npos) << analysis;
  EXPECT_NE(analysis.find("PRZEKROCZONA"), std::string::npos);
  // The transformation is saved all the same, with its verdict.
  const std::string json = f.read("t.json");
  EXPECT_NE(json.find("\"verdict\": \"przekroczone\""), std::string::npos) << json;
  EXPECT_NE(json.find(std::string("\"limits\": \"") + below), std::string::npos) << json;
}

TEST(Tolerances, AnErrorOfTheRunKeepsItsOwnStatus) {
  TempFolder f("tolerance-errors");
  for (const char* file : {"xy1", "xy2"})
    std::filesystem::copy_file(std::string(TP_SOURCE_DIR) + "/examples/bledy/" + file, f / file);
  std::string err;
  EXPECT_EQ(runWith(f, "m0=0.0001", err), 1) << err;
}

}  // namespace
}  // namespace tp
