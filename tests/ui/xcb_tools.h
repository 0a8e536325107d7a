// What the tests on a real X server with a window manager (with_openbox.sh)
// use to act as a user and to see what the user sees: real key presses
// and clicks (xdotool), the window manager's records of the active window
// and of the stacking order (xprop), screenshots of the whole screen
// (import), and a focus request that survives a loaded machine.
#pragma once

#include <QApplication>
#include <QDir>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace tp::test {

inline QString runTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(10000)) return {};
  return QString::fromUtf8(p.readAllStandardOutput());
}

inline QList<WId> windowIds(const QString& xpropLine) {
  QList<WId> ids;
  static const QRegularExpression hex("0x[0-9a-fA-F]+");
  for (auto it = hex.globalMatch(xpropLine.section('#', 1)); it.hasNext();)
    ids << it.next().captured().toULongLong(nullptr, 16);
  return ids;
}

// The window the window manager holds active, and its windows from the
// bottom of the stack to the top.
inline WId activeWindow() {
  const QList<WId> ids = windowIds(runTool("xprop", {"-root", "_NET_ACTIVE_WINDOW"}));
  return ids.isEmpty() ? 0 : ids[0];
}
inline QList<WId> stacking() { return windowIds(runTool("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"})); }

// True when the window manager holds w active and stacks it above `below`.
inline bool activeAbove(QWidget* w, QWidget* below) {
  const QList<WId> s = stacking();
  return activeWindow() == w->winId() && s.indexOf(w->winId()) > s.indexOf(below->winId());
}

// Gives the window the focus as the window manager records it.  The X
// server takes a focus request only with a time later than the last one
// it granted; on a loaded machine the request can carry an older time, so
// it is repeated after a property change of the window (which brings the
// server's current time).
inline bool activate(QWidget* w) {
  const auto focused = [w] { return activeWindow() == w->winId() && w->isActiveWindow(); };
  for (int attempt = 0; attempt < 10; ++attempt) {
    w->raise();
    w->activateWindow();
    if (QTest::qWaitFor(focused, 1000)) return true;
    const QString title = w->windowTitle();
    w->setWindowTitle(title + " ");
    w->setWindowTitle(title);
  }
  return focused();
}

// Real key presses to the window that has the X focus, and text typed.
inline void keys(const QStringList& args) { runTool("xdotool", QStringList{"key", "--clearmodifiers"} + args); }
inline void type(const QString& text) { runTool("xdotool", {"type", "--delay", "40", text}); }

// A real click of the left button in the middle of a control, at the
// screen's own pixels (QT_SCALE_FACTOR makes Qt's larger).  (The pointer
// is moved without --sync, which waits for ever when the pointer stands
// there already.)
inline void click(QWidget* control) {
  const QPoint at = control->mapToGlobal(control->rect().center()) * control->devicePixelRatioF();
  runTool("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()), "sleep", "0.1", "click", "1"});
}

// The whole screen into a PNG in the current folder (for the eye of the
// reader of the test's log).
inline void screenshot(const QString& name) {
  runTool("import", {"-window", "root", QDir::currentPath() + "/" + name + ".png"});
}

// The widget of the program that holds the keyboard focus, by its object
// name (or its class where it has none).
inline QString focusName() {
  QWidget* f = QApplication::focusWidget();
  if (!f) return QStringLiteral("(none)");
  return f->objectName().isEmpty() ? QString::fromUtf8(f->metaObject()->className()) : f->objectName();
}

}  // namespace tp::test
