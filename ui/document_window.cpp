#include "ui/guarded.h"
#include "ui/document_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolBar>
#include <QToolButton>

#include "run/work_files.h"
#include "text/cp1250.h"
#include "text/text_files.h"
#include "ui/document_logic.h"
#include "ui/menu_bar_key.h"
#include "ui/message_boxes.h"
#include "ui/modal_dialogs.h"
#include "ui/find_dialog.h"
#include "ui/fonts.h"
#include "ui/pictures.h"
#include "ui/screen_fit.h"

namespace tp {

namespace {


QWidget* gap(QWidget* parent, int width) {
  auto* w = new QWidget(parent);
  w->setFixedSize(width, 1);
  return w;
}

}  // namespace

TForm4::TForm4(QWidget* parent) : QMainWindow(parent) {
  registerDocumentWindow(this);
  createActions();
  createControls();
}

TForm4::~TForm4() { unregisterDocumentWindow(this); }

void TForm4::createActions() {
  auto make = [this](const char* text, const char* hint, QKeySequence key, auto slot) {
    auto* a = new QAction(QString::fromUtf8(text), this);
    if (hint) a->setToolTip(QString::fromUtf8(hint));
    if (!key.isEmpty()) a->setShortcut(key);
    connect(a, &QAction::triggered, this, guarded(this, slot));
    return a;
  };
  Actions& a = actions_;
  a.fileNew = make("&Nowy", "Nowy plik", QKeySequence::New, &TForm4::fileNew);
  a.fileOpen = make("&Otwórz...", "Otwórz zbiór", QKeySequence::Open, &TForm4::fileOpen);
  a.fileSave = make("&Zapisz", "Zapisz plik", QKeySequence::Save, &TForm4::fileSave);
  a.fileSaveAs = make("Zapisz &jako...", nullptr, QKeySequence(), &TForm4::fileSaveAs);
  a.filePrint = make("&Drukuj...", "Drukuj plik", QKeySequence::Print, &TForm4::filePrint);
  a.fileExit = make("W&yjście", nullptr, QKeySequence(), &TForm4::close);
  a.undo = make("Cofnij", "Cofanie o 1 krok", QKeySequence::Undo, &TForm4::editUndoMarked);
  a.cut = make("&Wytnij", "Wytnij zaznaczony tekst", QKeySequence(), &TForm4::editCut);
  a.copy = make("&Kopiuj", "Kopiuj do schowka", QKeySequence(), &TForm4::editCopy);
  a.paste = make("Wkl&ej", "Wklej ze schowka", QKeySequence(), &TForm4::editPaste);
  a.find = make("Znajdź...", "Szukaj ciągu znaków", QKeySequence::Find, &TForm4::searchOpen);
  a.findNext = make("Znajdź następny", nullptr, QKeySequence(Qt::Key_F3), &TForm4::searchNext);
  a.fileNew->setIcon(toolIcon(ToolPicture::Sheet));
  a.fileOpen->setIcon(toolIcon(ToolPicture::OpenFolder));
  a.fileSave->setIcon(toolIcon(ToolPicture::Floppy));
  a.filePrint->setIcon(toolIcon(ToolPicture::Printer));
  a.find->setIcon(toolIcon(ToolPicture::PointingHand));
  a.cut->setIcon(toolIcon(ToolPicture::Scissors));
  a.copy->setIcon(toolIcon(ToolPicture::TwoPages));
  a.paste->setIcon(toolIcon(ToolPicture::Clipboard));
  a.undo->setIcon(toolIcon(ToolPicture::CurvedArrow));
  // F3 has no menu item of its own; it acts wherever the window has the focus.
  addAction(a.findNext);
  // The commands of the toolbar alone, and the menu bar, for the keyboard.
  a.bold = make("Pogrubienie", nullptr, QKeySequence(Qt::CTRL | Qt::Key_B), &TForm4::boldToggle);
  a.font = make("Czcionka...", nullptr, QKeySequence(Qt::CTRL | Qt::Key_D), &TForm4::fontChoose);
  a.larger = make("Większe znaki", nullptr, QKeySequence(Qt::CTRL | Qt::Key_Plus), &TForm4::fontLarger);
  a.larger->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
  a.smaller = make("Mniejsze znaki", nullptr, QKeySequence(Qt::CTRL | Qt::Key_Minus), &TForm4::fontSmaller);
  addActions({a.bold, a.font, a.larger, a.smaller});
}

void TForm4::createControls() {
  setObjectName("Form4");
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setWindowIcon(applicationIcon());
  setFont(sansSerifFont(11));
  setCaption("Nowy dokument");

  // Menus: "Plik", "Edycja", "Znajdź", over the shared actions.
  const Actions& a = actions_;
  // The ampersands give the menus their access letters (Alt+P, Alt+E,
  // Alt+Z); F10 opens the first menu.
  QMenu* file = menuBar()->addMenu("&Plik");
  file->addActions({a.fileNew, a.fileOpen, a.fileSave, a.fileSaveAs, a.filePrint, a.fileExit});
  QMenu* edit = menuBar()->addMenu("&Edycja");
  edit->addActions({a.undo, a.cut, a.copy, a.paste});
  QMenu* find = menuBar()->addMenu(QString::fromUtf8("&Znajdź"));
  find->addAction(a.find);
  actions_.menuBar = addMenuBarKey(this);

  // The toolbar, 29 pixels high, buttons 23 pixels high.
  QToolBar* bar = addToolBar("ToolBar1");
  bar->setObjectName("ToolBar1");
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->setFixedHeight(29);
  bar->setIconSize(QSize(16, 16));
  bar->setContentsMargins(0, 0, 0, 0);
  bar->layout()->setSpacing(0);
  auto button = [bar](const char* name) {
    auto* b = new QToolButton(bar);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setFixedSize(23, 23);
    bar->addWidget(b);
    return b;
  };
  // A button of an action shows the action's picture and hint.
  auto speed = [&button](const char* name, QAction* action) { button(name)->setDefaultAction(action); };
  // A button of its own.
  auto own = [this, &button](const char* name, ToolPicture picture, const char* hint, auto slot) {
    QToolButton* b = button(name);
    b->setIcon(toolIcon(picture));
    b->setToolTip(QString::fromUtf8(hint));
    connect(b, &QToolButton::clicked, this, guarded(this, slot));
    return b;
  };
  bar->addWidget(gap(bar, 8));
  speed("SpeedButton4", a.fileNew);
  bar->addWidget(gap(bar, 8));
  speed("SpeedButton3", a.fileOpen);
  speed("SpeedButton1", a.fileSave);
  bar->addWidget(gap(bar, 8));
  speed("SpeedButton2", a.filePrint);
  bar->addWidget(gap(bar, 8));
  speed("SpeedButton5", a.find);
  bar->addWidget(gap(bar, 8));
  speed("SpeedButton8", a.cut);
  speed("SpeedButton9", a.copy);
  speed("SpeedButton10", a.paste);
  bar->addWidget(gap(bar, 8));
  speed("SpeedButton7", a.undo);
  bar->addWidget(gap(bar, 18));
  own("SpeedButton6", ToolPicture::TwoLettersA, "font = [ Bold ]", &TForm4::boldToggle);

  TrackBar1 = new QSlider(Qt::Horizontal, bar);
  TrackBar1->setObjectName("TrackBar1");
  TrackBar1->setRange(5, 20);
  TrackBar1->setValue(8);
  TrackBar1->setTickInterval(3);
  TrackBar1->setTickPosition(QSlider::TicksBelow);
  TrackBar1->setPageStep(3);
  TrackBar1->setStatusTip(QString::fromUtf8("Ustaw wielkość znaków"));
  TrackBar1->setFixedSize(150, 23);
  bar->addWidget(TrackBar1);
  connect(TrackBar1, &QSlider::valueChanged, this, guarded(this, &TForm4::TrackBar1Change));

  Edit1 = new QLineEdit("8", bar);
  Edit1->setObjectName("Edit1");
  Edit1->setStatusTip("Wielko");
  Edit1->setFixedSize(22, 21);
  Edit1->setTextMargins(0, 0, 0, 0);
  bar->addWidget(Edit1);
  Edit1->installEventFilter(this);

  own("SpeedButton11", ToolPicture::LetterB, "font [do druku]", &TForm4::fontChoose)->setFixedSize(25, 23);
  bar->addWidget(gap(bar, 18));

  SpeedButton12 = new QPushButton("ZAMKNIJ", bar);
  SpeedButton12->setObjectName("SpeedButton12");
  SpeedButton12->setFont(systemFont(13, true));
  SpeedButton12->setFixedSize(106, 23);
  SpeedButton12->setAutoDefault(true);  // Enter presses it when it has the focus
  bar->addWidget(SpeedButton12);
  connect(SpeedButton12, &QPushButton::clicked, this, guarded(this, &TForm4::close));

  // The text.
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  {
    // The selection stays visible when the text loses the focus.
    QPalette pal = Memo1->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 pal.color(QPalette::Active, QPalette::HighlightedText));
    Memo1->setPalette(pal);
  }
  setCentralWidget(Memo1);
  // The text has the focus when the window opens; Tab in it is a
  // character, Ctrl+Tab goes on to the toolbar.
  Memo1->setFocus();
  Memo1->installEventFilter(this);
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  // The pop-up's Undo leaves the modified flag to the text control, so it
  // is an action of its own; the others are the shared ones.
  PopupMenu1->addAction(QString::fromUtf8("Cofnij"), this, guarded(this, &TForm4::editUndo));
  PopupMenu1->addActions({a.cut, a.copy, a.paste});
  Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Memo1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu1->popup(Memo1->mapToGlobal(at)); });

  // Courier New, 8 points (11 pixels on a 96 dpi screen).
  QFont f = courierFont(11);
  f.setPointSize(8);
  applyTextFont(f);
  fontDialogChoice_ = sansSerifFont(11);
  fontDialogChoice_.setPointSize(8);

  // The print copy: Courier New, 15 pixels (11 points), rich text.
  QFont printFont = courierFont(15);
  printFont.setPointSize(11);
  r1_.setDefaultFont(printFont);

  // 642 x 531 outside, centred on the screen; on a smaller screen within it.
  QPoint centre(0, 0);
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    const QRect a = s->availableGeometry();
    centre = QPoint(a.x() + (a.width() - 642) / 2, a.y() + (a.height() - 531) / 2);
  }
  placeOnScreen(this, centre, QSize(632, 502), false);
  keepOnScreen(this, centre, QSize(632, 502), false);
}

