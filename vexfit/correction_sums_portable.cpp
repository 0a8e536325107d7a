// The portable variant of correction_sums.h: one lane, plain double
// arithmetic (every product rounded on its own).
#include "correction_sums.h"

namespace vexfit {
namespace {

struct Scalar {
  using T = double;
  static constexpr std::size_t W = 1;
  static T load(const double* p) { return *p; }
  static void store(double* p, T v) { *p = v; }
  static T set1(double v) { return v; }
  static T add(T a, T b) { return a + b; }
  static T sub(T a, T b) { return a - b; }
  static T mul(T a, T b) { return a * b; }
  static T div(T a, T b) { return a / b; }
  static T min(T a, T b) { return b < a ? b : a; }
  static T madd(T a, T b, T c) { return a * b + c; }
};

#include "correction_sums_loop.h"

}  // namespace

void correction_sums_portable(const SumsPlan& plan, std::size_t count, const double* ax,
                              const double* ay, double* sw, double* swx, double* swy,
                              double* d2min) {
  sums_loop<Scalar>(plan, count, ax, ay, sw, swx, swy, d2min);
}

}  // namespace vexfit
