#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "harnesses.h"
#include "reference_reader.h"
#include "text/coordinate_text.h"
#include "text/field_splitter.h"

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

  // The splitter the list reader runs, fed in two pieces cut where the
  // first byte says, against the plain split of the line without its CRs
  // (a CR is dropped wherever it stands).
  static LineFields fields;  // reused for every line, as the reader does
  fields.clear();
  const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
  fields.feed(line.substr(0, cut));
  fields.feed(line.substr(cut));
  std::string withoutCr;
  for (char c : line)
    if (c != '\r') withoutCr += c;
  const std::vector<std::string> expected = reference::splitFields(withoutCr);
  const int expectedCount = expected.size() > 4 ? 4 : static_cast<int>(expected.size());
  TP_FUZZ_CHECK(fields.count() == expectedCount, "field count of \"" + shown(line) + "\"");
  for (int k = 1; k <= 3 && k <= expectedCount; ++k) {
    const std::string& want = expected[static_cast<std::size_t>(k - 1)];
    TP_FUZZ_CHECK(fields.field(k) == std::string_view(want).substr(0, LineFields::kKeptBytes),
                  "field " + std::to_string(k) + " of \"" + shown(line) + "\"");
    TP_FUZZ_CHECK(fields.length(k) == want.size(), "length of field " + std::to_string(k) + " of \"" + shown(line) + "\"");
    if (k >= 2) {
      // The decision made as the pieces passed, against the whole text.
      long double expectedValue = 0, got = 12345.0L;
      const bool valid = reference::coordinate(want, expectedValue);
      TP_FUZZ_CHECK(fields.coordinate(k, got) == valid, "validity of field " + std::to_string(k) + " of \"" + shown(line) + "\"");
      if (valid) TP_FUZZ_CHECK(sameValue(got, expectedValue), "value of field " + std::to_string(k) + " of \"" + shown(line) + "\"");
    }
  }
  for (int k = expectedCount + 1; k <= 3; ++k) TP_FUZZ_CHECK(fields.field(k).empty(), "field beyond the count");
  // Fields 4 and 5: their first bytes, and the count up to 6.
  TP_FUZZ_CHECK(fields.wideCount() == (expected.size() > 6 ? 6 : static_cast<int>(expected.size())),
                "wide field count of \"" + shown(line) + "\"");
  for (int k = 4; k <= 5; ++k) {
    const std::string want = expected.size() >= static_cast<std::size_t>(k) ? expected[static_cast<std::size_t>(k - 1)] : "";
    TP_FUZZ_CHECK(fields.excerpt(k) == std::string_view(want).substr(0, LineFields::kExcerptBytes),
                  "excerpt of field " + std::to_string(k) + " of \"" + shown(line) + "\"");
    TP_FUZZ_CHECK(fields.excerptWhole(k) == (want.size() <= LineFields::kExcerptBytes),
                  "whole excerpt of field " + std::to_string(k) + " of \"" + shown(line) + "\"");
  }

  for (std::size_t k = 0; k < expected.size() && k < 4; ++k) checkCoordinate(expected[k]);
  checkCoordinate(line);
  return 0;
}

}  // namespace tp::fuzz
