// The help windows on the offscreen platform: frame, text, one more
// window per click, destruction on close, typed text not kept.
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include "ui/main_window.h"
#include "ui/document_window.h"
#include "ui/help_texts.h"
#include "ui/help_windows.h"

using namespace tp;

namespace {

QString joined(const std::vector<std::string>& lines) {
  QStringList l;
  for (const std::string& s : lines) l << QString::fromStdString(s);
  return l.join('\n');
}

}  // namespace

class HelpWindowsTest : public QObject {
  Q_OBJECT

 private slots:
  void frameAndText_data() {
    QTest::addColumn<bool>("general");
    QTest::newRow("TForm1") << true;
    QTest::newRow("TForm3") << false;
  }

  void frameAndText() {
    QFETCH(bool, general);
    QPointer<HelpWindow> w = general ? static_cast<HelpWindow*>(openGeneralHelp()) : openOptionsHelp();
    QVERIFY(w->isVisible());
    QCOMPARE(w->windowTitle(), QString("Pomoc"));
    QCOMPARE(w->size(), QSize(470, 348));
    QCOMPARE(w->minimumSize(), w->maximumSize());
    QCOMPARE(w->pos(), QPoint(192, 107));
    const Qt::WindowFlags f = w->windowFlags();
    QVERIFY(f.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!f.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!f.testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(w->memo()->geometry(), QRect(0, 0, 470, 348));
    QCOMPARE(w->memo()->palette().color(QPalette::Base), QColor(0, 255, 255));
    QCOMPARE(w->memo()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(w->memo()->toPlainText(), joined(general ? generalHelpLines() : optionsHelpLines()));
    // The frame's font, 11 pixels high.  Every line of text fits the
    // memo's width; a rule of underscores loses at most 2 % at its end.
    QCOMPARE(w->memo()->font().pixelSize(), 11);
    const QFontMetrics fm(w->memo()->font());
    const int room = w->memo()->viewport()->width() - 2 * int(w->memo()->document()->documentMargin());
    for (const std::string& line : general ? generalHelpLines() : optionsHelpLines()) {
      const QString text = QString::fromStdString(line);
      const bool rule = text.trimmed().startsWith("____");
      QVERIFY2(fm.horizontalAdvance(text) <= (rule ? room * 1.02 : room), line.c_str());
    }
    w->close();
    QTest::qWait(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(w.isNull());
  }

  // Two clicks: two windows at the same place; the main window goes on
  // working while they are open; typed text is gone with its window.
  void eachClickOpensOneMore() {
    TForm2 main(std::string("/nowhere"));
    main.show();
    const int before = QApplication::topLevelWidgets().size();
    main.Image2Click();
    main.Image2Click();
    main.StaticText2Click();
    QList<TForm1*> general;
    QList<TForm3*> options;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* g = qobject_cast<TForm1*>(w)) general << g;
      if (auto* o = qobject_cast<TForm3*>(w)) options << o;
    }
    QCOMPARE(general.size(), 2);
    QCOMPARE(options.size(), 1);
    QCOMPARE(QApplication::topLevelWidgets().size(), before + 3);
    QCOMPARE(general[0]->pos(), general[1]->pos());

    main.PanelClick(kErrTra);
    QCOMPARE(documentWindows().size(), 1);

    general[0]->memo()->insertPlainText("wpisany tekst");
    QVERIFY(general[0]->memo()->toPlainText().contains("wpisany tekst"));
    QPointer<TForm1> typed = general[0];
    typed->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(typed.isNull());
    TForm1* again = openGeneralHelp();
    QCOMPARE(again->memo()->toPlainText(), joined(generalHelpLines()));

    // Closing the main window closes all help windows.
    main.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* w : QApplication::topLevelWidgets()) QVERIFY(!qobject_cast<HelpWindow*>(w));
    destroyAllDocumentWindows();
  }
};

QTEST_MAIN(HelpWindowsTest)
#include "help_windows_qtest.moc"
