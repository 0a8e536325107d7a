// The windows used with the keyboard alone, on a real X server with a
// window manager (Xvfb and openbox, started by with_openbox.sh): real key
// presses (xdotool) walk the main, document and analysis windows and
// reach every command.  Tab goes through the controls in the order of the
// window and never types into the monitor; Space and Enter press what has
// the focus; the menus open with Alt and their letter and with F10; a new
// document window has the focus in its text, and New can be undone.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <set>
#include <utility>

#include "ui/analysis_table.h"
#include "ui/analysis_window.h"
#include "ui/application.h"
#include "ui/document_registry.h"
#include "ui/document_window.h"
#include "ui/help_windows.h"
#include "ui/residual_plot.h"
#include "ui/main_window.h"
#include "modal_answerer.h"
#include "xcb_tools.h"

using namespace tp;
using namespace tp::test;

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
  f.write(bytes);
}

// Tab pressed n times; the names of the controls that had the focus.
QStringList tabWalk(int n, const char* key = "Tab") {
  QStringList seen;
  for (int i = 0; i < n; ++i) {
    const QString before = focusName();
    keys({key});
    if (!QTest::qWaitFor([&] { return focusName() != before; }, 3000)) qWarning("the focus stays on %s", qPrintable(before));
    seen << focusName();
  }
  return seen;
}

// The open pop-up menu's title, waiting for it to come up.
QString openMenu() {
  if (!QTest::qWaitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }, 2000))
    return QStringLiteral("(no menu)");
  auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  return m ? m->title().remove('&') : QString();
}

// Escape closes the open menu, and a second one leaves the menu bar (when
// the first has left the focus there).
void closeMenus() {
  keys({"Escape"});
  if (!QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }, 2000)) qWarning("the menu stays open");
  QTest::qWait(100);
  if (qobject_cast<QMenuBar*>(QApplication::focusWidget())) keys({"Escape"});
  if (!QTest::qWaitFor([] { return !qobject_cast<QMenuBar*>(QApplication::focusWidget()); }, 2000))
    qWarning("the focus stays in the menu bar");
}

// When a pop-up menu comes up (a menu run by exec, which returns only when
// it closes), f gets it: f records what it needs and presses keys.
void onPopup(std::function<void(QMenu*)> f) {
  auto* timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, f] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    timer->stop();
    timer->deleteLater();
    f(menu);
  });
  timer->start();
}

// Every menu of a menu bar has an access letter of its own, and every item
// of each menu a letter of its own or a shortcut key (the document
// window's "Cofnij" and "Znajdź..." have no letter); returns what is
// wrong, or nothing.
QString accessLetters(QMenuBar* bar) {
  QStringList wrong;
  auto letter = [](const QString& text) {
    const qsizetype at = text.indexOf('&');
    return at >= 0 && at + 1 < text.size() ? text[at + 1].toLower() : QChar();
  };
  std::set<QChar> menus;
  for (QAction* m : bar->actions()) {
    const QChar l = letter(m->text());
    if (l.isNull() || !menus.insert(l).second) wrong << "menu " + m->text();
    std::set<QChar> items;
    for (QAction* a : m->menu()->actions()) {
      if (a->isSeparator()) continue;
      const QChar i = letter(a->text());
      if (i.isNull() ? a->shortcut().isEmpty() : !items.insert(i).second) wrong << m->text() + " / " + a->text();
    }
  }
  return wrong.join(", ");
}

}  // namespace

class KeyboardTest : public QObject {
  Q_OBJECT

  QTemporaryDir work_;
  QTemporaryDir config_;

  QString path(const char* name) const { return work_.path() + "/" + name; }

 private slots:
  void initTestCase() {
    if (qEnvironmentVariableIsSet("TP_NO_WM")) QSKIP(qPrintable("no window manager: " + qEnvironmentVariable("TP_NO_WM")));
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
    qputenv("XDG_CONFIG_DIRS", config_.path().toUtf8());
    writeFile(path("xy1"), "1 100 100\r\n2 300 100\r\n3 300 400\r\n4 120 380\r\n5 200 250\r\n");
    writeFile(path("xy2"), "1 1100 2100\r\n2 1300 2100\r\n3 1300 2400\r\n4 1120.02 2380\r\n");
  }

  void cleanup() {
    destroyAllDocumentWindows();
    closeAllHelpWindows();
  }

