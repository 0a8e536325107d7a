#include "options.h"

#include "correction_sums.h"

namespace vexfit {

vexfit_status read_options(const vexfit_options* in, Options& out) {
  out = Options{};
  if (in == nullptr) return VEXFIT_OK;
  vexfit_options o{sizeof(vexfit_options), 0, VEXFIT_KERNEL_AUTO};
  if (const vexfit_status s = read_grown(in, first_options_size, o); s != VEXFIT_OK) return s;
  if (o.threads < 0 || o.kernel < VEXFIT_KERNEL_AUTO || o.kernel > VEXFIT_KERNEL_AVX512)
    return VEXFIT_E_ARGUMENT;
  if (correction_sums_kernel(static_cast<SumsChoice>(o.kernel)) == nullptr) return VEXFIT_E_UNSUPPORTED;
  out.threads = o.threads;
  out.kernel = o.kernel;
  return VEXFIT_OK;
}

}  // namespace vexfit
