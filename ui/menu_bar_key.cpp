#include "ui/menu_bar_key.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

namespace tp {

QAction* addMenuBarKey(QMainWindow* window) {
  auto* action = new QAction(QStringLiteral("Menu"), window);
  action->setShortcut(QKeySequence(Qt::Key_F10));
  window->addAction(action);
  // The control that had the focus when F10 opened the menus.
  auto back = std::make_shared<QPointer<QWidget>>();
  QObject::connect(action, &QAction::triggered, window, [window, back] {
    const QList<QAction*> menus = window->menuBar()->actions();
    if (menus.isEmpty()) return;
    *back = QApplication::focusWidget();
    window->menuBar()->setActiveAction(menus.front());
  });
  // A menu closes: when no other one has opened meanwhile (the arrows
  // pass from one to the next), the focus goes back.
  for (QAction* m : window->menuBar()->actions()) {
    if (!m->menu()) continue;
    QObject::connect(m->menu(), &QMenu::aboutToHide, window, [window, back] {
      QTimer::singleShot(0, window, [window, back] {
        if (!*back || QApplication::activePopupWidget()) return;
        QWidget* to = *back;
        back->clear();
        window->menuBar()->setActiveAction(nullptr);
        to->setFocus(Qt::MenuBarFocusReason);
      });
    });
  }
  return action;
}

}  // namespace tp
