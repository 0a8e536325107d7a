#include "ui/analysis_table.h"

#include <QBrush>
#include <QColor>
#include <QFontMetrics>
#include <QHeaderView>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>
#include <optional>

#include "text/cp1250.h"
#include "text/field_formats.h"

namespace tp {

namespace {

QString q(const std::string& utf8) { return QString::fromStdString(utf8); }
QString num(long double v, int decimals) { return q(fixed(v, 0, decimals)); }

// Rows measured for the column widths: enough for a representative
// sample, few enough to cost nothing with 200 000 points.
constexpr int kMeasuredRows = 1000;

// A point name that is a whole number, as a number (names of up to 16
// digits fit); nothing for any other name.
std::optional<unsigned long long> nameNumber(const std::string& name) {
  if (name.empty() || name.size() > 19) return std::nullopt;
  unsigned long long v = 0;
  const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), v);
  if (ec != std::errc() || end != name.data() + name.size()) return std::nullopt;
  return v;
}

const char* const kHeaders[AnalysisTableModel::kColumnCount] = {
    "W użyciu", "Nr", "vx [m]", "vy [m]", "v [m]", "T", "Ocena", "h", "vx′ [m]", "vy′ [m]", "v′ [m]",
    "X (xy2) [m]", "Y (xy2) [m]", "x (xy1) [m]", "y (xy1) [m]"};

const char* const kHeaderTips[AnalysisTableModel::kColumnCount] = {
    "Punkt bierze udział w wyrównaniu; wyłączony staje się punktem kontrolnym",
    "Numer punktu",
    "Odchyłka w X: współrzędna znana minus obliczona (dla punktu wyłączonego: odchyłka kontrolna z korektą "
    "Hausbrandta)",
    "Odchyłka w Y: współrzędna znana minus obliczona (dla punktu wyłączonego: odchyłka kontrolna z korektą "
    "Hausbrandta)",
    "Długość odchyłki",
    "Statystyka testu punktu, F(2, r − 2): punkt jest podejrzany, gdy T przekracza wartość krytyczną F",
    "Wynik testu punktu",
    "Udział punktu w wyrównaniu (wpływ, 0 … 1): im bliżej 1, tym mniej odchyłka punktu mówi o jego błędzie",
    "Odchyłka w X, gdy punkt nie bierze udziału w wyrównaniu",
    "Odchyłka w Y, gdy punkt nie bierze udziału w wyrównaniu",
    "Długość odchyłki, gdy punkt nie bierze udziału w wyrównaniu",
    "Współrzędna X punktu w układzie wtórnym (xy2)",
    "Współrzędna Y punktu w układzie wtórnym (xy2)",
    "Współrzędna x punktu w układzie pierwotnym (xy1)",
    "Współrzędna y punktu w układzie pierwotnym (xy1)"};

bool numeric(int column) { return column != AnalysisTableModel::kUse && column != AnalysisTableModel::kName &&
                                  column != AnalysisTableModel::kVerdict; }

}  // namespace

QString statisticText(long double t) {
  if (!std::isfinite(t) || std::fabs(t) < 1e6L) return num(t, 2);
  // Three significant digits and the power of ten in superscript digits.
  int exponent = static_cast<int>(std::floor(std::log10(std::fabs(t))));
  long double mantissa = t / std::pow(10.0L, exponent);
  if (std::fabs(mantissa) >= 9.995L) {
    mantissa /= 10;
    ++exponent;
  }
  static const char16_t kSuperscript[10] = {u'⁰', u'¹', u'²', u'³', u'⁴', u'⁵', u'⁶', u'⁷', u'⁸', u'⁹'};
  QString power;
  for (const char c : std::to_string(exponent)) power += QChar(kSuperscript[c - '0']);
  return num(mantissa, 2) + QString::fromUtf8("·10") + power;
}

