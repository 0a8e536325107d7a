// The settings of a run: model, degree and decimals, as the main window or
// the command line chose them.
#pragma once

#include <cstdint>

namespace tp {

enum Model : std::int32_t { kConformal = 1, kGeneralPolynomial = 2, kIsometric = 3 };

struct RunSettings {
  std::int32_t model = kConformal;  // 1 conformal, 2 general polynomial, 3 isometric
  std::int32_t degree = 1;          // 1..9
  std::int32_t decimals = 4;        // 2, 3 or 4
};

}  // namespace tp
