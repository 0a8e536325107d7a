// One realisation of a simulated network through every correction: the
// transformation (conformal, degree 1) fitted to the control points, each
// correction fitted to its residuals, the leave-one-out figure of each on
// the control points, and the RMS of the position errors at the check
// points (the independent judge), for the correction chosen by the
// smallest leave-one-out figure too.  The choice sees the control points
// only.
#pragma once

#include <array>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

#include "collocation.h"
#include "correction_cross_validation.h"
#include "fit_create.h"
#include "fit_handle.h"
#include "hausbrandt_correction.h"
#include "no_correction.h"
#include "simulated_networks.h"
#include "thin_plate_spline.h"
#include "vexfit2.h"

namespace corrections_bench {

// none, Hausbrandt, collocation, thin-plate spline
constexpr int kCorrections = 4;

struct Figures {
  std::array<long double, kCorrections> loo{};    // leave-one-out RMS, metres
  std::array<long double, kCorrections> check{};  // check-point RMS, metres
  int chosen = -1;                                 // by the smallest loo
};

inline Figures compare(const Network& net) {
  std::shared_ptr<vexfit::FitState> s;
  const auto r = vexfit::create_fit<long double>(vexfit::Model::conformal, 1, kControl, {net.x1.data()},
                                                 {net.y1.data()}, {net.x2.data()}, {net.y2.data()}, 0, s);
  if (!r.ok()) throw std::runtime_error("the fit failed");
  const vexfit::ResidualField field = vexfit::ResidualField::of(s->residuals());
  std::array<std::unique_ptr<const vexfit::Correction>, kCorrections> models;
  models[0] = std::make_unique<vexfit::NoCorrection>(kControl);
  models[1] = std::make_unique<vexfit::HausbrandtCorrection>(s->residuals());
  vexfit::CorrectionFit c = vexfit::Collocation::fit(field);
  vexfit::CorrectionFit t = vexfit::ThinPlateSpline::fit(field);
  if (!c.ok() || !t.ok()) throw std::runtime_error("a correction could not be fitted");
  models[2] = std::move(c.model);
  models[3] = std::move(t.model);

  const std::size_t m = kCheck;
  std::vector<long double> X(m), Y(m), dx(m), dy(m);
  vexfit_fit handle{s};
  if (vexfit_transform(&handle, m, net.x1.data() + kControl, sizeof(long double), net.y1.data() + kControl,
                       sizeof(long double), X.data(), sizeof(long double), Y.data(), sizeof(long double),
                       nullptr, 0, nullptr, 0, VEXFIT_NO_CORRECTION, nullptr) != VEXFIT_OK)
    throw std::runtime_error("the transformation failed");
  Figures f;
  std::vector<vexfit::CrossValidation> cv(kCorrections);
  for (int k = 0; k < kCorrections; ++k) {
    cv[k] = vexfit::cross_validate(*s, *models[k]);
    if (!cv[k].available) throw std::runtime_error("no leave-one-out figure");
    f.loo[k] = cv[k].rms;
    models[k]->correct(m, X.data(), Y.data(), dx.data(), dy.data());
    long double sum = 0;
    for (std::size_t i = 0; i < m; ++i) {
      const long double ex = net.x2[kControl + i] - (X[i] + dx[i]);
      const long double ey = net.y2[kControl + i] - (Y[i] + dy[i]);
      sum += ex * ex + ey * ey;
    }
    f.check[k] = std::sqrt(sum / m);
  }
  f.chosen = vexfit::smallest_rms({&cv[0], &cv[1], &cv[2], &cv[3]});
  return f;
}

}  // namespace corrections_bench
