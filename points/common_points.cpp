#include "points/common_points.h"

#include "points/exclusions.h"

#include <string>
#include <unordered_set>

#include "text/cp1250.h"
#include "text/field_formats.h"

namespace tp {

namespace {
// Rows ahead whose index slot is fetched while the current row is looked
// up (the lookups of a long list miss the caches).
constexpr std::int32_t kPrefetchRows = 8;
}  // namespace

ControlPointSet FindControlPoints(const PointTables& tables, NameIndex& index, const ExclusionList& excluded) {
  const PointTable& primary = tables.primary;
  const PointTable& secondary = tables.secondary;
  const std::int32_t primaryCount = tables.primaryCount;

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
  // that the rows of both passes can be fetched ahead.  A pair in which
  // either side has an invalid coordinate text is no candidate: the
  // primary row stays untaken (so it is transformed, its results marked as
  // having no value).  An excluded secondary row is passed over as if its
  // line were not in xy2: it takes no primary row.
  ControlPointSet set;
  const bool excluding = !excluded.empty();
  std::unordered_set<std::string> found;  // excluded names that xy2 holds
  const std::int32_t secondaryCount = tables.secondaryCount;
  std::int32_t* partner = index.moreRows();
  std::int32_t candidates = 0;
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
    const bool out = excluding && excluded.contains(t);
    const bool invalid = j != 0 && (secondary.invalid[i] != 0 || primary.invalid[j] != 0);
    if (out) {
      found.emplace(t.view());
      if (j == 0) {
        set.withoutPartner_.push_back(t);
      } else if (invalid) {
        set.invalid_.push_back(t);
      } else {
        partner[i] = -j;  // a candidate, switched off
        ++candidates;
        continue;
      }
      j = 0;
    } else if (invalid) {
      set.skipped_.push_back(t);
      j = 0;
    } else if (j != 0) {
      if (!t.isMarker()) {
        *head = next[j];
        if (j < firstStar) firstStar = j;
      }
      ++candidates;
    }
    partner[i] = j;
  }
  for (const PointName& name : excluded.names())
    if (!found.count(std::string(name.view()))) set.notFound_.push_back(name);

  set.candidates_.resize(static_cast<std::size_t>(candidates));
  set.off_.assign(static_cast<std::size_t>(candidates), 0);
  set.primaryRow_.resize(static_cast<std::size_t>(candidates));
  std::size_t k = 0;
  for (std::int32_t i = 1; i <= secondaryCount; ++i) {
    if (i + kPrefetchRows <= secondaryCount) {
      if (const std::int32_t ahead = partner[i + kPrefetchRows]; ahead != 0) {
        __builtin_prefetch(&primary.x[ahead < 0 ? -ahead : ahead]);
        __builtin_prefetch(&primary.y[ahead < 0 ? -ahead : ahead]);
      }
    }
    const std::int32_t p = partner[i];
    if (p == 0) continue;
    const std::int32_t j = p < 0 ? -p : p;
    ControlCandidate& c = set.candidates_[k];
    c.name = secondary.name[i];
    c.x1 = primary.x[j];
    c.y1 = primary.y[j];
    c.x2 = secondary.x[i];
    c.y2 = secondary.y[i];
    set.primaryRow_[k] = j;
    set.off_[k] = p < 0 ? 1 : 0;
    ++k;
  }
  set.used_ = 0;
  for (std::uint8_t o : set.off_) set.used_ += o ? 0 : 1;
  return set;
}

void BuildControlTables(PointTables& tables, const ControlPointSet& set, Report& channels) {
  PointTable& primary = tables.primary;
  PointTable& secondary = tables.secondary;
  PointTable& transform = tables.transform;
  const PointName marker = PointName::marker();

  // The pairs left out for an invalid coordinate text, in secondary order,
  // before the count of common points.
  static const Cp1250Text kSkipped(" *** Punkt ");
  static const Cp1250Text kSkippedTail(" z błędną współrzędną pominięty jako punkt dostosowania");
  std::string skipped;
  for (const PointName& t : set.skipped_) {
    skipped.assign(kSkipped.bytes());
    skipped.append(t.view());
    skipped.append(kSkippedTail.bytes());
    channels.protocolAndErrLog(skipped);
  }

  // The used candidates are the ControlTable: secondary rows 1..n (the
  // secondary table compacted: a candidate's row is never before its
  // place) and transform rows 1..n; their primary rows are taken.
  std::int32_t n = 0;
  for (std::size_t k = 0; k < set.candidates_.size(); ++k) {
    if (set.off_[k]) continue;
    const ControlCandidate& c = set.candidates_[k];
    ++n;
    secondary.name[n] = c.name;
    secondary.x[n] = c.x2;
    secondary.y[n] = c.y2;
    secondary.invalid[n] = 0;
    transform.name[n] = c.name;
    transform.x[n] = c.x1;
    transform.y[n] = c.y1;
    transform.invalid[n] = 0;
    primary.name[set.primaryRow_[k]] = marker;
  }
  tables.controlCount = n;
  tables.secondaryCount = n;

  static const Cp1250Text kCommon("  Liczba punktów wspólnych (xy1) i (xy2)         = ");
  std::string line(kCommon.bytes());
  appendInt(line, n);
  channels.protocolLine(line);
  channels.monitorLine(6, integer(n) + " = Liczba punktów łącznych");

  // The other primary points after them, in primary order.
  const std::int32_t primaryCount = tables.primaryCount;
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

void MatchCommonPoints(PointTables& tables, Report& channels, NameIndex& index) {
  BuildControlTables(tables, FindControlPoints(tables, index, ExclusionList{}), channels);
}

}  // namespace tp
