#include "apply/crs.h"

#include "apply/geodata_module.h"

namespace tp {

void checkCrs(const std::string& definition, const char* option) {
  if (definition.empty()) return;
  const GeodataResult r = geodataModule().checkCrs(definition, option);
  throwIfFailed(r);
}

}  // namespace tp
