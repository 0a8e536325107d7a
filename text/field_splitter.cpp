#include "text/field_splitter.h"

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
    if (count_ <= kKept) text_[count_ - 1].append(p, q);
    p = q;
  }
}

void LineFields::clear() {
  count_ = 0;
  inField_ = false;
  for (std::string& t : text_) t.clear();
}

}  // namespace tp
