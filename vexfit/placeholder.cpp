// Placeholder until the library lands.
#include "vexfit.h"
#define VEXFIT_API __attribute__((visibility("default")))
extern "C" {
VEXFIT_API int32_t vexfit_position(int32_t, int32_t, int32_t) { return 0; }
}
