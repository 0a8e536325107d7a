/*
 * Checks that appendName16 pads a name with leading blanks to sixteen characters.
 */
#include "points/name_field.h"

#include <gtest/gtest.h>
#include <string>

namespace tp {
namespace {

TEST(NameField, RightAlignedInSixteen) {
  struct Case {
    std::string token, field;
  } cases[] = {
      {"12", "              12"},
      {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP"},
      {"", std::string(16, ' ')},
      {"\xb9\x9c", std::string(14, ' ') + "\xb9\x9c"},  // Windows-1250 bytes stay as they are
  };
  for (const Case& c : cases) {
    std::string s;
    // It appends, so each case starts from an empty string; a sixteen-character name gets no
    // padding.
    appendName16(s, PointName::fromToken(c.token));
    EXPECT_EQ(s, c.field) << c.token;
  }
}

}  // namespace
}  // namespace tp
