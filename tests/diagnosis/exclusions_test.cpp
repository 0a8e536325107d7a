// The `wykluczone` file and the --exclude argument.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "points/exclusions.h"
#include "temp_folder.h"

namespace tp {
namespace {

std::vector<std::string> names(const ExclusionList& l) {
  std::vector<std::string> v;
  for (const PointName& n : l.names()) v.emplace_back(n.view());
  return v;
}

TEST(Exclusions, LinesCommentsAndEncodings) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> expected;
  } cases[] = {
      {"names, empty lines, comments, CR LF", "101\r\n\r\n# wyłączone\r\n 102 \r\n#103\r\nK7\r\n", {"101", "102", "K7"}},
      {"first field only, repeats once", "P1 uwaga\nP2;stary\nP1\n\t,;\n", {"P1", "P2"}},
      {"no line end at the end", "A\nB", {"A", "B"}},
      {"cut to 16 as the reader cuts", "ABCDEFGHIJKLMNOPQRSTU\n", {"ABCDEFGHIJKLMNOP"}},
      {"UTF-8 with a byte-order mark becomes Windows-1250", "\xEF\xBB\xBFSłup\n", {"S\xB3up"}},
      {"Windows-1250 stays as it is", "S\xB3up\n", {"S\xB3up"}},
      {"a comment after blanks", "   # 101\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExclusionList l;
    parseExclusions(c.text, l);
    EXPECT_EQ(names(l), c.expected);
  }
}

TEST(Exclusions, ArgumentAndFile) {
  ExclusionList l;
  addExclusionArgument("101,Słup,,101", l);
  EXPECT_EQ(names(l), (std::vector<std::string>{"101", "S\xB3up"}));
  EXPECT_TRUE(l.contains(PointName::fromToken("101")));
  EXPECT_FALSE(l.contains(PointName::fromToken("10")));

  testsupport::TempFolder f("exclusions");
  ExclusionList none;
  readExclusionFile(f.file("wykluczone"), none);  // no file: nothing, no error
  EXPECT_TRUE(none.empty());
  f.write("wykluczone", "7\n8\n");
  readExclusionFile(f.file("wykluczone"), l);
  EXPECT_EQ(names(l), (std::vector<std::string>{"101", "S\xB3up", "7", "8"}));
}

}  // namespace
}  // namespace tp
