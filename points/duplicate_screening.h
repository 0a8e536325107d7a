// Screening of one point table for repeated point numbers.
//
// The output is that of the plain nested scan: for each row i in order, a
// copy t of its name is compared with the names that rows 1..i-1 carry at
// that moment; every equal one is counted, reported with dx, dy = row i
// minus that row, and row i is named "*".  Then the rows not named "*"
// are kept, in order.  Since a row becomes "*" at its own turn or never,
// the earlier rows that carry a name t other than "*" are just the first
// row read with t (every later one was marked at its turn), and the
// earlier rows that carry "*" are, in row order, those marked before plus
// those read as "*".  The index of first occurrences and the list of "*"
// rows give the same lines in the same order in time linear in the rows
// plus the lines written (which the bound below keeps linear too).
#pragma once

#include <cstdint>

#include "points/list_reader.h"
#include "points/name_index.h"
#include "points/point_tables.h"
#include "text/report.h"

namespace tp {

// Rows read as "*" match every earlier "*" row, so n of them would make
// n(n-1)/2 lines.  The lines of such rows are written up to this bound;
// beyond it they are counted (in the repeat count too) and one line
// " * Powtórzenie punktu: *  pominięto dalsze powtórzenia: <count>" follows
// the last repeat line, in the protocol and in err.tra.
inline constexpr std::int64_t kStarLineBound = 1000;

// Reports every repeat (protocol and err.tra), marks it "*", compacts rows
// 1..n, reports the counts (protocol, monitor lines 2/3 or 4/5) and returns
// the verified count.  Linear in n through the name index.
std::int32_t ScreenDuplicates(PointTable& table, std::int32_t n, ListKind list, Report& channels,
                              NameIndex& index);

}  // namespace tp
