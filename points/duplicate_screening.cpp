#include "points/duplicate_screening.h"

#include <algorithm>
#include <string>

#include "text/cp1250.h"
#include "text/field_formats.h"

namespace tp {

namespace {

// Rows ahead whose index slot is fetched while the current row is looked
// up (the lookups of a long list miss the caches).
constexpr std::int32_t kPrefetchRows = 8;

struct ScreeningTexts {
  Cp1250Text repeatCount;      // protocol
  const char* repeatMonitor;   // UTF-8
  int repeatMonitorLine;
  Cp1250Text verifiedCount;    // protocol
  const char* verifiedMonitor; // UTF-8
  int verifiedMonitorLine;
};

const ScreeningTexts& textsFor(ListKind list) {
  static const ScreeningTexts kXy1{Cp1250Text("  Liczba powtórzeń w zbiorze (xy1): "),
                                   " punktów powtarza się w zbiorze xy1", 2,
                                   Cp1250Text("  Zweryfikowana liczba punktów zbioru (xy1)      = "),
                                   " = zweryfikowana liczba punktów zbioru xy1", 3};
  static const ScreeningTexts kXy2{Cp1250Text("  Liczba powtórzeń w zbiorze (xy2): "),
                                   " punktów powtarza się w zbiorze xy2", 4,
                                   Cp1250Text("  Zweryfikowana liczba punktów zbioru (xy2)      = "),
                                   " = zweryfikowana liczba punktów zbioru xy2", 5};
  return list == kListXy1 ? kXy1 : kXy2;
}

}  // namespace

std::int32_t ScreenDuplicates(PointTable& table, std::int32_t n, ListKind list, Report& channels,
                              NameIndex& index) {
  static const Cp1250Text kRepeat(" * Powtórzenie punktu: ");
  static const Cp1250Text kDiff("  dx, dy : ");
  const ScreeningTexts& texts = textsFor(list);
  const PointName marker = PointName::marker();

  index.clear();
  std::int32_t* starRows = index.rows();  // rows named "*" so far, ascending
  std::int32_t stars = 0;
  // 64 bits: a list of many "*" rows gives more than 2^31 repeat lines.
  std::int64_t repeats = 0;
  std::string line;

  auto report = [&](std::int32_t i, std::int32_t j) {
    ++repeats;
    line.assign(kRepeat.bytes());
    line.append(table.name[i].view());
    line.append(kDiff.bytes());
    appendFixed(line, table.x[i] - table.x[j], 10, 3);
    line.push_back(' ');
    appendFixed(line, table.y[i] - table.y[j], 10, 3);
    channels.protocolAndErrLog(line);
  };

  // Lines of rows read as "*" written so far, and those left out beyond
  // the bound.
  std::int64_t starLines = 0, starLinesLeftOut = 0;

  for (std::int32_t i = 1; i <= n; ++i) {
    if (i + kPrefetchRows <= n) index.prefetch(table.name[i + kPrefetchRows]);
    if (table.name[i].isMarker()) {
      // "*" equals every earlier row named "*" now, in row order: the
      // first lines are written, the rest only counted.
      const std::int32_t written = static_cast<std::int32_t>(std::min<std::int64_t>(stars, kStarLineBound - starLines));
      for (std::int32_t k = 0; k < written; ++k) report(i, starRows[k]);
      starLines += written;
      starLinesLeftOut += stars - written;
      repeats += stars - written;
      table.name[i] = marker;
      starRows[stars++] = i;
      continue;
    }
    bool inserted = false;
    const std::int32_t first = index.insert(table.name[i], i, inserted);
    if (!inserted) {
      report(i, first);  // the line shows the name before it is marked
      table.name[i] = marker;
      starRows[stars++] = i;
    }
  }

  if (starLinesLeftOut > 0) {
    static const Cp1250Text kLeftOut(" * Powtórzenie punktu: *  pominięto dalsze powtórzenia: ");
    line.assign(kLeftOut.bytes());
    appendInt(line, starLinesLeftOut);
    channels.protocolAndErrLog(line);
  }

  if (repeats > 0) {
    std::string count(texts.repeatCount.bytes());
    appendInt(count, repeats);
    channels.protocolLine(count);
    channels.monitorLine(texts.repeatMonitorLine, integer(repeats) + texts.repeatMonitor);
  }

  std::int32_t kept = 0;
  for (std::int32_t i = 1; i <= n; ++i) {
    if (table.name[i].isMarker()) continue;
    ++kept;
    if (kept != i) {
      table.name[kept] = table.name[i];
      table.x[kept] = table.x[i];
      table.y[kept] = table.y[i];
      table.invalid[kept] = table.invalid[i];
    }
  }

  std::string verified(texts.verifiedCount.bytes());
  appendInt(verified, kept);
  channels.protocolLine(verified);
  channels.monitorLine(texts.verifiedMonitorLine, integer(kept) + texts.verifiedMonitor);
  return kept;
}

}  // namespace tp