  // Tab walks the main window in its order and passes the monitor by;
  // Shift+Tab walks back.
  void mainWindowTabOrder() {
    TForm2 w(work_.path().toStdString());
    w.show();
    QVERIFY(activate(&w));
    auto* monitor = w.findChild<QPlainTextEdit*>("Memo1");
    const QString text = monitor->toPlainText();
    // The first control has the focus when the window opens.
    QTRY_COMPARE(focusName(), QString("Image2"));
    const QStringList order = {"Panel1",   "Panel2",    "Panel3",    "Panel4",  "Panel5",
                               "Panel6",      "StaticText2", "RadioButton2", "ComboBox1", "ComboBox2", "Memo1",
                               "Button3",     "BitBtn1",  "Button2",   "StatusPanel", "Image2"};
    const QStringList seen = tabWalk(static_cast<int>(order.size()));
    QCOMPARE(seen, order);
    QCOMPARE(monitor->toPlainText(), text);
    const QStringList back = tabWalk(3, "shift+Tab");
    QCOMPARE(back, QStringList({"StatusPanel", "Button2", "BitBtn1"}));
  }


  // Every command of the main window by the keyboard: the help pictures
  // and the keys' help, the panels, the model, degree and decimals,
  // WYKONAJ, ANALIZA, the working folder, the saved transformations, the
  // context menu and ZAMKNIJ.
  void mainWindowCommands() {
    auto* w = new TForm2(work_.path().toStdString());
    w->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TForm2> alive(w);
    w->show();
    QVERIFY(activate(w));
    ModalAnswerer answers;
    QStringList dialogs;
    answers.onDialog([&](QDialog* d) {
      dialogs << d->windowTitle();
      QMetaObject::invokeMethod(d, &QDialog::reject, Qt::QueuedConnection);
    });
    auto focusOn = [&](const char* name) {
      QWidget* c = w->findChild<QWidget*>(name);
      if (!activate(w)) return false;
      c->setFocus(Qt::TabFocusReason);
      return QTest::qWaitFor([c] { return c->hasFocus(); }, 2000);
    };
    auto topLevel = [](const char* name) -> QWidget* {
      for (QWidget* t : QApplication::topLevelWidgets())
        if (t->objectName() == name && t->isVisible()) return t;
      return nullptr;
    };
    // The help windows: Enter on the picture, Space on the text, F1.
    QVERIFY(focusOn("Image2"));
    keys({"Return"});
    QTRY_VERIFY(topLevel("Form1") && topLevel("Form1")->isActiveWindow());
    QVERIFY(focusOn("StaticText2"));
    keys({"space"});
    QTRY_VERIFY(topLevel("Form3") && topLevel("Form3")->isActiveWindow());
    QVERIFY(activate(w));
    keys({"F1"});
    QTRY_VERIFY(topLevel("FormKeys"));
    closeAllHelpWindows();

    // A panel: its file in a document window, whose text has the focus.
    for (const char* panel : {"Panel1", "Panel2", "Panel6"}) {
      QVERIFY(focusOn(panel));
      keys({"Return"});
      TForm4* doc = nullptr;
      QTRY_VERIFY((doc = documentWindows().value(documentWindows().size() - 1)) && doc->isVisible() &&
                  doc->isActiveWindow());
      QTRY_VERIFY2(doc->editor()->hasFocus(), qPrintable(focusName()));
      keys({"alt+p", "y"});  // Plik, Wyjście
      QTRY_VERIFY(!doc->isVisible());
      destroyAllDocumentWindows();
    }

    // The model with the arrows; the degree and the decimals with the
    // arrows of their boxes.
    QVERIFY(focusOn("RadioButton2"));
    keys({"Up"});
    QTRY_COMPARE(w->runSettings().model, kGeneralPolynomial);
    keys({"Down", "Down"});
    QTRY_COMPARE(w->runSettings().model, kIsometric);
    keys({"Up"});
    QTRY_COMPARE(w->runSettings().model, kConformal);
    keys({"Tab", "Down"});
    QTRY_COMPARE(w->runSettings().degree, 2);
    keys({"Tab", "Up"});
    QTRY_COMPARE(w->runSettings().decimals, 3);
    // Back with Shift+Tab: into the model group at the selected button.
    keys({"shift+Tab", "shift+Tab"});
    QTRY_COMPARE(focusName(), QString("RadioButton2"));

    // WYKONAJ with Enter; the settings of the run are those chosen.
    QVERIFY(focusOn("BitBtn1"));
    QCOMPARE(w->runSettings().degree, 2);
    keys({"Return"});
    QTRY_COMPARE(answers.seen().size(), 1);
    QCOMPARE(answers.seen()[0].text, QString("Koniec"));
    QFile protocol(path("Protokol.tra"));
    QVERIFY(protocol.open(QIODevice::ReadOnly));
    QVERIFY(protocol.readAll().contains(" MODEL: TRANSFORMACJA KONFOREMNA stopnia 2\r\n"));

    // The saved transformations and the folder on their keys.
    QVERIFY(activate(w));
    keys({"ctrl+shift+s"});
    QTRY_COMPARE(dialogs.size(), 1);
    keys({"ctrl+t"});
    QTRY_COMPARE(dialogs.size(), 2);
    QCOMPARE(dialogs, QStringList({QString::fromUtf8("Zapisz transformację"), "Zapisana transformacja"}));
    QVERIFY(activate(w));
    QString popup;
    onPopup([&](QMenu* m) {
      popup = m->objectName();
      keys({"Escape"});
    });
    keys({"ctrl+o"});
    QTRY_COMPARE(popup, QString("FolderMenu"));
    QTRY_VERIFY(!QApplication::activePopupWidget());
    // The status line with Enter: the folder menu, its first item the dialog.
    QVERIFY(focusOn("StatusPanel"));
    onPopup([](QMenu*) { keys({"Down", "Return"}); });
    keys({"Return"});
    QTRY_COMPARE(dialogs.size(), 3);
    QCOMPARE(dialogs.last(), QString("Folder roboczy"));
    // The context menu with the menu key holds the same commands.
    QVERIFY(focusOn("BitBtn1"));
    QStringList items;
    onPopup([&](QMenu* m) {
      for (QAction* a : m->actions()) items << a->text();
      keys({"Escape"});
    });
    keys({"Menu"});
    QTRY_VERIFY(!items.isEmpty());
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QVERIFY2(items.contains("Transformuj plik...") && items.contains("Folder roboczy...") &&
                 items.contains("Klawisze i polecenia"),
             qPrintable(items.join(", ")));

    // ANALIZA with Space: the analysis window, closed with its key.
    QVERIFY(focusOn("Button3"));
    keys({"space"});
    QPointer<AnalysisWindow> analysis;
    QTRY_VERIFY((analysis = qobject_cast<AnalysisWindow*>(topLevel("AnalysisWindow"))));
    QTRY_VERIFY(analysis->isActiveWindow());
    keys({"ctrl+w"});
    QTRY_VERIFY(analysis.isNull());  // closed, it goes

    // ZAMKNIJ with Enter.
    QVERIFY(focusOn("Button2"));
    keys({"Return"});
    QTRY_VERIFY(alive.isNull() || !alive->isVisible());
  }

