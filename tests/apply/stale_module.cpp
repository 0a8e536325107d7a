// A GDAL module of another interface version: the program must refuse it
// without calling into it.
#include "apply/geodata_module.h"

extern "C" __attribute__((visibility("default"))) tp::GeodataModule* transformacja_ogr_module(int, int* provided) {
  if (provided) *provided = tp::kGeodataModuleVersion + 1;
  return nullptr;
}
