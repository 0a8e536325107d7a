#include "ui/document_window.h"

#include <QAbstractTextDocumentLayout>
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
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QSlider>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolBar>
#include <QToolButton>

#include "text/text_files.h"
#include "ui/document_logic.h"
#include "ui/find_dialog.h"
#include "ui/fonts.h"
#include "ui/pictures.h"

namespace tp {

namespace {

const char* const kErrorCaption = "Transformacja plaska";
const QString kAllFiles = QString::fromUtf8("Wszystkie pliki (*)");

QList<QPointer<TForm4>>& registry() {
  static QList<QPointer<TForm4>> windows;
  return windows;
}

QWidget* gap(QWidget* parent, int width) {
  auto* w = new QWidget(parent);
  w->setFixedSize(width, 1);
  return w;
}

// The file-system path of a shown path, as Qt names files.
std::optional<QString> localPath(const QString& shown) {
  const std::optional<std::string> p = fileSystemPath(shown.toStdString());
  if (!p) return std::nullopt;
  return QString::fromStdString(*p);
}

QString reasonNoFile() { return QString::fromUtf8("Ta ścieżka nie wskazuje pliku w tym systemie."); }

}  // namespace

TForm4::TForm4(QWidget* parent) : QMainWindow(parent) {
  registry().append(this);
  createControls();
}

TForm4::~TForm4() {
  registry().removeAll(QPointer<TForm4>());
  registry().removeAll(this);
}

void TForm4::createControls() {
  setObjectName("Form4");
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setWindowIcon(applicationIcon());
  setFont(sansSerifFont(11));
  setCaption("Nowy dokument");

  // Menus: "Plik", "Edycja", "Znajdź"; no shortcut keys.
  QMenu* file = menuBar()->addMenu("Plik");
  file->addAction(QString::fromUtf8("&Nowy"), this, &TForm4::fileNew);
  file->addAction(QString::fromUtf8("&Otwórz..."), this, &TForm4::fileOpen);
  file->addAction(QString::fromUtf8("&Zapisz"), this, &TForm4::fileSave);
  file->addAction(QString::fromUtf8("Zapisz &jako..."), this, &TForm4::fileSaveAs);
  file->addAction(QString::fromUtf8("&Drukuj..."), this, &TForm4::filePrint);
  file->addAction(QString::fromUtf8("W&yjście"), this, &TForm4::close);
  QMenu* edit = menuBar()->addMenu("Edycja");
  edit->addAction(QString::fromUtf8("Cofnij"), this, &TForm4::editUndoMarked);
  edit->addAction(QString::fromUtf8("&Wytnij"), this, &TForm4::editCut);
  edit->addAction(QString::fromUtf8("&Kopiuj"), this, &TForm4::editCopy);
  edit->addAction(QString::fromUtf8("Wkl&ej"), this, &TForm4::editPaste);
  QMenu* find = menuBar()->addMenu(QString::fromUtf8("Znajdź"));
  find->addAction(QString::fromUtf8("Znajdź..."), this, &TForm4::searchOpen);

  // The toolbar, 29 pixels high, buttons 23 pixels high.
  QToolBar* bar = addToolBar("ToolBar1");
  bar->setObjectName("ToolBar1");
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->setFixedHeight(29);
  bar->setIconSize(QSize(16, 16));
  bar->setContentsMargins(0, 0, 0, 0);
  bar->layout()->setSpacing(0);
  auto speed = [this, bar](const char* name, ToolPicture picture, const char* hint, auto slot) {
    auto* b = new QToolButton(bar);
    b->setObjectName(name);
    b->setIcon(toolIcon(picture));
    b->setToolTip(QString::fromUtf8(hint));
    b->setAutoRaise(true);
    b->setFixedSize(23, 23);
    connect(b, &QToolButton::clicked, this, slot);
    bar->addWidget(b);
    return b;
  };
  bar->addWidget(gap(bar, 8));
  speed("SpeedButton4", ToolPicture::Sheet, "Nowy plik", &TForm4::fileNew);
  bar->addWidget(gap(bar, 8));
  speed("SpeedButton3", ToolPicture::OpenFolder, "Otwórz zbiór", &TForm4::fileOpen);
  speed("SpeedButton1", ToolPicture::Floppy, "Zapisz plik", &TForm4::fileSave);
  bar->addWidget(gap(bar, 8));
  speed("SpeedButton2", ToolPicture::Printer, "Drukuj plik", &TForm4::filePrint);
  bar->addWidget(gap(bar, 8));
  speed("SpeedButton5", ToolPicture::PointingHand, "Szukaj ciągu znaków", &TForm4::searchOpen);
  bar->addWidget(gap(bar, 8));
  speed("SpeedButton8", ToolPicture::Scissors, "Wytnij zaznaczony tekst", &TForm4::editCut);
  speed("SpeedButton9", ToolPicture::TwoPages, "Kopiuj do schowka", &TForm4::editCopy);
  speed("SpeedButton10", ToolPicture::Clipboard, "Wklej ze schowka", &TForm4::editPaste);
  bar->addWidget(gap(bar, 8));
  speed("SpeedButton7", ToolPicture::CurvedArrow, "Cofanie o 1 krok", &TForm4::editUndoMarked);
  bar->addWidget(gap(bar, 18));
  speed("SpeedButton6", ToolPicture::TwoLettersA, "font = [ Bold ]", &TForm4::boldToggle);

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
  connect(TrackBar1, &QSlider::valueChanged, this, &TForm4::TrackBar1Change);

  Edit1 = new QLineEdit("8", bar);
  Edit1->setObjectName("Edit1");
  Edit1->setStatusTip("Wielko");
  Edit1->setFixedSize(22, 21);
  Edit1->setTextMargins(0, 0, 0, 0);
  bar->addWidget(Edit1);
  Edit1->installEventFilter(this);

  speed("SpeedButton11", ToolPicture::LetterB, "font [do druku]", &TForm4::fontChoose)->setFixedSize(25, 23);
  bar->addWidget(gap(bar, 18));

  SpeedButton12 = new QPushButton("ZAMKNIJ", bar);
  SpeedButton12->setObjectName("SpeedButton12");
  SpeedButton12->setFont(systemFont(13, true));
  SpeedButton12->setFixedSize(106, 23);
  bar->addWidget(SpeedButton12);
  connect(SpeedButton12, &QPushButton::clicked, this, &TForm4::close);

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
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  PopupMenu1->addAction(QString::fromUtf8("Cofnij"), this, &TForm4::editUndo);
  PopupMenu1->addAction(QString::fromUtf8("Wytnij"), this, &TForm4::editCut);
  PopupMenu1->addAction(QString::fromUtf8("Kopiuj"), this, &TForm4::editCopy);
  PopupMenu1->addAction(QString::fromUtf8("Wklej"), this, &TForm4::editPaste);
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

  // 642 x 531 outside, centred on the screen.
  resize(632, 502);
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    const QRect a = s->availableGeometry();
    move(a.x() + (a.width() - 642) / 2, a.y() + (a.height() - 531) / 2);
  }
}

