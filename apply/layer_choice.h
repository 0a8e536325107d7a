// Which layers and features of a vector dataset an application writes,
// chosen as ogr2ogr chooses them: every layer, or those named (--layer,
// ogr2ogr's layer names after the source), each with an attribute filter
// (-where, OGR SQL's WHERE clause); or the result of one SQL statement
// (-sql, in the dialect of -dialect or the source's own); under their own
// names or, for one layer, under the name -nln gives.  GDAL-free: the
// module applies it (ogr/layer_choice.h).
#pragma once

#include <string>
#include <vector>

namespace tp {

struct LayerChoice {
  std::vector<std::string> layers;  // empty: every layer
  std::string where;                // empty: every feature
  std::string sql, dialect;         // empty: no statement
  std::string newName;              // -nln; empty: the layers' own names
  bool chooses() const { return !layers.empty() || !where.empty() || !sql.empty() || !newName.empty(); }
};

}  // namespace tp
