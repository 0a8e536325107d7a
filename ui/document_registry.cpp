#include "ui/document_registry.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QPointer>

#include "text/text_files.h"
#include "ui/document_window.h"
#include "ui/find_dialog.h"

namespace tp {

namespace {

QList<QPointer<TForm4>>& registry() {
  static QList<QPointer<TForm4>> windows;
  return windows;
}

}  // namespace

void registerDocumentWindow(TForm4* w) { registry().append(w); }

void unregisterDocumentWindow(TForm4* w) {
  registry().removeAll(QPointer<TForm4>());
  registry().removeAll(w);
}

TForm4* openDocumentPath(const std::string& path) {
  auto* w = new TForm4;
  w->setPath(path);
  if (shownPathExists(path)) {
    if (!w->loadPath(path)) {
      delete w;
      return nullptr;
    }
  } else {
    w->editor()->setPlainText(" ");
  }
  if (!w->isVisible()) w->show();
  w->editor()->document()->setModified(false);
  return w;
}

TForm4* OpenInDocumentWindow(const QString& path) { return openDocumentPath(QFile::encodeName(path).toStdString()); }

QList<TForm4*> documentWindows() {
  QList<TForm4*> list;
  for (const QPointer<TForm4>& p : registry())
    if (p) list.append(p.data());
  return list;
}

bool promptForUnsavedDocuments() {
  for (TForm4* w : documentWindows())
    if (w->isVisible() && w->isModified() && !w->closePrompt()) return false;
  return true;
}

void hideAllDocumentWindows() {
  for (TForm4* w : documentWindows()) {
    for (FindDialog* d : w->findChildren<FindDialog*>()) d->hide();
    w->hide();
  }
}

void destroyAllDocumentWindows() {
  const QList<TForm4*> list = documentWindows();
  for (TForm4* w : list) delete w;
}

}  // namespace tp
