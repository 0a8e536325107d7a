// Index over the model positions of the control points, for finding the
// control points that coincide with a transformed point in O(1).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vexfit {

struct CorrectionBasis;  // correction_batch.h

// Rows 1..n of the secondary coordinates and residuals of the control
// points; the model position of control point i is (x2_i - vx_i, y2_i - vy_i).
struct ControlResiduals {
  int32_t n = 0;
  const long double* x2 = nullptr;
  const long double* y2 = nullptr;
  const long double* vx = nullptr;
  const long double* vy = nullptr;
};

// Model position (px, py) and residual (vx, vy) of one control point.
struct ControlPosition {
  long double px, py, vx, vy;
};

// The same with every value held as the sum of two doubles, hi + lo (53 +
// 11 significant bits: exact for every long double of ordinary size).  The
// weighted sum reads these: two 8-byte loads cost far less on the x87 unit
// than one 10-byte load, and all arithmetic stays in long double.
struct SplitPosition {
  double pxh, pxl, pyh, pyl, vxh, vxl, vyh, vyl;
};

// Splits p into s; false when a value has no exact two-double form (beyond
// 1e308 or below 1e-290 in magnitude, or not finite).
bool split(const ControlPosition& p, SplitPosition& s);

// A point coincides with a control position P when its distance from P is
// at most coincidence_tolerance(R), R the largest absolute model coordinate
// of the control points: 8 units of long double epsilon relative to the
// coordinates (6.5e-12 m at 7.5e6 m), never less than 8.7e-19 m.  The model
// value of a control point and its position x2 - (x2 - X) differ by at
// most a few units in the last place, well inside this.
long double coincidence_tolerance(long double largest_coordinate);

// Largest absolute model coordinate of the control points.
long double largest_position(const ControlResiduals& cr);

// The mean residual of the control positions that coincide with (X, Y):
// control rows are offered one by one, those within the tolerance (t2 its
// square) are summed.  Used by the index and by the plain scan alike.
class CoincidentMean {
 public:
  CoincidentMean(long double X, long double Y, long double t2) : X_(X), Y_(Y), t2_(t2) {}
  void offer(const ControlResiduals& cr, int32_t i) {
    const long double ex = X_ - (cr.x2[i] - cr.vx[i]);
    const long double ey = Y_ - (cr.y2[i] - cr.vy[i]);
    if (ex * ex + ey * ey <= t2_) {
      sx_ += cr.vx[i];
      sy_ += cr.vy[i];
      ++count_;
    }
  }
  // False when no position coincided; exactly the residual for one.
  bool result(long double& dx, long double& dy) const {
    if (count_ == 0) return false;
    dx = count_ == 1 ? sx_ : sx_ / count_;
    dy = count_ == 1 ? sy_ : sy_ / count_;
    return true;
  }

 private:
  long double X_, Y_, t2_;
  long double sx_ = 0, sy_ = 0;
  int32_t count_ = 0;
};

// Grid hash: cells of 64 tolerances; each control position is entered in
// every cell its tolerance square touches (one, two or four), so a query
// looks at one cell.  Holds the control rows by cell, the hash table and a
// two-double copy of positions and residuals in row order: about 150 bytes
// per control point (30 MB for 200 000).  Immutable once built; safe to
// read from many threads.  It also holds the centred double copy of the
// positions and residuals that the batch correction reads (another 32
// bytes per control point).
class ControlIndex {
 public:
  explicit ControlIndex(const ControlResiduals& cr);
  ~ControlIndex();

  const CorrectionBasis& basis() const { return *basis_; }

  long double tolerance() const { return tolerance_; }

  // Rows 1..n in order, at [0, n), when every row has a two-double form
  // (nullptr otherwise): the weighted sum reads them from here.
  const SplitPosition* positions() const {
    return rows_.size() == static_cast<size_t>(n_) ? rows_.data() : nullptr;
  }

  // Mean residual of the control points whose model position lies within
  // the tolerance of (X, Y) (exactly that point's residual when there is
  // one); false when there is none.  cr: the tables the index was built
  // from, unchanged since.
  bool coincident(const ControlResiduals& cr, long double X, long double Y,
                  long double& dx, long double& dy) const;

 private:
  struct Cell {
    int64_t cx = 0, cy = 0;
    uint32_t begin = 0, end = 0;  // rows_in_cells_[begin, end); end == 0: empty slot
  };
  bool in_range(long double v) const { return std::isfinite(v) && v >= -limit_ && v <= limit_; }
  int64_t cell(long double v) const;
  static uint64_t hash(int64_t cx, int64_t cy);

  long double tolerance_ = 0, per_cell_ = 0, limit_ = 0;
  int32_t n_ = 0;
  std::vector<SplitPosition> rows_;       // in row order
  std::vector<int32_t> rows_in_cells_;    // control rows, grouped by cell
  std::vector<Cell> slots_;  // open addressing, power-of-two size
  uint64_t mask_ = 0;
  std::unique_ptr<const CorrectionBasis> basis_;
};

}  // namespace vexfit
