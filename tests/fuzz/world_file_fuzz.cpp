// A world file through parseWorldFile: refused with status 2 and a Polish
// message, or six finite doubles that do not map every pixel onto a line,
// whose text (worldFileText) reads back to the same doubles.
#include <cmath>
#include <string>

#include "apply/apply_error.h"
#include "apply/control_point_exports.h"
#include "fuzz_check.h"
#include "harnesses.h"

namespace tp::fuzz {

int worldFile(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  WorldFile w{};
  try {
    w = parseWorldFile(text, "a.wld");
  } catch (const ApplyError& e) {
    TP_FUZZ_CHECK(e.exitStatus() == 2, "a refusal that is no wrong input");
    TP_FUZZ_CHECK(std::string(e.what()).find("a.wld") != std::string::npos, "a refusal that does not name the file");
    return 0;
  }
  for (long double v : w) TP_FUZZ_CHECK(std::isfinite(static_cast<double>(v)), "a value that is no finite double");
  const double det = static_cast<double>(w[0]) * static_cast<double>(w[3]) - static_cast<double>(w[1]) * static_cast<double>(w[2]);
  TP_FUZZ_CHECK(det != 0 && std::isfinite(det), "pixels on a line");
  const WorldFile back = parseWorldFile(worldFileText(w), "a.wld");
  for (std::size_t i = 0; i < 6; ++i)
    TP_FUZZ_CHECK(static_cast<double>(back[i]) == static_cast<double>(w[i]), "the text reads back to another double");
  return 0;
}

}  // namespace tp::fuzz
