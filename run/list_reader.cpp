// Placeholder until the reader lands.
#include "run/list_reader.h"
namespace tp {
bool IsFieldChar(unsigned char c) { return !(c == 0 || c == 9 || c == 32 || c == 44 || c == 59); }
ReadResult ReadPointList(InputFile& file, PointTable&, ListKind, ReportChannels&) { file.close(); return {}; }
}  // namespace tp
