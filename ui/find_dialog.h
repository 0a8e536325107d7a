// The find dialog of the document window: modeless, one text field and a
// find button; it searches downwards, case-sensitive.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace tp {

class FindDialog : public QDialog {
  Q_OBJECT
 public:
  explicit FindDialog(QWidget* parent);
  QString findText() const;
  void setFindText(const QString& text);

 signals:
  // The find button was pressed.
  void find();

 private:
  QLineEdit* edit_;
  QPushButton* button_;
};

}  // namespace tp
