// When the design matrix of a fit counts as rank deficient: against
// rounding, and against what the precision of the coordinates can carry.
#pragma once

#include <cstdint>
#include <vector>

#include "fit_outcome.h"
#include "fit_state.h"
#include "streaming_qr.h"

namespace vexfit {

// Without pivoting, |R_jj| is the distance of column a_j of the design
// matrix from the span of the columns before it.  Column j counts as
// dependent when
//   |R_jj| <= max(relative_floor * ||a_j||, perturbation[j]).
//
// relative_floor = 1e-13 catches dependence up to rounding: rounding alone
// leaves a relative |R_jj| of about 1e-17 for an exactly dependent column
// (measured: 7e-18 for collinear points with the affine model, 200 000
// rows; 6e-17 for the conformal degree 9 on 9 places, 400 000 rows; long
// double epsilon is 1.1e-19).
//
// perturbation[j] (perturbation_bounds) catches dependence up to the
// precision of the coordinates, which rounding to the decimals given makes
// far larger: twelve points of a circle written in whole millimetres leave
// the columns 1, xi^2, eta^2 dependent up to about 1e-7 relative, well
// above 1e-13, and the quadratic fit then places the centre kilometres off.
// A pivot that such a perturbation of the coordinates could produce says
// nothing about the data.  Derivation: moving the primary coordinates of
// point i by at most delta in each axis moves its normalised arguments by
// at most sqrt(2) delta scale, and changes entry (i, j) of the design
// matrix by at most |grad a_ij| sqrt(2) delta scale (to first order);
// hence ||dA_j|| <= sqrt(2) delta scale G_j, G_j^2 = sum_i |grad a_ij|^2
// over the rows of column j, and since R_jj is the norm of the component
// of a_j outside the span of the earlier columns,
// |dR_jj| <= ||dA_j|| + (the part moved by the earlier columns), about
// ||dA_j||.  The pivot must clear that by a margin:
//   perturbation[j] = perturbation_margin * sqrt(2) * delta * scale * G_j.
// The constant column has G = 0: its pivot is only tested against
// rounding.
//
// That bound treats every point alike, and a point far from the others
// (large gradients of the high powers) makes it far too large for the
// columns the other points determine well: 16 points of a 3 km block in
// whole metres and one 44.6 km away, the general polynomial of degree 4,
// are refused with pivots 17 times the bound a perturbation of 0.5 m can
// reach.  A column that fails the bound above is therefore tested once
// more against the first-order change of its pivot itself (pivot_change):
// with c the coefficients of column j on the columns before it
// (R_<j c = R_<j,j) and f = a_j - A_<j c the residual of the column,
// |f| = R_jj, the pivot changes by
//   dR_jj = u^T (dA_j - dA_<j c),   u = f / |f|,
// and moving point i by dp_i changes its rows by grad f(p_i) dp_i, so
//   |dR_jj| <= sqrt(2) delta scale sum_i |sum_rho u_i,rho grad f_rho(p_i)|
// (rho the rows of the point).  A point whose row the earlier columns
// reproduce (the far point) has u near 0 and adds little; a ring or a
// line, where f vanishes up to rounding at every point while its gradient
// does not, keeps a bound at least as large as the pivot.  The column
// counts as dependent when |R_jj| <= max(relative_floor ||a_j||,
// min(perturbation[j], perturbation_margin * pivot_change)): every system
// the first bound accepts is still accepted.
constexpr long double relative_floor = 1e-13L;
constexpr long double perturbation_margin = 4;

// The uncertainty delta of the primary coordinates: `stated` when it is
// positive; otherwise half the quantum of the decimals the values share
// (all x1, y1 integer multiples of 10^-k for the smallest such k <= 15:
// 0.005 for coordinates written with 2 decimals, 0.5 for whole numbers),
// or, when they share none (computed values), the floor.  Never below the
// floor, coordinate_floor * max |x1|, |y1|: the relative precision of
// coordinates that passed through a double.
constexpr long double coordinate_floor = 1e-15L;
long double coordinate_uncertainty(const FitState& s, long double stated);

// perturbation[j] for the design columns of the state's model (centring
// set); empty for the isometric model, which has no rank test.
std::vector<long double> perturbation_bounds(const FitState& s, long double delta);

// The rank test of a factor: against rounding and the perturbation bounds,
// and, where a column fails its bound, against pivot_change of the state's
// points (model, centring and points set) with the coordinate uncertainty
// delta (none when s is null or delta is 0).
FitOutcome check_rank(const StreamingQR& qr, const std::vector<long double>& perturbation,
                      const FitState* s = nullptr, long double delta = 0);

// The first-order bound of the change of |R_jj| (above, without the
// margin) that moving every point of the state by at most delta in each
// axis can make; r: the c x c factor, row-major.  Infinity for a column
// whose residual is exactly zero.
long double pivot_change(const FitState& s, const std::vector<long double>& r, int32_t c, int32_t j,
                         long double delta);

// The parts of the above, for a test on a factor updated without points
// (snooping.h): the decimals of one point (the smallest k <= 15 with x and
// y integer multiples of 10^-k, 16 for none; those of a set are the
// largest of its points'); the squared gradients G_j^2 of one point added
// times sign to g2, and their sums over the state's points; the bounds
// from such sums.
int point_decimals(long double x, long double y, long double eps);
void add_gradient_squares(const FitState& s, long double x, long double y, long double sign, long double* g2);
std::vector<long double> gradient_squares(const FitState& s);
std::vector<long double> perturbation_from(std::vector<long double> g2, long double delta, long double scale);

}  // namespace vexfit
