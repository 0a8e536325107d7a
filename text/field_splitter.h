// Cutting one line of a coordinate list into fields.  A field is a maximal
// run of characters that are not separators; the separators are NUL, TAB,
// blank, comma and semicolon, and any run of them, anywhere, ends a field
// at most once and never makes an empty field.  A CR is dropped wherever it
// stands: it neither ends nor splits a field, exactly as the CR before a
// LF, so CR LF and LF lists read alike.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/coordinate_text.h"

namespace tp {

// False for the five separators NUL, TAB, blank, comma and semicolon.
bool IsFieldChar(unsigned char c);
inline bool isFieldByte(unsigned char c) { return !(c == 0 || c == 9 || c == 32 || c == 44 || c == 59); }

// One line being split: the number of its fields (counted up to 4, which
// is all a list needs to know: fewer than three fields make no point, and
// up to 6 for the checks of the input), of the first three fields their
// lengths, their first kKeptBytes bytes and, for fields 2 and 3, their
// decision as coordinate texts
// (coordinate_text.h), made as the bytes pass once a field is longer than
// the kept bytes.  The line may arrive in pieces (a line
// of a list can be longer than any read buffer).  So a line costs the same
// bounded memory whatever the length of its fields: a point number of
// millions of bytes keeps its first kKeptBytes, a coordinate text of
// millions of digits keeps what its value needs.  Of fields 4 and 5 the
// first kExcerptBytes bytes are kept, for the checks of the input that
// look at what follows the coordinates (a decimal comma splits
// "5750050,25" into 5750050 and 25).  Linear in the length of the line.
class LineFields {
 public:
  static constexpr int kKept = 3;
  // Bytes kept of each of the first three fields: far more than the 16 of
  // a name and than any excerpt shown in a message.
  static constexpr std::size_t kKeptBytes = 256;
  // Fields 4 and 5: their first bytes only.
  static constexpr int kExcerpts = 2;
  static constexpr std::size_t kExcerptBytes = 24;

  // Feeds [p, end), a piece of the line without its LF.
  void feed(const char* p, const char* end);
  void feed(std::string_view piece) { feed(piece.data(), piece.data() + piece.size()); }

  // The fields so far, up to 4.
  int count() const { return count_ < 4 ? count_ : 4; }
  // The fields so far, up to 6 (6: six or more).
  int wideCount() const { return count_; }
  // At least three fields?
  bool isPointCandidate() const { return count_ >= 3; }
  // The first kKeptBytes bytes of field k = 1..3 (all of it when it is not
  // longer), empty when the line has fewer fields.
  std::string_view field(int k) const { return k >= 1 && k <= kKept ? std::string_view(text_[k - 1]) : std::string_view{}; }
  // The whole length of field k = 1..3 in bytes.
  std::uint64_t length(int k) const { return k >= 1 && k <= kKept ? text_[k - 1].size() + beyond_[k - 1] : 0; }
  // Field k = 2 or 3 as a coordinate text: true and its value when it is
  // a valid one, as ParseCoordinate decides for the whole field.
  bool coordinate(int k, long double& value) const {
    if (length(k) <= kKeptBytes) return ParseCoordinate(field(k), value);
    return coordinates_[k == 3 ? 1 : 0].finish(value);
  }
  // The first kExcerptBytes bytes of field k = 4 or 5 (empty when the line
  // has fewer fields), and whether that is the whole field.
  std::string_view excerpt(int k) const {
    return k > kKept && k <= kKept + kExcerpts ? std::string_view(excerpt_[k - kKept - 1], excerptLength_[k - kKept - 1])
                                               : std::string_view{};
  }
  bool excerptWhole(int k) const { return k > kKept && k <= kKept + kExcerpts && !excerptCut_[k - kKept - 1]; }
  // Ready for the next line (keeps the memory of the texts).
  void clear();

 private:
  int count_ = 0;
  bool inField_ = false;
  std::string text_[kKept];
  void feedLong(int k, const char* p, const char* q);
  std::uint64_t beyond_[kKept] = {};  // bytes of field k + 1 beyond the kept ones
  CoordinateScanner coordinates_[2];
  char excerpt_[kExcerpts][kExcerptBytes];
  std::uint8_t excerptLength_[kExcerpts] = {};
  bool excerptCut_[kExcerpts] = {};
};

}  // namespace tp
