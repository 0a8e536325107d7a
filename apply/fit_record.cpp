#include "apply/fit_record.h"

#include "fit/parameter_figures.h"
#include "text/cp1250.h"

namespace tp {

SavedFit recordFit(const ControlColumns& points, const long double* vx, const long double* vy,
                   const SettledSettings& settings, const FitResult& fit, const Unknowns& unknowns) {
  SavedFit f;
  f.model = settings.model;
  f.degree = settings.degree;
  f.decimals = settings.decimals;
  f.unknowns = unknowns.u;
  f.scale = fit.scale;
  f.xo = fit.xo;
  f.yo = fit.yo;
  f.Xo = fit.Xo;
  f.Yo = fit.Yo;
  const ParameterFigures figures = ComputeParameterFigures(fit, settings, unknowns.r);
  f.m0 = figures.m0;
  f.sumOfSquares = fit.sumOfSquares;
  f.coefficients = fit.coefficients;
  f.cofactors = fit.cofactors;
  for (const CoefficientFigure& c : figures.coefficients) f.meanErrors.push_back(c.meanError);
  f.points.resize(static_cast<std::size_t>(points.n));
  for (std::int32_t i = 1; i <= points.n; ++i) {
    SavedControlPoint& p = f.points[static_cast<std::size_t>(i - 1)];
    p.name = cp1250ToUtf8(points.name[i].view());
    p.x1 = points.x1[i];
    p.y1 = points.y1[i];
    p.x2 = points.x2[i];
    p.y2 = points.y2[i];
    p.vx = vx[i];
    p.vy = vy[i];
  }
  return f;
}

}  // namespace tp
