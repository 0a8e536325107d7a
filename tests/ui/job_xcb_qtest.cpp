// The whole job from the main window on a real X server with a window
// manager (Xvfb and openbox, with_openbox.sh), as a surveyor does it: in a
// folder with the PL-1965 example's lists, "Układy i tolerancje..."
// (Ctrl+J) with the PL-1965 zone III and PL-2000 zone 6 systems and a
// tolerance typed into the dialog, OK; WYKONAJ clicked and its boxes
// answered; the protocol says that the primary coordinates are converted
// ones and Analiza.tra names the operation and the verdict; then "Raport
// PDF..." (Ctrl+R), its file dialog answered with a path, and the PDF read
// back with pdftotext.
//
// The dialogs are run by exec: what the user does in them happens while
// they are open, from the turn of the answerer (modal_answerer.h).
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "modal_answerer.h"
#include "text/cp1250.h"
#include "ui/application.h"
#include "ui/job_settings_dialog.h"
#include "ui/main_window.h"
#include "ui/report_action.h"
#include "xcb_tools.h"

using namespace tp;
using namespace tp::test;

namespace {

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A result file as the user reads it: Windows-1250 decoded.
QString readCp1250(const QString& path) {
  return QString::fromStdString(cp1250ToUtf8(readFile(path).toStdString()));
}

}  // namespace

class JobTest : public QObject {
  Q_OBJECT

  QTemporaryDir work_;
  QTemporaryDir config_;

  QString path(const char* name) const { return work_.path() + "/" + name; }

