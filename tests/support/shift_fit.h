// The smallest saved transformation of the apply tests: X = x + 1000,
// Y = y + 2000 (conformal degree 1, two control points, zero residuals),
// with the centring, coefficients and cofactors the library's fit of its
// two points gives (the loader fits them again and compares): centroid
// (5, 0) -> (1005, 2000), scale 1/5, so the normalised points are -1 and
// 1, c[1] = 5, and A^T A = 2 I, cofactors 1/2.
#pragma once

#include <string>

#include "apply/saved_fit.h"

namespace tp::testsupport {

inline SavedFit shiftFit() {
  SavedFit f;
  f.model = 1;
  f.degree = 1;
  f.decimals = 3;
  f.unknowns = 4;
  f.scale = 0.2L;
  f.xo = 5;
  f.Xo = 1005;
  f.Yo = 2000;
  f.coefficients = {0, 0, 5, 0};
  f.cofactors = {0.5L, 0.5L, 0.5L, 0.5L};
  f.meanErrors = {0, 0, 0, 0};
  f.points = {{"A", 0, 0, 1000, 2000, 0, 0}, {"B", 10, 0, 1010, 2000, 0, 0}};
  f.program = "transformacja test";
  f.created = "2026-12-24T00:00:00Z";
  f.xy1Sha256 = std::string(64, '0');
  f.xy2Sha256 = std::string(64, '1');
  return f;
}

}  // namespace tp::testsupport
