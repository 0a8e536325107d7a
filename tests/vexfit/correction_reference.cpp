// The figures of the collocation and thin-plate spline corrections for the
// numpy test beside it (correction_reference_test.py).  Reads from argv[1]:
// int32 n, int32 m, int32 r, then the doubles px[n], py[n], vx[n], vy[n]
// (model positions and residuals of the control points), X[m], Y[m] (points
// to correct) and rho[r] (smoothings at which to report the GCV function).
// Writes to argv[2] one line per figure, "name v1 v2 ...", every value
// with 21 significant digits.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "collocation.h"
#include "covariance_model.h"
#include "thin_plate_spline.h"

namespace {

FILE* out = nullptr;

void put(const char* name, const std::vector<long double>& v) {
  std::fprintf(out, "%s", name);
  for (long double x : v) std::fprintf(out, " %.21Lg", x);
  std::fprintf(out, "\n");
}

void put(const char* name, long double v) { put(name, std::vector<long double>{v}); }

// z of the leave-one-out weights for the columns vx, vy.
std::vector<long double> loo(const vexfit::Correction& c, const vexfit::ResidualField& f) {
  std::vector<long double> y(f.vx), z(2 * f.vx.size());
  y.insert(y.end(), f.vy.begin(), f.vy.end());
  if (!c.leave_one_out(2, y.data(), z.data())) return {};
  return z;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  FILE* in = std::fopen(argv[1], "rb");
  if (!in) return 2;
  int32_t head[3];
  if (std::fread(head, sizeof head, 1, in) != 1) return 2;
  const int32_t n = head[0], m = head[1], r = head[2];
  if (n < 1 || m < 0 || r < 0) return 2;
  auto read = [&](int32_t count) {
    std::vector<double> d(static_cast<std::size_t>(count));
    if (std::fread(d.data(), sizeof(double), d.size(), in) != d.size()) throw 2;
    return std::vector<long double>(d.begin(), d.end());
  };
  vexfit::ResidualField f;
  std::vector<long double> X, Y, rho;
  try {
    f.px = read(n);
    f.py = read(n);
    f.vx = read(n);
    f.vy = read(n);
    X = read(m);
    Y = read(m);
    rho = read(r);
  } catch (int) {
    return 2;
  }
  std::fclose(in);
  out = std::fopen(argv[2], "w");
  if (!out) return 2;

  // The empirical covariance and both least-squares fits.
  const vexfit::EmpiricalCovariance e = vexfit::empirical_covariance(f);
  put("c00", e.c00);
  put("width", e.width);
  put("range", e.range);
  std::vector<long double> bd, bv, bp;
  for (const vexfit::CovarianceBin& b : e.bins) {
    bd.push_back(b.distance);
    bv.push_back(b.value);
    bp.push_back(static_cast<long double>(b.pairs));
  }
  put("bin_distance", bd);
  put("bin_value", bv);
  put("bin_pairs", bp);
  for (vexfit::CovarianceFamily family :
       {vexfit::CovarianceFamily::gaussian, vexfit::CovarianceFamily::exponential}) {
    long double misfit = 0;
    const vexfit::CovarianceModel cm = vexfit::fit_covariance(e, family, &misfit);
    const std::string p = family == vexfit::CovarianceFamily::gaussian ? "gauss_" : "exp_";
    put((p + "c0").c_str(), cm.c0);
    put((p + "length").c_str(), cm.length);
    put((p + "noise").c_str(), cm.noise);
    put((p + "misfit").c_str(), misfit);
    if (!cm.has_signal()) continue;
    const vexfit::CorrectionFit one = vexfit::Collocation::with_model(f, cm);
    if (!one.ok()) return 3;
    put((p + "loo_rms").c_str(),
        static_cast<const vexfit::Collocation&>(*one.model).residual_loo_rms());
  }

  const vexfit::CorrectionFit cf = vexfit::Collocation::fit(f);
  if (!cf.ok()) return 3;
  const auto& col = static_cast<const vexfit::Collocation&>(*cf.model);
  put("col_family", static_cast<long double>(col.model().family));
  put("col_c0", col.model().c0);
  put("col_length", col.model().length);
  put("col_noise", col.model().noise);
  std::vector<long double> dx(static_cast<std::size_t>(m)), dy(dx), me(dx);
  col.correct(dx.size(), X.data(), Y.data(), dx.data(), dy.data());
  put("col_dx", dx);
  put("col_dy", dy);
  if (col.model().has_signal()) {
    col.mean_error(me.size(), X.data(), Y.data(), me.data());
    put("col_m", me);
  }
  put("col_loo", loo(col, f));

  const vexfit::CorrectionFit tf = vexfit::ThinPlateSpline::fit(f);
  if (!tf.ok()) {
    put("tps_defect", static_cast<long double>(tf.defect));
    return std::fclose(out) == 0 ? 0 : 2;
  }
  const auto& tps = static_cast<const vexfit::ThinPlateSpline&>(*tf.model);
  put("tps_rho", tps.smoothing());
  put("tps_dof", tps.degrees_of_freedom());
  std::vector<long double> g;
  for (long double x : rho) g.push_back(tps.gcv(x));
  put("tps_gcv", g);
  tps.correct(dx.size(), X.data(), Y.data(), dx.data(), dy.data());
  put("tps_dx", dx);
  put("tps_dy", dy);
  put("tps_loo", loo(tps, f));
  return std::fclose(out) == 0 ? 0 : 2;
}
