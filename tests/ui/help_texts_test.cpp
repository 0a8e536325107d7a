// The texts of the help windows: the quoted lines in their places, the
// frame of the prose, and the tables of minimum point counts.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ui/help_texts.h"

namespace tp {
namespace {

std::size_t codePoints(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

const std::string kRule74(74, '_');

TEST(GeneralHelp, QuotedLinesInPlace) {
  const auto& L = generalHelpLines();
  ASSERT_EQ(L.size(), 77u);
  // Line numbers counted from 1, as the text is laid out.
  const std::vector<std::pair<int, std::string>> quoted = {
      {1, ""},
      {2, " TRANSFORMACJA  P\xc5\x81" "ASKA,   "},
      {3, " KONFOREMNA  LUB  OG\xc3\x93LNOWIELOMIANOWA (lokalnie afiniczna)"},
      {4, ""},
      {5, kRule74},
      {6, ""},
      {26, " Zbiory wej\xc5\x9b" "ciowe maj\xc4\x85 nast\xc4\x99puj\xc4\x85" "ce nazwy standardowe:"},
      {28, "  XY1 - zbi\xc3\xb3r wsp\xc3\xb3\xc5\x82rz\xc4\x99" "dnych pierwotnych zawieraj\xc4\x85" "cy zar\xc3\xb3wno punkty dostosowania,"},
      {29, "        jak te\xc5\xbc punkty do transformacji"},
      {33, "        pomijane."},
      {42, " Maksymalna ilo\xc5\x9b\xc4\x87 punkt\xc3\xb3w w jednym zbiorze nie mo\xc5\xbc" "e przekracza\xc4\x87 200 000."},
      {45, " Wyniki oblicze\xc5\x84 s\xc4\x85 zapisywane w nast\xc4\x99puj\xc4\x85" "cych plikach:"},
      {47, " Protokol.tra - wyniki opisowe wraz z analiz\xc4\x85 dok\xc5\x82" "adno\xc5\x9b" "ci transformacji,"},
      {49, " xy.tra     - wykaz wsp\xc3\xb3\xc5\x82rz\xc4\x99" "dnych po transformacji (bez korekt Hausbrandta)"},
      {51, "              si\xc4\x99 do wsp\xc3\xb3\xc5\x82rzednych transformowanych,"},  // "współrzednych" as the line is quoted
      {58, "              transformowanych (z wy\xc5\x82\xc4\x85" "czeniem punkt\xc3\xb3w dostosowania)"},
      {68, kRule74},
  };
  for (const auto& [n, text] : quoted) EXPECT_EQ(L[n - 1], text) << "line " << n;
  // The end: six empty lines, then three lines of one blank.
  for (int n = 69; n <= 74; ++n) EXPECT_EQ(L[n - 1], "") << "line " << n;
  for (int n = 75; n <= 77; ++n) EXPECT_EQ(L[n - 1], " ") << "line " << n;
  EXPECT_EQ(L[61], " ");  // the line of one blank between the two notes
  EXPECT_EQ(L[21].rfind(" UWAGA:", 0), 0u);
  EXPECT_EQ(L[59].rfind(" Uwaga:", 0), 0u);
}

TEST(OptionsHelp, QuotedLinesInPlace) {
  const auto& L = optionsHelpLines();
  ASSERT_EQ(L.size(), 97u);
  EXPECT_EQ(L[1], " TRANSFORMACJA P\xc5\x81" "ASKA W OPARCIU O PUNKTY DOSTOSOWANIA ");
  EXPECT_EQ(L[2], " - wyb\xc3\xb3r parametr\xc3\xb3w");
  EXPECT_EQ(L[3], " " + kRule74);
  EXPECT_EQ(L[69], " Minimalne (matematycznie) ilosci punkt\xc3\xb3w:");
  EXPECT_EQ(L[71], " transformacja konforemna ");
  EXPECT_EQ(L[72], " ----------------------------------------");
  EXPECT_EQ(L[83], "    ");
  EXPECT_EQ(L[84], " transformacja og\xc3\xb3lnowielomianowa");
  EXPECT_EQ(L[85], " -----------------------------------------     ");
  EXPECT_EQ(L[87], "        1              3    (afiniczna)");
  EXPECT_EQ(L[96], "");
}

// The rows of both tables: degree n and the least number of control
// points, n + 1 for the conformal model and (n + 1)(n + 2) / 2 for the
// general polynomial, each counted from the unknowns of the model (two
// equations per point).
TEST(OptionsHelp, TablesGiveTheLeastNumbersOfPoints) {
  const auto& L = optionsHelpLines();
  for (int n = 1; n <= 9; ++n) {
    const std::string& conf = L[73 + n];
    const std::string& poly = L[86 + n];
    int d1 = 0, p1 = 0, d2 = 0, p2 = 0;
    ASSERT_EQ(std::sscanf(conf.c_str(), "%d %d", &d1, &p1), 2) << conf;
    ASSERT_EQ(std::sscanf(poly.c_str(), "%d %d", &d2, &p2), 2) << poly;
    EXPECT_EQ(d1, n);
    EXPECT_EQ(d2, n);
    const int conformalUnknowns = 2 * (n + 1);             // complex coefficients a0..an
    const int polynomialUnknowns = (n + 1) * (n + 2);      // two real polynomials in x, y
    EXPECT_EQ(p1, (conformalUnknowns + 1) / 2) << conf;
    EXPECT_EQ(p2, (polynomialUnknowns + 1) / 2) << poly;
  }
  EXPECT_EQ(L[74], "        1             2");
  EXPECT_EQ(L[82], "        9           10");
}

// The prose: lines of one leading blank and at most 80 characters, and
// the paragraphs of the stated number of lines.
TEST(HelpTexts, ProseParagraphs) {
  struct Para {
    const std::vector<std::string>* text;
    int first;  // 1-based line number
    int lines;
  };
  const std::vector<Para> paras = {
      {&generalHelpLines(), 7, 3},   {&generalHelpLines(), 11, 2},  {&generalHelpLines(), 14, 7},
      {&generalHelpLines(), 22, 3},  {&generalHelpLines(), 35, 3},  {&generalHelpLines(), 39, 2},
      {&generalHelpLines(), 60, 2},  {&generalHelpLines(), 63, 4},  {&optionsHelpLines(), 7, 4},
      {&optionsHelpLines(), 12, 2},  {&optionsHelpLines(), 15, 18}, {&optionsHelpLines(), 34, 7},
      {&optionsHelpLines(), 42, 12}, {&optionsHelpLines(), 56, 13},
  };
  for (const Para& p : paras) {
    const auto& L = *p.text;
    EXPECT_TRUE(L[p.first - 2].empty() || L[p.first - 2] == " ") << "before paragraph at " << p.first;
    for (int i = 0; i < p.lines; ++i) {
      const std::string& line = L[p.first - 1 + i];
      EXPECT_GE(line.size(), 2u) << line;
      EXPECT_EQ(line[0], ' ') << line;
      EXPECT_NE(line[1], ' ') << line;
      EXPECT_LE(codePoints(line), 80u) << line;
    }
    EXPECT_TRUE(L[p.first - 1 + p.lines].empty() || L[p.first - 1 + p.lines] == " ")
        << "after paragraph at " << p.first;
  }
}

}  // namespace
}  // namespace tp
