#include "ui/message_boxes.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

#include "run/work_files.h"
#include "ui/modal_dialogs.h"

namespace tp {

namespace {

// Room for the caption as a window manager draws it: the title font is
// commonly a bold one a little larger than the dialog's, and icon and
// buttons take about 150 pixels beside it.
int captionRoom(const QMessageBox& box) {
  QFont f = box.font();
  f.setBold(true);
  f.setPointSizeF(f.pointSizeF() > 0 ? f.pointSizeF() * 1.25 : 12);
  return QFontMetrics(f).horizontalAdvance(box.windowTitle()) + 150;
}

}  // namespace

int execMessageBox(QMessageBox& box) {
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(new QSpacerItem(captionRoom(box), 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0,
                  1, grid->columnCount());
  return execDialog(box);
}

int showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text,
                QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton) {
  QMessageBox box(icon, caption, text, buttons, parent);
  box.setTextFormat(Qt::PlainText);
  if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
  return execMessageBox(box);
}

QString shownQString(std::string_view bytes) { return QString::fromStdString(shownText(bytes)); }

}  // namespace tp
