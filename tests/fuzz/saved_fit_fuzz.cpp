// The loader of saved transformations on any bytes: it refuses with an
// ApplyError or gives a fit that the library takes, that writes back to
// the same text and that transforms a point without fault.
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
  try {
    const Transformation t(fit);
    const long double x = fit.points[0].x1, y = fit.points[0].y1;
    long double X, Y;
    t.transform(1, &x, &y, &X, &Y, nullptr, nullptr, true);
  } catch (const ApplyError& e) {
    TP_FUZZ_CHECK(e.exitStatus() == 2, e.what());
  }
  return 0;
}

}  // namespace tp::fuzz
