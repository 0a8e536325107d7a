// Positions in the fit vector and the sizes of the models.
#pragma once

#include <cstdint>

namespace vexfit {

// Number of unknowns u of a model: conformal 2d + 2, general polynomial
// (d + 1)(d + 2), isometric 3.
constexpr int32_t conformal_unknowns(int32_t d) { return 2 * d + 2; }
constexpr int32_t polynomial_unknowns(int32_t d) { return (d + 1) * (d + 2); }
constexpr int32_t isometric_unknowns = 3;

// Number of coefficients written for u unknowns (u itself, 4 for the
// isometric model), or 0 when u belongs to no model.
int32_t coefficient_count(int32_t u);

// Element of the fit vector (see vexfit_position), 0 when out of range.
int32_t fit_position(int32_t what, int32_t u, int32_t k);

// Highest element of the fit vector that a fit with u unknowns writes.
int32_t last_fit_position(int32_t u);

}  // namespace vexfit
