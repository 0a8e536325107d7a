#include "ui/activation.h"

#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace tp {

ActivationWatcher::ActivationWatcher(QWidget* mainWindow) : QObject(mainWindow), main_(mainWindow) {
  connect(qApp, &QGuiApplication::focusWindowChanged, this, &ActivationWatcher::focusWindowChanged);
  qApp->installEventFilter(this);
}

ActivationWatcher::~ActivationWatcher() {
  if (qApp) qApp->removeEventFilter(this);
}

WindowRole ActivationWatcher::roleOf(QWidget* window) const {
  if (window == main_) return WindowRole::Main;
  if (window->isModal() || window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip)
    return WindowRole::Modal;
  return WindowRole::Modeless;
}

void ActivationWatcher::focusWindowChanged(QWindow* window) {
  if (!window || !main_) return;  // no window of the program has the focus
  QWidget* widget = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowHandle() == window) widget = w;
  if (!widget) return;
  if (rule_.focusTaken(roleOf(widget), widget)) emit activated();
}

bool ActivationWatcher::eventFilter(QObject* watched, QEvent* event) {
  // A click into the main window while another window of the program has
  // the focus activates the main window before the click acts.
  if (event->type() == QEvent::MouseButtonPress && main_ && watched->isWidgetType()) {
    auto* w = static_cast<QWidget*>(watched);
    if (w->window() == main_ && !QApplication::activeModalWidget() && !QApplication::activePopupWidget() &&
        rule_.mainWindowClicked(main_.data())) {
      main_->activateWindow();
      emit activated();
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace tp