AnalysisTableModel::AnalysisTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void AnalysisTableModel::setPoints(std::span<const AnalysisPoint> points, std::span<const AnalysisRow> rows,
                                   const std::vector<bool>* off, bool fitted, int decimals) {
  beginResetModel();
  points_ = points;
  rows_ = rows;
  off_ = off;
  fitted_ = fitted;
  decimals_ = decimals;
  order_.resize(points_.size());
  rowOf_.resize(points_.size());
  reorder();
  endResetModel();
}

int AnalysisTableModel::pointAt(int row) const {
  return row >= 0 && static_cast<std::size_t>(row) < order_.size() ? order_[static_cast<std::size_t>(row)] : -1;
}

int AnalysisTableModel::rowOf(int point) const {
  return point >= 0 && static_cast<std::size_t>(point) < rowOf_.size() ? rowOf_[static_cast<std::size_t>(point)] : -1;
}

void AnalysisTableModel::sort(int column, Qt::SortOrder order) {
  sortColumn_ = column;
  sortOrder_ = order;
  // Every row shows another point: the cells change, not the layout (a
  // layout change of 200 000 rows costs the view more than the sort).
  // The persistent indices (current row, selection) follow their points.
  const QModelIndexList before = persistentIndexList();
  std::vector<int> points;
  points.reserve(static_cast<std::size_t>(before.size()));
  for (const QModelIndex& i : before) points.push_back(pointAt(i.row()));
  reorder();
  QModelIndexList after;
  after.reserve(before.size());
  for (qsizetype k = 0; k < before.size(); ++k)
    after.append(index(rowOf(points[static_cast<std::size_t>(k)]), before[k].column()));
  changePersistentIndexList(before, after);
  if (!points_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1));
}

// The order of the rows for the sort column; a figure missing in some
// rows puts them last either way.
void AnalysisTableModel::reorder() {
  std::iota(order_.begin(), order_.end(), 0);
  if (sortColumn_ >= 0) {
    // The keys once, then a sort of the keys alone.
    std::vector<std::pair<SortKey, int>> keys(order_.size());
    for (std::size_t p = 0; p < keys.size(); ++p)
      keys[p] = {sortKey(sortColumn_, static_cast<int>(p)), static_cast<int>(p)};
    const bool down = sortOrder_ == Qt::DescendingOrder;
    std::stable_sort(keys.begin(), keys.end(),
                     [down](const auto& a, const auto& b) { return a.first.before(b.first, down); });
    for (std::size_t r = 0; r < keys.size(); ++r) order_[r] = keys[r].second;
  }
  for (std::size_t r = 0; r < order_.size(); ++r) rowOf_[static_cast<std::size_t>(order_[r])] = static_cast<int>(r);
}

void AnalysisTableModel::figuresChanged(std::span<const AnalysisRow> rows, bool fitted, int decimals) {
  rows_ = rows;
  fitted_ = fitted;
  decimals_ = decimals;
  if (!points_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1));
}

int AnalysisTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(points_.size());
}

int AnalysisTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

// Which figures a point has: residuals for every point of a fit (for a
// switched-off one its check discrepancy), the tests for the points in
// use, T only where a test was possible.
bool AnalysisTableModel::shown(int point, int column) const {
  if (column == kName || column == kUse || column >= kX2) return true;
  if (!fitted_ || static_cast<std::size_t>(point) >= rows_.size()) return false;
  const AnalysisRow& r = rows_[static_cast<std::size_t>(point)];
  switch (column) {
    case kVx:
    case kVy:
    case kV:
    case kVerdict: return true;
    case kT: return r.state != PointState::Off && r.state != PointState::NoTest;
    default: return r.state != PointState::Off;
  }
}

