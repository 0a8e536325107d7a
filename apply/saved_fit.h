// A fitted transformation as a run leaves it, complete enough to transform
// further points exactly as that run did: the model, the centring the
// coefficients refer to, the coefficients with their cofactors and mean
// errors, and the control points with their residuals (which the Hausbrandt
// correction spreads).  All reals are the run's 80-bit values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fit/tolerance_limits.h"
#include "points/coordinate_conversion.h"

namespace tp {

struct SavedControlPoint {
  std::string name;            // UTF-8 (the list's Windows-1250 bytes converted)
  long double x1 = 0, y1 = 0;  // primary coordinates
  long double x2 = 0, y2 = 0;  // secondary coordinates
  long double vx = 0, vy = 0;  // residuals, observed minus computed
};

// The post-transformation correction of the run, with the constants that
// restore it without fitting them again (vexfit_correction.h).  A run that
// did not ask for a correction records none: Hausbrandt, as specified.
struct SavedCorrection {
  bool recorded = false;      // written to the file (then format version 2)
  std::int32_t kind = 1;      // VEXFIT_CORRECTION_*: 0 none, 1 Hausbrandt, 2 collocation, 3 spline
  std::int32_t covariance = 0;  // collocation: 1 Gaussian, 2 exponential
  long double c0 = 0, length = 0, noise = 0;  // collocation: m^2, m, m^2
  long double smoothing = 0;                  // the spline's rho
};

struct SavedFit {
  std::int32_t model = 1;     // 1 conformal, 2 general polynomial, 3 isometric
  std::int32_t degree = 1;    // 1..9, 1 for the isometric model
  std::int32_t decimals = 4;  // the run's decimals, the default of an application
  std::int32_t unknowns = 0;  // u
  long double scale = 0, xo = 0, yo = 0, Xo = 0, Yo = 0;
  // Coefficient k = 1..K in report order at index k - 1, with the
  // diagonal cofactor and the mean error the parameter report printed.
  std::vector<long double> coefficients, cofactors, meanErrors;
  long double sumOfSquares = 0, m0 = 0;
  std::vector<SavedControlPoint> points;
  SavedCorrection correction;

  std::string program;         // "transformacja 5.0.0"
  std::string created;         // UTC, "2026-12-24T01:02:03Z"
  std::string xy1Sha256, xy2Sha256;  // lower-case hex
  std::string sourceCrs, targetCrs;  // empty when not given
  // The pinned PROJ operation that converted the run's primary
  // coordinates from sourceCrs into targetCrs before the fit (not recorded
  // without one): an application converts its points with it first.  The
  // control points' x1, y1 are the converted coordinates.
  ConversionRecord conversion;
  // The tolerances of the run and their verdict on it (none without
  // --tolerance); a record for the documentation, not used to transform.
  Tolerances tolerances;
  ToleranceVerdict verdict;

  std::int32_t redundancy() const { return 2 * static_cast<std::int32_t>(points.size()) - unknowns; }
};

// Unknowns and reported coefficients of a model and degree as the library
// counts them (vexfit_unknowns, vexfit_coefficient_count; 0 out of range).
std::int32_t savedUnknowns(std::int32_t model, std::int32_t degree);
std::int32_t savedCoefficientCount(std::int32_t model, std::int32_t degree);

}  // namespace tp
