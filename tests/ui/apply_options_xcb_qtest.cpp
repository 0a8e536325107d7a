// The options of "Transformuj plik..." as the user sets them, on a real X
// server with a window manager (Xvfb and openbox, with_openbox.sh): the
// three files chosen, the dialog of the options comes up with the focus,
// the system of the result typed into its field by real key presses
// (Alt+U, its label's letter), Enter transforms; the written GeoPackage,
// read back with GDAL, is in that system, with the transformed point.
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "apply/saved_fit_json.h"
#include "modal_answerer.h"
#include "shift_fit.h"
#include "ui/application.h"
#include "ui/apply_actions.h"
#include "ui/apply_options_dialog.h"
#include "xcb_tools.h"

using namespace tp;
using namespace tp::test;

class ApplyOptionsTest : public QObject {
  Q_OBJECT

  QTemporaryDir work_;
  WorkFileSet files_;

  QString path(const char* name) const { return work_.path() + "/" + name; }

  static QString gdal(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000)) return QStringLiteral("(%1 did not finish)").arg(program);
    return QString::fromUtf8(p.readAllStandardOutput());
  }

 private slots:
  void initTestCase() {
    if (qEnvironmentVariableIsSet("TP_NO_WM")) QSKIP(qPrintable("no window manager: " + qEnvironmentVariable("TP_NO_WM")));
    if (QStandardPaths::findExecutable("ogrinfo").isEmpty()) QSKIP("ogrinfo is not installed (gdal-bin)");
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    writeSavedFit(tp::testsupport::shiftFit(), path("t.json").toStdString());
    QFile csv(path("punkty.csv"));
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write("nr,x,y\nP1,1.5,2.25\nP2,8,0.5\n");
    csv.close();
    files_ = buildWorkFileSet(work_.path().toStdString());
  }

  void resultSystemTypedIntoTheDialog() {
    QWidget window;
    window.resize(400, 300);
    window.show();
    QVERIFY(activate(&window));
    ApplyActions actions(&window, [this]() -> const WorkFileSet& { return files_; });
    ModalAnswerer answers;  // the summary box: OK
    // The dialog of the options is run by exec: what the user does in it
    // happens while it is open, from the answerer's turn.
    bool shown = false, active = false, focused = false, typed = false;
    QStringList disabled;
    answers.onDialog([&](QDialog* d) {
      if (auto* o = qobject_cast<ApplyOptionsDialog*>(d)) {
        if (shown) return;  // seen already; the keys answer it
        shown = true;
        active = QTest::qWaitFor([o] { return o->isActiveWindow() && activeWindow() == o->winId(); }, 10000);
        // Every option a CSV into a GeoPackage takes is open to the user.
        for (const char* field : {"resultCrs", "xColumn", "yColumn", "margin", "noExtrapolation", "reprojectForeign"})
          if (!o->findChild<QWidget*>(field)->isEnabled()) disabled << field;
        keys({"alt+u"});
        focused = QTest::qWaitFor([] { return focusName() == "resultCrs"; }, 5000);
        type("EPSG:2178");
        auto* field = o->findChild<QLineEdit*>("resultCrs");
        typed = QTest::qWaitFor([field] { return field->text() == "EPSG:2178"; }, 5000);
        QTest::qWait(100);
        screenshot("opcje_transformacji");
        keys({"Return"});
        return;
      }
      const QString title = d->windowTitle();
      const QString chosen = title == "Zapisana transformacja" ? path("t.json")
                             : title == "Plik wynikowy"         ? path("wynik.gpkg")
                                                                : path("punkty.csv");
      choosePath(chosen)(d);
    });
    actions.transformFile()->trigger();  // returns once the work has started
    QVERIFY(shown);
    QVERIFY(active);
    QVERIFY2(disabled.isEmpty(), qPrintable(disabled.join(", ")));
    QVERIFY2(focused, qPrintable(focusName()));
    QVERIFY(typed);
    QTRY_COMPARE_WITH_TIMEOUT(answers.seen().size(), 1, 30000);
    QVERIFY2(answers.seen()[0].text.startsWith("Zapisano " + path("wynik.gpkg")), qPrintable(answers.seen()[0].text));

    // The receiver's view: the system typed, and each point moved by the
    // saved transformation (x north, y east: X = x + 1000, Y = y + 2000;
    // the geometry's first coordinate is the east).
    const QString info = gdal("ogrinfo", {"-ro", "-al", path("wynik.gpkg")});
    QVERIFY2(info.contains("ID[\"EPSG\",2178]]") || info.contains("AUTHORITY[\"EPSG\",\"2178\"]]"), qPrintable(info));
    QVERIFY2(info.contains("POINT (2002.25 1001.5)") && info.contains("POINT (2000.5 1008.0)"), qPrintable(info));
    QVERIFY2(info.contains("x (String) = 1001.500") && info.contains("y (String) = 2002.250"), qPrintable(info));
    QVERIFY2(info.contains("Feature Count: 2"), qPrintable(info));
  }
};

int main(int argc, char** argv) {
  tp::Application app(argc, argv);
  ApplyOptionsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "apply_options_xcb_qtest.moc"
