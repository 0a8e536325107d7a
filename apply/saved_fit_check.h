// The saved transformation checked against itself: the file holds the
// control points with both coordinates and their residuals, and the fit
// that the run made of them; a file edited by hand (a residual, a
// coordinate, control points left out) transforms differently without a
// word.  So the loader fits the saved control points again with the same
// library and model and compares: the centring, every coefficient and
// cofactor, the sum of squares and m0, the mean errors and every point's
// residuals.  The fit of the same 80-bit values is the same, bit for bit,
// as the run's (the library's result does not depend on threads); the
// comparison still allows a few units in the last place (relative 1e-15,
// residuals 1e-12 m with the coordinates' size), so that a file written
// by an earlier build with the same model loads.
#pragma once

#include "apply/saved_fit.h"

namespace tp {

// Throws ApplyError (2) naming the first value that disagrees.
void checkSavedFitConsistency(const SavedFit& fit);

}  // namespace tp
