#include "run/job_settings.h"

#include <string_view>

namespace tp {

namespace {

std::string trimmed(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return std::string(s);
}

std::string valueOf(const std::optional<std::string>& v) { return v ? trimmed(*v) : std::string(); }

std::optional<std::string> keyValue(const std::string& value) {
  if (value.empty()) return std::nullopt;
  return value;
}

}  // namespace

JobSettingsRead jobSettingsFromValues(const std::optional<std::string>& source, const std::optional<std::string>& target,
                                      const std::optional<std::string>& tolerances,
                                      const std::optional<std::string>& author) {
  JobSettingsRead r;
  const std::string s = valueOf(source), t = valueOf(target), tol = valueOf(tolerances);
  if (s.empty() != t.empty()) {
    r.problems.push_back("w promerix.ini jest tylko jeden z kluczy s_srs i t_srs: współrzędne xy1 nie będą przeliczane");
  } else {
    r.settings.sourceCrs = s;
    r.settings.targetCrs = t;
  }
  if (!tol.empty()) {
    std::string why;
    Tolerances parsed;
    if (parseTolerances(tol, parsed, why))
      r.settings.tolerances = parsed;
    else
      r.problems.push_back("klucz tolerancje w promerix.ini pominięto: " + why);
  }
  r.settings.author = valueOf(author);
  return r;
}

JobSettingsRead readJobSettings() {
  return jobSettingsFromValues(readGeneralSetting(kSourceCrsKey), readGeneralSetting(kTargetCrsKey),
                               readGeneralSetting(kTolerancesKey), readGeneralSetting(kAuthorKey));
}

std::string jobSettingsFromTexts(const JobSettingsTexts& texts, JobSettings& out) {
  JobSettings s;
  s.sourceCrs = trimmed(texts.sourceCrs);
  s.targetCrs = trimmed(texts.targetCrs);
  if (s.sourceCrs.empty() != s.targetCrs.empty())
    return s.sourceCrs.empty() ? "Podaj także układ pierwotny (xy1) albo usuń układ wtórny: przeliczenie PROJ wymaga obu."
                               : "Podaj także układ wtórny (xy2) albo usuń układ pierwotny: przeliczenie PROJ wymaga obu.";
  // The limits in the form of --tolerance, each checked by its rules.
  const std::pair<const char*, const std::string*> limits[] = {
      {"m0", &texts.m0}, {"smax", &texts.smax}, {"check", &texts.check}};
  for (const auto& [key, text] : limits) {
    const std::string v = trimmed(*text);
    if (v.empty()) continue;
    std::string why;
    if (!parseTolerances(std::string(key) + "=" + v, s.tolerances, why)) return "Tolerancja " + std::string(key) + ": " + why;
  }
  s.author = trimmed(texts.author);
  out = std::move(s);
  return {};
}

JobSettingsTexts jobSettingsTexts(const JobSettings& s) {
  JobSettingsTexts t;
  t.sourceCrs = s.sourceCrs;
  t.targetCrs = s.targetCrs;
  if (s.tolerances.m0) t.m0 = s.tolerances.m0->text;
  if (s.tolerances.smax) t.smax = s.tolerances.smax->text;
  if (s.tolerances.check) t.check = s.tolerances.check->text;
  t.author = s.author;
  return t;
}

std::vector<SettingsValue> changedJobKeys(const JobSettings& before, const JobSettings& now) {
  std::vector<SettingsValue> keys;
  if (now.sourceCrs != before.sourceCrs) keys.push_back({kSourceCrsKey, keyValue(now.sourceCrs)});
  if (now.targetCrs != before.targetCrs) keys.push_back({kTargetCrsKey, keyValue(now.targetCrs)});
  if (!(now.tolerances == before.tolerances))
    keys.push_back({kTolerancesKey, keyValue(tolerancesText(now.tolerances))});
  if (now.author != before.author) keys.push_back({kAuthorKey, keyValue(now.author)});
  return keys;
}

std::string saveJobSettings(const JobSettings& before, const JobSettings& now) {
  const std::vector<SettingsValue> keys = changedJobKeys(before, now);
  if (keys.empty()) return {};
  return saveGeneralSettings(keys);
}

std::string jobSettingsSummary(const JobSettings& s) {
  std::string out;
  if (s.converts()) out = "PROJ: " + s.sourceCrs + " -> " + s.targetCrs;
  if (s.tolerances.any()) out += (out.empty() ? "" : ";  ") + std::string("tolerancje: ") + tolerancesText(s.tolerances);
  return out;
}

}  // namespace tp
