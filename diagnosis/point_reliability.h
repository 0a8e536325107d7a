// How well each control point of a fit is controlled (internal
// reliability, Baarda 1968; Teunissen, "Testing theory", 2000, ch. 4),
// the condition of the fit and, with an a-priori accuracy, the global test
// of m0, through the library's fit handle (vexfit2.h:
// vexfit_point_reliability, vexfit_fit_condition, vexfit_test_variance).
//
// Per point i, in the order the fit was given its points:
//   redundancy     1 - h_i (h_i = tr H_ii / 2), as a fraction: the part of
//                  an error of the point that its residual shows;
//   redundancyMin  1 - l_i, l_i the largest eigenvalue of H_ii: the same
//                  in the worst direction;
//   mdb            the minimal detectable blunder (metres): the length of
//                  the smallest blunder in the worst direction that the
//                  test of the point at level alpha finds with probability
//                  kReliabilityPower; mdbX, mdbY for a blunder in X or in
//                  Y alone.  The unit of the test is the a-priori sigma,
//                  or m0 of the fit without one (then a blunder elsewhere
//                  that inflates m0 inflates every MDB too).
// A point whose redundancy in the worst direction is below
// kWeakRedundancy is weakly controlled: its residual shows less than a
// tenth of its error, and its MDB is more than sqrt(10) = 3.2 times that
// of a point fully checked by the others.
#pragma once

#include <cstdint>
#include <vector>

#include "fit/fit_report.h"

namespace tp {

inline constexpr long double kReliabilityPower = 0.8L;
inline constexpr long double kWeakRedundancy = 0.1L;

struct PointReliabilityRow {
  long double redundancy = 0, redundancyMin = 0;
  long double mdb = 0, mdbX = 0, mdbY = 0;  // metres; infinite for an uncheckable point
  bool weak = false;
};

struct GlobalVarianceTest {
  bool testable = false;
  long double statistic = 0, lower = 0, upper = 0, pValue = 1;
  bool accepted = true;
};

struct ReliabilityReport {
  bool computed = false;             // the library's figures succeeded
  long double alpha = 0, power = 0;  // of the MDBs
  long double sigma0 = 0;            // the a-priori sigma or m0
  bool sigmaKnown = false;
  long double noncentrality = 0;     // lambda0; 0 without a test
  std::vector<PointReliabilityRow> points;  // rows 1..n at 0..n-1
  std::int32_t weak = 0;             // weakly controlled points
  // The condition number of the design matrix in the fit's normalised
  // unknowns and the point (row 1..n, 0 for none) with the largest
  // eigenvalue of its leverage block.
  bool conditioned = false;
  long double condition = 0;
  std::int32_t weakestRow = 0;
  long double weakestLeverage = 0;
  GlobalVarianceTest global;         // with sigma > 0 only
};

// The reliability of the fit's points at level alpha with the a-priori
// sigma of a coordinate (metres; 0: none, m0 is the unit).  Throws
// std::bad_alloc when the library has no memory; any other failure of the
// library leaves computed (or conditioned, global.testable) false.
ReliabilityReport assessReliability(const FitResult& fit, long double alpha, long double sigma);

}  // namespace tp
