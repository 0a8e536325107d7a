// The two actions of the main window around saved transformations:
// "Transformuj plik..." applies one to a coordinate list or a vector
// dataset chosen with file dialogs (on a worker thread, with a progress
// dialog and a summary box), and "Zapisz transformację..." saves the
// transformation of the last run (enabled after a run that ended without
// errors).  The window adds them to its controls; the logic is in
// apply/apply_job.h and run/saved_run.h.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QObject>

#include "apply/apply_job.h"
#include "apply/saved_fit.h"
#include "run/work_files.h"
#include "ui/apply_options.h"

class QAction;
class QWidget;

namespace tp {

class ApplyActions : public QObject {
  Q_OBJECT
 public:
  // files() gives the working file set of the window (its folder is where
  // the dialogs start).
  ApplyActions(QWidget* window, std::function<const WorkFileSet&()> files);

  QAction* transformFile() const { return transformFile_; }
  QAction* saveTransformation() const { return saveTransformation_; }

  // After every run of the window: the record when the run ended without
  // errors, nothing otherwise (the save action is then disabled).
  void runEnded(std::optional<SavedFit> record);

  // The parts after the file dialogs (the tests call them): the request on
  // a worker thread, done(outcome) on the window's thread at its end; the
  // save to a path, returning the Polish reason of a failure or "".
  void startApply(const ApplyRequest& request, std::function<void(const ApplyOutcome&)> done);
  std::string saveTo(const std::string& path);
  // Before an application writes to out: true when nothing stands there,
  // or the user agrees to replace what does (a question naming every file
  // replaced, "Nie" the default).
  bool mayReplace(const std::string& out);

 private:
  void chooseAndApply();
  void chooseAndSave();
  void showOutcome(const ApplyOutcome& o);

  QWidget* window_;
  std::function<const WorkFileSet&()> files_;
  QAction* transformFile_;
  QAction* saveTransformation_;
  std::optional<SavedFit> record_;
  ApplyOptionValues options_;  // of the last application, for the next
  bool busy_ = false;
};

}  // namespace tp
