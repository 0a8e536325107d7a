// The table of the analysis window as a Qt item model: one row per control
// point, its switch, its name, its figures in the current fit and its
// coordinates in both systems.  The model reads the window's own arrays
// (the points, their rows of figures and the switched-off set) and formats
// a cell only when the view asks for it, so that a table of 200 000 points
// costs no more than the rows on the screen.  A click on a switch is
// handed to the window (switchRequested); the window changes the set,
// refits and tells the model (figuresChanged).
//
// The model sorts itself (a click on a header): the rows are the points in
// an order of their raw values (point names as numbers where both are
// numbers, otherwise as texts), kept by a permutation, so that sorting
// 200 000 points takes a fraction of a second.  Points are indices into
// the window's arrays; rows are what the view shows.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <span>
#include <string_view>
#include <vector>

#include "ui/analysis_model.h"

class QFontMetrics;
class QHeaderView;

namespace tp {

class AnalysisTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column {
    kUse,
    kName,
    kVx,
    kVy,
    kV,
    kT,
    kVerdict,
    kH,
    kLooX,
    kLooY,
    kLooV,
    kX2,
    kY2,
    kX1,
    kY1,
    kColumnCount
  };

  explicit AnalysisTableModel(QObject* parent = nullptr);

  // New points (a reload): the arrays are the window's and must stay
  // valid until the next call; rows and off have one entry per point.
  void setPoints(std::span<const AnalysisPoint> points, std::span<const AnalysisRow> rows,
                 const std::vector<bool>* off, bool fitted, int decimals);
  // The same points with the figures of another fit (or another switched-
  // off set): every cell may have changed, the rows stay.
  void figuresChanged(std::span<const AnalysisRow> rows, bool fitted, int decimals);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  // Sorts the rows by a column (-1: the points' own order); the current
  // row and the selection stay with their points.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
  int sortColumn() const { return sortColumn_; }
  Qt::SortOrder sortOrder() const { return sortOrder_; }
  // The point of a row, and the row of a point.
  int pointAt(int row) const;
  int rowOf(int point) const;

  // The text of a point's cell as the table shows it.
  QString text(int point, int column) const;
  // Whether point a comes before point b when the column is sorted
  // upwards; points without the figure come after those with it.
  bool less(int column, int a, int b) const;
  // The widths of the columns for this font: the header, the widest text
  // the column can hold at the window's decimals (every verdict, every
  // coordinate) and the figures of the first rows, measured once.
  std::vector<int> columnWidths(const QFontMetrics& metrics, const QHeaderView& header) const;

  // The verdict of a point as the table writes it.
  static QString verdictText(PointState state);
  // The explanation of the figures, one line.
  static QString legendLine();

 signals:
  // The user switched a point on (on = true) or off in the table.
  void switchRequested(int row, bool on);

 private:
  // What a point is sorted by in a column.
  struct SortKey {
    int rank = 0;  // first of all: numbers before texts, figures before none
    long double value = 0;
    std::string_view text;
    bool before(const SortKey& other, bool down) const;
  };
  SortKey sortKey(int column, int point) const;
  bool shown(int point, int column) const;
  void reorder();

  std::span<const AnalysisPoint> points_;
  std::span<const AnalysisRow> rows_;
  const std::vector<bool>* off_ = nullptr;
  bool fitted_ = false;
  int decimals_ = 4;
  int sortColumn_ = -1;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
  std::vector<int> order_;  // row -> point
  std::vector<int> rowOf_;  // point -> row
};

// T, the test statistic, as the table writes it: two decimals, or, when it
// is too large to mean more than "far beyond any critical value" (the
// other points fit exactly), three significant digits with a power of ten.
QString statisticText(long double t);

}  // namespace tp
