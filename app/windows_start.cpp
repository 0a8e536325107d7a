#include "app/windows_start.h"

#include <QApplication>

#include "app/main_window.h"
#include "ui/document_window.h"
#include "ui/pictures.h"

namespace tp {

int startWindows(int argc, char** argv, const std::optional<std::string>& folder) {
  QApplication app(argc, argv);
  // The title of the program; the desktop entry carries it to the task bar
  // (a display name would be appended to every window caption).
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
    destroyAllDocumentWindows();
  }
  return status;
}

}  // namespace tp
