// "Transformuj plik..." on a GeoPackage of 200 000 points, on a real X
// server with a window manager (Xvfb and openbox, with_openbox.sh), as the
// user watches it: the progress dialog's bar counts the whole work
// (reading, transforming and writing, the spatial index included), so it
// stands near the middle at half the time and reaches the end only when
// the file is complete; "Przerwij", clicked with the mouse, stops the work
// within a second and leaves nothing in the folder.  What the test writes
// is bounded: the fixture has a fixed size, a watch on the folder cancels
// the work and fails the test when the files grow past a cap, and the
// process may write no file larger than that cap at all (a runaway write
// fails instead of filling the disk).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <optional>

#include <signal.h>
#include <sys/resource.h>

#include "shift_fit.h"
#include "apply/saved_fit_json.h"
#include "ui/application.h"
#include "ui/apply_actions.h"
#include "xcb_tools.h"

using namespace tp;
using namespace tp::test;

namespace {

// Under the sanitizers the work is about ten times slower: a fifth of the
// points keeps it to seconds there too.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kPoints = 40000;
#else
constexpr int kPoints = 200000;
#endif
// The fixture (CSV and GeoPackage) is about 20 MB and the result as much;
// no file of the test may pass the first cap, nor the folder the second.
constexpr qint64 kMaxFileBytes = 256LL << 20;
constexpr qint64 kMaxFolderBytes = 512LL << 20;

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

// The bytes of the files in a folder.
qint64 folderBytes(const QString& folder) {
  qint64 sum = 0;
  for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) sum += f.size();
  return sum;
}

// Watches the folder while the work runs: past the cap it presses the
// progress dialog's cancel, once, and remembers the size it saw.
class FolderCap : public QObject {
 public:
  explicit FolderCap(QString folder) : folder_(std::move(folder)) {
    connect(&timer_, &QTimer::timeout, this, [this] {
      const qint64 bytes = folderBytes(folder_);
      largest_ = std::max(largest_, bytes);
      if (bytes <= kMaxFolderBytes || exceeded_) return;
      exceeded_ = true;
      if (QProgressDialog* d = progressDialog()) d->cancel();
    });
    timer_.start(100);
  }
  bool exceeded() const { return exceeded_; }
  qint64 largest() const { return largest_; }

 private:
  QString folder_;
  QTimer timer_;
  qint64 largest_ = 0;
  bool exceeded_ = false;
};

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
    const QStorageInfo disk(work_.path());
    if (disk.bytesAvailable() < 4 * kMaxFolderBytes)
      QSKIP(qPrintable(QString("less than %1 MB free in %2").arg(4 * kMaxFolderBytes >> 20).arg(work_.path())));
    writeSavedFit(tp::testsupport::shiftFit(), path("t.json").toStdString());
    QFile csv(path("punkty.csv"));
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write("x,y,nr\n");
    // Points spread over 20 x 20 km in a fixed scatter.
    QByteArray text;
    for (qint64 i = 0; i < kPoints; ++i)
      text += QByteArray::number(7450000 + (i * 7919) % 20000) + ".5," + QByteArray::number(5750000 + (i * 104729) % 20000) +
              ".25," + QByteArray::number(i) + "\n";
    QVERIFY2(text.size() < 16 << 20, qPrintable(QString::number(text.size())));
    csv.write(text);
    csv.close();
    QProcess ogr;
    ogr.start("ogr2ogr", {"-f", "GPKG", path("punkty.gpkg"), path("punkty.csv"), "-nln", "punkty", "-oo",
                          "X_POSSIBLE_NAMES=x", "-oo", "Y_POSSIBLE_NAMES=y", "-oo", "KEEP_GEOM_COLUMNS=NO"});
    QVERIFY(ogr.waitForFinished(120000));
    QCOMPARE(ogr.exitCode(), 0);
    QVERIFY2(folderBytes(work_.path()) < kMaxFolderBytes / 4, qPrintable(QString::number(folderBytes(work_.path()))));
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
    FolderCap cap(work_.path());
    actions.startApply(request(path("t.json"), path("punkty.gpkg"), path("wynik.gpkg")),
                       [&](const ApplyOutcome& o) { outcome = o; });
    QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 120000);
    const qint64 end = clock.elapsed();
    sampler.stop();
    QVERIFY2(!cap.exceeded(), qPrintable(QString("the folder grew to %1 bytes").arg(cap.largest())));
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
    FolderCap cap(work_.path());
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
    // The write stopped with the cancel: the folder holds the inputs alone
    // and stays so.
    const qint64 inputs = folderBytes(work_.path());
    QTest::qWait(300);
    QCOMPARE(folderBytes(work_.path()), inputs);
    QVERIFY(!cap.exceeded());
    qInfo("the cancel took %lld ms", static_cast<long long>(cancelTook));
    QVERIFY(outcome->cancelled);
    QVERIFY2(cancelTook >= 0 && cancelTook <= 1000, qPrintable(QString::number(cancelTook)));
    QCOMPARE(leftovers(), QStringList());
  }
};

int main(int argc, char** argv) {
  // No file larger than the cap: a write past it fails (EFBIG) instead of
  // killing the process or filling the disk.  ogr2ogr inherits the limit.
  signal(SIGXFSZ, SIG_IGN);
  const rlimit cap{static_cast<rlim_t>(kMaxFileBytes), static_cast<rlim_t>(kMaxFileBytes)};
  setrlimit(RLIMIT_FSIZE, &cap);
  tp::Application app(argc, argv);
  ApplyProgressTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "apply_progress_xcb_qtest.moc"
