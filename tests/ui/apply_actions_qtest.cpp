// The window actions around saved transformations on the offscreen
// platform: a list applied on the worker thread while the window's event
// loop keeps running, a cancel from the progress dialog that leaves no
// output, and the save action enabled only by a run without errors.
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <optional>

#include "apply/apply_error.h"
#include "apply/saved_fit_json.h"
#include "ui/apply_actions.h"
#include "ui/apply_job_runner.h"
#include "ui/main_window.h"
#include "modal_answerer.h"
#include "shift_fit.h"

using namespace tp;

namespace {


ApplyRequest request(const std::string& json, const std::string& in, const std::string& out) {
  ApplyRequest r;
  r.transformation = json;
  r.in = in;
  r.out = out;
  return r;
}

void write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

}  // namespace

class ApplyActionsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    QVERIFY(dir_.isValid());
    writeSavedFit(tp::testsupport::shiftFit(), path("t.json"));
    files_ = buildWorkFileSet(dir_.path().toStdString());
  }

  void appliesAListWhileTheWindowRuns() {
    write(QString::fromStdString(path("in.txt")), "A 1 2 h\nB x 3\n");
    QWidget window;
    ApplyActions actions(&window, [this]() -> const WorkFileSet& { return files_; });
    std::optional<ApplyOutcome> outcome;
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(1);
    actions.startApply(request(path("t.json"), path("in.txt"), path("out.txt")), [&](const ApplyOutcome& o) { outcome = o; });
    QVERIFY(!actions.transformFile()->isEnabled());  // one application at a time
    QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 10000);
    QVERIFY(ticks > 0);
    QCOMPARE(outcome->status, 1);  // the line of B is invalid
    QVERIFY(QString::fromStdString(outcome->summary).contains("punkty 1"));
    QFile out(QString::fromStdString(path("out.txt")));
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(out.readAll(), QByteArray("A 1001.000 2002.000 h\nB x 3\n"));
    QVERIFY(actions.transformFile()->isEnabled());
  }

  void cancelLeavesNoOutput() {
    QByteArray list;
    for (int i = 0; i < 3000000; ++i) list += "P" + QByteArray::number(i) + " 1.5 2.5\n";
    write(QString::fromStdString(path("big.txt")), list);
    QWidget window;
    std::optional<ApplyOutcome> outcome;
    ApplyJobRunner* runner = ApplyJobRunner::start(&window, request(path("t.json"), path("big.txt"), path("big.out")),
                                                   [&](const ApplyOutcome& o) { outcome = o; });
    QVERIFY(!runner->dialog()->isModal());  // the window stays usable
    // The user's way: the dialog's button.
    QPushButton* cancel = runner->dialog()->findChild<QPushButton*>();
    QVERIFY(cancel);
    QCOMPARE(cancel->text(), QString("Przerwij"));
    QTest::mouseClick(cancel, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 20000);
    QVERIFY(outcome->cancelled);
    QCOMPARE(outcome->status, 1);
    // Neither the output nor its temporary file.
    const QStringList left = QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    QVERIFY(left.contains("big.txt"));
    for (const QString& name : left) QVERIFY2(!name.contains("big.out"), qPrintable(name));
  }

  // Before "Transformuj plik..." writes over what stands at the output:
  // the question names every file the result replaces, "Nie" (the
  // default) keeps them; a new name is not asked about.
  void asksBeforeReplacingAnExistingOutput() {
    QWidget window;
    ApplyActions actions(&window, [this]() -> const WorkFileSet& { return files_; });
    tp::test::ModalAnswerer answers;
    QVERIFY(actions.mayReplace(path("nowy.txt")));
    QCOMPARE(answers.seen().size(), 0);

    write(QString::fromStdString(path("wynik.txt")), "stary\n");
    answers.answer({QMessageBox::No, QMessageBox::Yes});
    QVERIFY(!actions.mayReplace(path("wynik.txt")));
    QVERIFY(actions.mayReplace(path("wynik.txt")));
    QCOMPARE(answers.seen().size(), 2);
    QCOMPARE(answers.seen()[0].icon, QMessageBox::Question);
    QCOMPARE(answers.seen()[0].defaultButton, QMessageBox::No);
    QVERIFY(answers.seen()[0].text.contains(QString::fromStdString(path("wynik.txt")) + " już istnieje"));

    QVERIFY(answers.seen()[0].text.endsWith("Zastąpić go nowym wynikiem?"));

    // A shapefile with its sidecars; sidecars alone are the user's files,
    // which the application refuses by itself.
    write(QString::fromStdString(path("dzialki.dbf")), "");
    write(QString::fromStdString(path("dzialki.prj")), "");
    answers.clear();
    QVERIFY(actions.mayReplace(path("dzialki.shp")));
    QCOMPARE(answers.seen().size(), 0);
    write(QString::fromStdString(path("dzialki.shp")), "");
    answers.clear();
    answers.answer({QMessageBox::No});
    QVERIFY(!actions.mayReplace(path("dzialki.shp")));
    QVERIFY2(answers.seen()[0].text.contains("Wynik zastąpi pliki: dzialki.shp, dzialki.dbf, dzialki.prj.\nZastąpić je"),
             qPrintable(answers.seen()[0].text));
  }

  void saveFollowsTheLastRun() {
    write(QString::fromStdString(path("xy1")), "A 1 2\n");
    write(QString::fromStdString(path("xy2")), "A 3 4\n");
    QWidget window;
    ApplyActions actions(&window, [this]() -> const WorkFileSet& { return files_; });
    QVERIFY(!actions.saveTransformation()->isEnabled());
    actions.runEnded(tp::testsupport::shiftFit());
    QVERIFY(actions.saveTransformation()->isEnabled());
    QCOMPARE(actions.saveTo(path("saved.json")), std::string());
    QCOMPARE(loadSavedFit(path("saved.json")).points.size(), std::size_t(2));
    QVERIFY(!actions.saveTo(path("xy1")).empty());  // never over a working file
    actions.runEnded(std::nullopt);
    QVERIFY(!actions.saveTransformation()->isEnabled());
  }

  // A run that converted xy1 with PROJ is saved with the systems of its
  // conversion, which a reader requires beside the pinned operation (a
  // file without them is refused on loading).
  void convertedRunSavedWithItsSystems() {
    write(QString::fromStdString(path("xy1")), "A 1 2\n");
    write(QString::fromStdString(path("xy2")), "A 3 4\n");
    QWidget window;
    ApplyActions actions(&window, [this]() -> const WorkFileSet& { return files_; });
    SavedFit fit = tp::testsupport::shiftFit();
    fit.conversion.recorded = true;
    fit.conversion.source = "EPSG:2173";
    fit.conversion.target = "EPSG:2177";
    fit.conversion.pipeline = "+proj=pipeline +step +proj=noop";
    actions.runEnded(fit);
    QCOMPARE(actions.saveTo(path("converted.json")), std::string());
    SavedFit saved;
    try {
      saved = loadSavedFit(path("converted.json"));
    } catch (const ApplyError& e) {
      QFAIL(e.what());
    }
    QCOMPARE(saved.sourceCrs, std::string("EPSG:2173"));
    QCOMPARE(saved.targetCrs, std::string("EPSG:2177"));
    QVERIFY(saved.conversion.recorded);
    QCOMPARE(saved.conversion.pipeline, fit.conversion.pipeline);
  }

  // The window: both actions in its context menu; a run from WYKONAJ
  // without errors enables the save, one with an invalid coordinate
  // disables it again.
  void windowRunEnablesTheSave() {
    QTemporaryDir work;
    const QString folder = work.path();
    QByteArray xy1, xy2;
    for (int i = 0; i < 6; ++i) {
      const QByteArray n = QByteArray::number(i + 1);
      xy1 += "P" + n + " " + QByteArray::number(100 * i) + " " + QByteArray::number(37 * i * i % 500) + "\n";
      xy2 += "P" + n + " " + QByteArray::number(5000 + 100 * i + (i % 2) * 0.01) + " " +
             QByteArray::number(7000 + 37 * i * i % 500) + "\n";
    }
    write(folder + "/xy1", xy1);
    write(folder + "/xy2", xy2);
    TForm2 w(folder.toStdString());
    QCOMPARE(w.contextMenuPolicy(), Qt::ActionsContextMenu);
    QVERIFY(w.actions().contains(w.applyActions()->transformFile()));
    QVERIFY(w.actions().contains(w.applyActions()->saveTransformation()));
    QVERIFY(!w.applyActions()->saveTransformation()->isEnabled());
    {
      tp::test::ModalAnswerer answers;
      w.BitBtn1Click();
      QCOMPARE(answers.seen().size(), 1);
      QCOMPARE(answers.seen()[0].text, QString("Koniec"));
    }
    QVERIFY(w.applyActions()->saveTransformation()->isEnabled());
    QCOMPARE(w.applyActions()->saveTo((folder + "/t.json").toStdString()), std::string());
    QCOMPARE(loadSavedFit((folder + "/t.json").toStdString()).points.size(), std::size_t(6));
    write(folder + "/xy1", xy1 + "Z 12x 5\n");
    {
      tp::test::ModalAnswerer answers;
      w.BitBtn1Click();
    }
    QVERIFY(!w.applyActions()->saveTransformation()->isEnabled());
  }

 private:
  std::string path(const char* name) const { return (dir_.path() + "/" + name).toStdString(); }
  QTemporaryDir dir_;
  WorkFileSet files_;
};

QTEST_MAIN(ApplyActionsTest)
#include "apply_actions_qtest.moc"
