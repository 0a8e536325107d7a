// The dialogs of the program on a real X server with a window manager
// (Xvfb and openbox, started by with_openbox.sh), while an always-on-top
// document window is open: every dialog comes up as the active window
// above the document window (a dialog under it would look like a frozen
// program), and when the end box of a run closes, the focus goes back to
// the main window, so that the next click on WYKONAJ is no activation.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "shift_fit.h"
#include "apply/saved_fit_json.h"
#include "ui/analysis_window.h"
#include "ui/application.h"
#include "ui/apply_actions.h"
#include "ui/document_registry.h"
#include "ui/document_window.h"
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

// Watches the modal dialogs that come up, records for each whether the
// window manager made it the active window above the given window, and
// answers it: a file dialog with the next path of the queue (cancelled
// when the queue is empty), a message box with OK (a question with No).
class DialogWatcher : public QObject {
 public:
  struct Seen {
    QString caption;
    bool above = false;
    QString text;  // of a message box
  };

  explicit DialogWatcher(QWidget* below) : below_(below) {
    timer_.setInterval(20);
    connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
    timer_.start();
  }
  void paths(QStringList p) { paths_ = std::move(p); }
  const QList<Seen>& seen() const { return seen_; }
  QString report() const {
    QStringList parts;
    for (const Seen& s : seen_) parts << QString("%1: %2").arg(s.caption, s.above ? "above" : "UNDER");
    return parts.join("; ");
  }

 private:
  void poll() {
    if (busy_) return;
    QPointer<QWidget> w = QApplication::activeModalWidget();
    if (!w) return;
    if (w == last_) {
      // A file dialog can ignore an answer given while it still loads its
      // folder (on a loaded machine): the same answer once more.
      if (answeredAt_.elapsed() > 1000) answer(w);
      return;
    }
    busy_ = true;
    last_ = w;
    const bool above = QTest::qWaitFor([&] { return !w || !below_ || activeAbove(w, below_); }, 8000) && w && below_;
    if (!above) screenshot("pod_oknem_" + QString::number(seen_.size()));
    if (w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      seen_.append({w->windowTitle(), above, box ? box->text() : QString()});
      path_ = qobject_cast<QFileDialog*>(w) && !paths_.isEmpty() ? paths_.takeFirst() : QString();
      answer(w);
    }
    busy_ = false;
  }

  // A file dialog gets the path of its turn (or is cancelled when it has
  // none), a message box OK, any other dialog its cancel.
  void answer(QWidget* w) {
    answeredAt_.start();
    if (auto* fd = qobject_cast<QFileDialog*>(w)) {
      if (path_.isEmpty()) {
        QMetaObject::invokeMethod(fd, &QDialog::reject, Qt::QueuedConnection);
      } else {
        fd->selectFile(path_);
        if (auto* name = fd->findChild<QLineEdit*>("fileNameEdit")) name->setText(path_);
        QMetaObject::invokeMethod(fd, &QDialog::accept, Qt::QueuedConnection);
      }
    } else if (auto* box = qobject_cast<QMessageBox*>(w)) {
      QMetaObject::invokeMethod(box, [box] { box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject(); },
                                Qt::QueuedConnection);
    } else if (auto* d = qobject_cast<QDialog*>(w)) {
      // The options of "Transformuj plik..." as they stand; any other
      // dialog cancelled.
      if (d->objectName() == "ApplyOptionsDialog") QMetaObject::invokeMethod(d, &QDialog::accept, Qt::QueuedConnection);
      else QMetaObject::invokeMethod(d, &QDialog::reject, Qt::QueuedConnection);
    }
  }

  QPointer<QWidget> below_;
  QTimer timer_;
  QPointer<QWidget> last_;
  QElapsedTimer answeredAt_;
  QString path_;  // the answer of the open file dialog
  QStringList paths_;
  QList<Seen> seen_;
  bool busy_ = false;
};

}  // namespace

class DialogsTest : public QObject {
  Q_OBJECT

  QTemporaryDir work_;
  QTemporaryDir config_;

  QString path(const char* name) const { return work_.path() + "/" + name; }

  // The main window, and an always-on-top document window over it.
  struct Scene {
    TForm2 main;
    TForm4* doc = nullptr;
    explicit Scene(const QString& folder) : main(folder.toStdString()) {}
  };
  std::unique_ptr<Scene> scene() {
    auto s = std::make_unique<Scene>(work_.path());
    s->main.show();
    if (!activate(&s->main)) qWarning("the main window never got the focus");
    s->doc = OpenInDocumentWindow(path("xy1"));
    // In the top right corner, above the buttons of the main window, so
    // that a click reaches them.
    if (s->doc) s->doc->move(QGuiApplication::primaryScreen()->availableGeometry().width() - 650, 0);
    if (!s->doc || !activate(s->doc)) qWarning("the document window never got the focus");
    return s;
  }

