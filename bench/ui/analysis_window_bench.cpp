// The analysis window with many control points, as the user meets it on a
// real X server: how long it takes to open on a run's results, and how
// long the window is frozen (the longest gap of a 5 ms timer of the event
// loop) while it opens, while a switched-off point is refitted, while the
// table is sorted and scrolled to its end and while the picture is drawn.
// Each size is measured beside the reference of 2 000 control points (the
// size at which the window was once frozen for 815 s), in the same run;
// the ratios are printed.
//
//   analysis_window_bench [COUNT ...]   (default 2000 200000; run under
//   Xvfb by analysis_window_bench.sh)
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "null_frontend.h"
#include "run/run_driver.h"
#include "run/work_files.h"
#include "temp_folder.h"
#include "ui/analysis_table.h"
#include "ui/analysis_window.h"
#include "ui/residual_plot.h"

using namespace tp;

namespace {

// The longest time the event loop did not come round, while it runs.
class StallMeter : public QObject {
 public:
  StallMeter() {
    timer_.setInterval(5);
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
  }
  void start() {
    longest_ = 0;
    clock_.start();
    last_ = 0;
    timer_.start();
  }
  // The longest gap in milliseconds, the time since the start included.
  qint64 stop() {
    tick();
    timer_.stop();
    return longest_;
  }

 private:
  void tick() {
    const qint64 now = clock_.elapsed();
    longest_ = std::max(longest_, now - last_);
    last_ = now;
  }
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0, longest_ = 0;
};

struct Figures {
  double runSeconds = 0;
  qint64 openMs = 0, openStallMs = 0;
  qint64 refitMs = 0, refitStallMs = 0;
  qint64 sortStallMs = 0, scrollStallMs = 0, paintMs = 0;
};

// count control points of a similarity transformation with 1 cm noise,
// spread over 20 x 20 km, and as many points to transform.
void writeLists(const testsupport::TempFolder& folder, int count) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> where(0, 20000);
  std::normal_distribution<double> noise(0, 0.01);
  std::string xy1, xy2;
  char line[160];
  for (int i = 0; i < count; ++i) {
    const double x = 5000 + where(rng), y = 7000 + where(rng);
    std::snprintf(line, sizeof line, "%d %.3f %.3f\n", i + 1, x, y);
    xy1 += line;
    const double X = 5750000 + 0.9999 * x - 0.0123 * y + noise(rng), Y = 7450000 + 0.0123 * x + 0.9999 * y + noise(rng);
    std::snprintf(line, sizeof line, "%d %.3f %.3f\n", i + 1, X, Y);
    xy2 += line;
  }
  folder.write("xy1", xy1);
  folder.write("xy2", xy2);
}

Figures measure(int count) {
  Figures f;
  testsupport::TempFolder folder("analysis-bench");
  writeLists(folder, count);
  WorkFileSet files = buildWorkFileSet(folder.path().string());
  refreshExistsFlags(files);
  testsupport::NullFrontend frontend;
  RunAnalysis analysis;
  RunOptions options;
  options.analysis = &analysis;
  QElapsedTimer clock;
  clock.start();
  runTransformation(SettledSettings{}, files, frontend, options);
  f.runSeconds = static_cast<double>(clock.elapsed()) / 1000.0;

  StallMeter stall;
  // Opening: constructed, shown, drawn once.
  stall.start();
  clock.restart();
  auto* window = new AnalysisWindow(files, analysis);
  window->show();
  if (!QTest::qWaitForWindowExposed(window, 60000)) std::fprintf(stderr, "the window never came up\n");
  window->repaint();
  f.openMs = clock.elapsed();
  QTest::qWait(50);
  f.openStallMs = stall.stop();

  // A point switched off: the refit (on a worker when large) and its
  // figures in the table and the picture.
  AnalysisTableModel* model = window->tableModel();
  stall.start();
  clock.restart();
  model->setData(model->index(0, AnalysisTableModel::kUse), Qt::Unchecked, Qt::CheckStateRole);
  QTest::qWait(20);
  while (window->busy()) QTest::qWait(5);
  QApplication::processEvents();
  f.refitMs = clock.elapsed();
  f.refitStallMs = stall.stop();

  // The table sorted by v and scrolled to its end.
  QTableView* table = window->table();
  stall.start();
  table->sortByColumn(AnalysisTableModel::kV, Qt::DescendingOrder);
  QTest::qWait(50);
  f.sortStallMs = stall.stop();
  stall.start();
  table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
  table->viewport()->repaint();
  QTest::qWait(50);
  f.scrollStallMs = stall.stop();

  // The picture drawn anew (the whole area again).
  clock.restart();
  window->plot()->resetView();
  window->plot()->repaint();
  f.paintMs = clock.elapsed();
  // The window as it looked, for the reader of the figures.
  if (const QByteArray shot = qgetenv("TP_BENCH_SHOT"); !shot.isEmpty())
    window->grab().save(QString::fromLocal8Bit(shot) + "_" + QString::number(count) + ".png");
  delete window;
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {2000, 200000};
  const int reference = 2000;
  const Figures ref = measure(reference);
  std::printf("%-9s %8s %9s %11s %9s %12s %10s %12s %9s\n", "punkty", "run [s]", "open [ms]", "freeze [ms]",
              "refit [ms]", "freeze [ms]", "sort [ms]", "scroll [ms]", "paint [ms]");
  auto row = [](int n, const Figures& f) {
    std::printf("%-9d %8.2f %9lld %11lld %9lld %12lld %10lld %12lld %9lld\n", n, f.runSeconds,
                static_cast<long long>(f.openMs), static_cast<long long>(f.openStallMs), static_cast<long long>(f.refitMs),
                static_cast<long long>(f.refitStallMs), static_cast<long long>(f.sortStallMs),
                static_cast<long long>(f.scrollStallMs), static_cast<long long>(f.paintMs));
  };
  row(reference, ref);
  for (int n : counts) {
    if (n == reference) continue;
    const Figures f = measure(n);
    row(n, f);
    auto ratio = [](qint64 a, qint64 b) { return static_cast<double>(a) / static_cast<double>(std::max<qint64>(b, 1)); };
    std::printf("%d / %d: open %.1fx, longest freeze while opening %.1fx, refitting %.1fx, sorting %.1fx, "
                "scrolling %.1fx, drawing %.1fx\n",
                n, reference, ratio(f.openMs, ref.openMs), ratio(f.openStallMs, ref.openStallMs),
                ratio(f.refitStallMs, ref.refitStallMs), ratio(f.sortStallMs, ref.sortStallMs),
                ratio(f.scrollStallMs, ref.scrollStallMs), ratio(f.paintMs, ref.paintMs));
  }
  return 0;
}
