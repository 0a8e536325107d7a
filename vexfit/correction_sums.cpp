#include "correction_sums.h"

namespace vexfit {

bool sums_isa_supported(SumsIsa isa) {
  switch (isa) {
    case SumsIsa::portable: return true;
    case SumsIsa::avx2: return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case SumsIsa::avx512: return __builtin_cpu_supports("avx512f");
  }
  return false;
}

SumsKernel sums_kernel(SumsIsa isa) {
  switch (isa) {
    case SumsIsa::avx2: return &correction_sums_avx2;
    case SumsIsa::avx512: return &correction_sums_avx512;
    case SumsIsa::portable: break;
  }
  return &correction_sums_portable;
}

SumsIsa best_sums_isa() {
  static const SumsIsa best = sums_isa_supported(SumsIsa::avx512) ? SumsIsa::avx512
                              : sums_isa_supported(SumsIsa::avx2) ? SumsIsa::avx2
                                                                  : SumsIsa::portable;
  return best;
}

SumsKernel correction_sums_kernel() {
  static const SumsKernel k = sums_kernel(best_sums_isa());
  return k;
}

}  // namespace vexfit
