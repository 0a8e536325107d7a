#include "ui/find_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tp {

FindDialog::FindDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("FindDialog1");
  setWindowTitle(QString::fromUtf8("Znajdź"));
  setModal(false);
  auto* layout = new QHBoxLayout(this);
  auto* caption = new QLabel(QString::fromUtf8("Znajdź:"), this);
  edit_ = new QLineEdit(this);
  edit_->setObjectName("FindText");
  edit_->setMinimumWidth(220);
  caption->setBuddy(edit_);
  button_ = new QPushButton(QString::fromUtf8("Znajdź &następny"), this);
  button_->setObjectName("FindButton");
  button_->setDefault(true);
  button_->setEnabled(false);
  layout->addWidget(caption);
  layout->addWidget(edit_, 1);
  layout->addWidget(button_);
  connect(edit_, &QLineEdit::textChanged, this, [this](const QString& t) { button_->setEnabled(!t.isEmpty()); });
  connect(button_, &QPushButton::clicked, this, &FindDialog::find);
}

QString FindDialog::findText() const { return edit_->text(); }

void FindDialog::setFindText(const QString& text) { edit_->setText(text); }

}  // namespace tp
