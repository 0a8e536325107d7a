// The correction models against brute force: the Hausbrandt model against
// the library's transformation entry bit for bit and its leave-one-out
// weights against the correction of the other points, and the
// leave-one-out cross-validation of every correction (transformation and
// correction both fitted again without each point) against really fitting
// both again, for every transformation model.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "collocation.h"
#include "correction_cross_validation.h"
#include "diagnostics.h"
#include "fit_create.h"
#include "fit_handle.h"
#include "hausbrandt.h"
#include "hausbrandt_correction.h"
#include "no_correction.h"
#include "simulated_points.h"
#include "thin_plate_spline.h"
#include "vexfit2.h"

namespace {

using vexfit::Correction;
using vexfit::CorrectionFit;
using vexfit::CorrectionKind;
using vexfit::FitState;
using vexfit::Model;
using vexfit::ResidualField;

// Control points with a smooth distortion of about 0.1 m (what the
// corrections are for) and 2 cm noise.
vexfit_test::Points distorted(int n, unsigned seed) {
  vexfit_test::Points p = vexfit_test::simulate(n, seed, 0.02, true);
  for (int i = 0; i < n; ++i) {
    const long double a = (p.x1[i] - vexfit_test::kX0) / 2500, b = (p.y1[i] - vexfit_test::kY0) / 2500;
    p.x2[i] += 0.08L * std::sin(a + 2 * b);
    p.y2[i] += 0.06L * std::cos(2 * a - b);
  }
  return p;
}

std::shared_ptr<FitState> fit_of(Model m, int d, const vexfit_test::Points& p,
                                 const std::vector<int>& rows) {
  std::vector<long double> x1, y1, x2, y2;
  for (int i : rows) {
    x1.push_back(p.x1[i]);
    y1.push_back(p.y1[i]);
    x2.push_back(p.x2[i]);
    y2.push_back(p.y2[i]);
  }
  std::shared_ptr<FitState> s;
  const auto r = vexfit::create_fit<long double>(m, d, static_cast<int32_t>(rows.size()), {x1.data()},
                                                 {y1.data()}, {x2.data()}, {y2.data()}, 0, s,
                                                 vexfit::RankRule::rounding);
  EXPECT_TRUE(r.ok());
  return s;
}

// The model value (without correction) of a fit at a primary point.
void model_value(const FitState& s, long double x, long double y, long double& X, long double& Y) {
  // A handle that does not own the state.
  vexfit_fit h{std::shared_ptr<const FitState>(std::shared_ptr<const FitState>(), &s)};
  ASSERT_EQ(vexfit_transform(&h, 1, &x, 0, &y, 0, &X, 0, &Y, 0, nullptr, 0, nullptr, 0,
                             VEXFIT_NO_CORRECTION, nullptr),
            VEXFIT_OK);
}

// The correction of `kind` fitted to `field` with the constants of `all`
// (the correction fitted to every control point).
std::unique_ptr<const Correction> same_constants(const Correction& all, const ResidualField& field) {
  switch (all.kind()) {
    case CorrectionKind::none: return std::make_unique<vexfit::NoCorrection>(field.size());
    case CorrectionKind::hausbrandt: {
      // Tables whose positions x2 - vx are the field's.
      const std::size_t n = static_cast<std::size_t>(field.size());
      static thread_local std::vector<long double> x2, y2, vx, vy;
      x2.assign(n + 1, 0);
      y2 = x2;
      vx = x2;
      vy = x2;
      for (std::size_t i = 0; i < n; ++i) {
        vx[i + 1] = field.vx[i];
        vy[i + 1] = field.vy[i];
        x2[i + 1] = field.px[i] + field.vx[i];
        y2[i + 1] = field.py[i] + field.vy[i];
      }
      return std::make_unique<vexfit::HausbrandtCorrection>(
          vexfit::ControlResiduals{static_cast<int32_t>(n), x2.data(), y2.data(), vx.data(), vy.data()});
    }
    case CorrectionKind::collocation: {
      CorrectionFit f = vexfit::Collocation::with_model(
          field, static_cast<const vexfit::Collocation&>(all).model());
      EXPECT_TRUE(f.ok());
      return std::move(f.model);
    }
    case CorrectionKind::thin_plate_spline: {
      const auto& t = static_cast<const vexfit::ThinPlateSpline&>(all);
      // The normalisation of the n - 1 positions differs: rescale rho.
      CorrectionFit probe = vexfit::ThinPlateSpline::with_smoothing(field, 1);
      EXPECT_TRUE(probe.ok());
      const long double h = t.normalising_distance();
      const long double h1 =
          static_cast<const vexfit::ThinPlateSpline&>(*probe.model).normalising_distance();
      CorrectionFit f = vexfit::ThinPlateSpline::with_smoothing(field, t.smoothing() * h * h / (h1 * h1));
      EXPECT_TRUE(f.ok());
      return std::move(f.model);
    }
  }
  return nullptr;
}

std::vector<std::unique_ptr<const Correction>> corrections(const FitState& s) {
  const ResidualField f = ResidualField::of(s.residuals());
  std::vector<std::unique_ptr<const Correction>> out;
  out.push_back(std::make_unique<vexfit::NoCorrection>(s.n));
  out.push_back(std::make_unique<vexfit::HausbrandtCorrection>(s.residuals()));
  CorrectionFit c = vexfit::Collocation::fit(f);
  EXPECT_TRUE(c.ok());
  out.push_back(std::move(c.model));
  CorrectionFit t = vexfit::ThinPlateSpline::fit(f);
  EXPECT_TRUE(t.ok());
  out.push_back(std::move(t.model));
  return out;
}

TEST(HausbrandtModel, EqualsTheTransformationEntryBitForBit) {
  const vexfit_test::Points p = distorted(60, 3);
  std::vector<int> all(60);
  for (int i = 0; i < 60; ++i) all[i] = i;
  for (const Model m : {Model::conformal, Model::polynomial}) {
    const std::shared_ptr<FitState> s = fit_of(m, 2, p, all);
    vexfit_fit h{s};
    // The control points themselves, points between them and far outside.
    std::vector<long double> x(p.x1.begin(), p.x1.end()), y(p.y1.begin(), p.y1.end());
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> u(-3000, 11000);
    for (int k = 0; k < 300; ++k) {
      x.push_back(vexfit_test::kX0 + u(rng));
      y.push_back(vexfit_test::kY0 + u(rng));
    }
    const std::size_t count = x.size();
    for (const bool fast : {false, true}) {
      std::vector<long double> X(count), Y(count), dx(count), dy(count), cx(count), cy(count);
      ASSERT_EQ(vexfit_transform(&h, count, x.data(), sizeof(long double), y.data(),
                                 sizeof(long double), X.data(), sizeof(long double), Y.data(),
                                 sizeof(long double), dx.data(), sizeof(long double), dy.data(),
                                 sizeof(long double), fast ? VEXFIT_FAST_CORRECTION : 0u, nullptr),
                VEXFIT_OK);
      const vexfit::HausbrandtCorrection model(s->residuals(), fast);
      model.correct(count, X.data(), Y.data(), cx.data(), cy.data());
      for (std::size_t k = 0; k < count; ++k) {
        ASSERT_EQ(cx[k], dx[k]) << "point " << k << " fast " << fast;
        ASSERT_EQ(cy[k], dy[k]) << "point " << k << " fast " << fast;
      }
    }
  }
}

// The leave-one-out weights of the Hausbrandt model predict what the
// correction of the other control points gives at the point, also where
// two control positions coincide.
TEST(HausbrandtModel, LeaveOneOutIsTheCorrectionOfTheOthers) {
  const int n = 25;
  std::mt19937_64 rng(9);
  std::uniform_real_distribution<double> u(0, 3000), v(-0.1, 0.1);
  std::vector<long double> x2(n + 1), y2(n + 1), vx(n + 1), vy(n + 1);
  for (int i = 1; i <= n; ++i) {
    vx[i] = v(rng);
    vy[i] = v(rng);
    x2[i] = 5750000 + u(rng) + vx[i];
    y2[i] = 7450000 + u(rng) + vy[i];
  }
  // Rows 2 and 3 at one model position.
  x2[3] = x2[2] - vx[2] + vx[3];
  y2[3] = y2[2] - vy[2] + vy[3];
  const vexfit::HausbrandtCorrection model({n, x2.data(), y2.data(), vx.data(), vy.data()});
  std::vector<long double> y(vx.begin() + 1, vx.end());
  y.insert(y.end(), vy.begin() + 1, vy.end());
  std::vector<long double> z(y.size());
  ASSERT_TRUE(model.leave_one_out(2, y.data(), z.data()));
  for (int i = 1; i <= n; ++i) {
    std::vector<long double> a(1), b(1), c(1), d(1);
    for (int j = 1; j <= n; ++j)
      if (j != i) {
        a.push_back(x2[j]);
        b.push_back(y2[j]);
        c.push_back(vx[j]);
        d.push_back(vy[j]);
      }
    long double dx, dy;
    vexfit::hausbrandt({n - 1, a.data(), b.data(), c.data(), d.data()}, nullptr, x2[i] - vx[i],
                       y2[i] - vy[i], dx, dy);
    EXPECT_NEAR(static_cast<double>(z[i - 1]), static_cast<double>(dx), 1e-15) << i;
    EXPECT_NEAR(static_cast<double>(z[n + i - 1]), static_cast<double>(dy), 1e-15) << i;
  }
  // The coincident partner's residual is the prediction at each of the two.
  EXPECT_EQ(z[1], vx[3]);
  EXPECT_EQ(z[2], vx[2]);
}

struct ModelCase {
  Model model;
  int degree;
  double tolerance;  // of the closed form against the refit at fixed positions, metres
};

// The closed form against fitting the transformation and the correction
// again without each point.  At the positions of the fit of all points the
// two are the same computation; with the positions of each refit (what
// really happens) they differ by the change of the weights the closed form
// leaves out, which stays below 1e-4 of the residuals.
TEST(CorrectionCrossValidation, EqualsRefittingWithoutEachPoint) {
  const vexfit_test::Points p = distorted(32, 21);
  const int n = p.n();
  // Linear models exactly; the isometric model at its linearisation, whose
  // neglected second order is about residual^2 / extent.
  const ModelCase cases[] = {{Model::conformal, 1, 1e-9},  {Model::conformal, 3, 1e-9},
                             {Model::polynomial, 1, 1e-9}, {Model::polynomial, 2, 1e-9},
                             {Model::isometric, 1, 2e-5}};
  for (const ModelCase& mc : cases) {
    std::vector<int> all(n);
    for (int i = 0; i < n; ++i) all[i] = i;
    const std::shared_ptr<FitState> s = fit_of(mc.model, mc.degree, p, all);
    const ResidualField full = ResidualField::of(s->residuals());
    const auto models = corrections(*s);
    // Without any correction the closed form is the library's
    // leave-one-out residual of the point tests.
    std::vector<vexfit::PointStatistics> stats(static_cast<std::size_t>(n));
    vexfit::FitForDiagnosis fd{s->columns, s->r.data(), n, s->redundancy(), s->sum_of_squares,
                               s->vx + 1, s->vy + 1};
    vexfit::diagnose(fd, [&](int32_t i, long double* rows) {
      return vexfit::design_rows(*s, s->x1[i + 1], s->y1[i + 1], rows);
    }, 0.001L, stats.data());
    for (const auto& c : models) {
      SCOPED_TRACE(std::string(vexfit::correction_name(c->kind())) + " model " +
                   std::to_string(static_cast<int>(mc.model)) + " degree " + std::to_string(mc.degree));
      const vexfit::CrossValidation cv = vexfit::cross_validate(*s, *c);
      ASSERT_TRUE(cv.available);
      ASSERT_EQ(cv.points, n);
      long double sum = 0;
      double largest_moved = 0;
      for (int i = 0; i < n; ++i) {
        std::vector<int> rest;
        for (int j = 0; j < n; ++j)
          if (j != i) rest.push_back(j);
        const std::shared_ptr<FitState> r = fit_of(mc.model, mc.degree, p, rest);
        long double X, Y;
        model_value(*r, p.x1[i], p.y1[i], X, Y);
        const long double gx = p.x2[i] - X, gy = p.y2[i] - Y;
        // Fixed positions: the full fit's, with the refit's residuals.
        ResidualField fixed;
        for (int k = 0; k < n - 1; ++k) {
          const int j = rest[k];
          fixed.px.push_back(full.px[j]);
          fixed.py.push_back(full.py[j]);
          fixed.vx.push_back(r->vx[k + 1]);
          fixed.vy.push_back(r->vy[k + 1]);
        }
        const auto at_fixed = same_constants(*c, fixed);
        long double sx, sy;
        at_fixed->correct(1, &full.px[i], &full.py[i], &sx, &sy);
        EXPECT_NEAR(static_cast<double>(cv.ex[i]), static_cast<double>(gx - sx), mc.tolerance) << i;
        EXPECT_NEAR(static_cast<double>(cv.ey[i]), static_cast<double>(gy - sy), mc.tolerance) << i;
        // Moved positions: the refit's own.
        const auto moved = same_constants(*c, ResidualField::of(r->residuals()));
        moved->correct(1, &X, &Y, &sx, &sy);
        largest_moved = std::max(largest_moved, static_cast<double>(std::hypot(cv.ex[i] - (gx - sx), cv.ey[i] - (gy - sy))));
        sum += cv.ex[i] * cv.ex[i] + cv.ey[i] * cv.ey[i];
        if (c->kind() == CorrectionKind::none) {
          EXPECT_NEAR(static_cast<double>(cv.ex[i]), static_cast<double>(stats[i].loo_x), 1e-12);
          EXPECT_NEAR(static_cast<double>(cv.ey[i]), static_cast<double>(stats[i].loo_y), 1e-12);
        }
      }
      EXPECT_LT(largest_moved, 2e-5);
      EXPECT_NEAR(static_cast<double>(cv.rms), static_cast<double>(std::sqrt(sum / n)), 1e-15);
    }
  }
}

// The corrections reduce the cross-validated error of a distorted network
// (what they are for), and a point that the transformation cannot do
// without is left out of every figure.
TEST(CorrectionCrossValidation, FiguresOfADistortedNetwork) {
  const vexfit_test::Points p = distorted(40, 33);
  std::vector<int> all(40);
  for (int i = 0; i < 40; ++i) all[i] = i;
  const std::shared_ptr<FitState> s = fit_of(Model::conformal, 1, p, all);
  const auto models = corrections(*s);
  std::vector<vexfit::CrossValidation> cv;
  for (const auto& c : models) cv.push_back(vexfit::cross_validate(*s, *c));
  for (std::size_t k = 1; k < cv.size(); ++k)
    EXPECT_LT(cv[k].rms, cv[0].rms) << vexfit::correction_name(models[k]->kind());
  const int32_t best = vexfit::smallest_rms({&cv[0], &cv[1], &cv[2], &cv[3]});
  ASSERT_GE(best, 1);
  for (const auto& f : cv) EXPECT_GE(f.rms, cv[static_cast<std::size_t>(best)].rms);
}

TEST(CorrectionCrossValidation, TiesGoToTheSimplerCorrection) {
  vexfit::CrossValidation a, b, c;
  a.available = b.available = true;
  a.rms = b.rms = 0.05L;
  c.available = false;
  c.rms = 0.01L;
  EXPECT_EQ(vexfit::smallest_rms({&a, &b, &c}), 0);
  b.rms = 0.05L * (1 - 1e-12L);  // smaller by rounding only
  EXPECT_EQ(vexfit::smallest_rms({&a, &b}), 0);
  b.rms = 0.05L * (1 - 1e-6L);
  EXPECT_EQ(vexfit::smallest_rms({&a, &b}), 1);
  EXPECT_EQ(vexfit::smallest_rms({&c}), -1);
}

// Fields that a model cannot take, and constants out of range.
TEST(CorrectionModels, Defects) {
  ResidualField line;
  for (int i = 0; i < 10; ++i) {
    line.px.push_back(5750000 + 100.0L * i);
    line.py.push_back(7450000 + 50.0L * i);
    line.vx.push_back(0.01L * i);
    line.vy.push_back(-0.02L * i);
  }
  EXPECT_EQ(vexfit::ThinPlateSpline::fit(line).defect, vexfit::CorrectionDefect::collinear);
  ResidualField three = line;
  for (auto* v : {&three.px, &three.py, &three.vx, &three.vy}) v->resize(3);
  EXPECT_EQ(vexfit::ThinPlateSpline::fit(three).defect, vexfit::CorrectionDefect::too_few_points);
  ResidualField big;
  std::mt19937_64 rng(1);
  std::uniform_real_distribution<double> u(0, 1000);
  for (int i = 0; i <= vexfit::largest_collocation; ++i) {
    big.px.push_back(u(rng));
    big.py.push_back(u(rng));
    big.vx.push_back(0);
    big.vy.push_back(0);
  }
  EXPECT_EQ(vexfit::Collocation::fit(big).defect, vexfit::CorrectionDefect::too_many_points);
  EXPECT_EQ(vexfit::ThinPlateSpline::fit(big).defect, vexfit::CorrectionDefect::too_many_points);
  EXPECT_EQ(vexfit::ThinPlateSpline::with_smoothing(line, 0).defect,
            vexfit::CorrectionDefect::constants);
  vexfit::CovarianceModel m;
  m.c0 = 0.01L;
  m.length = 500;
  m.noise = 0;  // below the floor: the exact predictor
  EXPECT_EQ(vexfit::Collocation::with_model(line, m).defect, vexfit::CorrectionDefect::constants);
  m.noise = 1e-4L;
  m.length = -1;
  EXPECT_EQ(vexfit::Collocation::with_model(line, m).defect, vexfit::CorrectionDefect::constants);
  // On a line collocation works (it needs no affine part).
  m.length = 500;
  EXPECT_TRUE(vexfit::Collocation::with_model(line, m).ok());
}

}  // namespace
