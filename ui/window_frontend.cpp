#include "ui/window_frontend.h"

#include <QGuiApplication>
#include <QMessageBox>

#include "ui/main_window.h"
#include "ui/message_boxes.h"

namespace tp {

void MainWindowFrontend::setMonitorLine(int line, const std::string& text) {
  window_.setMonitorLine(line, QString::fromStdString(text));
}

void MainWindowFrontend::setErrorPanelVisible(bool visible) { window_.setErrorPanelVisible(visible); }

void MainWindowFrontend::showMessage(MessageKind kind, const std::string& caption, const std::string& text) {
  if (!notices_.empty()) {
    std::string all;
    for (const std::string& n : notices_) all += (all.empty() ? "" : "\n\n") + n;
    notices_.clear();
    showBox(QMessageBox::Warning, "Ostrzeżenia", all);
  }
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  if (kind == MessageKind::Error)
    icon = QMessageBox::Critical;
  else if (caption == "Information")
    icon = QMessageBox::Information;
  showBox(icon, caption, text);
}

void MainWindowFrontend::showBox(QMessageBox::Icon icon, const std::string& caption, const std::string& text) {
  // Paths in the text keep the bytes of a folder whose name is no UTF-8.
  QMessageBox box(icon, shownQString(caption), shownQString(text), QMessageBox::Ok, &window_);
  box.setTextFormat(Qt::PlainText);
  const bool waiting = QGuiApplication::overrideCursor() != nullptr;
  if (waiting) QGuiApplication::restoreOverrideCursor();
  execMessageBox(box);
  if (waiting) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void MainWindowFrontend::notice(const std::string& text) { notices_.push_back(text); }

void MainWindowFrontend::markResultPanelsWritten() { window_.markResultPanelsWritten(); }

}  // namespace tp
