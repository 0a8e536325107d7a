// The fits that the table entries of vexfit.h made in this process, so that
// their per-point entries, which receive only tables, can find the control
// index of the fit that wrote those tables.  The handle API needs none of
// this: the index lives in the handle.
#pragma once

#include <cstdint>
#include <memory>

#include "fit_state.h"

namespace vexfit {

// The tables of one fit as the per-point entries receive them.
struct FitTables {
  const long double* fit = nullptr;
  const long double* x2 = nullptr;
  const long double* y2 = nullptr;
  const long double* vx = nullptr;
  const long double* vy = nullptr;
  int32_t n = 0;
  bool operator==(const FitTables&) const = default;
};

// Every successful table fit stores a fresh identifier (1, 2, 3, ... as a
// long double, exact below 2^64) in element 0 of its fit vector, which
// nothing else uses, and registers it with its tables and its state.  A fit
// forgets, before it writes anything, every registered fit that shares a
// table with it, and clears element 0.  So a per-point call can trust a
// registered state only when element 0, the five table addresses and n all
// match; after a new fit in the same tables element 0 differs and the old
// state is never used again.  The state holds copies of the values the fit
// wrote into the tables, so its index serves the tables as long as the
// caller leaves them as the fit left them (which vexfit.h requires).
void forget_fits_sharing(const FitTables& tables);
uint64_t register_fit(const FitTables& tables, std::shared_ptr<const FitState> state);

// The control index of the registered fit named by fit[0] and `tables`,
// built on the first call; nullptr when they match no registered fit (the
// caller then scans the control points without an index).  The pointer
// stays valid on the calling thread until its next call.  Throws
// std::bad_alloc when the index cannot be built.
const ControlIndex* control_index(const FitTables& tables);

// The state of the registered fit named by fit[0] and `tables`, shared
// (it outlives a later fit in the same tables, though those tables then
// no longer hold its values); nullptr when they match no registered fit.
std::shared_ptr<const FitState> registered_state(const FitTables& tables);

}  // namespace vexfit
