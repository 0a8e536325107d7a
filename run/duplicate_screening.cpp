// Placeholder until the screening lands.
#include "run/duplicate_screening.h"
namespace tp {
std::int32_t ScreenDuplicates(PointTable&, std::int32_t n, ListKind, ReportChannels&, NameIndex&) { return n; }
}  // namespace tp
