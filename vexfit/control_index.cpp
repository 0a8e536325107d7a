#include "control_index.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <tuple>

#include "correction_batch.h"

namespace vexfit {

long double coincidence_tolerance(long double largest_coordinate) {
  return 8 * LDBL_EPSILON * std::fmax(largest_coordinate, 1.0L);
}

namespace {

bool split_real(long double v, double& hi, double& lo) {
  if (!(std::fabs(v) <= 1e308L) || (v != 0 && std::fabs(v) < 1e-290L)) return false;
  hi = static_cast<double>(v);
  lo = static_cast<double>(v - hi);
  return static_cast<long double>(hi) + lo == v;
}

}  // namespace

bool split(const ControlPosition& p, SplitPosition& s) {
  return split_real(p.px, s.pxh, s.pxl) && split_real(p.py, s.pyh, s.pyl) &&
         split_real(p.vx, s.vxh, s.vxl) && split_real(p.vy, s.vyh, s.vyl);
}

long double largest_position(const ControlResiduals& cr) {
  long double r = 0;
  for (int32_t i = 1; i <= cr.n; ++i) {
    r = std::fmax(r, std::fabs(cr.x2[i] - cr.vx[i]));
    r = std::fmax(r, std::fabs(cr.y2[i] - cr.vy[i]));
  }
  return r;
}

int64_t ControlIndex::cell(long double v) const {
  return static_cast<int64_t>(std::floor(v * per_cell_));
}

uint64_t ControlIndex::hash(int64_t cx, int64_t cy) {
  uint64_t h = static_cast<uint64_t>(cx) * 0x9E3779B97F4A7C15ULL ^
               static_cast<uint64_t>(cy) * 0xC2B2AE3D27D4EB4FULL;
  return h ^ (h >> 31);
}

ControlIndex::~ControlIndex() = default;

ControlIndex::ControlIndex(const ControlResiduals& cr)
    : basis_(std::make_unique<const CorrectionBasis>(make_correction_basis(cr))) {
  const long double r = largest_position(cr);
  tolerance_ = coincidence_tolerance(r);
  per_cell_ = 1 / (64 * tolerance_);
  // Coordinates beyond twice the largest one (or 2 m) cannot lie within the
  // tolerance of a control position; the limit keeps the cell numbers far
  // inside int64_t (|v| * per_cell_ < 2^56).
  // Near the top of the range the limit stays the largest finite value.
  limit_ = std::fmax(r, 1.0L) <= LDBL_MAX / 2 ? 2 * std::fmax(r, 1.0L) : LDBL_MAX;
  n_ = cr.n;
  rows_.reserve(cr.n);
  for (int32_t i = 1; i <= cr.n; ++i) {
    SplitPosition sp;
    if (!split({cr.x2[i] - cr.vx[i], cr.y2[i] - cr.vy[i], cr.vx[i], cr.vy[i]}, sp)) {
      rows_.clear();
      break;
    }
    rows_.push_back(sp);
  }
  // (cx, cy, row) for every cell a tolerance square touches.
  std::vector<std::tuple<int64_t, int64_t, int32_t>> keys;
  keys.reserve(static_cast<size_t>(cr.n) + cr.n / 4);
  for (int32_t i = 1; i <= cr.n; ++i) {
    const long double px = cr.x2[i] - cr.vx[i], py = cr.y2[i] - cr.vy[i];
    // A position whose tolerance square is not finite (near the top of the
    // range) can be met by no finite point: it is left out of the grid.
    if (!std::isfinite(px - tolerance_) || !std::isfinite(px + tolerance_) || !std::isfinite(py - tolerance_) ||
        !std::isfinite(py + tolerance_))
      continue;
    const int64_t x0 = cell(px - tolerance_), x1 = cell(px + tolerance_);
    const int64_t y0 = cell(py - tolerance_), y1 = cell(py + tolerance_);
    for (int64_t cx = x0; cx <= x1; ++cx)
      for (int64_t cy = y0; cy <= y1; ++cy) keys.emplace_back(cx, cy, i);
  }
  std::sort(keys.begin(), keys.end());
  size_t cells = 0;
  for (size_t k = 0; k < keys.size(); ++k)
    if (k == 0 || std::get<0>(keys[k]) != std::get<0>(keys[k - 1]) ||
        std::get<1>(keys[k]) != std::get<1>(keys[k - 1]))
      ++cells;
  size_t size = 16;
  while (size < 2 * cells) size *= 2;
  slots_.assign(size, Cell{});
  mask_ = size - 1;
  rows_in_cells_.reserve(keys.size());
  for (size_t k = 0; k < keys.size();) {
    const int64_t cx = std::get<0>(keys[k]), cy = std::get<1>(keys[k]);
    Cell c{cx, cy, static_cast<uint32_t>(rows_in_cells_.size()), 0};
    for (; k < keys.size() && std::get<0>(keys[k]) == cx &&
           std::get<1>(keys[k]) == cy;
         ++k)
      rows_in_cells_.push_back(std::get<2>(keys[k]));
    c.end = static_cast<uint32_t>(rows_in_cells_.size());
    uint64_t s = hash(cx, cy) & mask_;
    while (slots_[s].end != 0) s = (s + 1) & mask_;
    slots_[s] = c;
  }
}

bool ControlIndex::coincident(const ControlResiduals& cr, long double X,
                              long double Y, long double& dx,
                              long double& dy) const {
  if (!in_range(X) || !in_range(Y)) return false;  // also rejects NaN
  const int64_t cx = cell(X), cy = cell(Y);
  for (uint64_t s = hash(cx, cy) & mask_; slots_[s].end != 0;
       s = (s + 1) & mask_) {
    const Cell& c = slots_[s];
    if (c.cx != cx || c.cy != cy) continue;
    const long double t2 = tolerance_ * tolerance_;
    CoincidentMean mean(X, Y, t2);
    for (uint32_t e = c.begin; e < c.end; ++e) mean.offer(cr, rows_in_cells_[e]);
    return mean.result(dx, dy);
  }
  return false;
}

}  // namespace vexfit
