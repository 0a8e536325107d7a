#include "reliability.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/distributions/non_central_chi_squared.hpp>
#include <boost/math/distributions/non_central_f.hpp>
#include <boost/math/tools/roots.hpp>

namespace vexfit {

namespace {

using Policy = boost::math::policies::policy<boost::math::policies::overflow_error<
    boost::math::policies::ignore_error>>;

}  // namespace

long double noncentrality(long double alpha, long double power, int32_t df) {
  if (!(alpha > 0 && alpha < 1) || !(power > 0 && power < 1)) return 0;
  const double a = static_cast<double>(alpha), beta = static_cast<double>(power);
  // The power of the test at non-centrality l, minus the wanted power.
  std::function<double(double)> excess;
  if (df > 0) {
    const boost::math::fisher_f_distribution<double, Policy> central(2.0, df);
    const double critical = boost::math::quantile(boost::math::complement(central, a));
    excess = [=](double l) {
      if (l <= 0) return a - beta;
      const boost::math::non_central_f_distribution<double, Policy> f(2.0, df, l);
      return boost::math::cdf(boost::math::complement(f, critical)) - beta;
    };
  } else {
    const double critical = -2 * std::log(a);
    excess = [=](double l) {
      if (l <= 0) return a - beta;
      const boost::math::non_central_chi_squared_distribution<double, Policy> c(2.0, l);
      return boost::math::cdf(boost::math::complement(c, critical)) - beta;
    };
  }
  if (excess(0) >= 0) return 0;  // the power is reached without a blunder
  double hi = 1;
  while (excess(hi) < 0 && hi < 1e12) hi *= 2;
  double lo = hi / 2;
  if (hi == 1) lo = 0;
  std::uintmax_t iterations = 200;
  const auto r = boost::math::tools::toms748_solve(excess, lo, hi, boost::math::tools::eps_tolerance<double>(40),
                                                   iterations);
  return (r.first + r.second) / 2;
}

PointReliability point_reliability(const PointStatistics& p, long double lambda0, long double sigma) {
  PointReliability out;
  const long double l = largest_eigenvalue(p);
  out.redundancy = 1 - (p.h11 + p.h22) / 2;
  out.redundancy_min = 1 - l;
  const long double inf = std::numeric_limits<long double>::infinity();
  if (p.verdict == PointVerdict::uncheckable || !(lambda0 > 0) || !(sigma > 0)) {
    out.mdb = out.mdb_x = out.mdb_y = p.verdict == PointVerdict::uncheckable ? inf : 0;
    return out;
  }
  const long double s = sigma * std::sqrt(lambda0);
  out.mdb = s / std::sqrt(1 - l);
  out.mdb_x = 1 - p.h11 > 0 ? s / std::sqrt(1 - p.h11) : inf;
  out.mdb_y = 1 - p.h22 > 0 ? s / std::sqrt(1 - p.h22) : inf;
  return out;
}

}  // namespace vexfit
