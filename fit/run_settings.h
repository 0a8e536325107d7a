// The settings of a run: model, degree and decimals, as the main window or
// the command line chose them, and as the run works with them once they
// are settled.
#pragma once

#include <cstdint>

namespace tp {

enum Model : std::int32_t { kConformal = 1, kGeneralPolynomial = 2, kIsometric = 3 };

// As chosen: the main window's record (its model buttons, degree box and
// decimals box) or the options of the command line.
struct RunSettings {
  std::int32_t model = kConformal;  // 1 conformal, 2 general polynomial, 3 isometric
  std::int32_t degree = 1;          // 1..9
  std::int32_t decimals = 4;        // 2, 3 or 4
};

// What every stage of a run reads, settled once before the run starts and
// never changed during it.
struct SettledSettings {
  std::int32_t model = kConformal;
  std::int32_t degree = 1;        // of the fit: 1 for the isometric model
  std::int32_t decimals = 4;
  std::int32_t chosenDegree = 1;  // as chosen: monitor line 1 shows it for every model

  // The record the main window keeps after the run: the model and degree
  // the run used, the decimals.
  RunSettings record() const { return {model, degree, decimals}; }
  bool operator==(const SettledSettings&) const = default;
};

// Settles the chosen settings: the model is that of the checked model
// button (`checkedModel` 1, 2 or 3; 0 when none is checked keeps the
// chosen model), and the isometric model has degree 1, whatever degree was
// chosen.  The only place of that rule in the program.
SettledSettings settleSettings(const RunSettings& chosen, std::int32_t checkedModel);

// The same when the chosen model is the one to use (the command line, a
// saved set of settings).
inline SettledSettings settleSettings(const RunSettings& chosen) { return settleSettings(chosen, chosen.model); }

}  // namespace tp
