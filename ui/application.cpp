#include "ui/application.h"

#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>
#include <new>

#include "text/text_files.h"
#include "ui/message_boxes.h"
#include "ui/pictures.h"

namespace tp {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  // The program's name for the desktop: the window class (WM_CLASS
  // "transformacja", "Transformacja") and the desktop entry
  // transformacja.desktop, whose name "Transformacja płaska" is what a
  // task bar or menu shows.  No display name is set: Qt would append it
  // to every caption.
  setApplicationName("transformacja");
  setDesktopFileName("transformacja");
  setWindowIcon(applicationIcon());
  installPolishTranslations();
}

bool installPolishTranslations() {
  // The program speaks Polish whatever the user's locale.
  static QTranslator* translator = nullptr;
  if (translator) return true;
  auto* t = new QTranslator(qApp);
  if (!t->load(QLocale(QLocale::Polish, QLocale::Poland), "qtbase", "_",
               QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete t;
    return false;
  }
  QCoreApplication::installTranslator(t);
  translator = t;
  return true;
}

void reportCaughtException(std::exception_ptr error) {
  QString text;
  try {
    std::rethrow_exception(error);
  } catch (const std::bad_alloc&) {
    text = QString::fromUtf8("Zabrakło pamięci na wykonanie tej czynności.");
  } catch (const FileError& e) {
    text = shownQString(e.message());
  } catch (const std::exception& e) {
    text = QString::fromUtf8("Wystąpił nieoczekiwany błąd: %1").arg(QString::fromLocal8Bit(e.what()));
  } catch (...) {
    text = QString::fromUtf8("Wystąpił nieoczekiwany błąd.");
  }
  text += QString::fromUtf8("\nCzynność została przerwana; program działa dalej.");
  try {
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(kProgramCaption), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    execMessageBox(box);
  } catch (...) {
    // Not even the box could be shown: the program goes on without it.
  }
}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    reportCaughtException(std::current_exception());
    return true;
  }
}

}  // namespace tp
