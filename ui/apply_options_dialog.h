// The dialog "Transformuj plik" after the three files are chosen: it
// names them and holds the options of the application (apply_options.h),
// those the input does not take disabled.  "Transformuj" accepts it when
// the values make a request, otherwise a box says why and the dialog
// stays open.
#pragma once

#include <QDialog>

#include "ui/apply_options.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;

namespace tp {

class ApplyOptionsDialog : public QDialog {
  Q_OBJECT
 public:
  ApplyOptionsDialog(QWidget* parent, const std::string& transformation, const std::string& in, const std::string& out,
                     const ApplyOptionValues& values, const ApplyOptionScope& scope);

  // The values as the fields hold them, and the request they make (set
  // once the dialog is accepted).
  ApplyOptionValues values() const;
  const std::optional<ApplyRequest>& request() const { return request_; }

  void accept() override;

 private:
  std::string transformation_, in_, out_;
  ApplyOptionScope scope_;
  std::optional<ApplyRequest> request_;
  QLineEdit* resultCrs_;
  QButtonGroup* foreignLayers_;
  QLineEdit* xColumn_;
  QLineEdit* yColumn_;
  QLineEdit* margin_;
  QCheckBox* noExtrapolation_;
};

}  // namespace tp
