// The document window on the offscreen platform: opening, search, size
// box, bold button, font dialog, close prompt, encodings, atomic saves,
// New and Save through the dialog, and printing to a PDF file.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QFontDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <csignal>
#include <sys/resource.h>

#include "modal_answerer.h"
#include "ui/document_window.h"
#include "ui/find_dialog.h"

using namespace tp;
using tp::test::ModalAnswerer;
using tp::test::choosePath;

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
  f.write(bytes);
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

}  // namespace

class DocumentWindowTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

  TForm4* openWith(const QByteArray& bytes, const QString& name = "plik.txt") {
    const QString path = dir_.path() + "/" + name;
    writeFile(path, bytes);
    TForm4* w = OpenInDocumentWindow(path);
    if (!w) qFatal("no window for %s", qPrintable(path));
    return w;
  }
  template <class T>
  static T* control(TForm4* w, const char* name) {
    T* c = w->findChild<T*>(name);
    if (!c) qFatal("no control %s", name);
    return c;
  }

 private slots:
  void cleanup() { destroyAllDocumentWindows(); }

  void absentFileOpensOneBlankLine() {
    ModalAnswerer answers;
    TForm4* w = OpenInDocumentWindow(dir_.path() + "\\nie_ma.tra");
    QVERIFY(w);
    QVERIFY(w->isVisible());
    QCOMPARE(w->caption(), dir_.path() + "\\nie_ma.tra");
    QCOMPARE(w->windowTitle(), w->caption());
    QCOMPARE(w->editor()->toPlainText(), QString(" "));
    QVERIFY(!w->isModified());
    w->close();
    QVERIFY(!w->isVisible());
    QCOMPARE(answers.seen().size(), 0);
    QVERIFY(!QFile::exists(dir_.path() + "/nie_ma.tra"));
  }

  void layout() {
    TForm4* w = openWith("a\r\n");
    QVERIFY(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(w->menuBar()->actions().size(), 3);
    QStringList menus;
    // As they read on the screen; each has an access letter.
    for (QAction* a : w->menuBar()->actions()) {
      QVERIFY2(a->text().startsWith('&'), qPrintable(a->text()));
      menus << a->text().remove('&');
    }
    QCOMPARE(menus, QStringList({"Plik", "Edycja", QString::fromUtf8("Znajdź")}));
    QStringList items;
    for (QAction* a : w->menuBar()->actions()[0]->menu()->actions()) items << a->text();
    QCOMPARE(items, QStringList({"&Nowy", QString::fromUtf8("&Otwórz..."), "&Zapisz", "Zapisz &jako...",
                                 "&Drukuj...", QString::fromUtf8("W&yjście")}));
    auto* slider = control<QSlider>(w, "TrackBar1");
    QCOMPARE(slider->minimum(), 5);
    QCOMPARE(slider->maximum(), 20);
    QCOMPARE(slider->value(), 8);
    QCOMPARE(slider->tickInterval(), 3);
    QCOMPARE(control<QLineEdit>(w, "Edit1")->text(), QString("8"));
    QCOMPARE(w->textFont().pointSize(), 8);
    QVERIFY(w->textFont().fixedPitch());
    QCOMPARE(w->editor()->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(w->editor()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(w->editor()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  }

  // Each row: the text, the search text, where the cursor or selection
  // stands first (start, length), and for each press of the find button
  // the selection it gives, or -1 for the message.
  void search_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QList<int>>("presses");
    QTest::newRow("twice in a row: the second is passed over") << "abcabc" << "abc" << 0 << 0 << QList<int>{0, -1, -1};
    QTest::newRow("separated occurrences") << "abc abc" << "abc" << 0 << 0 << QList<int>{0, 4, -1};
    QTest::newRow("cursor at the end: start at the top") << "abc abc" << "abc" << 7 << 0 << QList<int>{0, 4};
    QTest::newRow("other selection: start at the top") << "abc abc abc" << "abc" << 4 << 2 << QList<int>{0, 4, 8};
    QTest::newRow("case-sensitive") << "xABCx abc" << "abc" << 0 << 0 << QList<int>{6, -1};
    QTest::newRow("only other case") << "ABC" << "abc" << 0 << 0 << QList<int>{-1};
    QTest::newRow("across lines") << "ab\nab\nab" << "ab" << 0 << 0 << QList<int>{0, 3, 6, -1};
    QTest::newRow("one character after the match") << "aaa" << "a" << 0 << 0 << QList<int>{0, 2, -1};
    QTest::newRow("part of a word") << "kolven" << "lve" << 0 << 0 << QList<int>{2, -1};
  }

  void search() {
    QFETCH(QString, text);
    QFETCH(QString, wanted);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QList<int>, presses);
    TForm4* w = OpenInDocumentWindow(dir_.path() + "\\brak");
    w->editor()->setPlainText(text);
    QTextCursor c(w->editor()->document());
    c.setPosition(selStart);
    c.setPosition(selStart + selLength, QTextCursor::KeepAnchor);
    w->editor()->setTextCursor(c);
    w->searchOpen();
    FindDialog* d = w->findDialog();
    QVERIFY(d->isVisible());
    QVERIFY(!d->isModal());
    d->setFindText(wanted);
    ModalAnswerer answers;
    int messages = 0;
    for (int i = 0; i < presses.size(); ++i) {
      const QTextCursor before = w->editor()->textCursor();
      QTest::mouseClick(d->findChild<QPushButton*>("FindButton"), Qt::LeftButton);
      const QTextCursor after = w->editor()->textCursor();
      if (presses[i] < 0) {
        ++messages;
        QCOMPARE(answers.seen().size(), messages);
        const auto& box = answers.seen().last();
        QCOMPARE(box.caption, QString("Informacja"));
        QCOMPARE(box.text, QString::fromUtf8("Nie można odnaleźć łańcucha"));
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(after.selectionStart(), before.selectionStart());
        QCOMPARE(after.selectionEnd(), before.selectionEnd());
      } else {
        QCOMPARE(answers.seen().size(), messages);
        QCOMPARE(after.selectionStart(), presses[i]);
        QCOMPARE(after.selectionEnd(), presses[i] + int(wanted.size()));
      }
    }
  }

  // After the last match has been reported, selecting something else
  // starts the next search at the top again.
  void searchStartsAgainAfterOtherSelection() {
    TForm4* w = OpenInDocumentWindow(dir_.path() + "\\brak");
    w->editor()->setPlainText("abc abc");
    w->searchOpen();
    w->findDialog()->setFindText("abc");
    ModalAnswerer answers;
    w->asqwe();
    w->asqwe();
    w->asqwe();
    QCOMPARE(answers.seen().size(), 1);
    QTextCursor c(w->editor()->document());
    c.setPosition(5);
    c.setPosition(6, QTextCursor::KeepAnchor);
    w->editor()->setTextCursor(c);
    w->asqwe();
    QCOMPARE(answers.seen().size(), 1);
    QCOMPARE(w->editor()->textCursor().selectionStart(), 0);
  }

  void sizeEntry_data() {
    QTest::addColumn<int>("sliderBefore");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("sliderAfter");
    QTest::addColumn<QString>("boxAfter");
    QTest::addColumn<bool>("errorBox");
    QTest::newRow("12") << 8 << "12" << 12 << "12" << false;
    QTest::newRow("20") << 8 << "20" << 20 << "20" << false;
    QTest::newRow("3 gives 5") << 8 << "3" << 5 << "5" << false;
    QTest::newRow("4 at 5: nothing changes") << 5 << "4" << 5 << "4" << false;
    QTest::newRow("2: slider position back") << 8 << "2" << 8 << "8" << false;
    QTest::newRow("21: slider position back") << 11 << "21" << 11 << "11" << false;
    QTest::newRow("-5") << 8 << "-5" << 8 << "8" << false;
    QTest::newRow("not a number") << 8 << "1a" << 8 << "1a" << true;
    QTest::newRow("empty") << 8 << "" << 8 << "" << true;
  }

  void sizeEntry() {
    QFETCH(int, sliderBefore);
    QFETCH(QString, entry);
    QFETCH(int, sliderAfter);
    QFETCH(QString, boxAfter);
    QFETCH(bool, errorBox);
    TForm4* w = openWith("a\r\n");
    auto* slider = control<QSlider>(w, "TrackBar1");
    auto* box = control<QLineEdit>(w, "Edit1");
    slider->setValue(sliderBefore);
    QCOMPARE(w->textFont().pointSize(), sliderBefore);
    box->setText(entry);
    ModalAnswerer answers;
    QTest::keyClick(box, Qt::Key_Tab);  // other keys do nothing
    QCOMPARE(slider->value(), sliderBefore);
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(slider->value(), sliderAfter);
    QCOMPARE(box->text(), boxAfter);
    QCOMPARE(w->textFont().pointSize(), sliderAfter);
    if (sliderAfter != sliderBefore) QCOMPARE(w->printCopy().defaultFont().pointSize(), sliderAfter);
    QCOMPARE(answers.seen().size(), errorBox ? 1 : 0);
    if (errorBox) QCOMPARE(answers.seen()[0].icon, QMessageBox::Critical);
  }

  void boldButton_data() {
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("underline");
    QTest::addColumn<bool>("boldAfter");
    QTest::newRow("plain -> bold") << false << false << false << true;
    QTest::newRow("bold -> plain") << true << false << false << false;
    QTest::newRow("bold italic -> bold") << true << true << false << true;
    QTest::newRow("italic -> bold") << false << true << false << true;
    QTest::newRow("bold underlined -> bold") << true << false << true << true;
  }

  void boldButton() {
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(bool, underline);
    QFETCH(bool, boldAfter);
    TForm4* w = openWith("a\r\n");
    ModalAnswerer answers;
    answers.onDialog([&](QDialog* d) {
      auto* fd = qobject_cast<QFontDialog*>(d);
      QFont f("Liberation Mono");
      f.setPointSize(10);
      f.setBold(bold);
      f.setItalic(italic);
      f.setUnderline(underline);
      fd->setCurrentFont(f);
      QMetaObject::invokeMethod(fd, &QDialog::accept, Qt::QueuedConnection);
    });
    w->fontChoose();
    QCOMPARE(w->textFont().bold(), bold);
    QCOMPARE(w->textFont().italic(), italic);
    QTest::mouseClick(control<QToolButton>(w, "SpeedButton6"), Qt::LeftButton);
    QCOMPARE(w->textFont().bold(), boldAfter);
    QVERIFY(!w->textFont().italic());
    QVERIFY(!w->textFont().underline());
    QCOMPARE(w->editor()->font().bold(), boldAfter);
  }

  // The font dialog starts with its own last choice, not with the text's
  // font; the slider does not follow a size chosen there.
  void fontDialogRemembersItsChoice() {
    TForm4* w = openWith("a\r\n");
    QList<QFont> initial;
    QFont choice("Liberation Serif");
    choice.setPointSize(14);
    ModalAnswerer answers;
    answers.onDialog([&](QDialog* d) {
      auto* fd = qobject_cast<QFontDialog*>(d);
      initial << fd->currentFont();
      fd->setCurrentFont(choice);
      QMetaObject::invokeMethod(fd, &QDialog::accept, Qt::QueuedConnection);
    });
    w->fontChoose();
    QCOMPARE(initial.size(), 1);
    QCOMPARE(initial[0].pointSize(), 8);
    QVERIFY(initial[0].family() != QFontInfo(w->textFont()).family() || initial[0] != w->textFont());
    QCOMPARE(w->textFont().family(), QString("Liberation Serif"));
    QCOMPARE(w->textFont().pointSize(), 14);
    QCOMPARE(control<QSlider>(w, "TrackBar1")->value(), 8);
    w->boldToggle();
    control<QSlider>(w, "TrackBar1")->setValue(17);
    choice.setPointSize(9);
    w->fontChoose();
    QCOMPARE(initial.size(), 2);
    QCOMPARE(initial[1].family(), QString("Liberation Serif"));
    QCOMPARE(initial[1].pointSize(), 14);
    QVERIFY(!initial[1].bold());
  }

  void closePrompt_data() {
    QTest::addColumn<int>("trigger");  // 0 close box, 1 button ZAMKNIJ, 2 menu W&yjście
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<bool>("modifiedAfter");
    QTest::addColumn<QByteArray>("fileAfter");
    for (int t = 0; t < 3; ++t) {
      const QByteArray n = QByteArray::number(t);
      QTest::newRow("Yes " + n) << t << int(QMessageBox::Yes) << true << false << QByteArray("nowe stare\r\n");
      QTest::newRow("No " + n) << t << int(QMessageBox::No) << true << false << QByteArray("stare\r\n");
      QTest::newRow("Cancel " + n) << t << int(QMessageBox::Cancel) << false << true << QByteArray("stare\r\n");
    }
  }

  void closePrompt() {
    QFETCH(int, trigger);
    QFETCH(int, answer);
    QFETCH(bool, hidden);
    QFETCH(bool, modifiedAfter);
    QFETCH(QByteArray, fileAfter);
    TForm4* w = openWith("stare\r\n", "zamknij.txt");
    w->editor()->moveCursor(QTextCursor::Start);
    w->editor()->insertPlainText("nowe ");
    QVERIFY(w->isModified());
    ModalAnswerer answers;
    answers.answer({QMessageBox::StandardButton(answer)});
    if (trigger == 0) w->close();
    if (trigger == 1) QTest::mouseClick(control<QPushButton>(w, "SpeedButton12"), Qt::LeftButton);
    if (trigger == 2) w->menuBar()->actions()[0]->menu()->actions()[5]->trigger();
    QCOMPARE(answers.seen().size(), 1);
    const auto& box = answers.seen()[0];
    QCOMPARE(box.caption, QString("Kolven"));
    QCOMPARE(box.text, QString::fromUtf8("Czy zapisać zmiany ?"));
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QCOMPARE(box.defaultButton, QMessageBox::Yes);
    QCOMPARE(!w->isVisible(), hidden);
    QCOMPARE(w->isModified(), modifiedAfter);
    QCOMPARE(readFile(dir_.path() + "/zamknij.txt"), fileAfter);
    QVERIFY(documentWindows().contains(w));  // hidden, not destroyed
  }

  // Every byte value but CR and LF comes back unchanged after open and
  // save, the five without a Windows-1250 character included, and so do
  // the LF line ends the user did not touch.
  void everyByteSurvivesOpenAndSave() {
    QByteArray bytes;
    for (int b = 0; b < 256; ++b) {
      if (b == '\r' || b == '\n') continue;
      bytes.append(char(b));
      if (b % 16 == 15) bytes.append('\n');
    }
    bytes.append('\n');
    TForm4* w = openWith(bytes, "bajty");
    QCOMPARE(w->encoding(), TextEncoding::Windows1250);
    QVERIFY(w->fileSave());
    QCOMPARE(readFile(dir_.path() + "/bajty"), bytes);
  }

  // A list whose lines end with a lone CR is one line for the run (its
  // reader ends lines at LF only): the window shows it as one line, with
  // the sign of each CR, and a save leaves the file as it was; an edit
  // changes only the line edited.
  void loneCrListIsOneLineAndSavesAsItWas() {
    const QByteArray list("1 100 100\r2 300 100\r3 300 300\r4 100 300\r");
    TForm4* w = openWith(list, "xy1");
    QCOMPARE(w->editor()->document()->blockCount(), 1);
    QCOMPARE(w->editor()->toPlainText(), QString::fromUtf8("1 100 100⏎2 300 100⏎3 300 300⏎4 100 300⏎"));
    QVERIFY(w->fileSave());
    QCOMPARE(readFile(dir_.path() + "/xy1"), list);
    w->editor()->moveCursor(QTextCursor::End);
    w->editor()->insertPlainText("\n5 1 1");
    QVERIFY(w->fileSave());
    QCOMPARE(readFile(dir_.path() + "/xy1"), list + "\r\n5 1 1");
  }

  void encodings_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QByteArray>("saved");  // after "ś" is typed at the start
    QTest::newRow("UTF-8 stays UTF-8")
        << QByteArray("Za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87\ng\xc4\x99\xc5\x9bl\xc4\x85") << int(TextEncoding::Utf8)
        << QByteArray("\xc5\x9bZa\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87\ng\xc4\x99\xc5\x9bl\xc4\x85");
    QTest::newRow("Windows-1250 stays Windows-1250")
        << QByteArray("Za\xbf\xf3\xb3\xe6\r\n") << int(TextEncoding::Windows1250)
        << QByteArray("\x9cZa\xbf\xf3\xb3\xe6\r\n");
    QTest::newRow("ASCII is written as Windows-1250")
        << QByteArray("abc\r\n") << int(TextEncoding::Windows1250) << QByteArray("\x9c" "abc\r\n");
  }

  void encodings() {
    QFETCH(QByteArray, file);
    QFETCH(int, encoding);
    QFETCH(QByteArray, saved);
    TForm4* w = openWith(file, "kodowanie");
    QCOMPARE(int(w->encoding()), encoding);
    w->editor()->moveCursor(QTextCursor::Start);
    w->editor()->insertPlainText(QString::fromUtf8("ś"));
    QVERIFY(w->fileSave());
    QVERIFY(!w->isModified());
    QCOMPARE(readFile(dir_.path() + "/kodowanie"), saved);
  }

  // A save that fails half-way (the file size limit of the process is
  // smaller than the new text) reports the system's reason and leaves
  // the old file whole, with no temporary file left behind.
  void failedSaveKeepsTheOldFile() {
    QTemporaryDir here;
    const QString path = here.path() + "/duzy.txt";
    writeFile(path, "stare\r\n");
    TForm4* w = OpenInDocumentWindow(path);
    w->editor()->selectAll();
    w->editor()->insertPlainText(QString(200000, 'x'));
    QVERIFY(w->isModified());
    ModalAnswerer answers;
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool saved = w->fileSave();
    setrlimit(RLIMIT_FSIZE, &old);
    QVERIFY(!saved);
    QCOMPARE(answers.seen().size(), 1);
    QCOMPARE(answers.seen()[0].icon, QMessageBox::Critical);
    QVERIFY2(answers.seen()[0].text.contains(path), qPrintable(answers.seen()[0].text));
    QVERIFY(w->isModified());
    QCOMPARE(readFile(path), QByteArray("stare\r\n"));
    QCOMPARE(QDir(here.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"duzy.txt"});
  }

  void saveToMissingFolder() {
    const QString missing = dir_.path() + "/nie/ma/folderu";
    TForm4* w = OpenInDocumentWindow(missing + "\\plik.txt");
    w->editor()->insertPlainText("x");
    ModalAnswerer answers;
    QVERIFY(!w->fileSave());
    QCOMPARE(answers.seen().size(), 1);
    QVERIFY(w->isModified());
    // Save As to the missing folder: the caption stays.
    answers.onDialog(choosePath(missing + "/inny.txt"));
    QVERIFY(!w->fileSaveAs());
    QCOMPARE(w->caption(), missing + "\\plik.txt");
    QVERIFY(w->isModified());
    // A path with a drive letter names no file here.
    TForm4* c = OpenInDocumentWindow("c:\\\\xy1");
    QCOMPARE(c->editor()->toPlainText(), QString(" "));
    QVERIFY(!c->fileSave());
    QCOMPARE(answers.seen().size(), 3);
  }

  // New empties the text and names it "Nowy dokument" in the caption's
  // folder; its Save goes through the save dialog.
  void newTextSavedThroughTheDialog() {
    TForm4* w = openWith("tekst\r\n", "Protokol.tra");
    const QString folderPart = dir_.path() + "/";
    w->setCaption(dir_.path() + "\\Protokol.tra");
    w->fileNew();
    QCOMPARE(w->editor()->toPlainText(), QString());
    QCOMPARE(w->caption(), dir_.path() + "\\Nowy dokument");
    // The text that New discarded comes back with Undo; the flag is as it
    // was (the file holds that text).  A changed text that New discards
    // keeps the flag set, so that closing asks.
    QVERIFY(!w->isModified());
    w->editUndo();
    QCOMPARE(w->editor()->toPlainText(), QString("tekst\n"));
    QVERIFY(w->isModified());
    w->fileNew();
    QVERIFY(w->isModified());
    w->fileNew();
    QCOMPARE(w->caption(), dir_.path() + "\\Nowy dokument");
    w->editor()->insertPlainText(QString::fromUtf8("ł"));
    ModalAnswerer answers;
    answers.onDialog(choosePath(dir_.path() + "/nowy.txt"));
    QVERIFY(w->fileSave());
    QCOMPARE(readFile(dir_.path() + "/nowy.txt"), QByteArray("\xb3\r\n"));
    QCOMPARE(w->caption(), dir_.path() + "/nowy.txt");
    QVERIFY(!QFile::exists(dir_.path() + "/Nowy dokument"));
    // Further saves write to the caption without a dialog.
    answers.onDialog([](QDialog*) { QFAIL("no dialog expected"); });
    w->editor()->insertPlainText("x");
    QVERIFY(w->fileSave());
    QCOMPARE(readFile(dir_.path() + "/nowy.txt"), QByteArray("\xb3x\r\n"));
    Q_UNUSED(folderPart);
  }

  void openThroughTheDialog() {
    writeFile(dir_.path() + "/drugi.txt", "drugi\r\n");
    TForm4* w = openWith("pierwszy\r\n", "pierwszy.txt");
    w->editor()->insertPlainText("zmiana ");
    ModalAnswerer answers;
    answers.onDialog(choosePath(dir_.path() + "/drugi.txt"));
    w->fileOpen();
    QCOMPARE(answers.seen().size(), 0);  // no save prompt
    QCOMPARE(w->editor()->toPlainText(), QString("drugi\n"));
    QCOMPARE(w->caption(), dir_.path() + "/drugi.txt");
    // A directory cannot be read: text and caption stay.
    QVERIFY(!w->loadFile(dir_.path()));
    QCOMPARE(answers.seen().size(), 1);
    QCOMPARE(w->editor()->toPlainText(), QString("drugi\n"));
  }

  // A Windows-1250 text with a character the code page lacks is saved
  // only when the user agrees, after a warning that names the character.
  void characterOutsideWindows1250AsksFirst() {
    TForm4* w = openWith("ab\r\ncd\r\n", "znaki");
    w->editor()->moveCursor(QTextCursor::End);
    w->editor()->insertPlainText(QString::fromUtf8("ł α β"));
    ModalAnswerer answers;
    answers.answer({QMessageBox::No, QMessageBox::Yes});
    QVERIFY(!w->fileSave());
    QVERIFY(w->isModified());
    QCOMPARE(readFile(dir_.path() + "/znaki"), QByteArray("ab\r\ncd\r\n"));
    QCOMPARE(answers.seen().size(), 1);
    QVERIFY2(answers.seen()[0].text.contains(QString::fromUtf8("„α” w wierszu 3")), qPrintable(answers.seen()[0].text));
    QCOMPARE(answers.seen()[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(answers.seen()[0].defaultButton, QMessageBox::No);
    QVERIFY(w->fileSave());
    QCOMPARE(readFile(dir_.path() + "/znaki"), QByteArray("ab\r\ncd\r\n\xb3 ? ?\r\n"));
    // A UTF-8 file holds every character: no question.
    TForm4* u = openWith("\xc5\x82\n", "utf8");
    u->editor()->insertPlainText(QString::fromUtf8("α"));
    QVERIFY(u->fileSave());
    QCOMPARE(answers.seen().size(), 2);
  }

  // A closed window keeps neither its text nor its find dialog.
  void closingFreesTheTextAndTheFindDialog() {
    TForm4* w = openWith(QByteArray(1 << 20, 'x') + "\r\n", "duzy");
    w->searchOpen();
    QPointer<FindDialog> d = w->findDialog();
    QVERIFY(d->isVisible());
    w->close();
    QVERIFY(!w->isVisible());
    QVERIFY(!d || !d->isVisible());
    QVERIFY(w->editor()->document()->characterCount() <= 1);
  }

  // Menu, toolbar and pop-up menu share one action per operation, with
  // the standard keys.
  void sharedActionsWithShortcuts() {
    TForm4* w = openWith("a\r\n");
    const TForm4::Actions& a = w->actions();
    const struct {
      QAction* action;
      const char* button;
      QKeySequence key;
    } rows[] = {
        {a.fileNew, "SpeedButton4", QKeySequence(Qt::CTRL | Qt::Key_N)},
        {a.fileOpen, "SpeedButton3", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {a.fileSave, "SpeedButton1", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {a.filePrint, "SpeedButton2", QKeySequence(Qt::CTRL | Qt::Key_P)},
        {a.find, "SpeedButton5", QKeySequence(Qt::CTRL | Qt::Key_F)},
        {a.undo, "SpeedButton7", QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {a.cut, "SpeedButton8", QKeySequence()},
    };
    for (const auto& r : rows) {
      QCOMPARE(control<QToolButton>(w, r.button)->defaultAction(), r.action);
      if (!r.key.isEmpty()) QVERIFY2(r.action->shortcuts().contains(r.key), qPrintable(r.action->text()));
    }
    QVERIFY(w->menuBar()->actions()[0]->menu()->actions().contains(a.fileSave));
    QVERIFY(w->findChild<QMenu*>("PopupMenu1")->actions().contains(a.cut));
    QVERIFY(a.findNext->shortcuts().contains(QKeySequence(Qt::Key_F3)));
  }

  void undoAndTheModifiedFlag() {
    TForm4* w = openWith("a\r\n");
    QVERIFY(!w->isModified());
    w->editUndo();  // pop-up menu: the control decides
    QVERIFY(!w->isModified());
    w->editUndoMarked();  // toolbar and menu: always set
    QVERIFY(w->isModified());
  }

  // Printing: the hidden copy holds the text and font; the PDF has the
  // file-name part of the caption as its title and every line, the
  // continuation of a wrapped line too, begins 35 points from the left
  // edge of the printable area.
  void printToPdf() {
    const QString gdalinfo = QStandardPaths::findExecutable("gdalinfo");
    const QString translate = QStandardPaths::findExecutable("gdal_translate");
    TForm4* w = OpenInDocumentWindow(dir_.path() + "\\raport.tra");
    w->editor()->setPlainText("HHHH\n" + QString(300, 'H') + "\nHH");
    control<QSlider>(w, "TrackBar1")->setValue(10);
    w->preparePrintCopy();
    QCOMPARE(w->printCopy().toPlainText(), w->editor()->toPlainText());
    QCOMPARE(w->printCopy().defaultFont(), w->textFont());
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = dir_.path() + "/wydruk.pdf";
    printer.setOutputFileName(pdf);
    w->printPrintCopy(printer);
    QCOMPARE(printer.docName(), QString("raport.tra"));
    QVERIFY(QFileInfo(pdf).size() > 0);
    if (gdalinfo.isEmpty() || translate.isEmpty()) QSKIP("gdalinfo and gdal_translate are needed to read the PDF");

    QProcess info;
    info.start(gdalinfo, {pdf});
    QVERIFY(info.waitForFinished(30000));
    const QString meta = QString::fromUtf8(info.readAllStandardOutput());
    QVERIFY2(meta.contains("TITLE=raport.tra"), qPrintable(meta));

    // The page at 144 dpi: 2 pixels per point, so the indent is 70 pixels.
    const QString png = dir_.path() + "/wydruk.png";
    QProcess raster;
    raster.start(translate, {"-q", "-of", "PNG", "--config", "GDAL_PDF_DPI", "144", pdf, png});
    QVERIFY(raster.waitForFinished(60000));
    QImage page(png);
    QVERIFY2(!page.isNull(), qPrintable(QString::fromUtf8(raster.readAllStandardError())));
    QList<int> lineLeft;  // leftmost ink of each band of inked rows
    int bandLeft = -1;
    for (int y = 0; y < page.height(); ++y) {
      int left = -1;
      for (int x = 0; x < page.width() && left < 0; ++x)
        if (qGray(page.pixel(x, y)) < 128) left = x;
      if (left >= 0) {
        bandLeft = bandLeft < 0 ? left : std::min(bandLeft, left);
      } else if (bandLeft >= 0) {
        lineLeft << bandLeft;
        bandLeft = -1;
      }
    }
    qInfo() << "left edges of the printed lines (pixels at 144 dpi):" << lineLeft;
    // "HHHH", the 300 letters on at least two lines, "HH".
    QVERIFY2(lineLeft.size() >= 4, qPrintable(QString::number(lineLeft.size())));
    for (int left : lineLeft) QVERIFY2(left >= 70 && left <= 76, qPrintable(QString::number(left)));
  }
};

QTEST_MAIN(DocumentWindowTest)
#include "document_window_qtest.moc"
