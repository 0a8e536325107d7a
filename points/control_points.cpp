#include "points/control_points.h"

namespace tp {

ControlColumns controlColumns(const PointTables& t) {
  return {t.transform.name, t.transform.x, t.transform.y, t.secondary.x, t.secondary.y, t.controlCount};
}

void ControlPointSet::switchOff(std::size_t k) {
  if (k >= off_.size() || off_[k]) return;
  off_[k] = 1;
  --used_;
}

ControlPointSet ControlPointSet::withOff(const std::vector<bool>& off) const {
  ControlPointSet s = *this;
  s.used_ = 0;
  for (std::size_t k = 0; k < s.off_.size(); ++k) {
    s.off_[k] = k < off.size() && off[k] ? 1 : 0;
    if (!s.off_[k]) ++s.used_;
  }
  return s;
}

GatheredControlPoints ControlPointSet::gatherUsed() const {
  GatheredControlPoints g;
  const std::size_t n = static_cast<std::size_t>(used_) + 1;
  g.name.reserve(n);
  for (auto* c : {&g.x1, &g.y1, &g.x2, &g.y2}) c->reserve(n);
  g.candidate.reserve(n);
  for (std::size_t k = 0; k < candidates_.size(); ++k) {
    if (off_[k]) continue;
    const ControlCandidate& c = candidates_[k];
    g.name.push_back(c.name);
    g.x1.push_back(c.x1);
    g.y1.push_back(c.y1);
    g.x2.push_back(c.x2);
    g.y2.push_back(c.y2);
    g.candidate.push_back(k);
  }
  return g;
}

ControlPointSet ControlPointSet::of(std::vector<ControlCandidate> candidates, const std::vector<bool>& off) {
  ControlPointSet s;
  s.candidates_ = std::move(candidates);
  s.off_.assign(s.candidates_.size(), 0);
  s.used_ = static_cast<std::int32_t>(s.candidates_.size());
  return off.empty() ? s : s.withOff(off);
}

}  // namespace tp
