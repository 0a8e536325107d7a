// The application object of the windows: the program's names for the
// desktop, Qt's own texts in Polish, and one place where every exception
// of a window's handler is caught.
#pragma once

#include <QApplication>

#include "ui/guarded.h"

namespace tp {

class Application : public QApplication {
 public:
  Application(int& argc, char** argv);

  // Delivers every event; an exception that a handler lets out is shown
  // in a Polish message box and the program goes on with the next event.
  bool notify(QObject* receiver, QEvent* event) override;
};

// Loads Qt's Polish translations (qtbase_pl.qm) into the application, so
// that standard buttons read "Tak", "Nie", "Anuluj" and the file, print
// and font dialogs are Polish.  False when the translations are missing.
bool installPolishTranslations();


}  // namespace tp
