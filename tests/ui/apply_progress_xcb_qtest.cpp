// "Transformuj plik..." on a GeoPackage of 200 000 points, on a real X
// server with a window manager (Xvfb and openbox, with_openbox.sh), as the
// user watches it: the progress dialog's bar counts the whole work
// (reading, transforming and writing, the spatial index included), so it
// stands near the middle at half the time and reaches the end only when
// the file is complete; "Przerwij", clicked with the mouse, stops the work
// within a second and leaves nothing in the folder.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <optional>

#include "shift_fit.h"
#include "apply/saved_fit_json.h"
#include "ui/application.h"
#include "ui/apply_actions.h"
#include "xcb_tools.h"

using namespace tp;
using namespace tp::test;

namespace {

constexpr int kPoints = 200000;

ApplyRequest request(const QString& json, const QString& in, const QString& out) {
  ApplyRequest r;
  r.transformation = json.toStdString();
  r.in = in.toStdString();
  r.out = out.toStdString();
  return r;
}

QProgressDialog* progressDialog() {
  for (QWidget* w : QApplication::allWidgets())
    if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible()) return d;
  return nullptr;
}

}  // namespace

class ApplyProgressTest : public QObject {
  Q_OBJECT

  QTemporaryDir work_;
  WorkFileSet files_;

  QString path(const char* name) const { return work_.path() + "/" + name; }

  // What the folder holds besides the inputs.
  QStringList leftovers() const {
    QStringList names = QDir(work_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.removeAll("t.json");
    names.removeAll("punkty.gpkg");
    names.removeAll("punkty.csv");
    return names;
  }

 private slots:
  void initTestCase() {
    if (qEnvironmentVariableIsSet("TP_NO_WM")) QSKIP(qPrintable("no window manager: " + qEnvironmentVariable("TP_NO_WM")));
    if (QStandardPaths::findExecutable("ogr2ogr").isEmpty()) QSKIP("ogr2ogr is not installed (gdal-bin)");
    writeSavedFit(tp::testsupport::shiftFit(), path("t.json").toStdString());
    QFile csv(path("punkty.csv"));
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write("x,y,nr\n");
    // Points spread over 20 x 20 km in a fixed scatter.
    QByteArray text;
    for (qint64 i = 0; i < kPoints; ++i)
      text += QByteArray::number(7450000 + (i * 7919) % 20000) + ".5," + QByteArray::number(5750000 + (i * 104729) % 20000) +
              ".25," + QByteArray::number(i) + "\n";
    csv.write(text);
    csv.close();
    QProcess ogr;
    ogr.start("ogr2ogr", {"-f", "GPKG", path("punkty.gpkg"), path("punkty.csv"), "-nln", "punkty", "-oo",
                          "X_POSSIBLE_NAMES=x", "-oo", "Y_POSSIBLE_NAMES=y", "-oo", "KEEP_GEOM_COLUMNS=NO"});
    QVERIFY(ogr.waitForFinished(120000));
    QCOMPARE(ogr.exitCode(), 0);
    files_ = buildWorkFileSet(work_.path().toStdString());
  }

  void cleanup() {
    QFile::remove(path("wynik.gpkg"));
  }

  // The bar against the time: at half the time it stands between 15 and
  // 85 %, and it reaches the end with the work.
  void progressCountsTheWholeWork() {
    QWidget window;
    window.show();
    QVERIFY(activate(&window));
    ApplyActions actions(&window, [this]() -> const WorkFileSet& { return files_; });
    std::optional<ApplyOutcome> outcome;
    QList<QPair<qint64, int>> samples;
    QElapsedTimer clock;
    clock.start();
    QTimer sampler;
    connect(&sampler, &QTimer::timeout, [&] {
      if (QProgressDialog* d = progressDialog()) samples.append({clock.elapsed(), d->value()});
    });
    sampler.start(50);
    actions.startApply(request(path("t.json"), path("punkty.gpkg"), path("wynik.gpkg")),
                       [&](const ApplyOutcome& o) { outcome = o; });
    QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 120000);
    const qint64 end = clock.elapsed();
    sampler.stop();
    QCOMPARE(outcome->status, 0);
    // The receiver's view: every point, and the spatial index complete.
    QProcess info;
    info.start("ogrinfo", {"-q", path("wynik.gpkg"), "-sql",
                           "SELECT (SELECT count(*) FROM punkty), (SELECT count(*) FROM rtree_punkty_geom), "
                           "HasSpatialIndex('punkty', 'geom')"});
    QVERIFY(info.waitForFinished(60000));
    const QString counts = QString::fromUtf8(info.readAllStandardOutput());
    QVERIFY2(counts.count(QString(" = %1").arg(kPoints)) == 2 && counts.contains("HasSpatialIndex('punkty', 'geom') (Integer) = 1"),
             qPrintable(counts));
    QVERIFY(samples.size() > 10);
    int atHalf = -1, lastBeforeEnd = 0;
    for (const auto& [t, v] : samples) {
      if (t <= end / 2) atHalf = v;
      if (t < end - 300) lastBeforeEnd = std::max(lastBeforeEnd, v);
    }
    qInfo("%lld ms in all; at half the time the bar stands at %d of 1000", static_cast<long long>(end), atHalf);
    QVERIFY2(atHalf >= 150 && atHalf <= 850, qPrintable(QString::number(atHalf)));
    QVERIFY2(lastBeforeEnd < 1000, "the bar was full before the work had ended");
  }

  // "Przerwij" at about a third: the work ends within a second, with
  // nothing written.
  void cancelStopsWithinASecondAndLeavesNothing() {
    QWidget window;
    window.show();
    QVERIFY(activate(&window));
    ApplyActions actions(&window, [this]() -> const WorkFileSet& { return files_; });
    std::optional<ApplyOutcome> outcome;
    QElapsedTimer sinceCancel;
    qint64 cancelTook = -1;
    actions.startApply(request(path("t.json"), path("punkty.gpkg"), path("wynik.gpkg")), [&](const ApplyOutcome& o) {
      outcome = o;
      if (sinceCancel.isValid()) cancelTook = sinceCancel.elapsed();
    });
    QProgressDialog* d = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((d = progressDialog()) && d->value() >= 300, 60000);
    QPushButton* cancel = d->findChild<QPushButton*>();
    QVERIFY(cancel);
    // From the moment the click arrives.
    connect(d, &QProgressDialog::canceled, [&] {
      if (!sinceCancel.isValid()) sinceCancel.start();
    });
    click(cancel);
    QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 60000);
    qInfo("the cancel took %lld ms", static_cast<long long>(cancelTook));
    QVERIFY(outcome->cancelled);
    QVERIFY2(cancelTook >= 0 && cancelTook <= 1000, qPrintable(QString::number(cancelTook)));
    QCOMPARE(leftovers(), QStringList());
  }
};

int main(int argc, char** argv) {
  tp::Application app(argc, argv);
  ApplyProgressTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "apply_progress_xcb_qtest.moc"