 private slots:
  void initTestCase() {
    if (qEnvironmentVariableIsSet("TP_NO_WM")) QSKIP(qPrintable("no window manager: " + qEnvironmentVariable("TP_NO_WM")));
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
    qputenv("XDG_CONFIG_DIRS", config_.path().toUtf8());
    writeFile(path("xy1"), "1 100 100\r\n2 300 100\r\n3 300 400\r\n4 120 380\r\n5 200 250\r\n");
    writeFile(path("xy2"), "1 1100 2100\r\n2 1300 2100\r\n3 1300 2400\r\n4 1120 2380\r\n");
    writeSavedFit(tp::testsupport::shiftFit(), path("t.json").toStdString());
    writeFile(path("in.txt"), "A 1 2\n");
  }

  void cleanup() { destroyAllDocumentWindows(); }

  // "Transformuj plik...": its three file dialogs, its options and its
  // summary box.
  void transformFileDialogsAbove() {
    auto s = scene();
    DialogWatcher watcher(s->doc);
    watcher.paths({path("t.json"), path("in.txt"), path("out.txt")});
    s->main.applyActions()->transformFile()->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(watcher.seen().size(), 5, 30000);
    QCOMPARE(watcher.seen()[3].caption, QString("Transformuj plik"));
    for (const auto& seen : watcher.seen()) QVERIFY2(seen.above, qPrintable(watcher.report()));
    QCOMPARE(readFile(path("out.txt")), QByteArray("A 1001.000 2002.000\n"));
  }

  // "Transformuj plik..." onto an existing output: the question comes
  // above the always-on-top window and, not answered with "Tak", leaves
  // the file as it was.
  void transformFileAsksBeforeReplacing() {
    auto s = scene();
    writeFile(path("stary.txt"), "stary\n");
    DialogWatcher watcher(s->doc);
    watcher.paths({path("t.json"), path("in.txt"), path("stary.txt")});
    s->main.applyActions()->transformFile()->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(watcher.seen().size(), 4, 30000);
    for (const auto& seen : watcher.seen()) QVERIFY2(seen.above, qPrintable(watcher.report()));
    QVERIFY2(watcher.seen()[3].text.contains(QString::fromUtf8("już istnieje")), qPrintable(watcher.seen()[3].text));
    QTest::qWait(500);
    QCOMPARE(watcher.seen().size(), 4);  // nothing was applied, so no summary
    QCOMPARE(readFile(path("stary.txt")), QByteArray("stary\n"));
  }

  // "Zapisz transformację...": its file dialog and its "Zapisano" box.
  void saveTransformationDialogsAbove() {
    auto s = scene();
    DialogWatcher watcher(s->doc);
    s->main.BitBtn1Click();
    QCOMPARE(watcher.seen().size(), 1);  // "Koniec"
    QVERIFY(s->main.applyActions()->saveTransformation()->isEnabled());
    watcher.paths({path("zapisana.json")});
    s->main.applyActions()->saveTransformation()->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(watcher.seen().size(), 3, 20000);
    QVERIFY(QFile::exists(path("zapisana.json")));
    for (const auto& seen : watcher.seen()) QVERIFY2(seen.above, qPrintable(watcher.report()));
  }

  // The folder dialog of the status line.
  void folderDialogAbove() {
    auto s = scene();
    DialogWatcher watcher(s->doc);
    s->main.chooseWorkingFolder();
    QCOMPARE(watcher.seen().size(), 1);
    QVERIFY2(watcher.seen()[0].above, qPrintable(watcher.report()));
  }

  // The analysis window: the picture's export dialog and its error box.
  void analysisDialogsAbove() {
    auto s = scene();
    DialogWatcher watcher(s->doc);
    s->main.BitBtn1Click();
    QCOMPARE(watcher.seen().size(), 1);  // "Koniec"
    auto* analysis = new AnalysisWindow(s->main.workFiles(), s->main.lastRunAnalysis());
    analysis->show();
    QVERIFY(QTest::qWaitForWindowExposed(analysis));
    QAction* exportAction = nullptr;
    for (QAction* a : analysis->findChildren<QAction*>())
      if (a->text().startsWith("&Eksport")) exportAction = a;
    QVERIFY(exportAction);
    // A folder that does not exist: the picture cannot be written.
    watcher.paths({work_.path() + "/nie_ma/odchylki.png"});
    exportAction->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(watcher.seen().size(), 3, 20000);
    delete analysis;
    for (const auto& seen : watcher.seen()) QVERIFY2(seen.above, qPrintable(watcher.report()));
  }

