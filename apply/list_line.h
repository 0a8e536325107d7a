// Where the point number and the two coordinates stand in one line of a
// coordinate list, as byte ranges of the line as it is in the file, so that
// an output line can keep every other byte.  The fields are those of the
// list reader (text/field_splitter.h): maximal runs of characters that are
// not separators, a CR dropped wherever it stands (it neither ends nor
// splits a field, and belongs to the range of the field it stands in).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tp {

struct LineFieldSpans {
  int count = 0;  // fields of the line, counted up to 4
  // [begin, end) of fields 1..3 in the line; valid for k <= count.
  std::size_t begin[3] = {0, 0, 0}, end[3] = {0, 0, 0};
  bool isPointCandidate() const { return count >= 3; }
};

// Finds the spans in line (without its LF).
LineFieldSpans findFieldSpans(std::string_view line);

// The text of field k = 1..3 without the CRs inside it (scratch holds it
// when there are any).
std::string_view fieldText(std::string_view line, const LineFieldSpans& s, int k, std::string& scratch);

}  // namespace tp