QString AnalysisTableModel::text(int point, int column) const {
  if (point < 0 || static_cast<std::size_t>(point) >= points_.size() || !shown(point, column)) return QString();
  const AnalysisPoint& p = points_[static_cast<std::size_t>(point)];
  const int d = decimals_;
  switch (column) {
    case kUse: return QString();
    case kName: return q(cp1250ToUtf8(p.name));
    case kX2: return num(p.x2, d);
    case kY2: return num(p.y2, d);
    case kX1: return num(p.x1, d);
    case kY1: return num(p.y1, d);
    default: break;
  }
  const AnalysisRow& r = rows_[static_cast<std::size_t>(point)];
  switch (column) {
    case kVx: return num(r.vx, d);
    case kVy: return num(r.vy, d);
    case kV: return num(r.v, d);
    case kH: return num(r.h, 3);
    case kLooX: return num(r.loox, d);
    case kLooY: return num(r.looy, d);
    case kLooV: return num(r.loov, d);
    case kT: return statisticText(r.t);
    case kVerdict: return verdictText(r.state);
    default: return QString();
  }
}

QVariant AnalysisTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const int point = pointAt(index.row()), column = index.column();
  if (point < 0) return {};
  switch (role) {
    case Qt::DisplayRole:
      if (column == kUse) return {};
      return text(point, column);
    case Qt::CheckStateRole:
      if (column != kUse) return {};
      return off_ && static_cast<std::size_t>(point) < off_->size() && (*off_)[static_cast<std::size_t>(point)]
                 ? Qt::Unchecked
                 : Qt::Checked;
    case Qt::TextAlignmentRole:
      return numeric(column) ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole: {
      if (column == kUse || !fitted_ || static_cast<std::size_t>(point) >= rows_.size()) return {};
      const PointState s = rows_[static_cast<std::size_t>(point)].state;
      if (s == PointState::Suspect) return QBrush(QColor(200, 0, 0));
      if (s == PointState::Off) return QBrush(QColor(120, 120, 120));
      return {};
    }
    default: return {};
  }
}

QVariant AnalysisTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
  if (role == Qt::DisplayRole) return QString::fromUtf8(kHeaders[section]);
  if (role == Qt::ToolTipRole) return QString::fromUtf8(kHeaderTips[section]);
  return {};
}

Qt::ItemFlags AnalysisTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() == kUse) f |= Qt::ItemIsUserCheckable;
  return f;
}

bool AnalysisTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.column() != kUse || role != Qt::CheckStateRole) return false;
  emit switchRequested(pointAt(index.row()), value.toInt() == Qt::Checked);
  return true;
}

AnalysisTableModel::SortKey AnalysisTableModel::sortKey(int column, int point) const {
  const auto i = static_cast<std::size_t>(point);
  const AnalysisPoint& p = points_[i];
  SortKey k;
  switch (column) {
    case kUse: k.value = off_ && (*off_)[i] ? 0 : 1; return k;  // the points switched off first
    case kName:
      // Numbers by value before the other names, those by their bytes.
      if (const auto n = nameNumber(p.name)) {
        k.value = static_cast<long double>(*n);
      } else {
        k.rank = 1;
        k.text = p.name;
      }
      return k;
    case kX2: k.value = p.x2; return k;
    case kY2: k.value = p.y2; return k;
    case kX1: k.value = p.x1; return k;
    case kY1: k.value = p.y1; return k;
    default: break;
  }
  // Figures: the points without the figure go last, whichever the order.
  if (!shown(point, column)) {
    k.rank = 2;
    return k;
  }
  const AnalysisRow& r = rows_[i];
  switch (column) {
    case kVx: k.value = r.vx; break;
    case kVy: k.value = r.vy; break;
    case kV: k.value = r.v; break;
    case kH: k.value = r.h; break;
    case kLooX: k.value = r.loox; break;
    case kLooY: k.value = r.looy; break;
    case kLooV: k.value = r.loov; break;
    case kT: k.value = r.t; break;
    case kVerdict: k.value = static_cast<int>(r.state); break;
    default: break;
  }
  return k;
}

