// The loader of saved transformations on any bytes: it refuses with an
// ApplyError or gives a fit that writes back to the same text; the library
// takes that fit or refuses it (ApplyError, status 2), and transforms a
// point with it or says that it could not (status 3, the library failure
// that --apply reports: a restored correction whose constants the library
// takes but whose evaluation it cannot complete); anything else, or any
// other status, is a fault.  A file with a PROJ operation: up to the text.
#include <memory>
#include <string>
#include <string_view>

#include "apply/apply_error.h"
#include "apply/saved_fit_json.h"
#include "apply/transformation.h"
#include "fuzz_check.h"
#include "harnesses.h"

namespace tp::fuzz {

int savedFit(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  SavedFit fit;
  try {
    fit = parseSavedFit(text);
  } catch (const ApplyError& e) {
    TP_FUZZ_CHECK(e.exitStatus() == 2, e.what());
    return 0;
  }
  const std::string written = savedFitJson(fit);
  TP_FUZZ_CHECK(savedFitJson(parseSavedFit(written)) == written, "the written file reads back differently");
  // A recorded PROJ operation is PROJ's to read (its module, loaded on
  // the first use): the harness stops at the file.
  if (fit.conversion.recorded) return 0;
  std::unique_ptr<const Transformation> t;
  try {
    t = std::make_unique<const Transformation>(fit);
  } catch (const ApplyError& e) {
    TP_FUZZ_CHECK(e.exitStatus() == 2, e.what());
    return 0;
  }
  const long double x = fit.points[0].x1, y = fit.points[0].y1;
  long double X, Y;
  for (const bool corrected : {true, false}) {
    try {
      t->transform(1, &x, &y, &X, &Y, nullptr, nullptr, corrected);
    } catch (const ApplyError& e) {
      TP_FUZZ_CHECK(e.exitStatus() == 3, e.what());
      TP_FUZZ_CHECK(std::string_view(e.what()).starts_with("biblioteka vexfit nie przekształciła punktów"), e.what());
    }
  }
  return 0;
}

}  // namespace tp::fuzz
