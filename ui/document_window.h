// The document window: a plain-text editor for the files of the working
// folder and any other text file.
#pragma once

#include <QFont>
#include <QMainWindow>
#include <QPointer>
#include <QTextDocument>

#include "text/document_codec.h"

class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPrinter;
class QPushButton;
class QSlider;
class QToolButton;

namespace tp {

class FindDialog;

class TForm4 : public QMainWindow {
  Q_OBJECT
 public:
  explicit TForm4(QWidget* parent = nullptr);
  ~TForm4() override;

  // The caption: the path of the file shown (the window's only record of
  // it), as the user sees it.
  QString caption() const { return caption_; }
  void setCaption(const QString& caption);
  TextEncoding encoding() const { return encoding_; }
  bool isModified() const;
  QPlainTextEdit* editor() const { return Memo1; }
  const QFont& textFont() const { return textFont_; }
  const QTextDocument& printCopy() const { return r1_; }

  // Reads the file of a shown path into the text; on failure shows the
  // error box and returns false, leaving text and caption as they were.
  bool loadFile(const QString& shownPath);
  // Writes the text to a shown path, replacing the file atomically; on
  // failure shows the error box with the system's reason and returns
  // false (the old file stays whole).
  bool writeFile(const QString& shownPath);

  // The close prompt: true when the window was hidden, false when it
  // stays open (Cancel, or a failed save).
  bool closePrompt();

  // The search for the find dialog's text (handler of its find button).
  void asqwe();
  // Enter in the size box.
  void tek();
  // Printing after the print dialog: the print copy on the printer, the
  // job titled with the file-name part of the caption.
  void preparePrintCopy();
  void printPrintCopy(QPrinter& printer);

  FindDialog* findDialog();

 public slots:
  void fileNew();
  void fileOpen();
  bool fileSave();
  bool fileSaveAs();
  void filePrint();
  void editUndoMarked();  // toolbar and "Edycja": undo, then set the modified flag
  void editUndo();        // pop-up menu: undo
  void editCut();
  void editCopy();
  void editPaste();
  void searchOpen();
  void boldToggle();
  void fontChoose();
  void TrackBar1Change(int position);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void createControls();
  void applyTextFont(const QFont& font);
  void setText(const QString& text);
  QString text() const;
  void reportFileError(const QString& what, const QString& shownPath, const QString& reason);

  QString caption_;
  TextEncoding encoding_ = TextEncoding::Windows1250;
  bool madeWithNew_ = false;  // Save goes through the save dialog
  QFont textFont_;
  QFont fontDialogChoice_;  // the font dialog starts with its own last choice
  QTextDocument r1_;        // the print copy, never shown

  QPlainTextEdit* Memo1 = nullptr;
  QSlider* TrackBar1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QPushButton* SpeedButton12 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QPointer<FindDialog> FindDialog1;
};

// Creates a document window for a shown path, loads the file if it
// exists (otherwise the text is one line holding one blank), shows the
// window and clears the modified flag.  A file that exists but cannot be
// read opens no window (nullptr).
TForm4* OpenInDocumentWindow(const QString& path);

// Every document window created so far and not destroyed.
QList<TForm4*> documentWindows();
// Runs the close prompt of each visible document window with unsaved
// changes; false when one of them stays open.
bool promptForUnsavedDocuments();
// Hides every document window (the program ends).
void hideAllDocumentWindows();
// Destroys every document window.
void destroyAllDocumentWindows();

}  // namespace tp
