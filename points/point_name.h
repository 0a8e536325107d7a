// A point number as read from a coordinate list: 0 to 16 single-byte
// characters held with their length.  Names are equal only when their
// lengths and all their bytes are equal; "*" marks repeated and already
// matched rows.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace tp {

struct PointName {
  static constexpr int kMaxLength = 16;

  std::uint8_t length = 0;
  char bytes[kMaxLength] = {};

  // The first 16 bytes of token (all of it when shorter).
  static PointName fromToken(std::string_view token) {
    PointName n;
    n.length = static_cast<std::uint8_t>(token.size() < kMaxLength ? token.size() : kMaxLength);
    std::memcpy(n.bytes, token.data(), n.length);
    return n;
  }
  static PointName marker() { return fromToken("*"); }

  std::string_view view() const { return {bytes, length}; }
  bool isMarker() const { return length == 1 && bytes[0] == '*'; }

  friend bool operator==(const PointName& a, const PointName& b) {
    return a.length == b.length && std::memcmp(a.bytes, b.bytes, a.length) == 0;
  }
};

}  // namespace tp
