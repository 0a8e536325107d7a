#include "fit/control_point_listing.h"

#include <string>

#include "text/cp1250.h"
#include "text/field_formats.h"
#include "points/name_field.h"

namespace tp {

void WriteControlPointListing(const PointTables& tables, const SettledSettings& settings, Report& channels) {
  static const Cp1250Text kRule(std::string(84, '-'));
  static const Cp1250Text kHeading(" WYKAZ WSPÓŁRZĘDNYCH PUNKTÓW DOSTOSOWANIA");
  static const Cp1250Text kSystems("                        Układ pierwotny              Układ wtórny");
  static const Cp1250Text kColumns("          Nr            x1            y1            x2            y2");
  channels.protocolLine(kRule);
  channels.protocolLine(kHeading);
  channels.protocolLine(kSystems);
  channels.protocolLine(kColumns);

  const int d = settings.decimals;
  std::string line;
  for (std::int32_t i = 1; i <= tables.controlCount; ++i) {
    line.clear();
    appendName16(line, tables.transform.name[i]);
    for (long double v : {tables.transform.x[i], tables.transform.y[i], tables.secondary.x[i], tables.secondary.y[i]}) {
      line.push_back(' ');
      appendFixed(line, v, 13, d);
    }
    channels.protocolLine(line);
  }
}

}  // namespace tp
