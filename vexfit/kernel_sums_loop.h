// The loop of kernel_sums.h, written once in plain double arithmetic on
// lane arrays that the compiler vectorises for the instruction set of the
// translation unit that includes it (inside an unnamed namespace, so that
// code compiled for one set is never linked into another).
// (kernel_math.h is included by the translation unit, outside the namespace.)

template <KernelShape shape>
[[gnu::always_inline]] inline double kernel_value(double d2, double s) {
  using namespace vexfit::kernel_math;
  if constexpr (shape == KernelShape::gaussian) return exp_neg(-d2 * s);
  if constexpr (shape == KernelShape::exponential) return exp_neg(-__builtin_sqrt(d2) * s);
  if constexpr (shape == KernelShape::thin_plate) return 0.5 * d2 * log_pos(d2);
}

template <KernelShape shape>
void sums_of_shape(const KernelPlan& plan, std::size_t count, const double* ax, const double* ay,
                   double* sx, double* sy) {
  constexpr std::size_t W = kKernelLanes;
  const int32_t n = plan.n;
  const double s = plan.s;
  const double* px = plan.px.data();
  const double* py = plan.py.data();
  const double* wx = plan.wx.data();
  const double* wy = plan.wy.data();
  for (std::size_t j = 0; j < count; j += W) {
    double lx[W], ly[W], accx[W], accy[W];
    for (std::size_t l = 0; l < W; ++l) {
      lx[l] = ax[j + l];
      ly[l] = ay[j + l];
      accx[l] = 0;
      accy[l] = 0;
    }
    for (int32_t i = 0; i < n; ++i) {
      const double qx = px[i], qy = py[i], vx = wx[i], vy = wy[i];
      for (std::size_t l = 0; l < W; ++l) {
        const double ex = lx[l] - qx, ey = ly[l] - qy;
        const double d2 = vexfit::kernel_math::madd(ex, ex, ey * ey);
        const double k = kernel_value<shape>(d2, s);
        accx[l] = vexfit::kernel_math::madd(k, vx, accx[l]);
        accy[l] = vexfit::kernel_math::madd(k, vy, accy[l]);
      }
    }
    for (std::size_t l = 0; l < W; ++l) {
      sx[j + l] = accx[l];
      sy[j + l] = accy[l];
    }
  }
}

void sums_loop(const KernelPlan& plan, std::size_t count, const double* ax, const double* ay,
               double* sx, double* sy) {
  switch (plan.shape) {
    case KernelShape::gaussian: sums_of_shape<KernelShape::gaussian>(plan, count, ax, ay, sx, sy); break;
    case KernelShape::exponential:
      sums_of_shape<KernelShape::exponential>(plan, count, ax, ay, sx, sy);
      break;
    case KernelShape::thin_plate: sums_of_shape<KernelShape::thin_plate>(plan, count, ax, ay, sx, sy); break;
  }
}

template <KernelShape shape>
void quadratic_of_shape(const KernelPlan& plan, double c0, const double* rows, std::size_t count, const double* ax,
                        const double* ay, double* q, double* work) {
  constexpr std::size_t W = kQuadraticLanes;
  const int32_t n = plan.n;
  const double s = plan.s;
  const double* px = plan.px.data();
  const double* py = plan.py.data();
  for (std::size_t j = 0; j < count; j += W) {
    // The covariances of the block's points with every control point.
    for (int32_t i = 0; i < n; ++i) {
      double* c = work + static_cast<std::size_t>(i) * W;
      const double qx = px[i], qy = py[i];
      for (std::size_t l = 0; l < W; ++l) {
        const double ex = ax[j + l] - qx, ey = ay[j + l] - qy;
        c[l] = c0 * kernel_value<shape>(vexfit::kernel_math::madd(ex, ex, ey * ey), s);
      }
    }
    // Row by row of L^-1: t = (L^-1 c)_r, accumulated as t^2.
    double acc[W];
    for (std::size_t l = 0; l < W; ++l) acc[l] = 0;
    const double* row = rows;
    for (int32_t r = 0; r < n; ++r) {
      double t[W];
      for (std::size_t l = 0; l < W; ++l) t[l] = 0;
      for (int32_t i = 0; i <= r; ++i) {
        const double a = row[i];
        const double* c = work + static_cast<std::size_t>(i) * W;
        for (std::size_t l = 0; l < W; ++l) t[l] = vexfit::kernel_math::madd(a, c[l], t[l]);
      }
      for (std::size_t l = 0; l < W; ++l) acc[l] = vexfit::kernel_math::madd(t[l], t[l], acc[l]);
      row += r + 1;
    }
    for (std::size_t l = 0; l < W; ++l) q[j + l] = acc[l];
  }
}

void quadratic_loop(const KernelPlan& plan, double c0, const double* rows, std::size_t count, const double* ax,
                    const double* ay, double* q, double* work) {
  switch (plan.shape) {
    case KernelShape::gaussian:
      quadratic_of_shape<KernelShape::gaussian>(plan, c0, rows, count, ax, ay, q, work);
      break;
    case KernelShape::exponential:
      quadratic_of_shape<KernelShape::exponential>(plan, c0, rows, count, ax, ay, q, work);
      break;
    case KernelShape::thin_plate:
      quadratic_of_shape<KernelShape::thin_plate>(plan, c0, rows, count, ax, ay, q, work);
      break;
  }
}
