// The main window on the offscreen platform: settings file and working
// folder, the initialisation and its order, the degree and decimals
// boxes, the model buttons, panels and colours, a run from "WYKONAJ",
// panel clicks and the close prompt for unsaved documents.
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QDir>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <cstdlib>

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QFileDialog>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>

#include "run/settings_file.h"
#include "ui/analysis_window.h"
#include "ui/application.h"
#include "ui/help_texts.h"
#include "ui/main_window.h"
#include "modal_answerer.h"
#include "ui/document_window.h"
#include "ui/fonts.h"

using namespace tp;
using tp::test::ModalAnswerer;
using tp::test::choosePath;

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
  f.write(bytes);
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// Four control points related by a similarity transformation (scale 1,
// rotation 0, shift 1000, 2000) and one point to transform.
const QByteArray kList1 =
    "1 100.00 100.00\r\n2 300.00 100.00\r\n3 300.00 400.00\r\n4 100.00 400.00\r\n5 200.00 250.00\r\n";
const QByteArray kList2 = "1 1100.00 2100.00\r\n2 1300.00 2100.00\r\n3 1300.00 2400.00\r\n4 1100.00 2400.00\r\n";

QColor role(QPalette::ColorRole r) { return QApplication::palette().color(r); }
// The shade of an absent file's panel.
QColor absent() { return role(QPalette::Button).darker(TForm2::kAbsentPanelDarker); }

