// The windows on a real X server with a window manager (Xvfb and openbox,
// started by with_openbox.sh), driven by real key presses (xdotool) and
// observed through the window manager's own records (xprop): the end box
// of a run above an always-on-top document window and with the focus, the
// boxes that complete nothing, the document window's keys and its focus
// after a search, and the window class the desktop entry is matched by.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <cmath>

#include "modal_answerer.h"
#include "ui/analysis_window.h"
#include "ui/application.h"
#include "ui/document_window.h"
#include "ui/find_dialog.h"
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

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A real click of the mouse into the middle of a control, and the wait
// until the window manager has made its window the active one.  On a
// loaded machine the window manager can take the click before the window
// is ready for the focus: the click is then given again.
bool clickInto(QWidget* control) {
  QWidget* w = control->window();
  const auto focused = [w] { return activeWindow() == w->winId() && w->isActiveWindow(); };
  for (int attempt = 0; attempt < 5; ++attempt) {
    click(control);
    if (QTest::qWaitFor(focused, 2000)) return true;
  }
  return focused();
}

}  // namespace

class WindowManagerTest : public QObject {
  Q_OBJECT

  QTemporaryDir work_;
  QTemporaryDir config_;

 private slots:
  void initTestCase() {
    if (qEnvironmentVariableIsSet("TP_NO_WM")) QSKIP(qPrintable("no window manager: " + qEnvironmentVariable("TP_NO_WM")));
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
    qputenv("XDG_CONFIG_DIRS", config_.path().toUtf8());
    writeFile(work_.path() + "/xy1", "1 100 100\r\n2 300 100\r\n3 300 400\r\n5 200 250\r\n");
    writeFile(work_.path() + "/xy2", "1 1100 2100\r\n2 1300 2100\r\n3 1300 2400\r\n");
  }

  void cleanup() { destroyAllDocumentWindows(); }

  // The analysis window runs with the settings it shows, also when a click
  // into the main window (an activation) has put the main window's back
  // to the defaults meanwhile: general polynomial of degree 2 analysed,
  // F5 pressed in the analysis window, the protocol says degree 2.
  void analysisWindowRunsItsOwnSettings() {
    QTemporaryDir folder;
    QByteArray xy1, xy2;
    for (int i = 0; i < 12; ++i) {
      const double x = 1000 + 97.0 * (i % 4) + 3.1 * i, y = 2000 + 113.0 * (i / 4) - 2.3 * i;
      const double X = 5750000 + 0.99 * x - 0.11 * y + 1e-5 * x * y, Y = 7450000 + 0.11 * x + 0.99 * y + 2e-6 * x * x;
      xy1 += QByteArray::number(101 + i) + " " + QByteArray::number(x, 'f', 3) + " " + QByteArray::number(y, 'f', 3) + "\r\n";
      xy2 += QByteArray::number(101 + i) + " " + QByteArray::number(X + 0.003 * std::sin(7.0 * i), 'f', 3) + " " +
             QByteArray::number(Y + 0.003 * std::cos(5.0 * i), 'f', 3) + "\r\n";
    }
    writeFile(folder.path() + "/xy1", xy1);
    writeFile(folder.path() + "/xy2", xy2);
    TForm2 w(folder.path().toStdString());
    w.show();
    QVERIFY(activate(&w));
    ModalAnswerer answers;
    w.findChild<QRadioButton*>("RadioButton1")->click();
    w.findChild<QComboBox*>("ComboBox1")->setCurrentIndex(1);
    answers.answer({QMessageBox::Yes});  // the run first
    w.findChild<QPushButton*>("Button3")->click();
    AnalysisWindow* analysis = nullptr;
    QTRY_VERIFY((analysis = w.findChild<AnalysisWindow*>()) != nullptr ||
                [&] {
                  for (QWidget* t : QApplication::topLevelWidgets())
                    if (auto* a = qobject_cast<AnalysisWindow*>(t)) analysis = a;
                  return analysis != nullptr;
                }());
    QCOMPARE(analysis->result().unknowns, 12);
    const QString shown = QString::fromUtf8("Transformacja ogólnowielomianowa (lokalnie afiniczna) stopnia 2");
    QVERIFY2(analysis->figuresLabel()->text().startsWith(shown), qPrintable(analysis->figuresLabel()->text()));
    QVERIFY(analysis->windowTitle().contains(shown));
    // A click into the main window (on its picture, which does nothing
    // else): the activation puts its settings back to the defaults.
    QVERIFY(clickInto(w.findChild<QLabel*>("Image1")));
    QTRY_COMPARE(w.runSettings().model, kConformal);
    writeFile(folder.path() + "/Protokol.tra", "");
    QVERIFY(clickInto(analysis->figuresLabel()));
    const int boxes = answers.seen().size();
    keys({"F5"});
    QTRY_COMPARE_WITH_TIMEOUT(answers.seen().size(), boxes + 1, 20000);
    QCOMPARE(answers.seen().back().text, QString("Koniec"));
    const QByteArray protocol = readFile(folder.path() + "/Protokol.tra");
    QVERIFY2(protocol.contains("\r\n MODEL: TRANSFORMACJA OG\xD3LNOWIELOMIANOWA(lokalnie afiniczna) stopnia 2\r\n"),
             protocol.left(800).constData());
    // The main window shows the settings of the run, and the window the
    // figures of the same model.
    QVERIFY(w.findChild<QRadioButton*>("RadioButton1")->isChecked());
    QCOMPARE(w.findChild<QComboBox*>("ComboBox1")->currentText(), QString::fromUtf8("stopień  2"));
    QCOMPARE(w.runSettings().model, kGeneralPolynomial);
    QCOMPARE(w.runSettings().degree, 2);
    QCOMPARE(analysis->result().unknowns, 12);
    runTool("import", {"-window", "root", QDir::currentPath() + "/analiza_po_F5.png"});
    w.close();
  }

