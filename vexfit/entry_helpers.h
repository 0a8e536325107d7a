// What the C entries over a fit handle share: strided outputs that may be
// NULL, exceptions turned into statuses, and the check that a handle has
// the R factor the statistics need.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

#include "fit_handle.h"
#include "vexfit2.h"

namespace vexfit {

// Value i of a strided output array, when the array is given.
template <class T>
void put(T* p, std::ptrdiff_t stride, std::size_t i, T v) {
  if (p != nullptr)
    std::memcpy(reinterpret_cast<unsigned char*>(p) + static_cast<std::ptrdiff_t>(i) * stride, &v, sizeof v);
}

inline bool valid_alpha(long double alpha) { return alpha > 0 && alpha < 1; }
// 0 (estimated) or a finite positive a-priori standard deviation.
inline bool valid_sigma(long double sigma) { return sigma == 0 || (sigma > 0 && std::isfinite(sigma)); }

// A handle the statistics can use: one with the R factor of its fit (a
// restored handle has none).
inline bool has_factor(const vexfit_fit* fit) { return fit != nullptr && fit->state && fit->state->columns > 0; }

template <class F>
vexfit_status guarded(F f) noexcept {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    return VEXFIT_E_NO_MEMORY;
  } catch (...) {
    return VEXFIT_E_INTERNAL;
  }
}

}  // namespace vexfit