  // The document window with the keyboard: the focus in the text when it
  // opens, typing, the menus with Alt and their letters and with F10, New
  // and its undo, the toolbar's commands on keys and by Ctrl+Tab and Tab.
  void documentWindowCommands() {
    writeFile(path("notatka.txt"), "abc\r\n");
    TForm4* doc = OpenInDocumentWindow(path("notatka.txt"));
    QVERIFY(doc);
    QVERIFY(activate(doc));
    QTRY_VERIFY2(doc->editor()->hasFocus(), qPrintable(focusName()));
    type("x");
    QTRY_COMPARE(doc->editor()->toPlainText(), QString("xabc\n"));
    QString errors = accessLetters(doc->menuBar());
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
    const struct {
      QStringList keys;
      const char* menu;
    } menus[] = {{{"alt+p"}, "Plik"}, {{"alt+e"}, "Edycja"}, {{"alt+z"}, "Znajdź"}, {{"F10"}, "Plik"}};
    for (const auto& m : menus) {
      keys(m.keys);
      QCOMPARE(openMenu(), QString::fromUtf8(m.menu));
      closeMenus();
      QTRY_VERIFY2(doc->editor()->hasFocus(), qPrintable(m.keys.join(' ') + ": " + focusName()));
    }
    // New from the menu, then Ctrl+Z brings the text back.
    keys({"alt+p", "n"});
    QTRY_COMPARE(doc->editor()->toPlainText(), QString());
    QVERIFY(doc->caption().endsWith("Nowy dokument"));
    keys({"ctrl+z"});
    QTRY_COMPARE(doc->editor()->toPlainText(), QString("xabc\n"));
    // The toolbar's own commands on keys.
    keys({"ctrl+b"});
    QTRY_VERIFY(doc->textFont().bold());
    keys({"ctrl+plus"});
    QTRY_COMPARE(doc->textFont().pointSize(), 9);
    keys({"ctrl+minus"});
    QTRY_COMPARE(doc->textFont().pointSize(), 8);
    ModalAnswerer answers;
    QStringList dialogs;
    answers.onDialog([&](QDialog* d) {
      dialogs << d->windowTitle();
      QMetaObject::invokeMethod(d, &QDialog::reject, Qt::QueuedConnection);
    });
    keys({"ctrl+d"});
    QTRY_COMPARE(dialogs, QStringList({"Czcionka"}));
    QTRY_VERIFY(doc->isActiveWindow());
    // Tab in the text is a character; Ctrl+Tab goes on to the toolbar, and
    // Tab walks it from the left.
    doc->editor()->setFocus();
    keys({"ctrl+Tab"});
    QTRY_COMPARE(focusName(), QString("SpeedButton4"));
    const QStringList bar = tabWalk(14);
    QCOMPARE(bar, QStringList({"SpeedButton3", "SpeedButton1", "SpeedButton2", "SpeedButton5", "SpeedButton8",
                               "SpeedButton9", "SpeedButton10", "SpeedButton7", "SpeedButton6", "TrackBar1", "Edit1",
                               "SpeedButton11", "SpeedButton12", "Memo1"}));
    // The size box takes a number with Enter; the bold button Space.
    doc->findChild<QLineEdit*>("Edit1")->setFocus(Qt::TabFocusReason);
    keys({"ctrl+a"});
    type("12");
    keys({"Return"});
    QTRY_COMPARE(doc->findChild<QSlider*>("TrackBar1")->value(), 12);
    doc->findChild<QWidget*>("SpeedButton6")->setFocus(Qt::TabFocusReason);
    keys({"space"});
    QTRY_VERIFY(!doc->textFont().bold());
    // ZAMKNIJ with Enter: the changed text is asked about.
    doc->findChild<QWidget*>("SpeedButton12")->setFocus(Qt::TabFocusReason);
    answers.answer({QMessageBox::No});
    keys({"Return"});
    QTRY_VERIFY(!doc->isVisible());
    QCOMPARE(answers.seen().size(), 1);
    QCOMPARE(answers.seen()[0].text, QString::fromUtf8("Czy zapisać zmiany ?"));
  }