// Upwards: by rank, then by value, then by text; equal keys keep the
// points' order.
bool AnalysisTableModel::SortKey::before(const SortKey& o, bool down) const {
  if (rank != o.rank) return rank < o.rank;
  if (value != o.value) return down ? value > o.value : value < o.value;
  if (text != o.text) return down ? text > o.text : text < o.text;
  return false;
}

bool AnalysisTableModel::less(int column, int a, int b) const {
  return sortKey(column, a).before(sortKey(column, b), false);
}

std::vector<int> AnalysisTableModel::columnWidths(const QFontMetrics& metrics, const QHeaderView& header) const {
  const int pad = 2 * metrics.horizontalAdvance(QChar('0'));
  QFont bold = header.font();
  bold.setBold(true);
  const QFontMetrics headerMetrics(bold);
  std::vector<int> widths(kColumnCount);
  for (int c = 0; c < kColumnCount; ++c) {
    int w = headerMetrics.horizontalAdvance(QString::fromUtf8(kHeaders[c])) + pad;
    // The widest value of a column: its extremes over every row give the
    // longest numbers, the first rows the rest.
    if (numeric(c) && c != kT && c != kH) {
      long double lo = 0, hi = 0;
      for (int r = 0; r < rowCount(); ++r) {
        if (!shown(r, c)) continue;
        const AnalysisPoint& p = points_[static_cast<std::size_t>(r)];
        long double v = 0;
        switch (c) {
          case kX2: v = p.x2; break;
          case kY2: v = p.y2; break;
          case kX1: v = p.x1; break;
          case kY1: v = p.y1; break;
          default: {
            const AnalysisRow& row = rows_[static_cast<std::size_t>(r)];
            v = c == kVx ? row.vx : c == kVy ? row.vy : c == kV ? row.v : c == kLooX ? row.loox : c == kLooY ? row.looy
                                                                                                                : row.loov;
          }
        }
        if (std::isfinite(v)) {
          lo = std::min(lo, v);
          hi = std::max(hi, v);
        }
      }
      w = std::max({w, metrics.horizontalAdvance(num(lo, decimals_)) + pad,
                    metrics.horizontalAdvance(num(hi, decimals_)) + pad});
    }
    switch (c) {
      case kName: {
        // The longest name of all (the first rows may all be short).
        std::size_t longest = 0;
        for (std::size_t r = 0; r < points_.size(); ++r)
          if (points_[r].name.size() > points_[longest].name.size()) longest = r;
        if (!points_.empty()) w = std::max(w, metrics.horizontalAdvance(text(static_cast<int>(longest), c)) + pad);
        break;
      }
      case kUse: w = std::max(w, 2 * pad); break;
      case kH: w = std::max(w, metrics.horizontalAdvance("0.000") + pad); break;
      case kT: w = std::max(w, metrics.horizontalAdvance(statisticText(1.23e14L)) + pad); break;
      case kVerdict:
        for (PointState s : {PointState::Suspect, PointState::NoTest, PointState::Uncheckable, PointState::Off})
          w = std::max(w, metrics.horizontalAdvance(verdictText(s)) + pad);
        break;
      default: break;
    }
    for (int r = 0; r < std::min(rowCount(), kMeasuredRows); ++r)
      w = std::max(w, metrics.horizontalAdvance(text(r, c)) + pad);
    widths[static_cast<std::size_t>(c)] = w;
  }
  return widths;
}

QString AnalysisTableModel::verdictText(PointState s) {
  switch (s) {
    case PointState::Suspect: return QStringLiteral("PODEJRZANY");
    case PointState::NoTest: return QString::fromUtf8("bez testu");
    case PointState::Uncheckable: return QString::fromUtf8("niesprawdzalny");
    case PointState::Off: return QString::fromUtf8("wyłączony (kontrolny)");
    default: return QString();
  }
}

QString AnalysisTableModel::legendLine() {
  return QString::fromUtf8(
      "h – udział w wyrównaniu (0…1);  vx′ vy′ v′ – odchyłki bez punktu;  T – test (podejrzany: T > F)");
}

}  // namespace tp
