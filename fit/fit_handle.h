// Shared ownership of a fit of the transformation library, and the
// library's number of a model.  The library's
// handle is immutable once created and may be used from many threads at
// once, so copies of a FitHandle share one fit; the last copy frees it.
#pragma once

#include <cstdint>
#include <memory>

#include "fit/run_settings.h"
#include "vexfit2.h"

namespace tp {

// The library's number of a model of the run (conformal for any other).
inline int libraryModel(std::int32_t model) {
  switch (model) {
    case kGeneralPolynomial: return VEXFIT_POLYNOMIAL;
    case kIsometric: return VEXFIT_ISOMETRIC;
    default: return VEXFIT_CONFORMAL;
  }
}

class FitHandle {
 public:
  FitHandle() = default;
  // Takes over a handle that vexfit_fit_create (or _restore) returned;
  // nullptr gives an empty FitHandle.
  explicit FitHandle(vexfit_fit* fit) : fit_(fit, &vexfit_fit_destroy) {}

  const vexfit_fit* get() const { return fit_.get(); }
  explicit operator bool() const { return fit_ != nullptr; }

 private:
  std::shared_ptr<vexfit_fit> fit_;
};

}  // namespace tp
