#include "variance_test.h"

#include <algorithm>
#include <cmath>

#include <boost/math/distributions/chi_squared.hpp>

namespace vexfit {

VarianceTest variance_test(long double sum_of_squares, int32_t redundancy, long double sigma, long double alpha) {
  VarianceTest t;
  if (redundancy < 1 || !(sigma > 0) || !(alpha > 0 && alpha < 1) || !std::isfinite(sum_of_squares)) return t;
  t.testable = true;
  t.statistic = sum_of_squares / (sigma * sigma);
  const boost::math::chi_squared_distribution<double> c(redundancy);
  const double a = static_cast<double>(alpha);
  t.lower = boost::math::quantile(c, a / 2);
  t.upper = boost::math::quantile(boost::math::complement(c, a / 2));
  const double x = static_cast<double>(std::fmin(t.statistic, 1e300L));
  const double below = boost::math::cdf(c, x), above = boost::math::cdf(boost::math::complement(c, x));
  t.p_value = std::min(1.0, 2 * std::min(below, above));
  t.accepted = t.statistic >= t.lower && t.statistic <= t.upper;
  return t;
}

}  // namespace vexfit
