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

namespace tp {

// False for the five separators NUL, TAB, blank, comma and semicolon.
bool IsFieldChar(unsigned char c);

// One line being split: the number of its fields (counted up to 4, which
// is all a list needs to know: fewer than three fields make no point) and
// the texts of the first three.  The line may arrive in pieces (a line of
// a list can be longer than any read buffer).  Fields beyond the third are
// counted and dropped as they pass, so a line of any length that holds
// only separators or long further columns needs no memory beyond these
// three texts.  Linear in the length of the line.
class LineFields {
 public:
  static constexpr int kKept = 3;

  // Feeds [p, end), a piece of the line without its LF.
  void feed(const char* p, const char* end);
  void feed(std::string_view piece) { feed(piece.data(), piece.data() + piece.size()); }

  // The fields so far, up to 4.
  int count() const { return count_; }
  // At least three fields?
  bool isPointCandidate() const { return count_ >= 3; }
  // Field k = 1..3, empty when the line has fewer fields.
  std::string_view field(int k) const { return k >= 1 && k <= kKept ? std::string_view(text_[k - 1]) : std::string_view{}; }
  // Ready for the next line (keeps the memory of the texts).
  void clear();

 private:
  int count_ = 0;
  bool inField_ = false;
  std::string text_[kKept];
};

}  // namespace tp
