// The windows on small screens, on a real X server with a window manager
// (Xvfb and openbox, with_openbox.sh), run twice by ctest: on a 1024 x 600
// screen, and on 1600 x 1000 at a scale factor of 2 (800 x 500 for the
// windows).  The main window keeps its size where the screen has the room
// and moves into the screen; where it has not, it takes the room there is
// and its content scrolls.  Either way WYKONAJ and the status line can be
// reached and clicked, and every other window stands inside the screen.
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "modal_answerer.h"
#include "ui/analysis_window.h"
#include "ui/application.h"
#include "ui/document_registry.h"
#include "ui/document_window.h"
#include "ui/help_windows.h"
#include "ui/main_window.h"
#include "xcb_tools.h"

using namespace tp;
using namespace tp::test;

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
  f.write(bytes);
}

QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// The window's frame inside the screen, once the window manager has
// placed it.
bool inside(QWidget* w) {
  return QTest::qWaitFor([w] { return available().contains(w->frameGeometry()); }, 3000);
}

// The part of a control that the user sees on the screen.
QRect shown(QWidget* control) {
  QRect r(control->mapToGlobal(QPoint(0, 0)), control->size());
  for (QWidget* p = control->parentWidget(); p; p = p->parentWidget())
    r &= QRect(p->mapToGlobal(QPoint(0, 0)), p->size());
  return r & available();
}

}  // namespace

class SmallScreenTest : public QObject {
  Q_OBJECT

  QTemporaryDir work_;
  QTemporaryDir config_;
  QString name_;  // of the screen, for the screenshots

 private slots:
  void initTestCase() {
    if (qEnvironmentVariableIsSet("TP_NO_WM")) QSKIP(qPrintable("no window manager: " + qEnvironmentVariable("TP_NO_WM")));
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
    qputenv("XDG_CONFIG_DIRS", config_.path().toUtf8());
    writeFile(work_.path() + "/xy1", "1 100 100\r\n2 300 100\r\n3 300 400\r\n5 200 250\r\n");
    writeFile(work_.path() + "/xy2", "1 1100 2100\r\n2 1300 2100\r\n3 1300 2400\r\n");
    const QSize s = QGuiApplication::primaryScreen()->geometry().size();
    name_ = QString("%1x%2_skala_%3").arg(s.width()).arg(s.height()).arg(qApp->devicePixelRatio());
    qInfo().noquote() << "screen" << QGuiApplication::primaryScreen()->geometry() << "available" << available()
                      << "scale" << qApp->devicePixelRatio();
  }

  void cleanup() {
    destroyAllDocumentWindows();
    closeAllHelpWindows();
  }

  // The main window: at its own place and size where that fits, in the
  // screen always; WYKONAJ and the folder line can be reached and clicked.
  void mainWindowOnTheScreen() {
    TForm2 w(work_.path().toStdString());
    w.show();
    QVERIFY(activate(&w));
    QVERIFY2(inside(&w), qPrintable(QString("frame %1,%2 %3x%4")
                                        .arg(w.frameGeometry().x())
                                        .arg(w.frameGeometry().y())
                                        .arg(w.frameGeometry().width())
                                        .arg(w.frameGeometry().height())));
    const QMargins frame = w.windowHandle()->frameMargins();
    const bool room = available().width() >= 769 + frame.left() + frame.right() &&
                      available().height() >= 561 + frame.top() + frame.bottom();
    if (room) {
      // The specified size; the place only where it fits.
      QCOMPARE(w.size(), TForm2::kClientSize);
      const QRect atOwnPlace(TForm2::kPosition, w.frameGeometry().size());
      if (available().contains(atOwnPlace)) QCOMPARE(w.frameGeometry().topLeft(), TForm2::kPosition);
    } else {
      // The room there is; the canvas scrolls up and down only, with its
      // scroll bar beside it.
      auto* scroll = w.findChild<QScrollArea*>("CanvasScroll");
      QVERIFY(w.height() < 561);
      QTRY_VERIFY(scroll->verticalScrollBar()->isVisible());
      if (available().width() >= 769 + scroll->verticalScrollBar()->width() + frame.left() + frame.right())
        // Under load the layout may settle after the window manager's
        // resize: the bar must be gone once it has.
        QTRY_VERIFY(!scroll->horizontalScrollBar()->isVisible());
    }
    screenshot("okno_glowne_" + name_);
    // WYKONAJ: Tab brings it into sight where the content scrolls, and a
    // real click runs.
    auto* run = w.findChild<QPushButton*>("BitBtn1");
    run->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(shown(run).size(), run->size());
    ModalAnswerer answers;
    click(run);
    QTRY_COMPARE(answers.seen().size(), 1);
    QCOMPARE(answers.seen()[0].text, QString("Koniec"));
    // The status line, too.
    QWidget* status = w.findChild<QWidget*>("StatusPanel");
    status->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(shown(status).height() >= status->height() - 2);
    QVERIFY(shown(status).width() > 200);
    screenshot("okno_glowne_koniec_" + name_);
  }

  // The other windows stand inside the screen.
  void otherWindowsOnTheScreen() {
    TForm2 main(work_.path().toStdString());
    TForm4* doc = OpenInDocumentWindow(work_.path() + "/xy1");
    QVERIFY(doc && activate(doc));
    QVERIFY(inside(doc));
    TForm1* general = openGeneralHelp();
    QVERIFY(activate(general));
    QVERIFY(inside(general));
    general->close();
    {
      ModalAnswerer answers;
      main.BitBtn1Click();
    }
    auto* analysis = new AnalysisWindow(main.workFiles(), main.lastRunAnalysis());
    analysis->show();
    QVERIFY(activate(analysis));
    QVERIFY2(inside(analysis), qPrintable(QString("frame %1,%2 %3x%4, least %5x%6")
                                               .arg(analysis->frameGeometry().x())
                                               .arg(analysis->frameGeometry().y())
                                               .arg(analysis->frameGeometry().width())
                                               .arg(analysis->frameGeometry().height())
                                               .arg(analysis->minimumSizeHint().width())
                                               .arg(analysis->minimumSizeHint().height())));
    screenshot("okno_analizy_" + name_);
    delete analysis;
  }
};

int main(int argc, char** argv) {
  tp::Application app(argc, argv);
  SmallScreenTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "small_screen_xcb_qtest.moc"
