#include "run/field_splitter.h"

#include <limits>

namespace tp {

bool IsFieldChar(unsigned char c) { return !(c == 0 || c == 9 || c == 32 || c == 44 || c == 59); }

void SplitFields(std::string_view line, FieldStore& store) {
  std::int32_t count = 0;
  const std::size_t n = line.size();
  std::size_t i = 0;
  for (;;) {
    while (i < n && !IsFieldChar(static_cast<unsigned char>(line[i]))) ++i;
    if (i == n) break;
    const std::size_t begin = i;
    while (i < n && IsFieldChar(static_cast<unsigned char>(line[i]))) ++i;
    if (count < std::numeric_limits<std::int32_t>::max()) ++count;  // a line of 4 G fields is not stored anyway
    if (count <= FieldStore::kSlots) store.slot[static_cast<std::size_t>(count)] = line.substr(begin, i - begin);
  }
  store.count = count;
}

}  // namespace tp
