// The exit status of --run for every way a run can end, and what it
// prints: the monitor on stdout (its last line " Koniec" once the analysis
// ran), on stderr only the messages that tell of something wrong.
#include <gtest/gtest.h>

#include "run_messages.h"

#include "run_fixture.h"

namespace tp {
namespace {

using testing_support::WorkFolder;

// Four control points of a similarity transformation with small residuals.
const std::string kXy1 = "1 100.00 200.00\n2 300.00 200.00\n3 300.00 400.00\n4 100.00 400.00\n";
const std::string kXy2 = "1 1100.01 2200.00\n2 1300.00 2200.02\n3 1299.99 2400.00\n4 1100.00 2399.98\n";

TEST(ExitStatus, FollowsTheErrorPanelNotTheErrLog) {
  struct Case {
    const char* what;
    std::string xy1, xy2;
    int status;
    bool errLogEmpty;
    bool analysed;  // monitor line 13 says " Koniec"
  } cases[] = {
      {"clean run", kXy1, kXy2, 0, true, true},
      // Repeated numbers are logged in err.tra, but the window does not
      // show its error panel for them: no error, status 0.
      {"repeats only", kXy1 + "1 100.00 200.01\n", kXy2 + "2 1300.00 2200.03\n", 0, false, true},
      {"invalid coordinate", kXy1 + "5 1O0.00 200.00\n", kXy2, 1, false, true},
      {"first defect", "1 100 200\n", "1 1100 2200\n", 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkFolder w;
    w.put("xy1", c.xy1);
    w.put("xy2", c.xy2);
    auto o = w.run();
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(w.file("err.tra").empty(), c.errLogEmpty);
    // "Koniec" is printed at most once, as the monitor's last line.
    EXPECT_EQ(testsupport::withoutWarnings(o.messages), "");
    const std::string last = c.analysed ? " Koniec\n" : " \n";
    ASSERT_GE(o.monitor.size(), last.size());
    EXPECT_EQ(o.monitor.substr(o.monitor.size() - last.size()), last) << o.monitor;
  }
}

TEST(TerminalText, ControlCharactersOfANameAreEscapedOnlyOnTheTerminal) {
  // The point with the largest residual carries ESC sequences that would
  // clear the terminal and turn it red, and a BEL; its name stands in
  // monitor line 11.
  const std::string name = "\x1b[2J\x1b[31mP\x07";
  WorkFolder w;
  w.put("xy1", kXy1 + name + " 200.00 300.00\n");
  w.put("xy2", kXy2 + name + " 1200.30 2300.00\n");
  auto o = w.run();
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.monitor.find('\x1b'), std::string::npos);
  EXPECT_EQ(o.monitor.find('\x07'), std::string::npos);
  EXPECT_NE(o.monitor.find(" punkt \\x1B[2J\\x1B[31mP\\x07\n"), std::string::npos) << o.monitor;
  // The files keep the name's bytes.
  EXPECT_NE(w.file("Protokol.tra").find(" dla punktu: " + name + "\r\n"), std::string::npos);
  EXPECT_NE(w.file("xy.tra").find(name), std::string::npos);
}

}  // namespace
}  // namespace tp
