#include "apply/crs.h"

#include "apply/geodata_module.h"

namespace tp {

void checkCrs(const std::string& definition, const char* option) {
  if (definition.empty()) return;
  const GeodataResult r = geodataModule().checkCrs(definition, option);
  throwIfFailed(r);
}

CrsArea crsArea(const std::string& definition, const char* option) {
  CrsArea a;
  if (definition.empty()) return a;
  checkCrs(definition, option);
  throwIfFailed(geodataModule().areaOfUse(definition, a));
  return a;
}

}  // namespace tp
