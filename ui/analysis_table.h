// The table of the analysis window as a Qt item model: one row per control
// point, its switch, its name, its figures in the current fit and its
// coordinates in both systems.  The model reads the window's own arrays
// (the points, their rows of figures and the switched-off set) and formats
// a cell only when the view asks for it, so that a table of 200 000 points
// costs no more than the rows on the screen.  A click on a switch is
// handed to the window (switchRequested); the window changes the set,
// refits and tells the model (figuresChanged).
//
// Sorting goes through AnalysisSortModel, which compares the raw values
// (point names as numbers where both are numbers, otherwise as texts).
#pragma once

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QString>
#include <span>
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

  // The text of a cell as the table shows it.
  QString text(int row, int column) const;
  // Whether row a comes before row b when the column is sorted upwards.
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
  bool shown(int row, int column) const;

  std::span<const AnalysisPoint> points_;
  std::span<const AnalysisRow> rows_;
  const std::vector<bool>* off_ = nullptr;
  bool fitted_ = false;
  int decimals_ = 4;
};

// Sorting by the raw values of AnalysisTableModel.
class AnalysisSortModel : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  explicit AnalysisSortModel(AnalysisTableModel* source, QObject* parent = nullptr);

 protected:
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

 private:
  AnalysisTableModel* source_;
};

// T, the test statistic, as the table writes it: two decimals, or, when it
// is too large to mean more than "far beyond any critical value" (the
// other points fit exactly), three significant digits with a power of ten.
QString statisticText(long double t);

}  // namespace tp
