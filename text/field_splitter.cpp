#include "text/field_splitter.h"

#include <algorithm>

namespace tp {

bool IsFieldChar(unsigned char c) { return isFieldByte(c); }

void LineFields::feed(const char* p, const char* end) {
  while (p < end) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '\r') {
      ++p;
      continue;
    }
    if (!isFieldByte(c)) {
      inField_ = false;
      ++p;
      continue;
    }
    if (!inField_) {
      inField_ = true;
      if (count_ <= kKept + kExcerpts) ++count_;
    }
    // The rest of this field, up to the next separator or CR, in one append.
    const char* q = p;
    while (q < end && isFieldByte(static_cast<unsigned char>(*q)) && *q != '\r') ++q;
    if (count_ <= kKept) {
      std::string& text = text_[count_ - 1];
      const std::size_t n = static_cast<std::size_t>(q - p);
      if (text.size() + n <= kKeptBytes && beyond_[count_ - 1] == 0)
        text.append(p, n);
      else
        feedLong(count_ - 1, p, q);
    } else if (count_ <= kKept + kExcerpts) {
      const int k = count_ - kKept - 1;
      const std::size_t n = static_cast<std::size_t>(q - p), room = kExcerptBytes - excerptLength_[k];
      const std::size_t take = n < room ? n : room;
      std::copy(p, p + take, excerpt_[k] + excerptLength_[k]);
      excerptLength_[k] = static_cast<std::uint8_t>(excerptLength_[k] + take);
      if (take < n) excerptCut_[k] = true;
    }
    p = q;
  }
}

// A field that outgrows the kept bytes: the bytes beyond them are counted,
// and a coordinate goes through the scanner (the kept bytes once, when the
// field outgrows them, then the rest as it comes).
void LineFields::feedLong(int k, const char* p, const char* q) {
  std::string& text = text_[k];
  const bool first = beyond_[k] == 0;
  const std::size_t room = kKeptBytes - text.size();
  text.append(p, room);
  beyond_[k] += static_cast<std::uint64_t>(q - p) - room;
  if (k == 0) return;
  CoordinateScanner& c = coordinates_[k - 1];
  if (first) {
    c.reset();
    c.feed(text);
    c.feed(p + room, q);
  } else {
    c.feed(p, q);
  }
}

void LineFields::clear() {
  count_ = 0;
  inField_ = false;
  for (std::string& t : text_) t.clear();
  for (std::uint64_t& n : beyond_) n = 0;
  for (int k = 0; k < kExcerpts; ++k) excerptLength_[k] = 0, excerptCut_[k] = false;
}

}  // namespace tp