 private slots:
  void initTestCase() {
    if (qEnvironmentVariableIsSet("TP_NO_WM")) QSKIP(qPrintable("no window manager: " + qEnvironmentVariable("TP_NO_WM")));
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) QSKIP("pdftotext is not installed (poppler-utils)");
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    // promerix.ini of the test's own.
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
    qputenv("XDG_CONFIG_DIRS", config_.path().toUtf8());
    for (const char* f : {"xy1", "xy2"}) {
      const QString to = path(f);
      QVERIFY(QFile::copy(QString(TP_EXAMPLES_DIR "/pl1965/") + f, to));
      QVERIFY(QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner));
    }
  }

  void wholeJobFromTheWindow() {
    TForm2 main(work_.path().toStdString());
    main.show();
    QVERIFY(activate(&main));
    QVERIFY(!main.jobSettings().converts());

    const QString pdf = path("raport zadania.pdf");
    ModalAnswerer answers;
    bool dialogSeen = false, dialogActive = false, typed = false;
    QString firstFocus;
    answers.onDialog([&](QDialog* d) {
      if (auto* job = qobject_cast<JobSettingsDialog*>(d)) {
        // Seen already: the keys answer it.  Back after a refusal box, it
        // is closed, so that the test fails at once instead of waiting.
        if (dialogSeen) {
          if (!answers.seen().isEmpty()) QMetaObject::invokeMethod(job, &QDialog::reject, Qt::QueuedConnection);
          return;
        }
        dialogSeen = true;
        dialogActive = QTest::qWaitFor([job] { return job->isActiveWindow() && activeWindow() == job->winId(); }, 10000);
        firstFocus = focusName();
        // Field after field with Tab, as the form lays them out: the two
        // systems, m0 and Smax (the example has no check points).
        type("EPSG:2173");
        keys({"Tab"});
        type("EPSG:2177");
        keys({"Tab"});
        type("0.05");
        keys({"Tab"});
        type("0.10");
        auto* smax = job->findChild<QLineEdit*>("toleranceSmax");
        typed = QTest::qWaitFor([smax] { return smax->text() == "0.10"; }, 5000);
        job->repaint();  // the typed text on the screen for the picture
        QCoreApplication::processEvents();
        screenshot("uklady_i_tolerancje");
        keys({"Return"});
        return;
      }
      if (qobject_cast<QFileDialog*>(d)) {
        choosePath(pdf)(d);
        return;
      }
      QMetaObject::invokeMethod(d, &QDialog::reject, Qt::QueuedConnection);
    });

    // Ctrl+J, the dialog filled in and left with Enter (OK).
    keys({"ctrl+j"});
    QTRY_VERIFY_WITH_TIMEOUT(dialogSeen && !QApplication::activeModalWidget(), 20000);
    QVERIFY(dialogActive);
    QCOMPARE(firstFocus, QString("sourceCrs"));
    QVERIFY(typed);
    QVERIFY2(answers.seen().isEmpty(), qPrintable(answers.seen().value(0).text));  // no refusal
    QCOMPARE(main.jobSettings().sourceCrs, std::string("EPSG:2173"));
    QCOMPARE(main.jobSettings().targetCrs, std::string("EPSG:2177"));
    // Kept for the next start, and shown under the result panels.
    const QByteArray ini = readFile(config_.path() + "/promerix.ini");
    QVERIFY2(ini.contains("s_srs=EPSG:2173") && ini.contains("t_srs=EPSG:2177") &&
                 ini.contains("tolerancje=m0=0.05,smax=0.10"),
             ini.constData());
    auto* summary = main.findChild<QLabel*>("JobLabel");
    QVERIFY2(summary->text().contains("EPSG:2173") && summary->text().contains("m0=0.05"), qPrintable(summary->text()));

    // WYKONAJ clicked; the run ends with its "Koniec" box, answered OK.
    QVERIFY(activate(&main));
    click(main.findChild<QPushButton*>("BitBtn1"));
    QTRY_VERIFY_WITH_TIMEOUT(!answers.seen().isEmpty() && answers.seen().last().text == "Koniec", 20000);
    for (const SeenBox& b : answers.seen()) QVERIFY2(b.icon != QMessageBox::Critical, qPrintable(b.text));
    // The verdict leads the line under the result panels and can be read
    // there whole, however long the settings after it.
    const QString verdict = QString::fromUtf8("WERDYKT: TOLERANCJE SPEŁNIONE");
    QVERIFY2(summary->text().startsWith(verdict), qPrintable(summary->text()));
    QVERIFY(summary->fontMetrics().horizontalAdvance(verdict) <= summary->contentsRect().width());
    const QString protocol = readCp1250(path("Protokol.tra"));
    QVERIFY2(protocol.contains(QString::fromUtf8(" WSPÓŁRZĘDNE PIERWOTNE PRZELICZONE (PROJ) Z UKŁADU EPSG:2173 DO "
                                                 "UKŁADU EPSG:2177 (operacja w pliku Analiza.tra)\r\n")),
             qPrintable(protocol.left(1200)));
    const QString analysis = readCp1250(path("Analiza.tra"));
    for (const char* piece : {" PRZELICZENIE WSPÓŁRZĘDNYCH PIERWOTNYCH (PROJ ", "  z układu:  EPSG:2173 (",
                              "  do układu: EPSG:2177 (", "    +proj=pipeline\r\n", " WERDYKT: TOLERANCJE SPEŁNIONE\r\n"})
      QVERIFY2(analysis.contains(QString::fromUtf8(piece)), piece);
    QTRY_VERIFY2(summary->text().contains(QString::fromUtf8("TOLERANCJE SPEŁNIONE")), qPrintable(summary->text()));
    QVERIFY(main.reportAction()->available());

    // Ctrl+R, the file dialog answered with a path; the box says so.
    answers.clear();
    QVERIFY(activate(&main));
    main.repaint();
    QCoreApplication::processEvents();
    screenshot("zadanie_po_obliczeniu");
    keys({"ctrl+r"});
    QTRY_VERIFY_WITH_TIMEOUT(!answers.seen().isEmpty(), 20000);
    QVERIFY2(answers.seen()[0].text == QString::fromUtf8("Zapisano raport ") + pdf, qPrintable(answers.seen()[0].text));

    // The report as its reader reads it.
    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    QVERIFY(text.waitForFinished(20000));
    QCOMPARE(text.exitCode(), 0);
    const QString report = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    for (const char* expected :
         {"przeliczenie PROJ EPSG:2173 → EPSG:2177", "Układ pierwotny (xy1) EPSG:2173 (", "Układ wtórny (xy2) EPSG:2177 (",
          "WERDYKT: TOLERANCJE SPEŁNIONE"})
      QVERIFY2(report.contains(QString::fromUtf8(expected)), qPrintable(QString::fromUtf8(expected) + "\n" + report.left(3000)));
  }
};

int main(int argc, char** argv) {
  tp::Application app(argc, argv);
  JobTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "job_xcb_qtest.moc"
