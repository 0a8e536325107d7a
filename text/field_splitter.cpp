#include "text/field_splitter.h"

#include <algorithm>

namespace tp {

bool IsFieldChar(unsigned char c) { return !(c == 0 || c == 9 || c == 32 || c == 44 || c == 59); }

void LineFields::feed(const char* p, const char* end) {
  while (p < end) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '\r') {
      ++p;
      continue;
    }
    if (!IsFieldChar(c)) {
      inField_ = false;
      ++p;
      continue;
    }
    if (!inField_) {
      inField_ = true;
      if (count_ <= kKept) ++count_;
    }
    // The rest of this field, up to the next separator or CR, in one append.
    const char* q = p;
    while (q < end && IsFieldChar(static_cast<unsigned char>(*q)) && *q != '\r') ++q;
    if (count_ <= kKept) {
      const std::size_t k = static_cast<std::size_t>(count_ - 1);
      const std::size_t n = static_cast<std::size_t>(q - p);
      length_[k] += n;
      if (text_[k].size() < kKeptBytes) text_[k].append(p, std::min(n, kKeptBytes - text_[k].size()));
      if (k >= 1) coordinates_[k - 1].feed(p, q);
    }
    p = q;
  }
}

void LineFields::clear() {
  count_ = 0;
  inField_ = false;
  for (std::string& t : text_) t.clear();
  for (std::uint64_t& n : length_) n = 0;
  for (CoordinateScanner& c : coordinates_) c.reset();
}

}  // namespace tp
