// "Transformuj plik..." where the system gives no thread at all (a limit
// of the user's processes, as ulimit -u sets it): the application of the
// window's action still ends with its outcome and its output, and the
// program goes on.  The test process puts itself under the limit (after
// the test library has its own thread), as a user of its own when started
// as root (the limit does not bind root).
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <optional>

#include "apply/saved_fit_json.h"
#include "ui/apply_job_runner.h"
#include "shift_fit.h"

using namespace tp;

class ApplyWithoutThreadsTest : public QObject {
  Q_OBJECT

 private slots:
  void theApplicationEndsWithItsOutcome() {
    if (::getuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
      QFAIL("cannot become the user nobody");
    const rlimit one{1, 1};
    QVERIFY(::setrlimit(RLIMIT_NPROC, &one) == 0);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string json = (dir.path() + "/t.json").toStdString();
    writeSavedFit(tp::testsupport::shiftFit(), json);
    {
      QFile in(dir.path() + "/in.txt");
      QVERIFY(in.open(QIODevice::WriteOnly));
      in.write("A 1 2 h\nB 3 4\n");
    }
    ApplyRequest r;
    r.transformation = json;
    r.in = (dir.path() + "/in.txt").toStdString();
    r.out = (dir.path() + "/out.txt").toStdString();
    r.threads = 8;
    QWidget window;
    std::optional<ApplyOutcome> outcome;
    ApplyJobRunner::start(&window, r, [&](const ApplyOutcome& o) { outcome = o; });
    QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 20000);
    QCOMPARE(outcome->status, 0);
    QFile out(dir.path() + "/out.txt");
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(out.readAll(), QByteArray("A 1001.000 2002.000 h\nB 1003.000 2004.000\n"));
  }
};

QTEST_MAIN(ApplyWithoutThreadsTest)
#include "apply_without_threads_qtest.moc"
