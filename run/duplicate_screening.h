// Screening of one point table for repeated point numbers.
#pragma once

#include <cstdint>

#include "run/list_reader.h"
#include "run/name_index.h"
#include "run/point_tables.h"
#include "run/report_channels.h"

namespace tp {

// Reports every repeat (protocol and err.tra), marks it "*", compacts rows
// 1..n, reports the counts (protocol, monitor lines 2/3 or 4/5) and returns
// the verified count.  Linear in n through the name index.
std::int32_t ScreenDuplicates(PointTable& table, std::int32_t n, ListKind list, ReportChannels& channels,
                              NameIndex& index);

}  // namespace tp
