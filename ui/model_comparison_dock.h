// The comparison of the models in the analysis window: a dock with the
// table of the candidates (diagnosis/comparison_table.h) on the control
// points switched on now, the F-tests and the recommended model with its
// reasons.  "Porównaj modele" (Ctrl+M) fits the candidates afresh; the
// window's switches made since make the table out of date, which its
// heading says.
#pragma once

#include <functional>

#include <QDockWidget>

#include "diagnosis/model_comparison.h"
#include "points/control_points.h"

class QAction;
class QLabel;
class QTableWidget;

namespace tp {

class ModelComparisonDock : public QDockWidget {
  Q_OBJECT
 public:
  // set(): the window's set with its switches; alpha(): the level of the
  // point tests; decimals(): of the metres.
  ModelComparisonDock(std::function<ControlPointSet()> set, std::function<long double()> alpha,
                      std::function<int()> decimals, QWidget* parent);

  QAction* compareAction() const { return compare_; }
  // Fits the candidates on the window's set now and shows them.
  void compare();
  // Shows a comparison made elsewhere (the run's).
  void showComparison(const ModelComparison& c);
  // The switches changed: the table no longer shows the points used.
  void setOutOfDate();

  QTableWidget* table() const { return table_; }
  const ModelComparison& comparison() const { return shown_; }

 private:
  std::function<ControlPointSet()> set_;
  std::function<long double()> alpha_;
  std::function<int()> decimals_;
  QAction* compare_ = nullptr;
  QLabel* heading_ = nullptr;
  QTableWidget* table_ = nullptr;
  QLabel* notes_ = nullptr;
  ModelComparison shown_;
  bool any_ = false;
};

}  // namespace tp