  // ANALIZA with no earlier run says that it would write the result files
  // anew, above the document window; declined, nothing is written.
  void analysisAsksBeforeItRuns() {
    QFile::remove(path("Protokol.tra"));
    auto s = scene();
    QVERIFY(activate(&s->main));
    DialogWatcher watcher(s->doc);  // answers a question with No
    click(s->main.findChild<QPushButton*>("Button3"));
    QTRY_COMPARE_WITH_TIMEOUT(watcher.seen().size(), 1, 10000);
    QVERIFY2(watcher.seen()[0].above, qPrintable(watcher.report()));
    QTest::qWait(300);
    QCOMPARE(watcher.seen().size(), 1);
    QVERIFY(!QFile::exists(path("Protokol.tra")));
  }

  // A recent folder that was removed, picked from the folder menu: dropped
  // from the list in promerix.ini and said so; the working folder and the
  // file's path stay as they were.
  void removedRecentFolderIsDroppedAndSaid() {
    QTemporaryDir gone;
    const QString removed = gone.path() + "/usuniety";
    QVERIFY(QDir().mkpath(removed));
    const QByteArray ini = "[General]\npath=" + work_.path().toUtf8() + "\nrecent1=" + removed.toUtf8() +
                           "\nrecent2=" + work_.path().toUtf8() + "\n";
    writeFile(config_.path() + "/promerix.ini", ini);
    QVERIFY(QDir(removed).removeRecursively());
    TForm2 w;  // the folder of promerix.ini
    w.show();
    QVERIFY(activate(&w));
    QCOMPARE(QString::fromStdString(w.workingFolder()), work_.path());
    // The menu of the status line: its removed folder picked.
    QTimer pick;
    pick.setInterval(20);
    connect(&pick, &QTimer::timeout, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      pick.stop();
      for (QAction* a : menu->actions())
        if (a->text() == removed) menu->setActiveAction(a);
      keys({"Return"});
    });
    pick.start();
    DialogWatcher watcher(&w);
    w.StatusBar1Click();
    QTRY_COMPARE_WITH_TIMEOUT(watcher.seen().size(), 1, 10000);
    QVERIFY2(watcher.seen()[0].text.contains(removed) && watcher.seen()[0].text.contains(QString::fromUtf8("usunięto go z listy")),
             qPrintable(watcher.seen()[0].text));
    QCOMPARE(QString::fromStdString(w.workingFolder()), work_.path());
    const QByteArray after = readFile(config_.path() + "/promerix.ini");
    QVERIFY2(!after.contains("usuniety") && after.contains("path=" + work_.path().toUtf8()) &&
                 after.contains("recent1=" + work_.path().toUtf8()),
             after.constData());
    QFile::remove(config_.path() + "/promerix.ini");
  }

  // The end box of a run over a document window: when it closes, the
  // main window has the focus, and the next real click on WYKONAJ runs
  // with the settings still shown (general polynomial at 0.01).
  void focusBackToTheMainWindowAfterTheEndBox() {
    auto s = scene();
    QVERIFY(activate(&s->main));
    s->main.findChild<QRadioButton*>("RadioButton1")->click();
    s->main.findChild<QComboBox*>("ComboBox2")->setCurrentIndex(0);
    DialogWatcher watcher(s->doc);
    QPushButton* run = s->main.findChild<QPushButton*>("BitBtn1");
    click(run);
    QTRY_COMPARE_WITH_TIMEOUT(watcher.seen().size(), 1, 10000);
    QTRY_VERIFY2(activeWindow() == s->main.winId(), "the focus stays in the document window");
    QTRY_VERIFY(s->main.isActiveWindow());
    QFile::remove(path("Protokol.tra"));
    click(run);
    QTRY_COMPARE_WITH_TIMEOUT(watcher.seen().size(), 2, 10000);
    const QByteArray protocol = readFile(path("Protokol.tra"));
    QVERIFY2(protocol.contains(" MODEL: TRANSFORMACJA OG\xd3LNOWIELOMIANOWA(lokalnie afiniczna) stopnia 1\r\n"),
             protocol.mid(protocol.indexOf(" MODEL:"), 80).constData());
    QCOMPARE(s->main.runSettings().decimals, 2);
  }
};

int main(int argc, char** argv) {
  tp::Application app(argc, argv);
  DialogsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "dialogs_xcb_qtest.moc"