  // With an always-on-top document window over the main window, the box
  // "Koniec" at the end of a run is the active window, stacked above the
  // document window, and wide enough for its caption.
  void endBoxAboveAlwaysOnTopDocument() {
    TForm2 w(work_.path().toStdString());
    w.show();
    QVERIFY(activate(&w));
    w.PanelClick(kXy1);
    TForm4* doc = documentWindows().value(0);
    QVERIFY(doc);
    QVERIFY(activate(doc));
    WId box = 0, activeAtBox = 0;
    QList<WId> stack;
    int boxWidth = 0, captionWidth = 0;
    QTimer poll;
    poll.setInterval(50);
    connect(&poll, &QTimer::timeout, [&] {
      auto* b = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!b || b->text() != "Koniec" || box) return;
      box = b->winId();
      // The window manager may need a moment to give it the focus.
      if (!QTest::qWaitFor([&] { return activeWindow() == box; }, 5000)) qWarning("the box never got the focus");
      activeAtBox = activeWindow();
      // The window manager settles the stack within a moment.
      if (!QTest::qWaitFor([&] { return stacking().indexOf(box) > stacking().indexOf(doc->winId()); }, 2000))
        qWarning("the box stays under the document window");
      stack = stacking();
      boxWidth = b->frameGeometry().width();
      captionWidth = QFontMetrics(b->font()).horizontalAdvance(b->windowTitle());
      runTool("import", {"-window", "root", QDir::currentPath() + "/koniec_nad_dokumentem.png"});
      b->accept();
    });
    poll.start();
    w.BitBtn1Click();
    poll.stop();
    QVERIFY(box != 0);
    QCOMPARE(activeAtBox, box);
    QVERIFY2(stack.indexOf(box) > stack.indexOf(doc->winId()),
             qPrintable(QString("box at %1, document at %2 of %3")
                            .arg(stack.indexOf(box))
                            .arg(stack.indexOf(doc->winId()))
                            .arg(stack.size())));
    QVERIFY2(boxWidth > captionWidth + 100, qPrintable(QString("%1 <= %2 + 100").arg(boxWidth).arg(captionWidth)));
  }

  // Typed with the keyboard, a text that equals no item sets nothing: no
  // completion turns "s" into "stopień  1" or "0.5" into "0.01".
  void typedTextIsNotCompleted() {
    TForm2 w(work_.path().toStdString());
    w.show();
    QVERIFY(activate(&w));
    auto* degree = w.findChild<QComboBox*>("ComboBox1");
    auto* decimals = w.findChild<QComboBox*>("ComboBox2");
    degree->setCurrentIndex(4);
    decimals->setCurrentIndex(1);
    degree->lineEdit()->setFocus();
    keys({"ctrl+a"});
    type("s");
    QTRY_COMPARE(degree->currentText(), QString("s"));
    QCOMPARE(w.runSettings().degree, 5);
    decimals->lineEdit()->setFocus();
    keys({"ctrl+a"});
    type("0.5");
    QTRY_COMPARE(decimals->currentText(), QString("0.5"));
    QCOMPARE(w.runSettings().decimals, 3);
  }

  // The document window's keys, and the focus back in the text after a
  // search from the find dialog.
  void documentKeysAndFocusAfterSearch() {
    const QString path = work_.path() + "/notatka.txt";
    writeFile(path, "abc abc\r\n");
    TForm4* doc = OpenInDocumentWindow(path);
    QVERIFY(activate(doc));
    doc->editor()->setFocus();
    doc->editor()->moveCursor(QTextCursor::End);
    type("x");
    QTRY_VERIFY(doc->isModified());
    keys({"ctrl+s"});
    QTRY_COMPARE(readFile(path), QByteArray("abc abc\r\nx\r\n"));
    QVERIFY(!doc->isModified());

    keys({"ctrl+f"});
    FindDialog* find = nullptr;
    QTRY_VERIFY((find = doc->findChild<FindDialog*>()) && find->isVisible());
    QTRY_VERIFY(find->isActiveWindow());
    type("abc");
    QTRY_COMPARE(find->findText(), QString("abc"));
    keys({"Return"});
    QTRY_COMPARE(doc->editor()->textCursor().selectionStart(), 0);
    QTRY_VERIFY(doc->isActiveWindow() && doc->editor()->hasFocus());
    QTRY_COMPARE(activeWindow(), doc->winId());
    keys({"F3"});
    QTRY_COMPARE(doc->editor()->textCursor().selectionStart(), 4);
    QVERIFY(doc->editor()->hasFocus());
    // The find dialog closes with its window.
    keys({"ctrl+z"});
    doc->editor()->document()->setModified(false);
    doc->close();
    QTRY_VERIFY(!find->isVisible());
  }

  // On the screen, the panel of a file that exists and that of one that
  // is absent differ clearly (contrast ratio of their backgrounds).
  void presentAndAbsentPanelsDiffer() {
    QTemporaryDir only;
    writeFile(only.path() + "/xy1", "1 100 100\r\n");
    writeFile(only.path() + "/xy.tra", "\r\n");
    TForm2 w(only.path().toStdString());
    w.show();
    QVERIFY(activate(&w));
    QTest::qWait(100);
    const QImage shot = w.grab().toImage();
    shot.save(QDir::currentPath() + "/panele.png");
    auto luminance = [&](const char* panel) {
      const QRect r = w.findChild<QWidget*>(panel)->geometry().adjusted(4, 4, -4, -4);
      double sum = 0;
      int n = 0;
      // The background: the corner band of the panel, away from its caption.
      for (int x = r.left(); x <= r.right(); ++x)
        for (int y = r.top(); y < r.top() + 4; ++y) {
          const QColor c = shot.pixelColor(x, y);
          auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
          sum += 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
          ++n;
        }
      return sum / n;
    };
    auto contrast = [](double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); };
    const double input = contrast(luminance("Panel1"), luminance("Panel2"));
    const double result = contrast(luminance("Panel4"), luminance("Panel5"));
    qInfo() << "contrast of present and absent panels: lists" << input << "results" << result;
    QVERIFY2(input >= 1.5, qPrintable(QString::number(input)));
    QVERIFY2(result >= 1.5, qPrintable(QString::number(result)));
  }

  // The window class names the program as its desktop entry does.
  void windowClassMatchesTheDesktopEntry() {
    TForm2 w(work_.path().toStdString());
    w.show();
    QVERIFY(activate(&w));
    const QString wmClass = runTool("xprop", {"-id", QString::number(w.winId()), "WM_CLASS"});
    qInfo().noquote() << wmClass.trimmed();
    QVERIFY2(wmClass.contains("\"transformacja\""), qPrintable(wmClass));
    QCOMPARE(QGuiApplication::desktopFileName(), QString("transformacja"));
  }
};

int main(int argc, char** argv) {
  tp::Application app(argc, argv);
  WindowManagerTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "window_manager_xcb_qtest.moc"
