#include "fit/library_options.h"

#include <cstdlib>
#include <string_view>

namespace tp {

namespace {

BatchCorrection fromEnvironment() {
  BatchCorrection b;
  const char* v = std::getenv("VEXFIT_SUMS");
  const std::string_view name = v != nullptr ? v : "";
  if (name == "long-double") {
    b.flags = 0;
  } else {
    const std::int32_t kernel = name == "portable" ? VEXFIT_KERNEL_PORTABLE
                                : name == "avx2"   ? VEXFIT_KERNEL_AVX2
                                : name == "avx512" ? VEXFIT_KERNEL_AVX512
                                                   : VEXFIT_KERNEL_AUTO;
    b.options.kernel = vexfit_kernel_supported(kernel) ? kernel : VEXFIT_KERNEL_AUTO;
  }
  return b;
}

}  // namespace

const BatchCorrection& batchCorrection() {
  static const BatchCorrection b = fromEnvironment();
  return b;
}

}  // namespace tp
