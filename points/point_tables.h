// The working memory of a run: fixed-capacity parallel columns, allocated
// once at full capacity and never resized.  Slot 0 of every column exists
// and is never used; rows are 1..capacity.
#pragma once

#include <cstdint>
#include <memory>

#include "points/point_name.h"

namespace tp {

inline constexpr std::int32_t kMaxPoints = 200000;

// The bits of PointTable::invalid: which coordinate text of the row was
// not a valid number (its value is then the -1.0 the reader stores).
inline constexpr std::uint8_t kInvalidX = 1;
inline constexpr std::uint8_t kInvalidY = 2;

// One table of named points: name, x, y, and the invalid-text bits of
// each row.  The columns are owned by PointTables; a PointTable is a view
// with the table's capacity.  The -1.0 of an invalid text is kept in x or
// y (the repeat differences use it as it stands); the bits keep such a
// row from ever being a control point and its results from carrying
// coordinates that look real.
struct PointTable {
  PointName* name = nullptr;
  long double* x = nullptr;
  long double* y = nullptr;
  std::uint8_t* invalid = nullptr;
  std::int32_t capacity = 0;  // highest usable row
};

class PointTables {
 public:
  // Allocates every column with slots 0..capacity, zero-filled.
  explicit PointTables(std::int32_t capacity = kMaxPoints);
  PointTables(const PointTables&) = delete;
  PointTables& operator=(const PointTables&) = delete;

  std::int32_t capacity() const { return capacity_; }

  // xy1 as read (columns name, x, y).
  PointTable primary;
  // xy2 as read; after matching rows 1..controlCount are the control
  // points with their secondary coordinates x2, y2.
  PointTable secondary;
  // The points to transform: control points first (name, x1, y1).
  PointTable transform;
  // Residuals at the control points, written by the fit.
  long double* vx = nullptr;
  long double* vy = nullptr;

  std::int32_t primaryCount = 0;
  std::int32_t secondaryCount = 0;
  std::int32_t controlCount = 0;
  std::int32_t transformCount = 0;

  // Sets the four counts to 0 (the start of a run); rows stay as they are.
  void resetCounts() { primaryCount = secondaryCount = controlCount = transformCount = 0; }

 private:
  std::int32_t capacity_;
  std::unique_ptr<PointName[]> names_;
  std::unique_ptr<long double[]> reals_;
  std::unique_ptr<std::uint8_t[]> flags_;
};

}  // namespace tp
