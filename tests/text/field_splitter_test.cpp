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
  f.clear();
  f.feed("x y");
  EXPECT_EQ(splitOf(f), (Split{2, {"x", "y"}}));
}

}  // namespace
}  // namespace tp
