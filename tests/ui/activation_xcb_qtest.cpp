// The activation of the main window on a real X server (Xvfb without a
// window manager, started by with_xvfb.sh): the focus coming from a
// document or help window activates it, the closing of a modal box and
// the return from another program do not.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstring>

#include "ui/main_window.h"
#include "modal_answerer.h"
#include "ui/document_window.h"
#include "ui/help_windows.h"

using namespace tp;

namespace {

// Gives the window the X input focus and waits until Qt reports it.  The
// X server takes a focus request only with a time later than the last
// one it granted; on a loaded machine the request can still carry an older
// time, so it is repeated, each time after a property change of the window
// (which brings the server's current time), for up to ten seconds.
bool activate(QWidget* w) {
  const auto focused = [w] { return w->windowHandle() && QGuiApplication::focusWindow() == w->windowHandle(); };
  for (int attempt = 0; attempt < 20; ++attempt) {
    w->activateWindow();
    if (QTest::qWaitFor(focused, 500)) return true;
    const QString title = w->windowTitle();
    w->setWindowTitle(title + " ");
    w->setWindowTitle(title);
  }
  return focused();
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
  f.write(bytes);
}

// Another program: a window of its own that takes the focus.
int foreignWindow(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget w;
  w.setWindowTitle("inny program");
  w.resize(200, 100);
  w.show();
  w.activateWindow();
  return QApplication::exec();
}

}  // namespace

class ActivationTest : public QObject {
  Q_OBJECT

  QTemporaryDir work_;

  template <class T>
  static T* control(TForm2& w, const char* name) {
    T* c = w.findChild<T*>(name);
    if (!c) qFatal("no control %s", name);
    return c;
  }
  // The user's choices, which an activation puts back to the defaults.
  static void chooseIsometric(TForm2& w) {
    control<QRadioButton>(w, "RadioButton3")->click();
    control<QComboBox>(w, "ComboBox2")->setCurrentIndex(0);
    QCOMPARE(w.runSettings().model, kIsometric);
    QCOMPARE(w.runSettings().decimals, 2);
  }
  static bool choicesKept(TForm2& w) {
    return w.runSettings().model == kIsometric && w.runSettings().decimals == 2 &&
           control<QRadioButton>(w, "RadioButton3")->isChecked();
  }
  static bool defaultsBack(TForm2& w) {
    return w.runSettings().model == kConformal && w.runSettings().decimals == 4 &&
           control<QRadioButton>(w, "RadioButton2")->isChecked();
  }

 private slots:
  void initTestCase() {
    if (qEnvironmentVariableIsSet("TP_NO_XVFB")) QSKIP("Xvfb is not installed");
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    writeFile(work_.path() + "/xy1", "1 100 100\r\n2 300 100\r\n3 300 400\r\n");
    writeFile(work_.path() + "/xy2", "1 1100 2100\r\n2 1300 2100\r\n3 1300 2400\r\n");
  }

  void cleanup() { destroyAllDocumentWindows(); }

  void firstFocusAfterStart() {
    TForm2 w(work_.path().toStdString());
    QSignalSpy spy(&w, &TForm2::initialised);
    w.show();
    QVERIFY(activate(&w));
    QTRY_COMPARE(spy.count(), 1);
  }

  void focusBackFromDocumentWindow() {
    TForm2 w(work_.path().toStdString());
    w.show();
    QVERIFY(activate(&w));
    QSignalSpy spy(&w, &TForm2::initialised);
    chooseIsometric(w);
    TForm4* doc = OpenInDocumentWindow(work_.path() + "\\xy1");
    QVERIFY(activate(doc));
    QCOMPARE(spy.count(), 0);
    QVERIFY(choicesKept(w));
    QVERIFY(activate(&w));
    QCOMPARE(spy.count(), 1);
    QVERIFY(defaultsBack(w));

    // Also when the document window closes and the focus comes back.
    chooseIsometric(w);
    QVERIFY(activate(doc));
    doc->close();
    QVERIFY(!doc->isVisible());
    QVERIFY(activate(&w));
    QCOMPARE(spy.count(), 2);
    QVERIFY(defaultsBack(w));
  }

  void focusBackFromHelpWindow() {
    TForm2 w(work_.path().toStdString());
    w.show();
    QVERIFY(activate(&w));
    QSignalSpy spy(&w, &TForm2::initialised);
    chooseIsometric(w);
    TForm3* help = openOptionsHelp();
    QVERIFY(activate(help));
    help->close();
    QVERIFY(activate(&w));
    QCOMPARE(spy.count(), 1);
    QVERIFY(defaultsBack(w));
  }

  void modalBoxIsNoActivation() {
    TForm2 w(work_.path().toStdString());
    w.show();
    QVERIFY(activate(&w));
    QSignalSpy spy(&w, &TForm2::initialised);
    chooseIsometric(w);
    QMessageBox box(QMessageBox::NoIcon, "Transformacja plaska", "Koniec", QMessageBox::Ok, &w);
    bool boxHadFocus = false;
    QTimer::singleShot(0, [&] {
      boxHadFocus = activate(&box);
      box.accept();
    });
    box.exec();
    QVERIFY(boxHadFocus);
    QVERIFY(activate(&w));
    QTest::qWait(50);
    QCOMPARE(spy.count(), 0);
    QVERIFY(choicesKept(w));
  }

  void anotherProgramAndBackIsNoActivation() {
    TForm2 w(work_.path().toStdString());
    w.show();
    QVERIFY(activate(&w));
    QSignalSpy spy(&w, &TForm2::initialised);
    chooseIsometric(w);
    QProcess other;
    other.start(QCoreApplication::applicationFilePath(), {"--foreign-window"});
    QVERIFY(other.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == nullptr, 10000);
    // The user comes back: the X server takes a focus request only with a
    // time later than the other program's, which a real click would carry;
    // a property change of the window brings such a time.
    const QString title = w.windowTitle();
    w.setWindowTitle(title + " ");
    w.setWindowTitle(title);
    QTest::qWait(100);
    QVERIFY(activate(&w));
    QTest::qWait(50);
    other.kill();
    other.waitForFinished();
    QCOMPARE(spy.count(), 0);
    QVERIFY(choicesKept(w));
  }

  // With the focus in a document window, a click on "WYKONAJ" first
  // activates the main window: the run uses the defaults.
  void clickIntoMainWindowActivatesFirst() {
    TForm2 w(work_.path().toStdString());
    w.show();
    QVERIFY(activate(&w));
    chooseIsometric(w);
    TForm4* doc = OpenInDocumentWindow(work_.path() + "\\xy2");
    QVERIFY(activate(doc));
    QSignalSpy spy(&w, &TForm2::initialised);
    tp::test::ModalAnswerer answers;
    QTest::mouseClick(control<QPushButton>(w, "BitBtn1"), Qt::LeftButton);
    QCOMPARE(answers.seen().size(), 1);
    QCOMPARE(answers.seen()[0].text, QString("Koniec"));
    QVERIFY(spy.count() >= 1);
    QFile protocol(work_.path() + "/Protokol.tra");
    QVERIFY(protocol.open(QIODevice::ReadOnly));
    QVERIFY(protocol.readAll().contains("\r\n MODEL: TRANSFORMACJA KONFOREMNA stopnia 1\r\n"));
    QVERIFY(defaultsBack(w));
  }
};

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--foreign-window") == 0) return foreignWindow(argc, argv);
  QApplication app(argc, argv);
  ActivationTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "activation_xcb_qtest.moc"
