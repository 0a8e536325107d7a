#include "ui/activation.h"

#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>
#include <chrono>

#include "ui/modal_dialogs.h"

namespace tp {

namespace {

std::int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

ActivationWatcher::ActivationWatcher(QWidget* mainWindow) : QObject(mainWindow), main_(mainWindow) {
  connect(qApp, &QGuiApplication::focusWindowChanged, this, &ActivationWatcher::focusWindowChanged);
  qApp->installEventFilter(this);
  connect(&ModalDialogEvents::instance(), &ModalDialogEvents::closed, this, [this](QWidget* owner) {
    rule_.boxClosed(owner, nowMs());
  });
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
  const WindowRole role = roleOf(widget);
  const QWidget* owner = role == WindowRole::Modal && widget->parentWidget() ? widget->parentWidget()->window() : nullptr;
  const bool activation = rule_.focusTaken(role, widget, owner, nowMs());
  // The window manager gave the focus of a closed box to the window it
  // belonged to: back to the window the user was in.
  if (const void* back = rule_.takeGiveBack()) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w == back && w->isVisible()) w->activateWindow();
  }
  if (activation) emit activated();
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
