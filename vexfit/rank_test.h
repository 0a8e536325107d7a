// When the design matrix of a fit counts as rank deficient.
#pragma once

#include <vector>

#include "fit_outcome.h"
#include "streaming_qr.h"

namespace vexfit {

// Without pivoting, |R_jj| is the distance of column a_j of the design
// matrix from the span of the columns before it.  Column j counts as
// dependent when
//   |R_jj| <= max(relative_floor * ||a_j||, perturbation[j]),
// relative_floor = 1e-13: rounding alone leaves a relative |R_jj| of about
// 1e-17 for an exactly dependent column (measured: 7e-18 for collinear
// points with the affine model, 200 000 rows; 6e-17 for the conformal
// degree 9 on 9 places, 400 000 rows; long double epsilon is 1.1e-19),
// while the monomial bases of degree 9 on well-spread points stay above
// 1e-4 (3e-4 for 60 random points with the general polynomial, 1.5e-3 on a
// 10 x 10 grid).  The ratio is invariant under scaling of xi or eta alone,
// so long narrow areas are no worse than square ones.  perturbation[j]
// (empty: none) is the change of |R_jj| that the uncertainty of the
// coordinates themselves could cause (see perturbation_bounds).
// Returns the first dependent column as unknown k = j + 1, or success.
constexpr long double relative_floor = 1e-13L;

FitOutcome check_rank(const StreamingQR& qr, const std::vector<long double>& perturbation);

}  // namespace vexfit