  // The analysis window with the keyboard: Tab from the toolbar to the
  // table and the picture, Space switches the current point, the menus
  // with Alt and F10 (each item with a letter of its own), the row's line
  // in xy2, the picture's zoom.
  void analysisWindowCommands() {
    TForm2 main(work_.path().toStdString());
    {
      ModalAnswerer answers;
      main.BitBtn1Click();
      QCOMPARE(answers.seen().size(), 1);
    }
    auto* a = new AnalysisWindow(main.workFiles(), main.lastRunAnalysis());
    QPointer<AnalysisWindow> alive(a);
    a->show();
    QVERIFY(activate(a));
    const QString errors = accessLetters(a->menuBar());
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
    a->findChild<QComboBox*>("alphaBox")->setFocus(Qt::TabFocusReason);
    QCOMPARE(tabWalk(3), QStringList({"analysisTable", "analysisPlot", "alphaBox"}));
    keys({"Tab"});
    QTRY_VERIFY(a->table()->hasFocus());
    a->selectPoint(0);
    keys({"Down"});
    QTRY_COMPARE(a->currentPoint(), 1);
    keys({"space"});
    QTRY_VERIFY(a->tableModel()->index(1, AnalysisTableModel::kUse).data(Qt::CheckStateRole).toInt() == Qt::Unchecked);
    QTRY_VERIFY(!a->busy());
    QCOMPARE(a->result().used, 3);
    keys({"ctrl+z"});
    QTRY_COMPARE(a->result().used, 4);
    for (const auto& [key, menu] : {std::pair{"alt+p", "Plik"}, {"alt+e", "Edycja"}, {"alt+w", "Widok"}, {"F10", "Plik"}}) {
      keys({key});
      QCOMPARE(openMenu(), QString(menu));
      closeMenus();
    }
    // Edycja, "Włącz / wyłącz punkt" by its letter.
    a->table()->setFocus();
    keys({"alt+e", "t"});
    QTRY_COMPARE(a->result().used, 3);
    keys({"ctrl+z"});
    QTRY_COMPARE(a->result().used, 4);
    // The row's line in xy2.
    a->table()->setFocus();
    keys({"ctrl+2"});
    TForm4* doc = nullptr;
    QTRY_VERIFY((doc = documentWindows().value(0)) && doc->isVisible());
    QTRY_COMPARE(doc->editor()->textCursor().block().blockNumber(), 1);
    destroyAllDocumentWindows();
    // The picture: plus zooms, Ctrl+0 frames the whole area again.
    QVERIFY(activate(a));
    a->plot()->setFocus(Qt::TabFocusReason);
    const AnalysisPoint& p = a->points()[0];
    const QPointF before = a->plot()->toScreen(p.x2, p.y2, a->plot()->size());
    keys({"plus"});
    QTRY_VERIFY(a->plot()->toScreen(p.x2, p.y2, a->plot()->size()) != before);
    keys({"ctrl+0"});
    QTRY_COMPARE(a->plot()->toScreen(p.x2, p.y2, a->plot()->size()), before);
    delete alive;
  }
};

int main(int argc, char** argv) {
  tp::Application app(argc, argv);
  KeyboardTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "keyboard_xcb_qtest.moc"
