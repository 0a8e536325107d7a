// The loop of the results stage over every row of the transform table:
// one entry call per point, the listing line to the protocol, the records
// of xy.tra, xy_sk.tra and (rows beyond the control points) xy_sk1.tra.
#pragma once

#include <cstdint>

#include "results/point_entry.h"
#include "results/point_transformation.h"
#include "points/point_tables.h"
#include "text/report.h"
#include "fit/run_settings.h"

namespace tp {

// Points per block of the parallel loop.
inline constexpr std::int32_t kPointBlock = 4096;

// threads == 1: the serial loop, line by line.  Otherwise blocks of
// kPointBlock rows are computed and formatted on worker threads (0 = one
// per hardware thread) and written in row order, so the four files get
// exactly the bytes of the serial loop.  At most two blocks per worker
// are held at a time.  A FileError (or any other exception) stops the
// workers; they are joined and the exception propagates.
void WritePointResults(const PointTransformer& transform, const PointTables& tables, int decimals,
                       Report& channels, ResultFiles files, int threads);

// The thread count the loop uses for threads and rows.
int resultThreads(int threads, std::int32_t rows);

}  // namespace tp
