#include "points/common_points.h"

#include <string>

#include "text/cp1250.h"
#include "text/field_formats.h"

namespace tp {

namespace {
// Rows ahead whose index slot is fetched while the current row is looked
// up (the lookups of a long list miss the caches).
constexpr std::int32_t kPrefetchRows = 8;
}  // namespace

void MatchCommonPoints(PointTables& tables, Report& channels, NameIndex& index) {
  PointTable& primary = tables.primary;
  PointTable& secondary = tables.secondary;
  PointTable& transform = tables.transform;
  const std::int32_t primaryCount = tables.primaryCount;
  const PointName marker = PointName::marker();

  // Chains of primary rows with equal names, in row order: the index holds
  // the first row not yet taken, next[j] the following row of j's name.
  index.clear();
  std::int32_t* next = index.rows();
  const std::int32_t none = primaryCount + 1;
  std::int32_t firstStar = none;  // the first primary row named "*" now
  for (std::int32_t j = primaryCount; j >= 1; --j) {
    if (j > kPrefetchRows) index.prefetch(primary.name[j - kPrefetchRows]);
    if (primary.name[j].isMarker()) {
      firstStar = j;
      continue;
    }
    bool inserted = false;
    std::int32_t& head = index.insert(primary.name[j], j, inserted);
    next[j] = inserted ? 0 : head;
    head = j;
  }

  // First every secondary row's partner, in row order (taking a row
  // changes only the index's chains and firstStar), then the copies, so
  // that the rows of both passes can be fetched ahead.
  // A pair in which either side has an invalid coordinate text is no
  // control point: its -1.0 would enter the fit as a real coordinate.  The
  // primary row stays untaken (so it is transformed, its results marked as
  // having no value) and a line says why the name is missing from the
  // control points.
  static const Cp1250Text kSkipped(" *** Punkt ");
  static const Cp1250Text kSkippedTail(" z błędną współrzędną pominięty jako punkt dostosowania");
  std::string skipped;
  const std::int32_t secondaryCount = tables.secondaryCount;
  std::int32_t* partner = index.moreRows();
  for (std::int32_t i = 1; i <= secondaryCount; ++i) {
    if (i + kPrefetchRows <= secondaryCount) index.prefetch(secondary.name[i + kPrefetchRows]);
    const PointName& t = secondary.name[i];
    std::int32_t j = 0;
    std::int32_t* head = nullptr;
    if (t.isMarker()) {
      if (firstStar != none) j = firstStar;
    } else if (head = index.find(t); head && *head != 0) {
      j = *head;
    }
    if (j != 0 && (secondary.invalid[i] != 0 || primary.invalid[j] != 0)) {
      skipped.assign(kSkipped.bytes());
      skipped.append(t.view());
      skipped.append(kSkippedTail.bytes());
      channels.protocolAndErrLog(skipped);
      j = 0;
    } else if (j != 0 && !t.isMarker()) {
      *head = next[j];
      if (j < firstStar) firstStar = j;
    }
    partner[i] = j;
  }
  std::int32_t n = 0;
  for (std::int32_t i = 1; i <= secondaryCount; ++i) {
    if (i + kPrefetchRows <= secondaryCount) {
      if (const std::int32_t ahead = partner[i + kPrefetchRows]; ahead != 0) {
        __builtin_prefetch(&primary.x[ahead]);
        __builtin_prefetch(&primary.y[ahead]);
        __builtin_prefetch(&primary.name[ahead], 1);
      }
    }
    const std::int32_t j = partner[i];
    if (j == 0) continue;
    ++n;
    const PointName t = secondary.name[i];
    secondary.name[n] = t;
    secondary.x[n] = secondary.x[i];
    secondary.y[n] = secondary.y[i];
    secondary.invalid[n] = 0;
    transform.name[n] = t;
    transform.x[n] = primary.x[j];
    transform.y[n] = primary.y[j];
    transform.invalid[n] = 0;
    primary.name[j] = marker;
  }
  tables.controlCount = n;
  tables.secondaryCount = n;

  static const Cp1250Text kCommon("  Liczba punktów wspólnych (xy1) i (xy2)         = ");
  std::string line(kCommon.bytes());
  appendInt(line, n);
  channels.protocolLine(line);
  channels.monitorLine(6, integer(n) + " = Liczba punktów łącznych");

  std::int32_t m = n;
  for (std::int32_t j = 1; j <= primaryCount; ++j) {
    if (primary.name[j].isMarker()) continue;
    ++m;
    transform.name[m] = primary.name[j];
    transform.x[m] = primary.x[j];
    transform.y[m] = primary.y[j];
    transform.invalid[m] = primary.invalid[j];
  }
  tables.transformCount = m;
}

}  // namespace tp
