#include "ui/apply_options_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ui/message_boxes.h"

namespace tp {

namespace {

QLabel* fileLabel(const std::string& path) {
  auto* l = new QLabel(shownQString(path));
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  l->setWordWrap(true);
  return l;
}

}  // namespace

ApplyOptionsDialog::ApplyOptionsDialog(QWidget* parent, const std::string& transformation, const std::string& in,
                                       const std::string& out, const ApplyOptionValues& values,
                                       const ApplyOptionScope& scope)
    : QDialog(parent), transformation_(transformation), in_(in), out_(out), scope_(scope) {
  setObjectName("ApplyOptionsDialog");
  setWindowTitle(QStringLiteral("Transformuj plik"));

  auto* files = new QFormLayout;
  files->addRow(QStringLiteral("Transformacja:"), fileLabel(transformation));
  files->addRow(QStringLiteral("Plik do przeliczenia:"), fileLabel(in));
  files->addRow(QStringLiteral("Plik wynikowy:"), fileLabel(out));

  resultCrs_ = new QLineEdit(QString::fromStdString(values.resultCrs));
  resultCrs_->setObjectName("resultCrs");
  resultCrs_->setPlaceholderText(QStringLiteral("zapisany w transformacji, np. EPSG:2177"));
  resultCrs_->setToolTip(QStringLiteral("Nadaje wynikowi układ (kod EPSG albo definicja PROJ); współrzędnych nie "
                                        "zmienia (--a_srs)"));

  auto* foreign = new QGroupBox(QStringLiteral("Warstwa w innym układzie niż pierwotny transformacji"));
  foreign->setObjectName("foreignLayers");
  auto* foreignLayout = new QVBoxLayout(foreign);
  foreignLayers_ = new QButtonGroup(this);
  const struct {
    const char* text;
    const char* name;
    ForeignLayerCrs value;
  } choices[] = {{"&odrzuć ją", "refuseForeign", ForeignLayerCrs::Refuse},
                 {"&przelicz ją najpierw do układu pierwotnego (--reproject-input)", "reprojectForeign",
                  ForeignLayerCrs::Reproject},
                 {"&traktuj jej współrzędne jak układu pierwotnego (--ignore-input-srs)", "ignoreForeign",
                  ForeignLayerCrs::Ignore}};
  for (const auto& c : choices) {
    auto* b = new QRadioButton(QString::fromUtf8(c.text));
    b->setObjectName(c.name);
    foreignLayers_->addButton(b, static_cast<int>(c.value));
    foreignLayout->addWidget(b);
  }
  foreignLayers_->button(static_cast<int>(values.foreignLayers))->setChecked(true);
  foreign->setEnabled(scope.foreignLayers);

  xColumn_ = new QLineEdit(QString::fromStdString(values.xColumn));
  xColumn_->setObjectName("xColumn");
  yColumn_ = new QLineEdit(QString::fromStdString(values.yColumn));
  yColumn_->setObjectName("yColumn");
  xColumn_->setPlaceholderText(QStringLiteral("X (na północ)"));
  yColumn_->setPlaceholderText(QStringLiteral("Y (na wschód)"));
  auto* columns = new QWidget;
  auto* columnsLayout = new QHBoxLayout(columns);
  columnsLayout->setContentsMargins(0, 0, 0, 0);
  columnsLayout->addWidget(xColumn_);
  columnsLayout->addWidget(yColumn_);
  columns->setToolTip(QStringLiteral("Kolumny współrzędnych pliku CSV; puste: kolumna WKT albo kolumny x i y "
                                     "(--xy-fields)"));

  margin_ = new QLineEdit(QString::fromStdString(values.margin));
  margin_->setObjectName("margin");
  margin_->setPlaceholderText(QStringLiteral("domyślnie 5% rozpiętości punktów"));
  margin_->setToolTip(QStringLiteral("Margines w metrach obszaru punktów dostosowania (--margin)"));
  noExtrapolation_ = new QCheckBox(QStringLiteral("Punkt poza obszarem punktów dostosowania jest &błędem"));
  noExtrapolation_->setObjectName("noExtrapolation");
  noExtrapolation_->setChecked(values.noExtrapolation);
  noExtrapolation_->setToolTip(QStringLiteral("Nic nie jest zapisane, gdy choć jeden punkt leży poza obszarem "
                                              "(--no-extrapolation)"));

  auto* options = new QFormLayout;
  auto* crsLabel = new QLabel(QStringLiteral("&Układ wyniku:"));
  crsLabel->setBuddy(resultCrs_);
  options->addRow(crsLabel, resultCrs_);
  auto* columnsLabel = new QLabel(QStringLiteral("&Kolumny X, Y (CSV):"));
  columnsLabel->setBuddy(xColumn_);
  options->addRow(columnsLabel, columns);
  auto* marginLabel = new QLabel(QStringLiteral("&Margines obszaru [m]:"));
  marginLabel->setBuddy(margin_);
  options->addRow(marginLabel, margin_);
  options->addRow(noExtrapolation_);
  resultCrs_->setEnabled(scope.resultCrs);
  crsLabel->setEnabled(scope.resultCrs);
  columns->setEnabled(scope.csvColumns);
  columnsLabel->setEnabled(scope.csvColumns);
  margin_->setEnabled(scope.area);
  marginLabel->setEnabled(scope.area);
  noExtrapolation_->setEnabled(scope.area);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Transformuj"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Anuluj"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(files);
  layout->addLayout(options);
  layout->addWidget(foreign);
  layout->addWidget(buttons);
  // The order of Tab is the order of the window.
  setTabOrder(resultCrs_, xColumn_);
  setTabOrder(xColumn_, yColumn_);
  setTabOrder(yColumn_, margin_);
  setTabOrder(margin_, noExtrapolation_);
}

ApplyOptionValues ApplyOptionsDialog::values() const {
  ApplyOptionValues v;
  v.resultCrs = resultCrs_->text().toStdString();
  v.foreignLayers = static_cast<ForeignLayerCrs>(foreignLayers_->checkedId());
  v.xColumn = xColumn_->text().toStdString();
  v.yColumn = yColumn_->text().toStdString();
  v.margin = margin_->text().toStdString();
  v.noExtrapolation = noExtrapolation_->isChecked();
  return v;
}

void ApplyOptionsDialog::accept() {
  ApplyRequestOrError r = buildApplyRequest(transformation_, in_, out_, values(), scope_);
  if (!r.request) {
    showMessage(this, QMessageBox::Warning, windowTitle(), QString::fromStdString(r.error));
    return;
  }
  request_ = std::move(r.request);
  QDialog::accept();
}

}  // namespace tp
