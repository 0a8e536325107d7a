// The model part of a saved transformation as a PROJ pipeline, for other
// programs (cct, projinfo, GDAL's -ct): the fitted polynomial alone,
// without the post-transformation correction, which PROJ has no operation
// for.  The pipeline's title says so ("bez korekty Hausbrandta").
//
// Axes: the pipeline takes and gives the coordinates in the order of the
// program's lists, x (north) first and y (east) second, which is the
// authority's axis order of the Polish grid systems (EPSG:2176 to 2180):
// cct reads the lists' columns 2 and 3 as they stand.
//
// Model (the saved run's, xi = (x - xo) s, eta = (y - yo) s):
//   conformal   X + iY = Xo + iYo + sum_m c[m] (xi + i eta)^m
//   polynomial  X = Xo + sum a[i,j] xi^i eta^j, Y = Yo + sum b[i,j] xi^i eta^j
//   isometric   the conformal model of degree 1.
// Degree 1 (and the isometric model) is written as one +proj=affine step,
// x' = xoff + s11 x + s12 y, y' = yoff + s21 x + s22 y.  Higher degrees
// are +proj=horner steps around the centroid of the primary system
// (+fwd_origin=xo,yo): the numeric scale goes into the coefficients,
// c'[m] = c[m] s^m and a'[i,j] = a[i,j] s^(i+j), and the centroid of the
// secondary system into the constant term.  PROJ's real polynomial orders
// its coefficients by the power of the other input inside (fwd_u: powers
// of y outside, of x inside; fwd_v: the reverse); its complex polynomial
// is in w = v + i u for the input (u, v) and gives (Im, Re), so the
// conformal model runs between two axis swaps, w = (x - xo) + i (y - yo).
//
// Accuracy: every number is the double nearest to the 80-bit value the
// program computes it from (shortest text that reads back to it), and PROJ
// evaluates in double: at grid magnitudes (7.5e6 m) the pipeline agrees
// with the program's model to about 1e-8 m for degree 1 and to a few 1e-8 m
// for the higher degrees (measured with cct in the tests).  The pipeline
// is valid wherever the program transforms (+range holds every point).
#pragma once

#include <string>

#include "apply/saved_fit.h"

namespace tp {

// The pipeline, one step per line, LF line ends, ending with LF.
std::string projPipeline(const SavedFit& fit);

// What the pipeline leaves out, as its title says it: "bez korekty
// Hausbrandta" (or the recorded correction's name).
std::string correctionLeftOut(const SavedFit& fit);

// The shortest decimal text that reads back (as a double) to the double
// nearest v; "." as decimal point whatever the locale.
std::string doubleText(long double v);

}  // namespace tp
