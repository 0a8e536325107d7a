#include "cli/terminal_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>

#include "cli/command_line.h"

namespace tp {
namespace {

TEST(TerminalText, EscapesC0DelAndC1AndNothingElse) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"   wypadkowa max. Smax = 0.0418 punkt 109", "   wypadkowa max. Smax = 0.0418 punkt 109"},
      {"punkt \x1b[2J\x1b]0;t\x07", "punkt \\x1B[2J\\x1B]0;t\\x07"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"\t\r\n\x1f\x7f", "\\x09\\x0D\\x0A\\x1F\\x7F"},
      // U+009B (CSI) as UTF-8, next to letters that must stay whole.
      {"\xc2\x9b" "31m", "\\x9B31m"},
      {"\xc5\x82\xc4\x85k\xc5\x9b \xe2\x82\xac \xc2\xa0 \xc2\x80", "\xc5\x82\xc4\x85k\xc5\x9b \xe2\x82\xac \xc2\xa0 \\x80"},
      // Bytes that are not UTF-8 (a folder name) pass unchanged; a lone C2
      // at the end too.
      {"/dane/\xb3\xb9k\xc2", "/dane/\xb3\xb9k\xc2"},
      {"c:\\robocze\\xy1", "c:\\robocze\\xy1"},
  };
  for (const auto& c : cases) EXPECT_EQ(escapeControls(c.in), c.out) << c.in;
  // A message keeps its line breaks, and only them.
  EXPECT_EQ(escapeControls("Nie można otworzyć pliku /a\x1b[8m\\xy1\nPermission denied", true),
            "Nie można otworzyć pliku /a\\x1B[8m\\xy1\nPermission denied");
}

int exitCodeOf(const std::string& arguments) {
  const int r = std::system((std::string(TP_BINARY) + " " + arguments + " >/dev/null 2>&1").c_str());
  return WIFEXITED(r) ? WEXITSTATUS(r) : -1;
}

TEST(CommandLineExit, UsageErrorIsTwoHelpIsZero) {
  EXPECT_EQ(exitCodeOf("--bogus"), 2);
  EXPECT_EQ(exitCodeOf("--run --model 4"), 2);
  EXPECT_EQ(exitCodeOf("--help"), 0);
  // The help states every status the run returns.
  const std::string usage = usageText();
  for (const char* status : {"0 koniec bez błędów", "1 koniec z błędną współrzędną,", "3 brak zbioru", "2 błędne wywołanie",
                             "4 koniec bez błędów, ale z przekroczoną",
                             "kod 128 + numer\n      sygnału (130 po Ctrl-C)"})
    EXPECT_NE(usage.find(status), std::string::npos) << status;
}

}  // namespace
}  // namespace tp
