#include "ui/windows_start.h"

#include <QApplication>

#include "ui/application.h"
#include "ui/main_window.h"
#include "ui/document_window.h"

namespace tp {

int startWindows(int argc, char** argv, const std::optional<std::string>& folder) {
  Application app(argc, argv);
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
