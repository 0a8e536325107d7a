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

SumsKernel correction_sums_kernel(SumsChoice choice) {
  switch (choice) {
    case SumsChoice::best: return sums_kernel(best_sums_isa());
    case SumsChoice::portable: return sums_kernel(SumsIsa::portable);
    case SumsChoice::avx2:
      return sums_isa_supported(SumsIsa::avx2) ? sums_kernel(SumsIsa::avx2) : nullptr;
    case SumsChoice::avx512:
      return sums_isa_supported(SumsIsa::avx512) ? sums_kernel(SumsIsa::avx512) : nullptr;
  }
  return nullptr;
}

const char* sums_isa_name(SumsIsa isa) {
  switch (isa) {
    case SumsIsa::avx2: return "avx2";
    case SumsIsa::avx512: return "avx512";
    case SumsIsa::portable: break;
  }
  return "portable";
}

}  // namespace vexfit
