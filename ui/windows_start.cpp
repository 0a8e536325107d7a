#include "ui/windows_start.h"

#include <QApplication>

#include "ui/main_window.h"
#include "ui/document_window.h"
#include "ui/pictures.h"

namespace tp {

int startWindows(int argc, char** argv, const std::optional<std::string>& folder) {
  QApplication app(argc, argv);
  // The program's name for the desktop: the window class and the desktop
  // entry, whose name "Transformacja plaska" is the title a task bar shows.
  // No display name is set, as Qt would append it to every caption.
  QApplication::setApplicationName("transformacja");
  QApplication::setDesktopFileName("transformacja");
  QApplication::setWindowIcon(applicationIcon());
  QApplication::setQuitOnLastWindowClosed(false);

  int status = 0;
  {
    TForm2 main(folder);
    QObject::connect(&main, &TForm2::closed, &app, &QApplication::quit);
    main.show();
    main.activateWindow();
    status = QApplication::exec();
    // The help windows closed with the main window are deleted here; the
    // document windows, hidden, are destroyed now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    destroyAllDocumentWindows();
  }
  return status;
}

}  // namespace tp