void TForm4::setCaption(const QString& caption) {
  caption_ = caption;
  setWindowTitle(caption);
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

void TForm4::reportFileError(const QString& what, const QString& shownPath, const QString& reason) {
  QMessageBox box(QMessageBox::Critical, kErrorCaption, what + " " + shownPath + "\n" + reason, QMessageBox::Ok,
                  this);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

bool TForm4::loadFile(const QString& shownPath) {
  const std::optional<QString> path = localPath(shownPath);
  if (!path) {
    reportFileError(QString::fromUtf8("Nie można otworzyć pliku"), shownPath, reasonNoFile());
    return false;
  }
  QFile file(*path);
  if (!file.open(QIODevice::ReadOnly)) {
    reportFileError(QString::fromUtf8("Nie można otworzyć pliku"), shownPath, file.errorString());
    return false;
  }
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    reportFileError(QString::fromUtf8("Błąd odczytu pliku"), shownPath, file.errorString());
    return false;
  }
  const DocumentText doc = decodeDocument(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  setText(QString::fromStdString(doc.utf8));
  encoding_ = doc.encoding;
  return true;
}

bool TForm4::writeFile(const QString& shownPath) {
  const std::optional<QString> path = localPath(shownPath);
  if (!path) {
    reportFileError(QString::fromUtf8("Nie można zapisać pliku"), shownPath, reasonNoFile());
    return false;
  }
  const std::string bytes = encodeDocument(text().toStdString(), encoding_);
  QSaveFile file(*path);
  if (!file.open(QIODevice::WriteOnly)) {
    reportFileError(QString::fromUtf8("Nie można zapisać pliku"), shownPath, file.errorString());
    return false;
  }
  if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
      !file.commit()) {
    const QString reason = file.errorString();
    file.cancelWriting();
    reportFileError(QString::fromUtf8("Błąd zapisu pliku"), shownPath, reason);
    return false;
  }
  return true;
}

void TForm4::fileNew() {
  Memo1->clear();
  encoding_ = TextEncoding::Windows1250;
  madeWithNew_ = true;
  setCaption(captionAfterNew(caption_));
}

void TForm4::fileOpen() {
  const std::optional<QString> here = localPath(captionFolderPart(caption_));
  const QString chosen = QFileDialog::getOpenFileName(this, QString::fromUtf8("Otwórz"), here.value_or(QString()),
                                                      kAllFiles);
  if (chosen.isEmpty()) return;
  if (!loadFile(chosen)) return;
  madeWithNew_ = false;
  setCaption(chosen);
}

bool TForm4::fileSave() {
  if (madeWithNew_) return fileSaveAs();
  if (!writeFile(caption_)) return false;
  Memo1->document()->setModified(false);
  return true;
}

bool TForm4::fileSaveAs() {
  const std::optional<QString> here = localPath(captionFolderPart(caption_));
  const QString chosen = QFileDialog::getSaveFileName(this, QString::fromUtf8("Zapisz jako"), here.value_or(QString()),
                                                      kAllFiles, nullptr, QFileDialog::DontConfirmOverwrite);
  if (chosen.isEmpty()) return false;
  if (!writeFile(chosen)) return false;
  Memo1->document()->setModified(false);
  madeWithNew_ = false;
  setCaption(chosen);
  return true;
}

namespace {

// Every line of every paragraph of the document begins the given number
// of layout pixels from the left edge.
void setParagraphIndent(QTextDocument& doc, qreal pixels) {
  QTextCursor all(&doc);
  all.select(QTextCursor::Document);
  QTextBlockFormat indent;
  indent.setLeftMargin(pixels);
  all.mergeBlockFormat(indent);
}

const qreal kPrintIndentPoints = 35.0;

}  // namespace

void TForm4::preparePrintCopy() {
  r1_.setPlainText(text());
  r1_.setDefaultFont(textFont_);
  // 35 points in the pixels of the screen the copy is laid out for.
  const qreal dpi = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->logicalDotsPerInchX() : 96.0;
  setParagraphIndent(r1_, kPrintIndentPoints * dpi / 72.0);
}

void TForm4::printPrintCopy(QPrinter& printer) {
  printer.setDocName(captionFilePart(caption_));
  printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
  // Lay the copy out for the printable area of the page, in printer
  // pixels: the indent, the fonts (in points) and the page width follow.
  setParagraphIndent(r1_, kPrintIndentPoints * printer.resolution() / 72.0);
  r1_.documentLayout()->setPaintDevice(&printer);
  r1_.setDocumentMargin(0);
  r1_.setPageSize(printer.pageRect(QPrinter::DevicePixel).size());
  r1_.print(&printer);
  // Back to the screen.
  r1_.documentLayout()->setPaintDevice(nullptr);
  r1_.setPageSize(QSizeF());
  const qreal dpi = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->logicalDotsPerInchX() : 96.0;
  setParagraphIndent(r1_, kPrintIndentPoints * dpi / 72.0);
}

void TForm4::filePrint() {
  preparePrintCopy();
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return;
  printPrintCopy(printer);
}

bool TForm4::closePrompt() {
  if (!isModified()) {
    hide();
    return true;
  }
  QMessageBox box(QMessageBox::NoIcon, "Kolven", QString::fromUtf8("Czy zapisać zmiany ?"),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
  box.setDefaultButton(QMessageBox::Yes);
  switch (box.exec()) {
    case QMessageBox::Yes:
      if (!fileSave()) return false;
      Memo1->document()->setModified(false);
      hide();
      return true;
    case QMessageBox::No:
      Memo1->document()->setModified(false);
      hide();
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
    connect(FindDialog1, &FindDialog::find, this, &TForm4::asqwe);
  }
  return FindDialog1;
}

void TForm4::searchOpen() {
  FindDialog* d = findDialog();
  d->show();
  d->raise();
  d->activateWindow();
}

void TForm4::asqwe() {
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
    box.exec();
    return;
  }
  Memo1->setFocus();
  QTextCursor c(Memo1->document());
  c.setPosition(static_cast<int>(*at));
  c.setPosition(static_cast<int>(*at + wanted.size()), QTextCursor::KeepAnchor);
  Memo1->setTextCursor(c);
}

void TForm4::tek() {
  const SizeEntry e = sizeEntry(Edit1->text(), TrackBar1->minimum(), TrackBar1->maximum());
  switch (e.action) {
    case SizeEntry::Action::ConversionError: {
      QMessageBox box(QMessageBox::Critical, kErrorCaption,
                      QString::fromUtf8("'%1' nie jest poprawną liczbą całkowitą").arg(Edit1->text()),
                      QMessageBox::Ok, this);
      box.setTextFormat(Qt::PlainText);
      box.exec();
      break;
    }
    case SizeEntry::Action::ShowSliderPosition: Edit1->setText(QString::number(TrackBar1->value())); break;
    case SizeEntry::Action::MoveSlider: TrackBar1->setValue(e.value); break;
  }
}

bool TForm4::eventFilter(QObject* watched, QEvent* event) {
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
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, fontDialogChoice_, this, QString::fromUtf8("Czcionka"));
  if (!ok) return;
  fontDialogChoice_ = chosen;
  applyTextFont(chosen);
}

TForm4* OpenInDocumentWindow(const QString& path) {
  auto* w = new TForm4;
  w->setCaption(path);
  if (shownPathExists(path.toStdString())) {
    if (!w->loadFile(path)) {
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