void TForm4::setCaption(const QString& caption) {
  caption_ = caption;
  path_ = QFile::encodeName(caption).toStdString();
  setWindowTitle(caption);
}

void TForm4::setPath(const std::string& path) {
  path_ = path;
  caption_ = shownQString(path);
  setWindowTitle(caption_);
}

bool TForm4::isModified() const { return Memo1->document()->isModified(); }

void TForm4::applyTextFont(const QFont& font) {
  textFont_ = font;
  Memo1->setFont(font);
  Memo1->document()->setDefaultFont(font);
}

void TForm4::setText(const QString& text) { Memo1->setPlainText(text); }

QString TForm4::text() const {
  // The raw text keeps no-break spaces; paragraph and line separators
  // are line breaks.
  QString t = Memo1->document()->toRawText();
  t.replace(QChar::ParagraphSeparator, QChar('\n'));
  t.replace(QChar::LineSeparator, QChar('\n'));
  return t;
}

void TForm4::release() {
  if (FindDialog1) FindDialog1->close();
  // A closed window is never shown again: its text and undo steps go now
  // rather than with the program.
  Memo1->document()->clear();
  Memo1->document()->clearUndoRedoStacks();
  r1_.clear();
}

bool TForm4::closePrompt() {
  if (!isModified()) {
    hide();
    release();
    return true;
  }
  QMessageBox box(QMessageBox::NoIcon, "Kolven", QString::fromUtf8("Czy zapisać zmiany ?"),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
  box.setDefaultButton(QMessageBox::Yes);
  switch (execMessageBox(box)) {
    case QMessageBox::Yes:
      if (!fileSave()) return false;
      Memo1->document()->setModified(false);
      hide();
      release();
      return true;
    case QMessageBox::No:
      Memo1->document()->setModified(false);
      hide();
      release();
      return true;
    default:
      return false;
  }
}

void TForm4::closeEvent(QCloseEvent* event) {
  // The prompt hides the window itself; the window is not destroyed.
  event->ignore();
  closePrompt();
}

void TForm4::editUndoMarked() {
  Memo1->undo();
  Memo1->document()->setModified(true);
}

void TForm4::editUndo() { Memo1->undo(); }
void TForm4::editCut() { Memo1->cut(); }
void TForm4::editCopy() { Memo1->copy(); }
void TForm4::editPaste() { Memo1->paste(); }

FindDialog* TForm4::findDialog() {
  if (!FindDialog1) {
    FindDialog1 = new FindDialog(this);
    connect(FindDialog1, &FindDialog::find, this, guarded(this, &TForm4::asqwe));
  }
  return FindDialog1;
}

void TForm4::searchOpen() {
  FindDialog* d = findDialog();
  d->show();
  d->raise();
  d->activateWindow();
}

void TForm4::searchNext() {
  if (FindDialog1 && !FindDialog1->findText().isEmpty())
    asqwe();
  else
    searchOpen();
}

void TForm4::asqwe() {
  // The text takes the focus back from the find dialog, in its window.
  activateWindow();
  Memo1->setFocus();
  const QString wanted = FindDialog1 ? FindDialog1->findText() : QString();
  QTextCursor sel = Memo1->textCursor();
  QString selected = sel.selectedText();
  selected.replace(QChar::ParagraphSeparator, QChar('\n'));
  const qsizetype start = searchStart(selected, sel.selectionStart(), wanted);
  const std::optional<qsizetype> at = findForward(text(), wanted, start);
  if (!at) {
    QMessageBox box(QMessageBox::NoIcon, "Informacja", QString::fromUtf8("Nie można odnaleźć łańcucha"),
                    QMessageBox::Ok, this);
    execMessageBox(box);
    activateWindow();
    Memo1->setFocus();
    return;
  }
  Memo1->setFocus();
  QTextCursor c(Memo1->document());
  c.setPosition(static_cast<int>(*at));
  c.setPosition(static_cast<int>(*at + wanted.size()), QTextCursor::KeepAnchor);
  Memo1->setTextCursor(c);
}

bool TForm4::showPoint(const std::string& name) {
  const QString wanted =
      file_.encoding == TextEncoding::Utf8 ? QString::fromStdString(name) : QString::fromStdString(cp1250ToUtf8(name));
  const std::optional<int> line = pointLine(text(), wanted);
  if (!line) return false;
  const QTextBlock block = Memo1->document()->findBlockByNumber(*line);
  QTextCursor c(block);
  c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  Memo1->setTextCursor(c);
  Memo1->centerCursor();
  return true;
}

void TForm4::tek() {
  const SizeEntry e = sizeEntry(Edit1->text(), TrackBar1->minimum(), TrackBar1->maximum());
  switch (e.action) {
    case SizeEntry::Action::ConversionError: {
      QMessageBox box(QMessageBox::Critical, QString::fromUtf8(kProgramCaption),
                      QString::fromUtf8("'%1' nie jest poprawną liczbą całkowitą").arg(Edit1->text()),
                      QMessageBox::Ok, this);
      box.setTextFormat(Qt::PlainText);
      execMessageBox(box);
      break;
    }
    case SizeEntry::Action::ShowSliderPosition: Edit1->setText(QString::number(TrackBar1->value())); break;
    case SizeEntry::Action::MoveSlider: TrackBar1->setValue(e.value); break;
  }
}

void TForm4::fontLarger() { TrackBar1->setValue(TrackBar1->value() + 1); }
void TForm4::fontSmaller() { TrackBar1->setValue(TrackBar1->value() - 1); }

bool TForm4::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Memo1 && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && (key->modifiers() & Qt::ControlModifier)) {
      focusNextPrevChild(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
      return true;
    }
  }
  if (watched == Edit1 && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      tek();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void TForm4::TrackBar1Change(int position) {
  QFont f = textFont_;
  f.setPointSize(position);
  applyTextFont(f);
  QFont p = r1_.defaultFont();
  p.setPointSize(position);
  r1_.setDefaultFont(p);
  Edit1->setText(QString::number(position));
  Memo1->setFocus();
}

void TForm4::boldToggle() { applyTextFont(toggledBold(textFont_)); }

void TForm4::fontChoose() {
  QFontDialog dialog(fontDialogChoice_, this);
  dialog.setWindowTitle(QString::fromUtf8("Czcionka"));
  if (execDialog(dialog) != QDialog::Accepted) return;
  const QFont chosen = dialog.selectedFont();
  fontDialogChoice_ = chosen;
  applyTextFont(chosen);
}

}  // namespace tp
