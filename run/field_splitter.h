// Cutting one line of a coordinate list into fields.  A field is a maximal
// run of characters that are not separators; the separators are NUL, TAB,
// blank, comma and semicolon, and any run of them, anywhere, ends a field
// at most once and never makes an empty field.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tp {

// False for the five separators NUL, TAB, blank, comma and semicolon.
bool IsFieldChar(unsigned char c);

// The fields of one line.  Slots 1..kSlots hold the first kSlots fields
// (slot 0 exists and is never used).  count is the number of fields of the
// whole line, also when it exceeds kSlots: the fields beyond the store are
// counted but not kept.  The slots are views into the line given to
// SplitFields and are valid while that line is.
struct FieldStore {
  static constexpr std::int32_t kSlots = 500;

  std::array<std::string_view, kSlots + 1> slot{};
  std::int32_t count = 0;

  // Field k (1-based), or an empty view when the line has fewer fields or
  // k is beyond the store.
  std::string_view field(std::int32_t k) const {
    return k >= 1 && k <= count && k <= kSlots ? slot[static_cast<std::size_t>(k)] : std::string_view{};
  }
};

// Splits line into store (count 0 for a line without fields).  Linear in
// the length of the line.
void SplitFields(std::string_view line, FieldStore& store);

}  // namespace tp
