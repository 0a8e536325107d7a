#include "ui/model_comparison_dock.h"

#include <QAction>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "diagnosis/comparison_table.h"

namespace tp {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

ModelComparisonDock::ModelComparisonDock(std::function<ControlPointSet()> set, std::function<long double()> alpha,
                                         std::function<int()> decimals, QWidget* parent)
    : QDockWidget(QString::fromUtf8("Porównanie modeli"), parent),
      set_(std::move(set)),
      alpha_(std::move(alpha)),
      decimals_(std::move(decimals)) {
  setObjectName("modelComparisonDock");
  compare_ = new QAction(QString::fromUtf8("Porównaj &modele"), this);
  compare_->setObjectName("compareModelsAction");
  compare_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
  compare_->setToolTip(QString::fromUtf8("Modele izometryczny, konforemne 1-3 i ogólno-wielomianowe 1-3 na punktach "
                                         "włączonych teraz: m0, RMS bez punktu, testy F i model zalecany"));
  connect(compare_, &QAction::triggered, this, &ModelComparisonDock::compare);

  auto* body = new QWidget(this);
  auto* layout = new QVBoxLayout(body);
  auto* button = new QToolButton(body);
  button->setDefaultAction(compare_);
  heading_ = new QLabel(QString::fromUtf8("Porównanie jeszcze nie wykonane."), body);
  heading_->setObjectName("comparisonHeading");
  heading_->setWordWrap(true);
  table_ = new QTableWidget(body);
  table_->setObjectName("comparisonTable");
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->verticalHeader()->setVisible(false);
  notes_ = new QLabel(body);
  notes_->setObjectName("comparisonNotes");
  notes_->setWordWrap(true);
  notes_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* top = new QHBoxLayout;
  top->addWidget(button);
  top->addWidget(heading_, 1);
  layout->addLayout(top);
  layout->addWidget(table_, 1);
  layout->addWidget(notes_);
  setWidget(body);
}

void ModelComparisonDock::compare() {
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  struct Restore {
    ~Restore() { QGuiApplication::restoreOverrideCursor(); }
  } restore;
  showComparison(compareModels(set_(), alpha_()));
  show();
  raise();
}

void ModelComparisonDock::showComparison(const ModelComparison& c) {
  shown_ = c;
  any_ = true;
  const ComparisonTable t = comparisonTable(c, decimals_());
  table_->clear();
  table_->setColumnCount(static_cast<int>(t.header.size()));
  table_->setRowCount(static_cast<int>(t.rows.size()));
  QStringList header;
  for (const std::string& h : t.header) header << q(h);
  table_->setHorizontalHeaderLabels(header);
  for (int r = 0; r < static_cast<int>(t.rows.size()); ++r) {
    for (int col = 0; col < static_cast<int>(t.rows[static_cast<std::size_t>(r)].size()); ++col) {
      auto* item = new QTableWidgetItem(q(t.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(col)]));
      if (col > 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      if (r == t.recommendedRow) {
        QFont f = item->font();
        f.setBold(true);
        item->setFont(f);
      }
      table_->setItem(r, col, item);
    }
  }
  table_->resizeColumnsToContents();
  heading_->setText(QString::fromUtf8("Punkty dostosowania: %1.  Zalecany model: %2")
                        .arg(c.points)
                        .arg(t.recommendedRow >= 0
                                 ? q(t.rows[static_cast<std::size_t>(t.recommendedRow)][0])
                                 : QString::fromUtf8("brak")));
  QStringList notes;
  for (const std::string& n : t.notes) notes << q(n);
  notes_->setText(notes.join('\n'));
}

void ModelComparisonDock::setOutOfDate() {
  if (!any_) return;
  heading_->setText(QString::fromUtf8("Nieaktualne: zmieniono wyłączenia punktów. Porównaj modele ponownie."));
}

}  // namespace tp
