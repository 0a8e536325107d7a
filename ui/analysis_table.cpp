#include "ui/analysis_table.h"

#include <QBrush>
#include <QColor>
#include <QFontMetrics>
#include <QHeaderView>
#include <algorithm>
#include <charconv>
#include <cmath>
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
  endResetModel();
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

// Which figures a row has: residuals for every point of a fit (for a
// switched-off one its check discrepancy), the tests for the points in
// use, T only where a test was possible.
bool AnalysisTableModel::shown(int row, int column) const {
  if (column == kName || column == kUse || column >= kX2) return true;
  if (!fitted_ || static_cast<std::size_t>(row) >= rows_.size()) return false;
  const AnalysisRow& r = rows_[static_cast<std::size_t>(row)];
  switch (column) {
    case kVx:
    case kVy:
    case kV:
    case kVerdict: return true;
    case kT: return r.state != PointState::Off && r.state != PointState::NoTest;
    default: return r.state != PointState::Off;
  }
}

QString AnalysisTableModel::text(int row, int column) const {
  if (row < 0 || static_cast<std::size_t>(row) >= points_.size() || !shown(row, column)) return QString();
  const AnalysisPoint& p = points_[static_cast<std::size_t>(row)];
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
  const AnalysisRow& r = rows_[static_cast<std::size_t>(row)];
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
  const int row = index.row(), column = index.column();
  if (static_cast<std::size_t>(row) >= points_.size()) return {};
  switch (role) {
    case Qt::DisplayRole:
      if (column == kUse) return {};
      return text(row, column);
    case Qt::CheckStateRole:
      if (column != kUse) return {};
      return off_ && static_cast<std::size_t>(row) < off_->size() && (*off_)[static_cast<std::size_t>(row)]
                 ? Qt::Unchecked
                 : Qt::Checked;
    case Qt::TextAlignmentRole:
      return numeric(column) ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole: {
      if (column == kUse || !fitted_ || static_cast<std::size_t>(row) >= rows_.size()) return {};
      const PointState s = rows_[static_cast<std::size_t>(row)].state;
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
  emit switchRequested(index.row(), value.toInt() == Qt::Checked);
  return true;
}

bool AnalysisTableModel::less(int column, int a, int b) const {
  const auto ia = static_cast<std::size_t>(a), ib = static_cast<std::size_t>(b);
  const AnalysisPoint& pa = points_[ia];
  const AnalysisPoint& pb = points_[ib];
  switch (column) {
    case kUse: {
      const bool offA = off_ && (*off_)[ia], offB = off_ && (*off_)[ib];
      return offA != offB ? offA : a < b;
    }
    case kName: {
      const auto na = nameNumber(pa.name), nb = nameNumber(pb.name);
      if (na && nb && *na != *nb) return *na < *nb;
      if (na.has_value() != nb.has_value()) return na.has_value();  // numbers before other names
      return pa.name < pb.name;
    }
    case kX2: return pa.x2 < pb.x2;
    case kY2: return pa.y2 < pb.y2;
    case kX1: return pa.x1 < pb.x1;
    case kY1: return pa.y1 < pb.y1;
    default: break;
  }
  // Figures: the rows without the figure go last, whichever the order.
  const bool sa = shown(a, column), sb = shown(b, column);
  if (sa != sb) return sa;
  if (!sa) return a < b;
  const AnalysisRow& ra = rows_[ia];
  const AnalysisRow& rb = rows_[ib];
  switch (column) {
    case kVx: return ra.vx < rb.vx;
    case kVy: return ra.vy < rb.vy;
    case kV: return ra.v < rb.v;
    case kH: return ra.h < rb.h;
    case kLooX: return ra.loox < rb.loox;
    case kLooY: return ra.looy < rb.looy;
    case kLooV: return ra.loov < rb.loov;
    case kT: return ra.t < rb.t;
    case kVerdict: return static_cast<int>(ra.state) < static_cast<int>(rb.state);
    default: return a < b;
  }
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
      "h – udział punktu w wyrównaniu (0 … 1);   vx′ vy′ v′ – odchyłki bez punktu w wyrównaniu;   "
      "T – test (podejrzany, gdy T > F)");
}

AnalysisSortModel::AnalysisSortModel(AnalysisTableModel* source, QObject* parent)
    : QSortFilterProxyModel(parent), source_(source) {
  setSourceModel(source);
  // The table is sorted once per click on a header, not after every fit:
  // a refit changes the figures of every row.
  setDynamicSortFilter(false);
}

bool AnalysisSortModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  return source_->less(left.column(), left.row(), right.row());
}

}  // namespace tp
