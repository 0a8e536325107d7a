#include "ui/message_boxes.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QTimer>

#include "run/work_files.h"

namespace tp {

namespace {

bool staysOnTop(const QWidget* w) { return w->isVisible() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

// A visible always-on-top window of the program (the active one when it
// is such), or nullptr.
QWidget* windowOnTop(const QWidget* except) {
  QWidget* active = QApplication::activeWindow();
  if (active && active != except && staysOnTop(active)) return active;
  QWidget* found = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != except && staysOnTop(w) && !qobject_cast<QMessageBox*>(w)) found = w;
  return found;
}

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
  if (!box.parentWidget()) {
    if (QWidget* active = QApplication::activeWindow()) {
      const Qt::WindowFlags flags = box.windowFlags();
      box.setParent(active, flags);
    }
  }
  // A window manager stacks a dialog with the window it belongs to: over
  // an always-on-top window it is made to belong to that window, and stays
  // on top itself.
  if (QWidget* top = windowOnTop(&box)) {
    if (box.parentWidget() != top) {
      const Qt::WindowFlags flags = box.windowFlags();
      box.setParent(top, flags);
    }
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  }
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(new QSpacerItem(captionRoom(box), 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0,
                  1, grid->columnCount());
  // Once shown, the box asks for the top and the focus: a window manager
  // places a new window under an always-on-top one otherwise.
  QTimer::singleShot(0, &box, [&box] {
    box.raise();
    box.activateWindow();
  });
  return box.exec();
}

QString shownQString(std::string_view bytes) { return QString::fromStdString(shownText(bytes)); }

}  // namespace tp
