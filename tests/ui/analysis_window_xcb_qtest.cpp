// The analysis window on a real X server, used through the keyboard and
// the mouse as the surveyor uses it: the planted blunder is flagged in the
// table and red in the picture, switching it off changes m0 on the screen,
// Ctrl+Z brings it back, the set is saved to wykluczone, and the picture
// exports as a PNG and an SVG that open.
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QSvgRenderer>
#include <QTableWidget>
#include <QTest>
#include <memory>

#include "analysis_fixture.h"
#include "text/field_formats.h"
#include "ui/analysis_window.h"
#include "ui/residual_plot.h"

using namespace tp;

class AnalysisWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<test::BlunderFolder> folder_;
  QPointer<AnalysisWindow> window_;

  // Whether the picture is red where the point lies.
  bool redAt(int point) {
    ResidualPlot* plot = window_->plot();
    const QImage image = plot->grab().toImage();
    const AnalysisPoint& p = window_->points()[static_cast<std::size_t>(point)];
    const QPointF at = plot->toScreen(p.x2, p.y2, plot->size());
    int red = 0;
    for (int dx = -3; dx <= 3; ++dx)
      for (int dy = -3; dy <= 3; ++dy) {
        const QColor c = image.pixelColor(qRound(at.x()) + dx, qRound(at.y()) + dy);
        if (c.red() > 180 && c.green() < 80 && c.blue() < 80) ++red;
      }
    return red > 10;
  }

  QString verdict(int row) { return window_->table()->item(row, 10)->text(); }

 private slots:
  void init() {
    if (qEnvironmentVariableIsSet("TP_NO_XVFB")) QSKIP("no Xvfb on this machine");
    folder_ = std::make_unique<test::BlunderFolder>();
    window_ = new AnalysisWindow(buildWorkFileSet(folder_->path().string()), RunSettings{kConformal, 1, 4});
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_));
  }
  void cleanup() {
    delete window_;
    folder_.reset();
  }

  void blunderFlaggedInTableAndPicture() {
    QCOMPARE(window_->table()->rowCount(), 12);
    QCOMPARE(verdict(test::kBlunderPoint), QString("PODEJRZANY"));
    for (int row = 0; row < 12; ++row)
      if (row != test::kBlunderPoint) QCOMPARE(verdict(row), QString());
    QVERIFY(redAt(test::kBlunderPoint));
    QVERIFY(!redAt(0));
    QVERIFY(window_->figuresLabel()->text().contains(QString::fromUtf8("podejrzane: 1")));
  }

  void switchingOffChangesM0OnScreenAndUndoBringsItBack() {
    const QString before = window_->figuresLabel()->text();
    QTableWidget* t = window_->table();
    // The switch of the suspect's row, clicked where the user clicks it.
    QTableWidgetItem* use = t->item(test::kBlunderPoint, 0);
    t->scrollToItem(use);
    const QRect cell = t->visualItemRect(use);
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 12, cell.center().y()));
    QTRY_COMPARE(use->checkState(), Qt::Unchecked);
    QTRY_VERIFY(!window_->busy());
    const QString after = window_->figuresLabel()->text();
    QVERIFY(after != before);
    QVERIFY(after.contains(QString::fromUtf8("Punkty dostosowania: 11 z 12")));
    QVERIFY(after.contains(QString::fromUtf8("podejrzane: 0")));
    QVERIFY(after.contains(QString::fromUtf8("Punkty kontrolne: 1")));
    QVERIFY(!redAt(test::kBlunderPoint));
    QCOMPARE(verdict(test::kBlunderPoint), QString::fromUtf8("wyłączony (kontrolny)"));
    // m0 on the screen is the eleven points' m0.
    const QString m0 = QString::fromStdString(fixed(window_->result().m0, 0, 4));
    QVERIFY2(after.contains("m0 = " + m0), qPrintable(after));

    QTest::keyClick(window_, Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(use->checkState(), Qt::Checked);
    QCOMPARE(window_->figuresLabel()->text(), before);
    QVERIFY(redAt(test::kBlunderPoint));
    QTest::keyClick(window_, Qt::Key_Y, Qt::ControlModifier);
    QTRY_COMPARE(use->checkState(), Qt::Unchecked);
  }

  void clickInThePictureSelectsTheRow() {
    ResidualPlot* plot = window_->plot();
    const AnalysisPoint& p = window_->points()[3];
    const QPointF at = plot->toScreen(p.x2, p.y2, plot->size());
    QTest::mouseClick(plot, Qt::LeftButton, {}, at.toPoint());
    QTRY_COMPARE(window_->table()->currentRow(), 3);
  }

  void savedSetAndExportedPictures() {
    window_->table()->item(test::kBlunderPoint, 0)->setCheckState(Qt::Unchecked);
    QTRY_VERIFY(!window_->busy());
    QTest::keyClick(window_, Qt::Key_S, Qt::ControlModifier);
    const std::string saved = folder_->read("wykluczone");
    QVERIFY2(saved.find("\r\n108\r\n") != std::string::npos, saved.c_str());

    const QString png = QString::fromStdString(folder_->file("odchylki.png"));
    const QString svg = QString::fromStdString(folder_->file("odchylki.svg"));
    QVERIFY(window_->exportPicture(png));
    QVERIFY(window_->exportPicture(svg));
    QImage image;
    QVERIFY(image.load(png, "PNG"));
    QVERIFY(image.width() >= window_->plot()->width());
    QSvgRenderer renderer(svg);
    QVERIFY(renderer.isValid());
    QFile svgFile(svg);
    QVERIFY(svgFile.open(QIODevice::ReadOnly));
    QVERIFY(svgFile.readAll().contains("<svg"));
    const QString pdf = QString::fromStdString(folder_->file("odchylki.pdf"));
    QVERIFY(window_->exportPicture(pdf));
    QFile pdfFile(pdf);
    QVERIFY(pdfFile.open(QIODevice::ReadOnly));
    QVERIFY(pdfFile.read(5) == "%PDF-");
  }

  void reopenedWindowStartsFromTheSavedSet() {
    window_->table()->item(test::kBlunderPoint, 0)->setCheckState(Qt::Unchecked);
    QVERIFY(window_->saveExclusions());
    delete window_;
    window_ = new AnalysisWindow(buildWorkFileSet(folder_->path().string()), RunSettings{kConformal, 1, 4});
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    QCOMPARE(window_->table()->item(test::kBlunderPoint, 0)->checkState(), Qt::Unchecked);
    // The file's set is no step to undo.
    QTest::keyClick(window_, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(window_->table()->item(test::kBlunderPoint, 0)->checkState(), Qt::Unchecked);
  }
};

QTEST_MAIN(AnalysisWindowTest)
#include "analysis_window_xcb_qtest.moc"
