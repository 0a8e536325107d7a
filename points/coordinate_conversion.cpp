#include "points/coordinate_conversion.h"

#include <cmath>
#include <new>
#include <vector>

#include "text/cp1250.h"

namespace tp {

bool primaryCentroid(const PointTable& primary, std::int32_t count, long double& x, long double& y) {
  long double sx = 0, sy = 0;
  std::int64_t n = 0;
  for (std::int32_t i = 1; i <= count; ++i) {
    if (primary.invalid[i] != 0) continue;
    if (!std::isfinite(primary.x[i]) || !std::isfinite(primary.y[i])) continue;
    sx += primary.x[i];
    sy += primary.y[i];
    ++n;
  }
  if (n == 0) return false;
  x = sx / static_cast<long double>(n);
  y = sy / static_cast<long double>(n);
  return true;
}

std::int32_t ConvertPrimaryCoordinates(PointTable& primary, std::int32_t count, const CoordinateConversion& conversion,
                                       Report& channels) {
  static const Cp1250Text kPoint(" *** Punkt ");
  static const Cp1250Text kFailed(": współrzędnych nie przeliczono (PROJ)");
  // The valid rows in blocks, converted in place in the block's copy.
  constexpr std::size_t kBlock = 4096;
  std::vector<std::int32_t> rows;
  std::vector<long double> x, y;
  rows.reserve(kBlock);
  x.reserve(kBlock);
  y.reserve(kBlock);
  std::int32_t failed = 0;
  auto flush = [&] {
    if (rows.empty()) return;
    if (!conversion.convert(rows.size(), x.data(), y.data(), x.data(), y.data())) throw std::bad_alloc();
    for (std::size_t k = 0; k < rows.size(); ++k) {
      const std::int32_t i = rows[k];
      if (std::isfinite(x[k]) && std::isfinite(y[k])) {
        primary.x[i] = x[k];
        primary.y[i] = y[k];
        continue;
      }
      primary.invalid[i] = kInvalidX | kInvalidY;
      ++failed;
      std::string line = kPoint.bytes();
      line += primary.name[i].view();
      line += kFailed.bytes();
      channels.protocolAndErrLog(line);
      channels.showErrorPanel();
    }
    rows.clear();
    x.clear();
    y.clear();
  };
  for (std::int32_t i = 1; i <= count; ++i) {
    // Every valid row, a point named "*" too: it is transformed as any
    // other (screening has compacted the repeats away).
    if (primary.invalid[i] != 0) continue;
    rows.push_back(i);
    x.push_back(primary.x[i]);
    y.push_back(primary.y[i]);
    if (rows.size() == kBlock) flush();
  }
  flush();
  return failed;
}

std::string conversionProtocolLine(const std::string& source, const std::string& target) {
  return utf8ToCp1250(" WSPÓŁRZĘDNE PIERWOTNE PRZELICZONE (PROJ) Z UKŁADU " + source + " DO UKŁADU " + target +
                      " (operacja w pliku Analiza.tra)");
}

}  // namespace tp
