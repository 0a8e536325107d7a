// Coordinate texts of the input lists and their conversion to 80-bit reals.
//
// Grammar of a valid text (the whole field, nothing before or after):
//   [+|-] digits* [ "." digits* ] [ (E|e) [+|-] exponent-digits ]
// The digits before and after the point together with the point must hold
// at least one character, so "." alone is valid (0) while "", "-" and
// "E5" are not.  The exponent may have no digits ("5E" is 5).  Exponent
// digits are taken while the exponent value so far is below 500; a digit
// that remains after that makes the text invalid, so the exponent is at
// most 4999 in magnitude ("1e4932" is taken, "1e5000" is not).
//
// Conversion: the value is the decimal number the text denotes, rounded
// to the nearest x87 extended value (64-bit significand), ties to even:
// correctly rounded for every text, whatever its length.  A value that
// rounds beyond the largest finite value (about 1.19e4932) makes the text
// invalid; a value below the smallest subnormal rounds to a subnormal or
// to a zero of the text's sign and is valid.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tp {

// True when text is a valid coordinate text; then value holds it.  On
// false value is left unchanged.  Linear in the length of text.
bool ParseCoordinate(std::string_view text, long double& value);

// The same decision for a text that arrives in pieces, keeping only what
// the value can depend on: the counts of digits and the first 12 000
// significant digits (a longer text decides its rounding by whether any
// non-zero digit follows, see the .cpp).  So a coordinate field of any
// length costs at most about 12 KB, however long the line.
class CoordinateScanner {
 public:
  void reset();
  void feed(const char* p, const char* end);
  void feed(std::string_view piece) { feed(piece.data(), piece.data() + piece.size()); }
  // True when everything fed so far is a valid coordinate text; then value
  // holds it, else value is left unchanged.
  bool finish(long double& value) const;

 private:
  enum State : std::uint8_t { kStart, kInt, kFrac, kExpStart, kExp, kInvalid };
  void digits(const char* p, const char* q);

  State state_ = kStart;
  bool negative_ = false, point_ = false, expNegative_ = false;
  std::int64_t intLen_ = 0, fracLen_ = 0;  // digits before and after the point
  std::int64_t first_ = -1, last_ = -1;    // first and last non-zero digit (index among all digits)
  std::int64_t exponent_ = 0;
  std::string significant_;  // digits from first_ on, at most the kept number
};

}  // namespace tp
