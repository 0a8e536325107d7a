// The global test of a fit against an a-priori accuracy.  Internal C++ of
// the library.
//
// Model: with independent normal coordinate errors of the a-priori
// standard deviation sigma (metres), the sum of squared residuals SS of a
// fit with redundancy r gives
//   chi2 = SS / sigma^2 = r m0^2 / sigma^2 ~ chi^2(r);
// the test at level alpha accepts the fit when chi2 lies between the
// alpha/2 and the 1 - alpha/2 points of chi^2(r) (two-sided: m0 far
// below sigma says the a-priori accuracy is too pessimistic).  Quantiles
// and the two-sided p-value by Boost.Math in double (Koch, "Parameter
// estimation and hypothesis testing in linear models", 1999, 4.3).
#pragma once

#include <cstdint>

namespace vexfit {

struct VarianceTest {
  bool testable = false;   // r >= 1, sigma > 0, alpha in (0, 1)
  long double statistic = 0;  // SS / sigma^2
  long double lower = 0, upper = 0;  // the alpha/2 and 1 - alpha/2 points of chi^2(r)
  long double p_value = 1;   // two-sided
  bool accepted = true;
};

VarianceTest variance_test(long double sum_of_squares, int32_t redundancy, long double sigma, long double alpha);

}  // namespace vexfit
