#include "points/point_tables.h"

namespace tp {

namespace {
constexpr int kNameColumns = 3;
constexpr int kRealColumns = 8;
}  // namespace

PointTables::PointTables(std::int32_t capacity)
    : capacity_(capacity),
      names_(new PointName[static_cast<std::size_t>(kNameColumns) * (capacity + 1)]()),
      reals_(new long double[static_cast<std::size_t>(kRealColumns) * (capacity + 1)]()),
      flags_(new std::uint8_t[static_cast<std::size_t>(kNameColumns) * (capacity + 1)]()) {
  const std::size_t slots = static_cast<std::size_t>(capacity) + 1;
  PointName* n = names_.get();
  long double* r = reals_.get();
  std::uint8_t* f = flags_.get();
  primary = {n + 0 * slots, r + 0 * slots, r + 1 * slots, f + 0 * slots, capacity};
  secondary = {n + 1 * slots, r + 2 * slots, r + 3 * slots, f + 1 * slots, capacity};
  transform = {n + 2 * slots, r + 4 * slots, r + 5 * slots, f + 2 * slots, capacity};
  vx = r + 6 * slots;
  vy = r + 7 * slots;
}

}  // namespace tp
