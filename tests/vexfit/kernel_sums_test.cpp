// The kernel sums of collocation and the thin-plate spline: exp and log of
// kernel_math.h against the C library's, and every variant of the sums
// that this processor runs against the same sums in long double with the
// C library's functions, within the bound that kernel_sums.h states.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "correction_sums.h"
#include "kernel_math.h"
#include "kernel_sums.h"

namespace {

using vexfit::KernelPlan;
using vexfit::KernelShape;

double units(double got, long double want) {
  return static_cast<double>(std::fabs(got - want) / (0x1p-53L * std::fabs(want)));
}

// Errors in units of u = 2^-53 relative.
TEST(KernelMath, ExpAndLogWithinTheirStatedErrors) {
  std::mt19937_64 rng(3);
  double worst_exp = 0, worst_log = 0;
  std::uniform_real_distribution<double> x(-708, 0), e(-299, 299), m(0.5, 2);  // above the clamps
  for (int k = 0; k < 200000; ++k) {
    const double a = k < 1000 ? -708.0 * k / 1000 : x(rng);
    worst_exp = std::max(worst_exp, units(vexfit::kernel_math::exp_neg(a), std::exp(static_cast<long double>(a))));
    const double b = m(rng) * std::pow(10.0, e(rng));
    worst_log = std::max(worst_log, units(vexfit::kernel_math::log_pos(b), std::log(static_cast<long double>(b))));
  }
  EXPECT_LE(worst_exp, 2.0);
  EXPECT_LE(worst_log, 3.0);
  EXPECT_EQ(vexfit::kernel_math::exp_neg(0), 1.0);
  EXPECT_EQ(vexfit::kernel_math::log_pos(1), 0.0);
  // Below the clamps: exp(-708) for smaller arguments, a finite log of 0.
  EXPECT_EQ(vexfit::kernel_math::exp_neg(-1e9), vexfit::kernel_math::exp_neg(-708));
  EXPECT_TRUE(std::isfinite(vexfit::kernel_math::log_pos(0)));
}

KernelPlan plan(KernelShape shape, int n, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> p(-2000, 2000), w(-1, 1);
  KernelPlan k;
  k.shape = shape;
  k.s = shape == KernelShape::gaussian ? 1.0 / (900.0 * 900.0) : shape == KernelShape::exponential ? 1.0 / 700 : 1;
  const double unit = shape == KernelShape::thin_plate ? 1.0 / 2000 : 1.0;  // normalised positions
  k.n = n;
  for (int i = 0; i < n; ++i) {
    k.px.push_back(p(rng) * unit);
    k.py.push_back(p(rng) * unit);
    k.wx.push_back(w(rng) * 1e3);  // weights of an ill-conditioned system
    k.wy.push_back(w(rng));
  }
  return k;
}

long double kernel_ld(KernelShape shape, long double s, long double d2) {
  switch (shape) {
    case KernelShape::gaussian: return std::exp(-d2 * s);
    case KernelShape::exponential: return std::exp(-std::sqrt(d2) * s);
    case KernelShape::thin_plate: return d2 > 0 ? d2 * std::log(d2) / 2 : 0;
  }
  return 0;
}

TEST(KernelSums, EveryVariantWithinItsBoundOfTheLongDoubleSums) {
  const std::size_t count = 3 * vexfit::kKernelLanes;
  const vexfit::SumsIsa isas[] = {vexfit::SumsIsa::portable, vexfit::SumsIsa::avx2, vexfit::SumsIsa::avx512};
  const vexfit::KernelSums variants[] = {&vexfit::kernel_sums_portable, &vexfit::kernel_sums_avx2,
                                         &vexfit::kernel_sums_avx512};
  for (KernelShape shape : {KernelShape::gaussian, KernelShape::exponential, KernelShape::thin_plate}) {
    const KernelPlan k = plan(shape, 300, 7 + static_cast<unsigned>(shape));
    std::vector<double> ax(count), ay(count);
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> p(-2500, 2500);
    for (std::size_t j = 0; j < count; ++j) {
      // The first point on a control position (d2 = 0).
      ax[j] = j == 0 ? k.px[5] : p(rng) * (shape == KernelShape::thin_plate ? 1.0 / 2000 : 1.0);
      ay[j] = j == 0 ? k.py[5] : p(rng) * (shape == KernelShape::thin_plate ? 1.0 / 2000 : 1.0);
    }
    std::vector<std::vector<double>> results;
    for (int v = 0; v < 3; ++v) {
      if (!vexfit::sums_isa_supported(isas[v])) continue;
      std::vector<double> sx(count), sy(count);
      variants[v](k, count, ax.data(), ay.data(), sx.data(), sy.data());
      for (std::size_t j = 0; j < count; ++j) {
        long double rx = 0, ry = 0, magnitude = 0;
        for (int i = 0; i < k.n; ++i) {
          const long double ex = static_cast<long double>(ax[j]) - k.px[i], ey = static_cast<long double>(ay[j]) - k.py[i];
          const long double kv = kernel_ld(shape, k.s, ex * ex + ey * ey);
          rx += kv * k.wx[i];
          ry += kv * k.wy[i];
          magnitude += std::fabs(kv * k.wx[i]);
        }
        // (n + 2) u sum |k w| for the sums, 3 ulp for the kernel values, and
        // the rounding of the differences to double.
        const double bound = static_cast<double>((k.n + 8) * 0x1p-53L * magnitude) * 4;
        ASSERT_NEAR(sx[j], static_cast<double>(rx), bound) << vexfit::sums_isa_name(isas[v]) << " " << j;
        ASSERT_NEAR(sy[j], static_cast<double>(ry), bound * 1e-3 + 1e-300) << vexfit::sums_isa_name(isas[v]) << " " << j;
      }
      results.push_back(sx);
    }
    // The vector variants (both with fused multiply-adds) agree bit for bit.
    if (vexfit::sums_isa_supported(vexfit::SumsIsa::avx2) && vexfit::sums_isa_supported(vexfit::SumsIsa::avx512)) {
      EXPECT_EQ(results[1], results[2]);
    }
  }
}

// The quadratic form of collocation's mean error against long double, for
// every variant this processor runs.
TEST(KernelSums, QuadraticFormOfEveryVariantAgainstLongDouble) {
  const KernelPlan k = plan(KernelShape::gaussian, 120, 13);
  const int n = k.n;
  std::mt19937_64 rng(17);
  std::uniform_real_distribution<double> w(-3, 3);
  std::vector<double> rows(static_cast<std::size_t>(n) * (n + 1) / 2);
  for (double& v : rows) v = w(rng);
  const std::size_t count = 2 * vexfit::kQuadraticLanes;
  std::vector<double> ax(count), ay(count), q(count), work(static_cast<std::size_t>(n) * vexfit::kQuadraticLanes);
  std::uniform_real_distribution<double> p(-2500, 2500);
  for (std::size_t j = 0; j < count; ++j) {
    ax[j] = p(rng);
    ay[j] = p(rng);
  }
  const double c0 = 0.0225;
  const vexfit::SumsIsa isas[] = {vexfit::SumsIsa::portable, vexfit::SumsIsa::avx2, vexfit::SumsIsa::avx512};
  const vexfit::QuadraticSums variants[] = {&vexfit::quadratic_sums_portable, &vexfit::quadratic_sums_avx2,
                                            &vexfit::quadratic_sums_avx512};
  for (int v = 0; v < 3; ++v) {
    if (!vexfit::sums_isa_supported(isas[v])) continue;
    variants[v](k, c0, rows.data(), count, ax.data(), ay.data(), q.data(), work.data());
    for (std::size_t j = 0; j < count; ++j) {
      std::vector<long double> c(static_cast<std::size_t>(n));
      for (int i = 0; i < n; ++i) {
        const long double ex = static_cast<long double>(ax[j]) - k.px[i], ey = static_cast<long double>(ay[j]) - k.py[i];
        c[i] = c0 * kernel_ld(KernelShape::gaussian, k.s, ex * ex + ey * ey);
      }
      long double want = 0, magnitude = 0;
      const double* row = rows.data();
      for (int r = 0; r < n; ++r) {
        long double t = 0, m = 0;
        for (int i = 0; i <= r; ++i) {
          t += row[i] * c[i];
          m += std::fabs(row[i] * c[i]);
        }
        want += t * t;
        magnitude += 2 * std::fabs(t) * m * (r + 4) * 0x1p-53L + m * m * 0x1p-100L;
        row += r + 1;
      }
      ASSERT_NEAR(q[j], static_cast<double>(want), static_cast<double>(magnitude + want * 0x1p-50L))
          << vexfit::sums_isa_name(isas[v]) << " " << j;
    }
  }
}

// A count that is not a multiple of the lanes gives the figures of the
// padded batch.
TEST(KernelSums, AnyCountEqualsThePaddedBatch) {
  const KernelPlan k = plan(KernelShape::gaussian, 50, 4);
  const std::size_t count = 2 * vexfit::kKernelLanes;
  std::vector<double> ax(count), ay(count), sx(count), sy(count), tx(count), ty(count);
  for (std::size_t j = 0; j < count; ++j) {
    ax[j] = 37.5 * static_cast<double>(j);
    ay[j] = -21.25 * static_cast<double>(j);
  }
  vexfit::kernel_sums()(k, count, ax.data(), ay.data(), sx.data(), sy.data());
  for (std::size_t m : {std::size_t{1}, vexfit::kKernelLanes - 1, vexfit::kKernelLanes + 3}) {
    vexfit::kernel_sums_any(k, m, ax.data(), ay.data(), tx.data(), ty.data());
    for (std::size_t j = 0; j < m; ++j) {
      EXPECT_EQ(tx[j], sx[j]) << m << " " << j;
      EXPECT_EQ(ty[j], sy[j]) << m << " " << j;
    }
  }
}

}  // namespace
