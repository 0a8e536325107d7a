// The settings of a job that the windows keep in promerix.ini beside the
// working folder (section General): the reference systems of the PROJ
// step (keys s_srs and t_srs), the tolerances (key tolerancje, in the form
// of --tolerance: "m0=0.03,smax=0.08,check=0.10") and the author of the
// report (key wykonawca).  An absent key means what the program does
// without it: no conversion, no tolerance, no author; the file is written
// only when the user changes a setting, and then only its changed keys.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fit/tolerance_limits.h"
#include "run/settings_file.h"

namespace tp {

struct JobSettings {
  std::string sourceCrs, targetCrs;  // both or neither
  Tolerances tolerances;
  std::string author;
  bool converts() const { return !sourceCrs.empty() && !targetCrs.empty(); }
  bool operator==(const JobSettings& o) const {
    return sourceCrs == o.sourceCrs && targetCrs == o.targetCrs && tolerances == o.tolerances && author == o.author;
  }
};

// The keys of promerix.ini.
inline constexpr const char* kSourceCrsKey = "s_srs";
inline constexpr const char* kTargetCrsKey = "t_srs";
inline constexpr const char* kTolerancesKey = "tolerancje";
inline constexpr const char* kAuthorKey = "wykonawca";

struct JobSettingsRead {
  JobSettings settings;
  // What was left out and why (Polish): one system without the other, a
  // tolerance text that is none.
  std::vector<std::string> problems;
};

// The settings from the values of the keys (absent: nullopt); blanks
// around each value do not count.
JobSettingsRead jobSettingsFromValues(const std::optional<std::string>& source, const std::optional<std::string>& target,
                                      const std::optional<std::string>& tolerances,
                                      const std::optional<std::string>& author);

// The same from the first promerix.ini found.
JobSettingsRead readJobSettings();

// The texts of the settings dialog: the two systems, the three limits in
// metres (empty: no such tolerance) and the author.  Returns "" with the
// settings in `out`, or the reason (Polish) why they are no settings.
struct JobSettingsTexts {
  std::string sourceCrs, targetCrs;
  std::string m0, smax, check;
  std::string author;
};
std::string jobSettingsFromTexts(const JobSettingsTexts& texts, JobSettings& out);

// The texts the dialog starts from.
JobSettingsTexts jobSettingsTexts(const JobSettings& settings);

// The keys that change from `before` to `now`, each with its new value
// (no value, the key removed, for a setting made empty).
std::vector<SettingsValue> changedJobKeys(const JobSettings& before, const JobSettings& now);

// Writes the changed keys into promerix.ini (nothing when none changed);
// returns "" or the reason (Polish) of a failure, the file then as it was.
std::string saveJobSettings(const JobSettings& before, const JobSettings& now);

// One line for the main window (UTF-8): "PROJ: EPSG:2173 -> EPSG:2177;
// tolerancje: m0=0.03,smax=0.08"; empty when nothing is set.
std::string jobSettingsSummary(const JobSettings& settings);

}  // namespace tp
