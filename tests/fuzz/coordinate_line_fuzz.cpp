#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "harnesses.h"
#include "reference_reader.h"
#include "run/coordinate_text.h"
#include "run/field_splitter.h"

namespace tp::fuzz {

namespace {

std::string shown(std::string_view s) {
  std::string out;
  for (unsigned char c : s.substr(0, 80)) {
    if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else {
      static const char hex[] = "0123456789abcdef";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  if (s.size() > 80) out += "... (" + std::to_string(s.size()) + " bytes)";
  return out;
}

// Same value, the sign of a zero included.
bool sameValue(long double a, long double b) { return a == b && std::signbit(a) == std::signbit(b); }

void checkCoordinate(std::string_view text) {
  long double expected = 0, got = 12345.0L;
  const bool valid = reference::coordinate(text, expected);
  const bool accepted = ParseCoordinate(text, got);
  TP_FUZZ_CHECK(accepted == valid, "validity of \"" + shown(text) + "\"");
  if (valid) {
    TP_FUZZ_CHECK(std::isfinite(got), "finite value of \"" + shown(text) + "\"");
    TP_FUZZ_CHECK(sameValue(got, expected), "value of \"" + shown(text) + "\"");
  } else {
    TP_FUZZ_CHECK(got == 12345.0L, "invalid \"" + shown(text) + "\" changed the value");
  }
}

}  // namespace

int coordinateLine(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);

  static FieldStore store;  // reused for every line, as the reader does
  SplitFields(line, store);
  const std::vector<std::string> expected = reference::splitFields(line);
  TP_FUZZ_CHECK(store.count == static_cast<std::int32_t>(expected.size()), "field count of \"" + shown(line) + "\"");
  for (std::size_t k = 1; k <= expected.size() && k <= static_cast<std::size_t>(FieldStore::kSlots); ++k)
    TP_FUZZ_CHECK(store.field(static_cast<std::int32_t>(k)) == expected[k - 1],
                  "field " + std::to_string(k) + " of \"" + shown(line) + "\"");
  TP_FUZZ_CHECK(store.field(store.count + 1).empty(), "field beyond the count");
  TP_FUZZ_CHECK(store.field(0).empty(), "slot 0 is used");

  for (std::size_t k = 0; k < expected.size() && k < 4; ++k) checkCoordinate(expected[k]);
  checkCoordinate(line);
  return 0;
}

}  // namespace tp::fuzz
