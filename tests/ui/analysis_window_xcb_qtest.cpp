// The analysis window on a real X server with a window manager (Xvfb and
// openbox, with_openbox.sh), used through the keyboard and the mouse as
// the surveyor uses it: the planted blunder is flagged in the table and red
// in the picture, switching it off changes m0 on the screen, Ctrl+Z brings
// it back, the set is saved to wykluczone; the verdict column is whole,
// the columns sort, a row leads to its line in xy2; the picture exports as
// PNG, SVG and PDF that open, with a header that says what it shows and
// without the selection.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QImage>
#include <QLabel>
#include <QSvgRenderer>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextBlock>
#include <QTest>
#include <memory>

#include "analysis_fixture.h"
#include "text/field_formats.h"
#include "ui/analysis_table.h"
#include "ui/analysis_window.h"
#include "ui/document_registry.h"
#include "ui/document_window.h"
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

  QString verdict(int point) { return window_->tableModel()->text(point, AnalysisTableModel::kVerdict); }
  Qt::CheckState use(int point) {
    return window_->tableModel()->index(point, AnalysisTableModel::kUse).data(Qt::CheckStateRole).value<Qt::CheckState>();
  }
  void setUse(int point, bool on) {
    window_->tableModel()->setData(window_->tableModel()->index(point, AnalysisTableModel::kUse),
                                   on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
  }

 private slots:
  void init() {
    if (qEnvironmentVariableIsSet("TP_NO_WM")) QSKIP(qPrintable("no window manager: " + qEnvironmentVariable("TP_NO_WM")));
    folder_ = std::make_unique<test::BlunderFolder>();
    window_ = new AnalysisWindow(buildWorkFileSet(folder_->path().string()), test::runAnalysisOf(*folder_));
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
    QCOMPARE(window_->tableModel()->rowCount(), 12);
    QCOMPARE(verdict(test::kBlunderPoint), QString("PODEJRZANY"));
    for (int row = 0; row < 12; ++row)
      if (row != test::kBlunderPoint) QCOMPARE(verdict(row), QString());
    QVERIFY(redAt(test::kBlunderPoint));
    QVERIFY(!redAt(0));
    QVERIFY(window_->figuresLabel()->text().contains(QString::fromUtf8("podejrzane: 1")));
  }

  void switchingOffChangesM0OnScreenAndUndoBringsItBack() {
    const QString before = window_->figuresLabel()->text();
    QTableView* t = window_->table();
    // The switch of the suspect's row, clicked where the user clicks it.
    const QModelIndex useCell = t->model()->index(window_->viewRow(test::kBlunderPoint), AnalysisTableModel::kUse);
    t->scrollTo(useCell);
    const QRect cell = t->visualRect(useCell);
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 12, cell.center().y()));
    QTRY_COMPARE(use(test::kBlunderPoint), Qt::Unchecked);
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
    QTRY_COMPARE(use(test::kBlunderPoint), Qt::Checked);
    QCOMPARE(window_->figuresLabel()->text(), before);
    QVERIFY(redAt(test::kBlunderPoint));
    QTest::keyClick(window_, Qt::Key_Y, Qt::ControlModifier);
    QTRY_COMPARE(use(test::kBlunderPoint), Qt::Unchecked);
  }

  void clickInThePictureSelectsTheRow() {
    ResidualPlot* plot = window_->plot();
    const AnalysisPoint& p = window_->points()[3];
    const QPointF at = plot->toScreen(p.x2, p.y2, plot->size());
    QTest::mouseClick(plot, Qt::LeftButton, {}, at.toPoint());
    QTRY_COMPARE(window_->currentPoint(), 3);
  }

  // "Wykonaj transformację" hands the run the window's settings, level and
  // switched-off set as data: the run excludes the point even when the
  // file says nothing of it.
  void runTakesTheWindowsSetAsData() {
    setUse(test::kBlunderPoint, false);
    QTRY_VERIFY(!window_->busy());
    const AnalysisWindow::RunRequest request = window_->runRequest();
    QCOMPARE(request.settings, window_->settings());
    QVERIFY(!request.diagnosis.exclusionFile);
    QVERIFY(request.diagnosis.exclude.contains(PointName::fromToken("108")));
    QFile::remove(QString::fromStdString(folder_->file("wykluczone")));
    const RunAnalysis run = test::runAnalysisOf(*folder_, request.settings, request.diagnosis);
    QVERIFY(run.set.off(test::kBlunderPoint));
    QCOMPARE(run.set.used(), 11);
    const std::string protocol = folder_->read("Protokol.tra");
    QVERIFY(protocol.find(" PUNKTY WYKLUCZONE Z DOSTOSOWANIA") != std::string::npos);
    QVERIFY(protocol.find("\r\n  108\r\n") != std::string::npos);
  }

  void savedSetAndExportedPictures() {
    setUse(test::kBlunderPoint, false);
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

  // The exported picture says what it shows (title, model, m0 and the
  // counts, as the receiver reads the PDF with pdftotext), numbers the
  // points and carries the legend; the selection on the screen is no part
  // of it.
  void exportedPictureNamesItsContent() {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) QSKIP("pdftotext is not installed (poppler-utils)");
    const QString pdf = QString::fromStdString(folder_->file("odchylki.pdf"));
    QVERIFY(window_->exportPicture(pdf));
    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    QVERIFY(text.waitForFinished(20000));
    const QString read = QString::fromUtf8(text.readAllStandardOutput());
    const QString m0 = QString::fromStdString(fixed(window_->result().m0, 0, 4));
    for (const QString& wanted : {QString::fromUtf8("Odchyłki na punktach dostosowania"),
                                  QString::fromUtf8("Transformacja konforemna stopnia 1"), "m0 = " + m0,
                                  QString::fromUtf8("Punkty dostosowania: 12 z 12"), QString("108"), QString("101"),
                                  QString::fromUtf8("punkt podejrzany"), QString::fromUtf8("punkt wyłączony")})
      QVERIFY2(read.contains(wanted), qPrintable(wanted + " not in:\n" + read));
    // The same picture with and without a point selected.
    const QString without = QString::fromStdString(folder_->file("bez.png"));
    const QString with = QString::fromStdString(folder_->file("z.png"));
    window_->plot()->setSelected(-1);
    QVERIFY(window_->exportPicture(without));
    window_->selectPoint(3);
    QTRY_COMPARE(window_->currentPoint(), 3);
    QVERIFY(window_->exportPicture(with));
    QImage a(without), b(with);
    QVERIFY(!a.isNull());
    QCOMPARE(a, b);
    a.save(QDir::currentPath() + "/odchylki_eksport.png");
  }

  // At the window's first size the verdict column is whole on the screen;
  // a click on a header sorts by that column; the coordinates are there.
  void verdictWholeAndColumnsSortable() {
    QTableView* t = window_->table();
    QHeaderView* header = t->horizontalHeader();
    const int verdict = AnalysisTableModel::kVerdict;
    const int right = header->sectionViewportPosition(verdict) + header->sectionSize(verdict);
    QVERIFY2(right <= t->viewport()->width(), qPrintable(QString("%1 > %2").arg(right).arg(t->viewport()->width())));
    QVERIFY(header->sectionSize(verdict) >=
            t->fontMetrics().horizontalAdvance(AnalysisTableModel::verdictText(PointState::Off)));
    // The largest residual comes first after two clicks on "v [m]".
    const QPoint v(header->sectionViewportPosition(AnalysisTableModel::kV) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, v);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, v);
    QCOMPARE(window_->sourceRow(0), test::kBlunderPoint);
    // The selection follows the point, not the row number.
    window_->selectPoint(3);
    QCOMPARE(window_->currentPoint(), 3);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, v);
    QCOMPARE(window_->currentPoint(), 3);
    QCOMPARE(window_->sourceRow(window_->tableModel()->rowCount() - 1), test::kBlunderPoint);
    const AnalysisPoint& p = window_->points()[3];
    QCOMPARE(window_->tableModel()->text(3, AnalysisTableModel::kX2), QString::fromStdString(fixed(p.x2, 0, 4)));
    QCOMPARE(window_->tableModel()->text(3, AnalysisTableModel::kY1), QString::fromStdString(fixed(p.y1, 0, 4)));
  }

  // From a row to its line in xy2: the document window opens with that
  // line selected.
  void rowToItsLineInTheList() {
    window_->selectPoint(test::kBlunderPoint);
    window_->table()->setFocus();
    QTest::keyClick(window_->table(), Qt::Key_2, Qt::ControlModifier);
    TForm4* doc = nullptr;
    QTRY_VERIFY((doc = documentWindows().value(0)) && doc->isVisible());
    const QTextCursor c = doc->editor()->textCursor();
    QCOMPARE(c.block().blockNumber(), test::kBlunderPoint);
    QVERIFY(c.selectedText().startsWith("108 "));
    destroyAllDocumentWindows();
  }

  // The next run takes the saved set, and the window opened on that run
  // starts from it.
  void reopenedWindowStartsFromTheSavedSet() {
    setUse(test::kBlunderPoint, false);
    QVERIFY(window_->saveExclusions());
    delete window_;
    window_ = new AnalysisWindow(buildWorkFileSet(folder_->path().string()), test::runAnalysisOf(*folder_));
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    QCOMPARE(use(test::kBlunderPoint), Qt::Unchecked);
    // The file's set is no step to undo.
    QTest::keyClick(window_, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(use(test::kBlunderPoint), Qt::Unchecked);
  }
};

QTEST_MAIN(AnalysisWindowTest)
#include "analysis_window_xcb_qtest.moc"
