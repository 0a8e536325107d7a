#include "text/cp1250.h"

#include <gtest/gtest.h>

namespace tp {
namespace {

TEST(Cp1250, PolishLettersBothWays) {
  // Independent reference: the Windows-1250 code chart.
  const std::string utf8 = "ąćęłńóśźżĄĆĘŁŃÓŚŹŻ";
  const std::string bytes = "\xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF\xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF";
  EXPECT_EQ(utf8ToCp1250(utf8), bytes);
  EXPECT_EQ(cp1250ToUtf8(bytes), utf8);
}

TEST(Cp1250, EveryByteRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::string text = cp1250ToUtf8(all);
  EXPECT_TRUE(isValidUtf8(text));
  EXPECT_EQ(utf8ToCp1250(text), all);
}

TEST(Cp1250, CharactersOutsideTheCodePageBecomeQuestionMarks) {
  EXPECT_EQ(utf8ToCp1250("a€b"), "a\x80" "b");  // the euro sign is in the code page
  EXPECT_EQ(utf8ToCp1250("日x"), "?x");
  EXPECT_EQ(utf8ToCp1250("\xFF" "a"), "?a");     // not UTF-8
}

TEST(Cp1250, Utf8Validation) {
  EXPECT_TRUE(isValidUtf8("zażółć"));
  EXPECT_FALSE(isValidUtf8("\xC0\x80"));        // overlong
  EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));    // surrogate
  EXPECT_FALSE(isValidUtf8("\xE2\x82"));        // cut short
  EXPECT_FALSE(isValidUtf8("\xB3\xF3\x64\x9F"));
}

}  // namespace
}  // namespace tp
