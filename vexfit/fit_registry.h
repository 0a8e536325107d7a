// Fits made in this process, and the control index of each, built once.
#pragma once

#include <cstdint>

#include "control_index.h"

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

// Every successful fit stores a fresh identifier (1, 2, 3, ... as a long
// double, exact below 2^64) in element 0 of its fit vector, which nothing
// else uses, and registers it with its tables.  A fit forgets, before it
// writes anything, every registered fit that shares a table with it, and
// clears element 0.  So a per-point call can trust a cached index only
// when element 0, the five table addresses and n all match a registered
// fit; after a new fit in the same tables element 0 differs and the old
// index is never used again.
void forget_fits_sharing(const FitTables& tables);
uint64_t register_fit(const FitTables& tables);

// The control index of the registered fit named by fit[0] and `tables`,
// built on the first call (under a mutex; later calls on the same thread
// take no lock).  nullptr when they match no registered fit: the caller
// then scans the control points without an index.  The pointer stays valid
// on the calling thread until its next call.
const ControlIndex* control_index(const FitTables& tables);

}  // namespace vexfit
