// The options of "Transformuj plik" besides its three files, as the
// dialog holds them (the texts as typed), and the request of the
// application built from them with the meaning of the command line's
// options of --apply: the system of the result (--a_srs), a layer in
// another system than the saved primary one (--reproject-input,
// --ignore-input-srs), a CSV file's coordinate columns (--xy-fields), the
// margin of the control points' area (--margin) and the refusal of points
// outside it (--no-extrapolation).  No window: the dialog shows the values
// and asks for the request.
#pragma once

#include <optional>
#include <string>

#include "apply/apply_job.h"
#include "apply/input_kind.h"

namespace tp {

// What becomes of a layer whose system differs from the saved primary one.
enum class ForeignLayerCrs { Refuse, Reproject, Ignore };

struct ApplyOptionValues {
  std::string resultCrs;  // "" keeps the system saved in the transformation
  ForeignLayerCrs foreignLayers = ForeignLayerCrs::Refuse;
  std::string xColumn, yColumn;  // both or neither
  std::string margin;            // metres; "" the default of the application
  bool noExtrapolation = false;
};

// Which of the options the input takes: a coordinate list takes the
// margin and the refusal outside the area; a vector dataset every option,
// the columns only when the input or the output is a CSV file; a raster
// the system of the result alone.
struct ApplyOptionScope {
  bool resultCrs = false;
  bool foreignLayers = false;
  bool csvColumns = false;
  bool area = false;  // the margin and the refusal outside the area
};
ApplyOptionScope applyOptionScope(InputKind input, const std::string& inPath, const std::string& outPath);

// The request, or the reason in Polish (naming the dialog's fields) why
// the values cannot make one.  An option outside the scope is left out,
// whatever its field holds.  The margin takes a decimal point or comma.
struct ApplyRequestOrError {
  std::optional<ApplyRequest> request;
  std::string error;
};
ApplyRequestOrError buildApplyRequest(const std::string& transformation, const std::string& in,
                                      const std::string& out, const ApplyOptionValues& values,
                                      const ApplyOptionScope& scope);

}  // namespace tp
