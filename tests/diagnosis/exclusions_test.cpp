// The `wykluczone` file and the --exclude argument.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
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
  // Blanks after the commas (as typed: --exclude "7577, G3050") separate
  // names as in the lists, which cannot hold a name with a blank.
  ExclusionList spaced;
  addExclusionArgument(" 7577, G3050 ;\tP7 ,", spaced);
  EXPECT_EQ(names(spaced), (std::vector<std::string>{"7577", "G3050", "P7"}));
  EXPECT_TRUE(l.contains(PointName::fromToken("101")));
  EXPECT_FALSE(l.contains(PointName::fromToken("10")));

  testsupport::TempFolder f("exclusions");
  ExclusionList none;
  EXPECT_EQ(readExclusionFile(f.file("wykluczone"), none), std::nullopt);  // no file: nothing, no error
  EXPECT_TRUE(none.empty());
  f.write("wykluczone", "7\n8\n");
  EXPECT_EQ(readExclusionFile(f.file("wykluczone"), l), std::nullopt);
  EXPECT_EQ(names(l), (std::vector<std::string>{"101", "S\xB3up", "7", "8"}));
}

// What stands under the name and is no list is said, not passed over in
// silence: a folder, a link in a loop, a link to nothing.
TEST(Exclusions, FolderOrBrokenLinkIsAWarning) {
  struct Case {
    const char* what;
    void (*make)(const std::filesystem::path&);
    const char* said;
  } cases[] = {
      {"folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }, "jest folderem"},
      {"link loop", [](const std::filesystem::path& p) { std::filesystem::create_symlink(p.filename(), p); },
       "prowadzi w pętlę albo do nieistniejącego pliku"},
      {"dangling link", [](const std::filesystem::path& p) { std::filesystem::create_symlink("brak", p); },
       "prowadzi w pętlę albo do nieistniejącego pliku"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempFolder f("exclusions");
    c.make(f / "wykluczone");
    ExclusionList l;
    const std::optional<std::string> w = readExclusionFile(f.file("wykluczone"), l);
    ASSERT_TRUE(w.has_value());
    EXPECT_NE(w->find(c.said), std::string::npos) << *w;
    EXPECT_NE(w->find("żaden punkt nie został z jego powodu wykluczony"), std::string::npos) << *w;
    EXPECT_TRUE(l.empty());
  }
}

}  // namespace
}  // namespace tp
