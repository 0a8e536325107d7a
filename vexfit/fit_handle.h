// What a vexfit_fit handle of vexfit2.h is: a shared, immutable fit state.
#pragma once

#include <memory>

#include "fit_state.h"

struct vexfit_fit {
  std::shared_ptr<const vexfit::FitState> state;
};
