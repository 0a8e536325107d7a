#include "apply/list_line.h"

#include <cstring>

#include "text/field_splitter.h"

namespace tp {

LineFieldSpans findFieldSpans(std::string_view line) {
  LineFieldSpans s;
  bool inField = false;
  const std::size_t n = line.size();
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (c == '\r') continue;
    if (!isFieldByte(c)) {
      inField = false;
      continue;
    }
    if (!inField) {
      inField = true;
      if (++s.count > 3) {
        s.count = 4;
        return s;  // nothing after the third field matters
      }
      s.begin[s.count - 1] = i;
    }
    s.end[s.count - 1] = i + 1;
  }
  return s;
}

std::string_view fieldText(std::string_view line, const LineFieldSpans& s, int k, std::string& scratch) {
  if (k < 1 || k > 3 || k > s.count) return {};
  const std::string_view f = line.substr(s.begin[k - 1], s.end[k - 1] - s.begin[k - 1]);
  if (std::memchr(f.data(), '\r', f.size()) == nullptr) return f;
  scratch.clear();
  for (char c : f)
    if (c != '\r') scratch += c;
  return scratch;
}

}  // namespace tp
