#include "text/field_splitter.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tp {
namespace {

TEST(FieldSplitter, SeparatorsAreExactlyFive) {
  for (int c = 0; c < 256; ++c) {
    const bool separator = c == 0 || c == 9 || c == 32 || c == 44 || c == 59;
    EXPECT_EQ(IsFieldChar(static_cast<unsigned char>(c)), !separator) << c;
  }
}

// The count (up to 4) and the first three fields of a line.
struct Split {
  int count;
  std::vector<std::string> kept;
  bool operator==(const Split&) const = default;
};

Split splitOf(const LineFields& f) {
  Split s{f.count(), {}};
  for (int k = 1; k <= 3 && k <= f.count(); ++k) s.kept.emplace_back(f.field(k));
  return s;
}

TEST(FieldSplitter, Lines) {
  using namespace std::string_literals;
  struct Case {
    std::string line;
    Split split;
  } cases[] = {
      {"", {0, {}}},
      {" \t,;"s + '\0', {0, {}}},
      {"A", {1, {"A"}}},
      {"A,100.5;200.5", {3, {"A", "100.5", "200.5"}}},
      {"   A  100\t200 7 x ", {4, {"A", "100", "200"}}},
      {"A 100,5 200,5", {4, {"A", "100", "5"}}},
      {"A,,;;  B"s + '\0' + '\0' + "C", {3, {"A", "B", "C"}}},
      {";A", {1, {"A"}}},
      // A CR neither ends nor splits a field; other control bytes are field bytes.
      {"a\rb\x1a\xff c\r", {2, {"ab\x1a\xff", "c"}}},
      {"0 1 2", {3, {"0", "1", "2"}}},
  };
  LineFields fields;  // reused, as the reader does
  for (const Case& c : cases) {
    fields.clear();
    fields.feed(c.line);
    EXPECT_EQ(splitOf(fields), c.split) << c.line;
    EXPECT_EQ(fields.isPointCandidate(), c.split.count >= 3) << c.line;
  }
}

// A line fed in pieces cut anywhere, inside fields and inside runs of
// separators, splits as when fed whole.
TEST(FieldSplitter, PiecesAnywhere) {
  const std::string line = " 101 ;5750050.25,\r7452838.18  12.5 kod";
  LineFields whole;
  whole.feed(line);
  for (std::size_t cut1 = 0; cut1 <= line.size(); ++cut1)
    for (std::size_t cut2 = cut1; cut2 <= line.size(); ++cut2) {
      LineFields pieces;
      pieces.feed(std::string_view(line).substr(0, cut1));
      pieces.feed(std::string_view(line).substr(cut1, cut2 - cut1));
      pieces.feed(std::string_view(line).substr(cut2));
      ASSERT_EQ(splitOf(pieces), splitOf(whole)) << cut1 << " " << cut2;
    }
  EXPECT_EQ(splitOf(whole), (Split{4, {"101", "5750050.25", "7452838.18"}}));
}

// Fields beyond the third are counted to four and dropped: a line of a
// million fields keeps three short texts.
TEST(FieldSplitter, FieldsBeyondTheThirdAreNotKept) {
  std::string line;
  for (int k = 1; k <= 1000000; ++k) line += "f" + std::to_string(k) + (k % 2 ? " " : ";");
  LineFields f;
  f.feed(line);
  EXPECT_EQ(splitOf(f), (Split{4, {"f1", "f2", "f3"}}));
  // Of fields 4 and 5 their first bytes only, counted to six.
  EXPECT_EQ(f.wideCount(), 6);
  EXPECT_EQ(f.excerpt(4), "f4");
  EXPECT_EQ(f.excerpt(5), "f5");
  EXPECT_TRUE(f.excerptWhole(5));
  f.clear();
  f.feed("x y");
  EXPECT_EQ(splitOf(f), (Split{2, {"x", "y"}}));
  EXPECT_EQ(f.wideCount(), 2);
  EXPECT_EQ(f.excerpt(4), "");
  f.clear();
  const std::string longFifth(40, '7');
  f.feed("K1;5750050,25;7452");
  f.feed("838," + longFifth + " 12");
  EXPECT_EQ(f.wideCount(), 6);
  EXPECT_EQ(f.excerpt(4), "7452838");
  EXPECT_EQ(f.excerpt(5), longFifth.substr(0, LineFields::kExcerptBytes));
  EXPECT_FALSE(f.excerptWhole(5));
}

// Fields of any length keep a bounded beginning and their length, and the
// coordinate decision of fields 2 and 3, made piece by piece, is that of
// the whole text: values of texts of a million characters, whichever the
// cuts, and validity decided by their last characters.
TEST(FieldSplitter, LongFieldsKeepTheirBeginningAndTheirCoordinateValue) {
  const std::string name(300000, 'N');
  const std::string third = "0." + std::string(1000000, '3');           // 1/3, correctly rounded
  const std::string second = std::string(200000, '0') + "5.25" + std::string(200000, '0') + "e0000001";
  struct Case {
    std::string x, y;
    bool xValid, yValid;
    long double xValue, yValue;
  } cases[] = {
      {second, third, true, true, 52.5L, 1.0L / 3.0L},
      {second + "x", third + ".", false, false, 0, 0},
      {"1." + std::string(500000, '0') + "1", "-" + std::string(4000, '9') + "e-3990", true, true, 1.0L,
       -1.0e10L},
  };
  for (const Case& c : cases) {
    const std::string line = name + " " + c.x + ";" + c.y + " rest";
    for (std::size_t piece : {std::size_t(1) << 20, std::size_t(4099), std::size_t(7)}) {
      LineFields f;
      for (std::size_t at = 0; at < line.size(); at += piece) f.feed(std::string_view(line).substr(at, piece));
      ASSERT_EQ(f.count(), 4);
      EXPECT_EQ(f.field(1), name.substr(0, LineFields::kKeptBytes));
      EXPECT_EQ(f.length(1), name.size());
      EXPECT_EQ(f.length(2), c.x.size());
      EXPECT_EQ(f.length(3), c.y.size());
      long double x = 7, y = 7;
      EXPECT_EQ(f.coordinate(2, x), c.xValid) << piece;
      EXPECT_EQ(f.coordinate(3, y), c.yValid) << piece;
      if (c.xValid) {
        EXPECT_EQ(x, c.xValue);
      }
      if (c.yValid) {
        EXPECT_EQ(y, c.yValue);
      }
      long double whole;
      EXPECT_EQ(ParseCoordinate(c.y, whole), c.yValid);
    }
  }
  // Cleared, the next line starts afresh.
  LineFields f;
  f.feed("A 1e5000 2");
  f.clear();
  f.feed("B 1e3 2");
  long double v = 0;
  EXPECT_TRUE(f.coordinate(2, v));
  EXPECT_EQ(v, 1000.0L);
  EXPECT_EQ(f.length(1), 1u);
}

}  // namespace
}  // namespace tp
