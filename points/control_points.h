// The control points of a run, found once by matching (common_points.h)
// and read by everything after it: the fit, the tests of the points and
// data snooping, the check points, the saved transformation and the
// analysis window.  Nothing else pairs the two lists.
//
// A pair of common points whose coordinate text is invalid in either list
// is no candidate (its -1.0 would enter a fit as a real coordinate).  Every
// other pair is a candidate control point, in the order of the secondary
// list.  A candidate is used (fitted) unless it is switched off: excluded
// by the file `wykluczone`, by --exclude or by data snooping (--snoop), or
// in the analysis window.  A switched-off candidate is a check point: it is
// transformed as an ordinary point of xy1 and compared with its known
// secondary coordinates.  An excluded name that is no candidate is kept
// with the reason: in xy2 without a partner in xy1, with an invalid
// coordinate text, or not in xy2 at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "points/point_name.h"
#include "points/point_tables.h"

namespace tp {

class ControlPointSet;
class ExclusionList;
class NameIndex;
class Report;
ControlPointSet FindControlPoints(const PointTables& tables, NameIndex& index, const ExclusionList& excluded);
void BuildControlTables(PointTables& tables, const ControlPointSet& set, Report& channels);

struct ControlCandidate {
  PointName name;
  long double x1 = 0, y1 = 0;  // primary system (xy1)
  long double x2 = 0, y2 = 0;  // secondary system (xy2)
};

// Control points as the fit reads them: rows 1..n of five columns (slot 0
// unused, as in the point tables).  A view; it owns nothing.
struct ControlColumns {
  const PointName* name = nullptr;
  const long double* x1 = nullptr;
  const long double* y1 = nullptr;
  const long double* x2 = nullptr;
  const long double* y2 = nullptr;
  std::int32_t n = 0;
};

// The control points of the ControlTable: rows 1..controlCount of the
// transform table (name, x1, y1) and of the secondary table (x2, y2).
ControlColumns controlColumns(const PointTables& tables);

// The used candidates of a set gathered into columns of their own, for a
// fit outside the run's tables (data snooping before the tables are built,
// the analysis window).
struct GatheredControlPoints {
  std::vector<PointName> name{PointName{}};
  std::vector<long double> x1{0}, y1{0}, x2{0}, y2{0};
  std::vector<std::size_t> candidate{0};  // row k (1..n) is this candidate
  ControlColumns columns() const {
    return {name.data(), x1.data(), y1.data(), x2.data(), y2.data(), static_cast<std::int32_t>(name.size()) - 1};
  }
};

class ControlPointSet {
 public:
  const std::vector<ControlCandidate>& candidates() const { return candidates_; }
  std::size_t size() const { return candidates_.size(); }
  bool off(std::size_t k) const { return off_[k] != 0; }
  std::vector<bool> offFlags() const { return std::vector<bool>(off_.begin(), off_.end()); }
  // The number of used candidates.
  std::int32_t used() const { return used_; }
  bool anyOff() const { return used_ != static_cast<std::int32_t>(candidates_.size()); }

  // Excluded names that are no candidate, each in the order of xy2: a
  // secondary point without a partner in xy1 (nothing to transform), one
  // whose coordinate text is invalid in either list; and, in the order of
  // the exclusions, the names that xy2 does not hold.
  const std::vector<PointName>& excludedWithoutPartner() const { return withoutPartner_; }
  const std::vector<PointName>& excludedInvalid() const { return invalid_; }
  const std::vector<PointName>& excludedNotFound() const { return notFound_; }

  // Switches candidate k off (data snooping's removals).
  void switchOff(std::size_t k);
  // The same candidates, with `off` (one flag a candidate) switched off
  // instead: what the analysis window fits when the surveyor switches
  // points.
  ControlPointSet withOff(const std::vector<bool>& off) const;

  GatheredControlPoints gatherUsed() const;

  // A set of the given candidates (the tests and the analysis window
  // make their sets so; a run's set comes from matching).
  static ControlPointSet of(std::vector<ControlCandidate> candidates, const std::vector<bool>& off = {});

 private:
  friend ControlPointSet FindControlPoints(const PointTables&, NameIndex&, const ExclusionList&);
  friend void BuildControlTables(PointTables&, const ControlPointSet&, Report&);

  std::vector<ControlCandidate> candidates_;
  std::vector<std::uint8_t> off_;
  std::int32_t used_ = 0;
  std::vector<PointName> withoutPartner_, invalid_, notFound_;
  // Where the candidates and the skipped pairs are in the run's tables,
  // for the building of the ControlTable (common_points.h); empty in a set
  // made otherwise.
  std::vector<std::int32_t> primaryRow_;
  std::vector<PointName> skipped_;  // pairs with an invalid text, not excluded, in xy2 order
};

}  // namespace tp
