#include "correction_model.h"

#include <stdexcept>

namespace vexfit {

ResidualField ResidualField::of(const ControlResiduals& cr) {
  ResidualField f;
  const std::size_t n = cr.n > 0 ? static_cast<std::size_t>(cr.n) : 0;
  f.px.reserve(n);
  f.py.reserve(n);
  f.vx.reserve(n);
  f.vy.reserve(n);
  for (int32_t i = 1; i <= cr.n; ++i) {
    // The same expression as the Hausbrandt correction's positions.
    f.px.push_back(cr.x2[i] - cr.vx[i]);
    f.py.push_back(cr.y2[i] - cr.vy[i]);
    f.vx.push_back(cr.vx[i]);
    f.vy.push_back(cr.vy[i]);
  }
  return f;
}

void Correction::mean_error(std::size_t, const long double*, const long double*,
                            long double*) const {
  throw std::logic_error("this correction states no mean error");
}

const char* correction_name(CorrectionKind k) noexcept {
  switch (k) {
    case CorrectionKind::none: return "none";
    case CorrectionKind::hausbrandt: return "hausbrandt";
    case CorrectionKind::collocation: return "collocation";
    case CorrectionKind::thin_plate_spline: return "tps";
  }
  return "unknown";
}

}  // namespace vexfit
