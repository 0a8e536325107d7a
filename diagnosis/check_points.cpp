#include "diagnosis/check_points.h"

#include <cmath>
#include <string>
#include <unordered_map>

#include "results/point_entry.h"

namespace tp {

CheckPoints separateExcluded(PointTables& tables, const ExclusionList& excluded) {
  CheckPoints cps;
  PointTable& s = tables.secondary;
  std::vector<bool> seen(excluded.names().size(), false);
  std::int32_t kept = 0;
  for (std::int32_t i = 1; i <= tables.secondaryCount; ++i) {
    if (excluded.contains(s.name[i])) {
      cps.points.push_back({s.name[i], s.x[i], s.y[i]});
      continue;
    }
    ++kept;
    if (kept != i) {
      s.name[kept] = s.name[i];
      s.x[kept] = s.x[i];
      s.y[kept] = s.y[i];
    }
  }
  tables.secondaryCount = kept;
  for (const PointName& name : excluded.names()) {
    bool found = false;
    for (const CheckPoint& c : cps.points) found |= c.name == name;
    if (!found) cps.notFound.push_back(name);
  }
  return cps;
}

void measureCheckPoints(CheckPoints& cps, const PointTables& tables, const SettledSettings& settings,
                        const FitResult& fit) {
  if (cps.points.empty()) return;
  std::unordered_map<std::string, std::size_t> where;
  for (std::size_t k = 0; k < cps.points.size(); ++k) where.emplace(std::string(cps.points[k].name.view()), k);
  const PointTransformer transform(tables, settings, fit);
  long double sx = 0, sy = 0;
  cps.measured = 0;
  for (std::int32_t i = tables.controlCount + 1; i <= tables.transformCount; ++i) {
    const auto it = where.find(std::string(tables.transform.name[i].view()));
    if (it == where.end()) continue;
    CheckPoint& c = cps.points[it->second];
    const TransformedPoint p = transform(i);
    c.inPrimary = true;
    c.dX = p.Xk - c.x2;
    c.dY = p.Yk - c.y2;
    c.d = std::sqrt(c.dX * c.dX + c.dY * c.dY);
    sx += c.dX * c.dX;
    sy += c.dY * c.dY;
    ++cps.measured;
  }
  if (cps.measured > 0) {
    cps.mX = std::sqrt(sx / cps.measured);
    cps.mY = std::sqrt(sy / cps.measured);
    cps.m = std::sqrt(cps.mX * cps.mX + cps.mY * cps.mY);
  }
}

}  // namespace tp
