#include "correction_sums.h"

#include <cstdlib>
#include <string_view>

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
  static const SumsKernel best = sums_kernel(best_sums_isa());
  const char* v = std::getenv("VEXFIT_SUMS");
  if (v == nullptr || *v == 0) return best;
  const std::string_view name(v);
  if (name == "long-double") return nullptr;
  for (SumsIsa isa : {SumsIsa::portable, SumsIsa::avx2, SumsIsa::avx512})
    if (name == sums_isa_name(isa) && sums_isa_supported(isa)) return sums_kernel(isa);
  return best;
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
