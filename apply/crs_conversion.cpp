#include "apply/crs_conversion.h"

#include "apply/proj_module.h"

namespace tp {

void checkConversion(const std::string& source, const std::string& target) {
  throwIfFailed(projModule().check(source, target));
}

std::shared_ptr<const CoordinateConversion> chooseConversion(const std::string& source, const std::string& target,
                                                             long double north, long double east) {
  std::unique_ptr<CoordinateConversion> c;
  throwIfFailed(projModule().choose(source, target, north, east, c));
  return std::shared_ptr<const CoordinateConversion>(std::move(c));
}

std::shared_ptr<const CoordinateConversion> restoreConversion(const ConversionRecord& record) {
  std::unique_ptr<CoordinateConversion> c;
  throwIfFailed(projModule().restore(record, c));
  return std::shared_ptr<const CoordinateConversion>(std::move(c));
}

}  // namespace tp
