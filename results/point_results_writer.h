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
// are held at a time.  When no worker thread can be started the serial
// loop writes the same bytes.  A FileError (or any other exception) stops
// the workers; they are joined and the exception propagates.
//
// A point whose result is not finite (the model overflowed for it) is
// named in the line " *** Wynik transformacji punktu <name> poza
// zakresem", written to the protocol after its listing line and to
// err.tra, and shows the error panel: a result made of '*' fields is an
// error of the run, not a result.
void WritePointResults(const PointTransformer& transform, const PointTables& tables, int decimals,
                       Report& channels, ResultFiles files, int threads);

// The thread count the loop uses for threads and rows.
int resultThreads(int threads, std::int32_t rows);

}  // namespace tp
