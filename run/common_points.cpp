// Placeholder until the matching lands.
#include "run/common_points.h"
namespace tp {
void MatchCommonPoints(PointTables&, ReportChannels&, NameIndex&) {}
std::int32_t unknownsFor(std::int32_t model, std::int32_t degree) {
  return model == kIsometric ? 3 : model == kGeneralPolynomial ? (degree + 1) * (degree + 2) : 2 * degree + 2;
}
bool CheckSolvability(const PointTables&, RunSettings&, ReportChannels&, Unknowns&) { return false; }
}  // namespace tp
