// What the program asks of the library's batch transformation: the
// variant of the Hausbrandt correction's sums.  The environment variable
// VEXFIT_SUMS chooses it for tests and measurements: "portable", "avx2" or
// "avx512" that variant where the processor runs it (else the widest it
// runs), "long-double" the 80-bit sums throughout; unset or anything else
// the widest variant.  Read once, by the program (the library reads no
// environment).  The files a run writes do not depend on it
// (results/point_entry.h).
#pragma once

#include "vexfit2.h"

namespace tp {

struct BatchCorrection {
  unsigned flags = VEXFIT_FAST_CORRECTION;  // 0 for the 80-bit sums
  vexfit_options options = VEXFIT_OPTIONS_INIT;
};

const BatchCorrection& batchCorrection();

}  // namespace tp
