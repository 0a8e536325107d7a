// The document window: a plain-text editor for the files of the working
// folder and any other text file.
#pragma once

#include <QFont>
#include <QMainWindow>
#include <QPointer>
#include <QTextDocument>
#include <string>

#include "text/document_codec.h"
#include "ui/document_registry.h"

class QAction;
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
  // it), as the user sees it.  The path itself is kept as the file system
  // names it, so that a folder whose name is no UTF-8 is opened and saved
  // by its own bytes.
  QString caption() const { return caption_; }
  void setCaption(const QString& caption);
  const std::string& path() const { return path_; }
  void setPath(const std::string& path);
  TextEncoding encoding() const { return file_.encoding; }
  bool isModified() const;
  QPlainTextEdit* editor() const { return Memo1; }
  const QFont& textFont() const { return textFont_; }
  const QTextDocument& printCopy() const { return r1_; }

  // Reads the file of a path into the text; only a regular file is read
  // (a FIFO or a device is refused as the run refuses it).  On failure
  // shows the error box and returns false, leaving text and caption as
  // they were.
  bool loadFile(const QString& path);
  bool loadPath(const std::string& path);
  // Writes the text to a path by the rules of every file the program
  // writes (text/output_file.h: a new file put under the name where the
  // folder allows it, in place otherwise).  A Windows-1250 text with
  // characters the code page lacks is written only when the user agrees.
  // On failure shows the error box with the system's reason and returns
  // false (the old file stays whole).
  bool writeFile(const QString& path);
  bool writePath(const std::string& path);

  // Selects the line of a point of a coordinate list (its name as the
  // lists hold it, Windows-1250 bytes, read as this text was read) and
  // scrolls to it; false when no line holds the point.
  bool showPoint(const std::string& name);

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
  // The actions shared by menu, toolbar, pop-up menu and shortcut keys.
  struct Actions {
    QAction *fileNew, *fileOpen, *fileSave, *fileSaveAs, *filePrint, *fileExit;
    QAction *undo, *cut, *copy, *paste, *find, *findNext;
    // Keys of the toolbar's own commands and of the menu bar.
    QAction *bold, *font, *larger, *smaller, *menuBar;
  };
  const Actions& actions() const { return actions_; }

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
  void searchNext();  // F3: the next match of the find dialog's text
  void boldToggle();
  void fontChoose();
  void TrackBar1Change(int position);
  void fontLarger();   // the slider one step up
  void fontSmaller();  // and down

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void createControls();
  void createActions();
  bool confirmEncodable();
  // The window is closed for good: its text and the find dialog go.
  void release();
  void applyTextFont(const QFont& font);
  void setText(const QString& text);
  QString text() const;
  void reportFileError(const QString& text);

  QString caption_;
  std::string path_;
  // The file as it was read or last saved, so that a save keeps what the
  // user did not touch (text/document_codec.h); none after New.
  DocumentText file_;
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
  Actions actions_{};
};

}  // namespace tp
