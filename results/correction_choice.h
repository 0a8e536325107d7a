// The post-transformation correction a run asks for (--correction), and
// the names of the corrections as the program's texts show them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tp {

// Hausbrandt is the specified correction and the default.  Automatic
// takes the correction with the smallest leave-one-out figure.
enum class CorrectionChoice { None, Hausbrandt, Collocation, ThinPlateSpline, Automatic };

struct CorrectionRequest {
  // False: the run as specified (Hausbrandt), nothing compared, no text of
  // the corrections anywhere.  True (--correction given): the correction
  // fitted and cross-validated beside none and Hausbrandt (with Automatic
  // every correction), the table in Analiza.tra.
  bool given = false;
  CorrectionChoice choice = CorrectionChoice::Hausbrandt;
  // --mean-errors: the file xy_sk1m.tra with collocation's mean error of
  // every transformed point.
  bool meanErrorFile = false;
  // --compare-corrections: every correction fitted and cross-validated for
  // the table also when one is named (collocation and the spline cost
  // O(n^3) each).
  bool compareAll = false;
};

// "none", "hausbrandt", "collocation", "tps", "auto"; false for any other.
bool parseCorrectionChoice(std::string_view text, CorrectionChoice& out);

// The kind (VEXFIT_CORRECTION_*) of a choice other than Automatic.
std::int32_t correctionKind(CorrectionChoice choice);

// Names of a kind (UTF-8): the table's ("brak", "Hausbrandt",
// "kolokacja", "TPS") and the genitive of the protocol's texts ("korekt
// Hausbrandta", "korekt kolokacji", "korekt TPS"; "korekt" for none).
std::string correctionLabel(std::int32_t kind);
std::string correctionGenitive(std::int32_t kind);

}  // namespace tp
