#include "run/field_splitter.h"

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

std::vector<std::string> fieldsOf(const FieldStore& s) {
  std::vector<std::string> out;
  for (std::int32_t k = 1; k <= s.count; ++k) out.emplace_back(s.field(k));
  return out;
}

TEST(FieldSplitter, Lines) {
  using namespace std::string_literals;
  struct Case {
    std::string line;
    std::vector<std::string> fields;
  } cases[] = {
      {"", {}},
      {" \t,;"s + '\0', {}},
      {"A", {"A"}},
      {"A,100.5;200.5", {"A", "100.5", "200.5"}},
      {"   A  100\t200 7 x ", {"A", "100", "200", "7", "x"}},
      {"A 100,5 200,5", {"A", "100", "5", "200", "5"}},
      {"A,,;;  B"s + '\0' + '\0' + "C", {"A", "B", "C"}},
      {";A", {"A"}},
      {"a\rb\x1a\xff c", {"a\rb\x1a\xff", "c"}},
      {"0 1 2", {"0", "1", "2"}},
  };
  FieldStore store;
  for (const Case& c : cases) {
    SplitFields(c.line, store);
    EXPECT_EQ(store.count, static_cast<std::int32_t>(c.fields.size())) << c.line;
    EXPECT_EQ(fieldsOf(store), c.fields) << c.line;
    EXPECT_TRUE(store.field(store.count + 1).empty());
  }
}

// Beyond 500 fields the count goes on while the store keeps fields 1..500.
TEST(FieldSplitter, FieldsBeyondTheStoreAreCountedNotKept) {
  std::string line;
  for (int k = 1; k <= 1234; ++k) line += "f" + std::to_string(k) + (k % 2 ? " " : ";");
  FieldStore store;
  SplitFields(line, store);
  EXPECT_EQ(store.count, 1234);
  EXPECT_EQ(store.field(1), "f1");
  EXPECT_EQ(store.field(3), "f3");
  EXPECT_EQ(store.field(500), "f500");
  EXPECT_TRUE(store.field(501).empty());
  EXPECT_TRUE(store.field(0).empty());
  // The store is reused: a short line after a long one.
  SplitFields("x y", store);
  EXPECT_EQ(store.count, 2);
  EXPECT_EQ(store.field(2), "y");
  EXPECT_TRUE(store.field(3).empty());
}

}  // namespace
}  // namespace tp