// Types a text key by key, as the keyboard would (Qt's own key clicks
// know only ASCII).
void typeText(QWidget* w, const QString& text) {
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, c == ' ' ? Qt::Key_Space : Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, c == ' ' ? Qt::Key_Space : Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &release);
  }
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir config_;
  QTemporaryDir systemConfig_;
  QTemporaryDir home_;

  template <class T>
  static T* control(TForm2& w, const char* name) {
    T* c = w.findChild<T*>(name);
    if (!c) qFatal("no control %s", name);
    return c;
  }
  static QString monitorLine(TForm2& w, int i) {
    return control<QPlainTextEdit>(w, "Memo1")->document()->findBlockByNumber(i).text();
  }
  static QColor panelColour(TForm2& w, int n) {
    return control<QLabel>(w, qPrintable(QString("Panel%1").arg(n)))->palette().color(QPalette::Window);
  }
  void writeSettings(const QByteArray& text) { writeFile(config_.path() + "/promerix.ini", text); }
  void removeSettings() { QFile::remove(config_.path() + "/promerix.ini"); }

 private slots:
  void initTestCase() {
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
    qputenv("XDG_CONFIG_DIRS", systemConfig_.path().toUtf8());
    qputenv("HOME", home_.path().toUtf8());
  }

  void cleanup() {
    destroyAllDocumentWindows();
    removeSettings();
  }

  // Without promerix.ini, or with the default "c:\" that cannot exist
  // here, the folder is the home folder and the status line says why;
  // with the file the value of General/path is taken whole, a backslash
  // shown as the "/" it is read as.
  void settingsFileGivesTheWorkingFolder() {
    for (const QByteArray& ini : {QByteArray(), QByteArray("[General]\r\npath=c:\\\r\n")}) {
      if (!ini.isEmpty()) writeSettings(ini);
      TForm2 w;
      const QString status = control<QLabel>(w, "StatusPanel")->text();
      QVERIFY2(status.startsWith(" Folder roboczy = " + home_.path() + "   ("), qPrintable(status));
      QVERIFY2(status.contains(QString::fromUtf8("użyto folderu domowego")), qPrintable(status));
      QCOMPARE(QString::fromStdString(w.workFiles().path[tp::kXy1]), home_.path() + "/xy1");
      QCOMPARE(QString::fromStdString(w.workFiles().path[kErrTra]), home_.path() + "/err.tra");
      for (int f = 0; f < kWorkFileCount; ++f) QCOMPARE(w.workFiles().exists[f], 0);
    }
    QTemporaryDir work;
    writeFile(work.path() + "/xy1", kList1);
    // Key and section in other letter cases; a trailing backslash gives
    // two slashes in a row, which still name the file.
    writeSettings("[general]\r\nPATH=" + work.path().toUtf8() + "\\\r\n");
    TForm2 w;
    QCOMPARE(control<QLabel>(w, "StatusPanel")->text(), " Folder roboczy = " + work.path() + "/");
    QCOMPARE(QString::fromStdString(w.workFiles().path[tp::kXy1]), work.path() + "//xy1");
    QCOMPARE(w.workFiles().exists[tp::kXy1], 1);
    QCOMPARE(w.workFiles().exists[tp::kXy2], 0);
    // --folder replaces the settings file.
    TForm2 over(std::string("/nowhere"));
    QCOMPARE(control<QLabel>(over, "StatusPanel")->text(), QString(" Folder roboczy = /nowhere"));
  }

  // The initialisation puts the settings back, re-reads the folder and
  // recolours every panel from the files as they are now; Panel7 keeps
  // its visibility.
  void initialisationResetsAndRecolours() {
    QTemporaryDir work;
    writeFile(work.path() + "/xy1", kList1);
    writeFile(work.path() + "/Protokol.tra", "x\r\n");
    writeFile(work.path() + "/xy_sk1.tra", "x\r\n");
    TForm2 w(work.path().toStdString());
    QCOMPARE(panelColour(w, 1), role(QPalette::ToolTipBase));
    QCOMPARE(panelColour(w, 2), absent());
    QCOMPARE(panelColour(w, 3), role(QPalette::Base));
    QCOMPARE(panelColour(w, 4), absent());
    QCOMPARE(panelColour(w, 5), absent());
    QCOMPARE(panelColour(w, 6), role(QPalette::Base));
    QCOMPARE(panelColour(w, 7), QColor(Qt::yellow));
    QVERIFY(control<QLabel>(w, "Panel7")->isHidden());

    // The user's choices.
    control<QRadioButton>(w, "RadioButton3")->click();
    control<QComboBox>(w, "ComboBox1")->setEditText(QString::fromUtf8("stopień  5"));
    control<QComboBox>(w, "ComboBox2")->setEditText("0.01");
    w.setErrorPanelVisible(true);
    QCOMPARE(w.runSettings().model, kIsometric);
    QCOMPARE(w.runSettings().degree, 5);
    QCOMPARE(w.runSettings().decimals, 2);
    QVERIFY(!control<QComboBox>(w, "ComboBox1")->isEnabled());

    // Files change outside the program.
    QFile::remove(work.path() + "/xy1");
    QFile::remove(work.path() + "/xy_sk1.tra");
    writeFile(work.path() + "/xy2", kList2);
    writeFile(work.path() + "/xy.tra", "x\r\n");
    // Colours change only at the next initialisation.
    QCOMPARE(panelColour(w, 1), role(QPalette::ToolTipBase));

    QSignalSpy spy(&w, &TForm2::initialised);
    w.FormCreate();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(w.workFiles().exists[tp::kXy1], 0);
    QCOMPARE(w.workFiles().exists[tp::kXy2], 1);
    QCOMPARE(panelColour(w, 1), absent());
    QCOMPARE(panelColour(w, 2), role(QPalette::ToolTipBase));
    QCOMPARE(panelColour(w, 3), role(QPalette::Base));
    QCOMPARE(panelColour(w, 4), role(QPalette::Base));
    QCOMPARE(panelColour(w, 6), absent());
    QCOMPARE(w.runSettings().model, kConformal);
    QCOMPARE(w.runSettings().degree, 1);
    QCOMPARE(w.runSettings().decimals, 4);
    QVERIFY(control<QRadioButton>(w, "RadioButton2")->isChecked());
    QVERIFY(!control<QRadioButton>(w, "RadioButton3")->isChecked());
    // The click handler of RadioButton2 ran: the degree box is enabled.
    QVERIFY(control<QComboBox>(w, "ComboBox1")->isEnabled());
    QCOMPARE(control<QComboBox>(w, "ComboBox1")->currentText(), QString::fromUtf8("stopień  1"));
    QCOMPARE(control<QComboBox>(w, "ComboBox2")->currentText(), QString("0.0001"));
    QVERIFY(!control<QLabel>(w, "Panel7")->isHidden());
  }

  // Every text of the window fits its control (the fonts here differ a
  // little from those the layout was made with), monospaced text stays
  // monospaced, and the controls stand where the layout puts them.
  void textsFitTheirControls() {
    TForm2 w(std::string("/nowhere"));
    w.show();
    QCOMPARE(w.size(), QSize(769, 561));
    QCOMPARE(control<QPushButton>(w, "BitBtn1")->geometry(), QRect(384, 464, 169, 41));
    QCOMPARE(control<QPlainTextEdit>(w, "Memo1")->geometry(), QRect(384, 240, 369, 193));
    QCOMPARE(control<QLabel>(w, "Panel7")->geometry(), QRect(24, 464, 113, 41));
    QCOMPARE(control<QComboBox>(w, "ComboBox1")->geometry(), QRect(240, 360, 97, 21));
    int checked = 0;
    for (QWidget* c : w.findChildren<QWidget*>()) {
      auto* label = qobject_cast<QLabel*>(c);
      auto* button = qobject_cast<QAbstractButton*>(c);
      if ((!label || label->text().isEmpty()) && !button) continue;
      const QString text = label ? label->text() : button->text();
      QVERIFY2(c->width() >= c->sizeHint().width() && c->height() >= c->sizeHint().height(),
               qPrintable(c->objectName() + ": " + text));
      QVERIFY2(w.rect().contains(c->geometry()), qPrintable(c->objectName()));
      ++checked;
    }
    QVERIFY(checked >= 25);
    // The monitor holds its 14 lines without scrolling.
    auto* memo = control<QPlainTextEdit>(w, "Memo1");
    QVERIFY(14 * QFontMetrics(memo->font()).lineSpacing() <= memo->viewport()->height());
    QVERIFY(QFontInfo(courierFont(11)).fixedPitch());
  }

  void degreeBox_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("degree");
    QTest::newRow("item 1") << QString::fromUtf8("stopień  1") << 1;
    QTest::newRow("item 9 with its blanks") << QString::fromUtf8("stopień  9  ") << 9;
    QTest::newRow("9 without the blanks") << QString::fromUtf8("stopień  9") << 4;
    QTest::newRow("one blank less") << QString::fromUtf8("stopień 2") << 4;
    QTest::newRow("other case") << QString::fromUtf8("STOPIEŃ  2") << 4;
    QTest::newRow("a digit") << QString("7") << 4;
  }

  // Typing into the box: a whole item sets the degree, anything else
  // leaves it, although the box shows the typed text.
  void degreeBox() {
    QFETCH(QString, text);
    QFETCH(int, degree);
    TForm2 w(std::string("/nowhere"));
    auto* box = control<QComboBox>(w, "ComboBox1");
    box->setCurrentIndex(3);  // picking "stopień  4" from the list
    QCOMPARE(w.runSettings().degree, 4);
    box->lineEdit()->clear();
    for (QChar c : text) box->lineEdit()->insert(QString(c));  // typed one character at a time
    QCOMPARE(box->currentText(), text);
    QCOMPARE(w.runSettings().degree, degree);
  }

  void pickingEveryItem() {
    TForm2 w(std::string("/nowhere"));
    auto* degree = control<QComboBox>(w, "ComboBox1");
    QCOMPARE(degree->count(), 9);
    QCOMPARE(degree->maxVisibleItems(), 9);
    for (int k = 9; k >= 1; --k) {
      degree->setCurrentIndex(k - 1);
      QCOMPARE(w.runSettings().degree, k);
    }
    auto* decimals = control<QComboBox>(w, "ComboBox2");
    const int want[3] = {2, 3, 4};
    for (int i : {0, 2, 1}) {
      decimals->setCurrentIndex(i);
      QCOMPARE(w.runSettings().decimals, want[i]);
    }
    decimals->setEditText("0.0010");
    QCOMPARE(w.runSettings().decimals, 3);
  }

  void modelButtons() {
    TForm2 w(std::string("/nowhere"));
    auto* degree = control<QComboBox>(w, "ComboBox1");
    degree->setCurrentIndex(6);
    control<QRadioButton>(w, "RadioButton3")->click();
    QCOMPARE(w.runSettings().model, kIsometric);
    QCOMPARE(w.runSettings().degree, 7);  // stays as it was
    QVERIFY(!degree->isEnabled());
    QCOMPARE(w.checkedModel(), kIsometric);
    control<QRadioButton>(w, "RadioButton1")->click();
    QCOMPARE(w.runSettings().model, kGeneralPolynomial);
    QVERIFY(degree->isEnabled());
    QVERIFY(!control<QRadioButton>(w, "RadioButton3")->isChecked());
    QCOMPARE(w.checkedModel(), kGeneralPolynomial);
    control<QRadioButton>(w, "RadioButton2")->click();
    QCOMPARE(w.runSettings().model, kConformal);
    QCOMPARE(w.checkedModel(), kConformal);
  }

  // A complete run from the button: monitor lines, the end box, the
  // result panels, Panel7 hidden, the settings of the run still selected.
  void runFromWykonaj() {
    QTemporaryDir work;
    writeFile(work.path() + "/xy1", kList1);
    writeFile(work.path() + "/xy2", kList2);
    TForm2 w(work.path().toStdString());
    w.setErrorPanelVisible(true);  // as an earlier run left it
    control<QComboBox>(w, "ComboBox2")->setCurrentIndex(1);
    ModalAnswerer answers;
    // The cursor while the run writes the monitor.
    QList<int> cursors;
    connect(control<QPlainTextEdit>(w, "Memo1")->document(), &QTextDocument::contentsChanged, this, [&] {
      cursors << (QGuiApplication::overrideCursor() ? int(QGuiApplication::overrideCursor()->shape()) : -1);
    });
    control<QPushButton>(w, "BitBtn1")->click();
    QVERIFY(!cursors.isEmpty());
    for (int c : cursors) QCOMPARE(c, int(Qt::WaitCursor));
    QCOMPARE(answers.seen().size(), 1);
    QCOMPARE(answers.seen()[0].caption, QString("Transformacja plaska"));
    QCOMPARE(answers.seen()[0].text, QString("Koniec"));
    QCOMPARE(answers.seen()[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);

    QCOMPARE(monitorLine(w, 0), QString(" Transformacja KONFOREMNA "));
    QCOMPARE(monitorLine(w, 1), QString::fromUtf8(" Stopień =1"));
    QCOMPARE(monitorLine(w, 2), QString(" "));
    QCOMPARE(monitorLine(w, 3), QString::fromUtf8("5 = zweryfikowana liczba punktów zbioru xy1"));
    QCOMPARE(monitorLine(w, 4), QString(" "));
    QCOMPARE(monitorLine(w, 5), QString::fromUtf8("4 = zweryfikowana liczba punktów zbioru xy2"));
    QCOMPARE(monitorLine(w, 6), QString::fromUtf8("4 = Liczba punktów łącznych"));
    // 8 equations from 4 points, 4 unknowns of the similarity transformation.
    QCOMPARE(monitorLine(w, 7), QString::fromUtf8("4 = Ilość elementów nadwymiarowych"));
    QCOMPARE(monitorLine(w, 8), QString::fromUtf8(" Odchyłki: "));
    QCOMPARE(monitorLine(w, 13), QString(" Koniec"));
    QCOMPARE(control<QPlainTextEdit>(w, "Memo1")->document()->blockCount(), 14);
    QVERIFY(control<QLabel>(w, "Panel7")->isHidden());
    for (int p = 3; p <= 6; ++p) QCOMPARE(panelColour(w, p), role(QPalette::Base));
    QVERIFY(QFile::exists(work.path() + "/Protokol.tra"));
    QCOMPARE(w.runSettings().decimals, 3);
    QCOMPARE(control<QComboBox>(w, "ComboBox2")->currentText(), QString("0.001"));
  }

  // The commands without a control of their own can be found: each key of
  // the window is in the help of the keys (F1) and in the tooltip of
  // WYKONAJ, and they are all in the context menu.
  void keysAreToldWhereTheUserLooks() {
    TForm2 w(std::string("/nowhere"));
    QString help;
    for (const std::string& line : keysHelpLines()) help += QString::fromStdString(line) + "\n";
    const QString tip = control<QPushButton>(w, "BitBtn1")->toolTip();
    QStringList keys;
    for (QAction* a : w.actions()) {
      if (a->shortcut().isEmpty()) continue;
      const QString key = a->shortcut().toString(QKeySequence::PortableText);
      keys << key;
      QVERIFY2(help.contains("  " + key + " "), qPrintable(key + " not in the help of the keys"));
      QVERIFY2(tip.contains(key), qPrintable(key + " not in the tooltip of WYKONAJ"));
    }
    // Transformuj plik, Zapisz transformację, Folder roboczy, Klawisze,
    // Układy i tolerancje, Raport PDF
    QCOMPARE(keys.size(), 6);
    QCOMPARE(w.contextMenuPolicy(), Qt::ActionsContextMenu);
  }

  // ANALIZA runs first when this window has run nothing yet, after saying
  // so (the result files are written anew), then opens the analysis window
  // on that run; a second click with other settings asks again, runs with
  // them and brings the same window back on the new run; No runs nothing.
  void analysisButtonRunsFirstThenOpens() {
    QTemporaryDir work;
    writeFile(work.path() + "/xy1", kList1);
    writeFile(work.path() + "/xy2", kList2);
    TForm2 w(work.path().toStdString());
    ModalAnswerer answers;
    answers.answer({QMessageBox::No});
    control<QPushButton>(w, "Button3")->click();
    QCOMPARE(answers.seen().size(), 1);
    QVERIFY(!QFile::exists(work.path() + "/Protokol.tra"));
    answers.clear();
    answers.answer({QMessageBox::Yes});
    control<QPushButton>(w, "Button3")->click();
    QCOMPARE(answers.seen().size(), 2);
    QVERIFY2(answers.seen()[0].text.contains(QString::fromUtf8("nie wykonano jeszcze transformacji")) &&
                 answers.seen()[0].text.contains("Protokol.tra, xy.tra, xy_sk.tra, xy_sk1.tra, err.tra"),
             qPrintable(answers.seen()[0].text));
    QCOMPARE(answers.seen()[0].defaultButton, QMessageBox::Yes);
    QCOMPARE(answers.seen()[1].text, QString("Koniec"));
    QVERIFY(QFile::exists(work.path() + "/Protokol.tra"));
    answers.clear();
    QPointer<AnalysisWindow> a;
    for (QWidget* t : QApplication::topLevelWidgets())
      if (auto* aw = qobject_cast<AnalysisWindow*>(t)) a = aw;
    QVERIFY(a);
    QVERIFY(a->isVisible());
    QCOMPARE(a->table()->model()->rowCount(), 4);
    QVERIFY(a->result().fitted);
    QCOMPARE(a->result().unknowns, 4);  // the similarity transformation
    // The same settings: no second run, no question.
    control<QPushButton>(w, "Button3")->click();
    QCOMPARE(answers.seen().size(), 0);
    // Now the isometric model: asked, a second run, the same window, 3
    // unknowns.
    control<QRadioButton>(w, "RadioButton3")->click();
    answers.answer({QMessageBox::Yes});
    control<QPushButton>(w, "Button3")->click();
    QCOMPARE(answers.seen().size(), 2);
    QVERIFY(answers.seen()[0].text.contains(QString::fromUtf8("różnią się od ostatniego")));
    QCOMPARE(answers.seen()[1].text, QString("Koniec"));
    QCOMPARE(a->result().unknowns, 3);
    // It closes (and goes) with the main window.
    w.close();
    QTRY_VERIFY(a.isNull());
  }

  // F5 of the analysis window runs its set on the lists it belongs to: in
  // another working folder it refuses and says why.
  void analysisRunRefusedInAnotherFolder() {
    QTemporaryDir work, other;
    writeFile(work.path() + "/xy1", kList1);
    writeFile(work.path() + "/xy2", kList2);
    writeFile(other.path() + "/xy1", kList1);
    writeFile(other.path() + "/xy2", kList2);
    TForm2 w(work.path().toStdString());
    ModalAnswerer answers;
    answers.answer({QMessageBox::Yes});
    control<QPushButton>(w, "Button3")->click();
    QPointer<AnalysisWindow> a;
    for (QWidget* t : QApplication::topLevelWidgets())
      if (auto* aw = qobject_cast<AnalysisWindow*>(t)) a = aw;
    QVERIFY(a);
    w.setWorkingFolder(other.path().toStdString());
    answers.clear();
    for (QAction* act : a->findChildren<QAction*>())
      if (act->shortcut() == QKeySequence(Qt::Key_F5)) act->trigger();
    QCOMPARE(answers.seen().size(), 1);
    QVERIFY2(answers.seen()[0].text.contains(QString::fromUtf8("Transformacji nie wykonano")),
             qPrintable(answers.seen()[0].text));
    QVERIFY(!QFile::exists(other.path() + "/Protokol.tra"));
    w.close();
  }

  // A warning on suspicious input comes in its own box before "Koniec":
  // here a spreadsheet export with decimal commas.
  void warningsBeforeTheEndBox() {
    QTemporaryDir work;
    const QByteArray commas =
        "1;5750050,25;7452838,18\r\n2;5750159,89;7452419,28\r\n3;5750260,12;7452901,77\r\n4;5750410,55;7452600,10\r\n";
    writeFile(work.path() + "/xy1", commas);
    writeFile(work.path() + "/xy2", commas);
    TForm2 w(work.path().toStdString());
    ModalAnswerer answers;
    control<QPushButton>(w, "BitBtn1")->click();
    QCOMPARE(answers.seen().size(), 2);
    QCOMPARE(answers.seen()[0].caption, QString::fromUtf8("Ostrzeżenia"));
    QCOMPARE(answers.seen()[0].icon, QMessageBox::Warning);
    QVERIFY2(answers.seen()[0].text.contains(QString::fromUtf8("przecinkiem dziesiętnym")),
             qPrintable(answers.seen()[0].text));
    QCOMPARE(answers.seen()[1].text, QString("Koniec"));
    // Without warnings there is no such box (the run of runFromWykonaj).
  }

  // The isometric model: the protocol's model line carries no degree and
  // the model stays selected after the run.
  void runIsometric() {
    QTemporaryDir work;
    writeFile(work.path() + "/xy1", kList1);
    writeFile(work.path() + "/xy2", kList2);
    TForm2 w(work.path().toStdString());
    control<QComboBox>(w, "ComboBox1")->setCurrentIndex(2);
    control<QRadioButton>(w, "RadioButton3")->click();
    ModalAnswerer answers;
    control<QPushButton>(w, "BitBtn1")->click();
    QCOMPARE(answers.seen().size(), 1);
    QCOMPARE(monitorLine(w, 0), QString(" Transformacja IZOMETRYCZNA"));
    QCOMPARE(monitorLine(w, 1), QString::fromUtf8(" Stopień =3"));
    QVERIFY(readFile(work.path() + "/Protokol.tra").contains("\r\n MODEL: TRANSFORMACJA IZOMETRYCZNA \r\n"));
    QVERIFY(control<QRadioButton>(w, "RadioButton3")->isChecked());
    QCOMPARE(w.runSettings().model, kIsometric);
    // The run used degree 1, and the record keeps it (the box still shows 3).
    QCOMPARE(w.runSettings().degree, 1);
    QCOMPARE(control<QComboBox>(w, "ComboBox1")->currentText(), QString::fromUtf8("stopień  3"));
  }

  void runWithInvalidCoordinateShowsPanel7() {
    QTemporaryDir work;
    writeFile(work.path() + "/xy1", kList1 + "6 12a.5 300.00\r\n");
    writeFile(work.path() + "/xy2", kList2);
    TForm2 w(work.path().toStdString());
    ModalAnswerer answers;
    control<QPushButton>(w, "BitBtn1")->click();
    QVERIFY(!control<QLabel>(w, "Panel7")->isHidden());
    QVERIFY(readFile(work.path() + "/err.tra").contains("6"));
  }

  void runRefusedWithoutLists_data() {
    QTest::addColumn<bool>("haveXy1");
    QTest::addColumn<QString>("message");
    QTest::newRow("both missing") << false << QString(" *** BRAK PLIKU XY1 ");
    QTest::newRow("xy2 missing") << true << QString(" *** BRAK PLIKU XY2 ");
  }

  void runRefusedWithoutLists() {
    QFETCH(bool, haveXy1);
    QFETCH(QString, message);
    QTemporaryDir work;
    if (haveXy1) writeFile(work.path() + "/xy1", kList1);
    writeFile(work.path() + "/Protokol.tra", "old\r\n");
    TForm2 w(work.path().toStdString());
    w.setMonitorLine(5, "from before");
    w.setErrorPanelVisible(true);
    // A run refused before the solvability check leaves the record's
    // degree as chosen, also for the isometric model.
    control<QComboBox>(w, "ComboBox1")->setCurrentIndex(2);
    control<QRadioButton>(w, "RadioButton3")->click();
    ModalAnswerer answers;
    control<QPushButton>(w, "BitBtn1")->click();
    QCOMPARE(w.runSettings().degree, 3);
    QCOMPARE(answers.seen().size(), 1);
    QCOMPARE(answers.seen()[0].caption, QString("Information"));
    QCOMPARE(answers.seen()[0].text, message);
    QCOMPARE(answers.seen()[0].icon, QMessageBox::Information);
    for (int i = 0; i <= 13; ++i) QCOMPARE(monitorLine(w, i), QString(" "));
    QVERIFY(control<QLabel>(w, "Panel7")->isHidden());
    QCOMPARE(readFile(work.path() + "/Protokol.tra"), QByteArray("old\r\n"));
    QCOMPARE(panelColour(w, 3), role(QPalette::Base));
    QCOMPARE(panelColour(w, 4), absent());
  }

  // Each click opens one more window with the whole path, also one longer
  // than 255 characters and one whose file does not exist.
  void panelClicksOpenDocumentWindows() {
    QTemporaryDir work;
    QString folder = work.path() + "/" + QString(120, 'a') + "/" + QString(120, 'b');
    QVERIFY(QDir().mkpath(folder));
    writeFile(folder + "/xy2", "7 1.0 2.0\r\n");
    TForm2 w(folder.toStdString());
    w.PanelClick(tp::kXy2);
    w.PanelClick(tp::kXy2);
    w.PanelClick(kErrTra);
    const QList<TForm4*> docs = documentWindows();
    QCOMPARE(docs.size(), 3);
    QVERIFY((folder + "/xy2").size() > 255);
    QCOMPARE(docs[0]->caption(), folder + "/xy2");
    QCOMPARE(docs[1]->caption(), folder + "/xy2");
    QVERIFY(docs[0] != docs[1]);
    QCOMPARE(docs[0]->editor()->toPlainText(), QString("7 1.0 2.0\n"));
    QCOMPARE(docs[2]->caption(), folder + "/err.tra");
    QCOMPARE(docs[2]->editor()->toPlainText(), QString(" "));
    for (TForm4* d : docs) QVERIFY(d->isVisible());
  }

  // A FIFO as xy1 and /dev/zero as xy2: a panel click gives the run's
  // own refusal and no window, at once.
  void panelClickOnFifoOrDevice() {
    QTemporaryDir work;
    QVERIFY(::mkfifo(QFile::encodeName(work.path() + "/xy1").constData(), 0600) == 0);
    QVERIFY(QFile::link("/dev/zero", work.path() + "/xy2"));
    TForm2 w(work.path().toStdString());
    ModalAnswerer answers;
    QElapsedTimer clock;
    clock.start();
    w.Panel1Click();
    w.Panel2Click();
    QVERIFY(clock.elapsed() < 10000);
    QCOMPARE(documentWindows().size(), 0);
    QCOMPARE(answers.seen().size(), 2);
    QCOMPARE(answers.seen()[0].text,
             QString::fromUtf8("Nie można otworzyć pliku ") + work.path() + "/xy1\nto nie jest zwykły plik");
    QCOMPARE(answers.seen()[1].text,
             QString::fromUtf8("Nie można otworzyć pliku ") + work.path() + "/xy2\nto nie jest zwykły plik");
  }

  // A folder whose name is not UTF-8 ("Łódź" in Windows-1250) is shown by
  // the characters of its bytes, and its files open and save by those
  // bytes.
  void folderNameNotInUtf8() {
    QTemporaryDir work;
    const std::string folder = QFile::encodeName(work.path()).toStdString() + "/\xA3\xF3\x64\x9F";
    QVERIFY(::mkdir(folder.c_str(), 0700) == 0);
    {
      std::ofstream(folder + "/xy1", std::ios::binary) << "1 100 100\r\n";
    }
    TForm2 w(folder);
    const QString shown = work.path() + QString::fromUtf8("/Łódź");
    QCOMPARE(control<QLabel>(w, "StatusPanel")->text(), " Folder roboczy = " + shown);
    QCOMPARE(w.workFiles().exists[kXy1], 1);
    w.PanelClick(kXy1);
    QCOMPARE(documentWindows().size(), 1);
    TForm4* doc = documentWindows()[0];
    QCOMPARE(doc->caption(), shown + "/xy1");
    QCOMPARE(doc->editor()->toPlainText(), QString("1 100 100\n"));
    doc->editor()->moveCursor(QTextCursor::End);
    doc->editor()->insertPlainText("2 300 100");
    QVERIFY(doc->fileSave());
    std::ifstream in(folder + "/xy1", std::ios::binary);
    QCOMPARE(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
             std::string("1 100 100\r\n2 300 100\r\n"));
  }

  // The status line chooses the working folder: a folder dialog, then the
  // folder is in promerix.ini (with the other lines kept), in the status
  // line and the paths, and stays so at the next activation; the last
  // folders come back newest first.
  void choosingTheWorkingFolder() {
    QTemporaryDir first, second;
    writeFile(second.path() + "/xy2", kList2);
    writeSettings("[General]\npath=c:\\\nkolor=2\n");
    TForm2 w;
    ModalAnswerer answers;
    answers.onDialog(choosePath(first.path()));
    w.chooseWorkingFolder();
    answers.onDialog(choosePath(second.path()));
    w.chooseWorkingFolder();
    QCOMPARE(answers.seen().size(), 0);
    QCOMPARE(control<QLabel>(w, "StatusPanel")->text(), " Folder roboczy = " + second.path());
    QCOMPARE(w.workFiles().exists[kXy2], 1);
    w.FormCreate();
    QCOMPARE(QString::fromStdString(w.workFiles().path[kXy2]), second.path() + "/xy2");
    const QByteArray ini = readFile(config_.path() + "/promerix.ini");
    QVERIFY2(ini.startsWith("[General]\npath=" + second.path().toUtf8() + "\nkolor=2\nrecent1=" +
                            second.path().toUtf8() + "\nrecent2=" + first.path().toUtf8() + "\n"),
             ini.constData());
    QCOMPARE(readRecentFolders(), std::vector<std::string>({second.path().toStdString(), first.path().toStdString()}));
    w.setWorkingFolder(first.path().toStdString());
    QCOMPARE(QString::fromStdString(w.workingFolder()), first.path());
    QCOMPARE(readRecentFolders(), std::vector<std::string>({first.path().toStdString(), second.path().toStdString()}));
  }

  // The degree and decimals boxes complete nothing: a typed text that
  // equals no item, even by one blank, leaves the value as it was.
  void typedTextIsNotCompleted() {
    TForm2 w;
    auto* degree = control<QComboBox>(w, "ComboBox1");
    auto* decimals = control<QComboBox>(w, "ComboBox2");
    degree->setCurrentIndex(4);
    decimals->setCurrentIndex(0);
    QCOMPARE(w.runSettings().degree, 5);
    for (const QString& typed : {QString("s"), QString::fromUtf8("stopień 3"), QString::fromUtf8("stopień  9 ")}) {
      degree->lineEdit()->selectAll();
      typeText(degree->lineEdit(), typed);
      QCOMPARE(degree->currentText(), typed);
      QCOMPARE(w.runSettings().degree, 5);
    }
    decimals->lineEdit()->selectAll();
    QTest::keyClicks(decimals->lineEdit(), "0.5");
    QCOMPARE(decimals->currentText(), QString("0.5"));
    QCOMPARE(w.runSettings().decimals, 2);
  }

  // An exception in a handler gives a Polish message and the program
  // goes on: caught at the slot (guarded) or, from an event handler, by
  // the application.  Qt's own buttons speak Polish.
  void exceptionsInHandlersAreShown() {
    QWidget host;
    QPushButton button("x", &host);
    int thrown = 0;
    QObject::connect(&button, &QPushButton::clicked, &host, guarded([&thrown] {
                       if (thrown++ == 0) throw std::bad_alloc();
                       throw std::runtime_error("zepsute");
                     }));
    host.show();
    ModalAnswerer answers;
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(thrown, 2);
    QCOMPARE(answers.seen().size(), 2);
    QVERIFY2(answers.seen()[0].text.startsWith(QString::fromUtf8("Zabrakło pamięci")), qPrintable(answers.seen()[0].text));
    QVERIFY(answers.seen()[1].text.contains("zepsute"));
    QVERIFY(answers.seen()[1].text.contains(QString::fromUtf8("program działa dalej")));
    QCOMPARE(answers.seen()[1].icon, QMessageBox::Critical);

    struct Throwing : QObject {
      bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw std::bad_alloc();
        return QObject::event(e);
      }
    } receiver;
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    QTRY_COMPARE(answers.seen().size(), 3);
    QVERIFY(answers.seen()[2].text.startsWith(QString::fromUtf8("Zabrakło pamięci")));

    QMessageBox box(QMessageBox::NoIcon, "t", "t", QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Yes)->text().remove('&'), QString("Tak"));
    QCOMPARE(box.button(QMessageBox::No)->text().remove('&'), QString("Nie"));
    QCOMPARE(box.button(QMessageBox::Cancel)->text().remove('&'), QString("Anuluj"));
  }

  void closeWithUnsavedDocument_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("programEnds");
    QTest::addColumn<QByteArray>("fileAfter");
    QTest::newRow("Yes saves") << int(QMessageBox::Yes) << true << QByteArray("zmiana stare\r\n");
    QTest::newRow("No loses") << int(QMessageBox::No) << true << QByteArray("stare\r\n");
    QTest::newRow("Cancel keeps running") << int(QMessageBox::Cancel) << false << QByteArray("stare\r\n");
  }

  void closeWithUnsavedDocument() {
    QFETCH(int, answer);
    QFETCH(bool, programEnds);
    QFETCH(QByteArray, fileAfter);
    QTemporaryDir work;
    writeFile(work.path() + "/xy1", "stare\r\n");
    TForm2 w(work.path().toStdString());
    w.show();
    w.PanelClick(tp::kXy1);
    w.PanelClick(tp::kXy2);  // unchanged: closes without a question
    TForm4* edited = documentWindows()[0];
    TForm4* clean = documentWindows()[1];
    edited->editor()->moveCursor(QTextCursor::Start);
    edited->editor()->insertPlainText("zmiana ");
    QSignalSpy closed(&w, &TForm2::closed);
    ModalAnswerer answers;
    answers.answer({QMessageBox::StandardButton(answer)});
    w.close();
    QCOMPARE(answers.seen().size(), 1);
    QCOMPARE(answers.seen()[0].caption, QString("Kolven"));
    QCOMPARE(answers.seen()[0].text, QString::fromUtf8("Czy zapisać zmiany ?"));
    QCOMPARE(closed.count(), programEnds ? 1 : 0);
    QCOMPARE(w.isVisible(), !programEnds);
    QCOMPARE(edited->isVisible(), !programEnds);
    QCOMPARE(clean->isVisible(), !programEnds);
    QCOMPARE(readFile(work.path() + "/xy1"), fileAfter);
  }
};

int main(int argc, char** argv) {
  tp::Application app(argc, argv);
  MainWindowTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "main_window_qtest.moc"
