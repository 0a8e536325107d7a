// The table model of the analysis window without a window: which cells
// hold figures, how T is written, the order of a sorted column, and the
// switch handed to the window.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <algorithm>
#include <numeric>
#include <vector>

#include "ui/analysis_table.h"

namespace tp {
namespace {

using M = AnalysisTableModel;

struct Fixture {
  std::vector<AnalysisPoint> points;
  std::vector<AnalysisRow> rows;
  std::vector<bool> off;
  M model;

  Fixture() {
    // Names as surveyors write them: numbers of different lengths, and
    // names with letters.
    for (const char* n : {"101", "99", "P7", "1000", "12a", "7"}) points.push_back({n, 1, 2, 3, 4});
    rows.resize(points.size());
    off.assign(points.size(), false);
    off[2] = true;
    rows[2].state = PointState::Off;
    rows[3].state = PointState::NoTest;
    rows[4].state = PointState::Suspect;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      rows[i].v = 0.01L * static_cast<long double>(6 - i);
      rows[i].t = static_cast<long double>(i);
      rows[i].h = 0.5L;
    }
    model.setPoints(points, rows, &off, true, 3);
  }

  // The source rows in the order of a column sorted upwards.
  std::vector<int> sorted(int column) {
    std::vector<int> order(points.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return model.less(column, a, b); });
    return order;
  }
};

TEST(AnalysisTable, FiguresByState) {
  Fixture f;
  // A switched-off point is a check point: its discrepancy, no tests.
  EXPECT_EQ(f.model.text(2, M::kV), "0.040");
  EXPECT_EQ(f.model.text(2, M::kH), "");
  EXPECT_EQ(f.model.text(2, M::kT), "");
  EXPECT_EQ(f.model.text(2, M::kVerdict), QString::fromUtf8("wyłączony (kontrolny)"));
  // No test possible: the leverage, not T.
  EXPECT_EQ(f.model.text(3, M::kH), "0.500");
  EXPECT_EQ(f.model.text(3, M::kT), "");
  EXPECT_EQ(f.model.text(4, M::kVerdict), "PODEJRZANY");
  EXPECT_EQ(f.model.text(0, M::kVerdict), "");
  // Coordinates at the window's decimals.
  EXPECT_EQ(f.model.text(0, M::kX2), "3.000");
  EXPECT_EQ(f.model.text(0, M::kY1), "2.000");
  // Without a fit only the names, switches and coordinates.
  f.model.figuresChanged(f.rows, false, 3);
  EXPECT_EQ(f.model.text(0, M::kV), "");
  EXPECT_EQ(f.model.text(0, M::kVerdict), "");
  EXPECT_EQ(f.model.text(0, M::kName), "101");
  EXPECT_EQ(f.model.text(0, M::kX1), "1.000");
}

TEST(AnalysisTable, StatisticText) {
  const struct {
    long double t;
    const char* text;
  } cases[] = {
      {0, "0.00"},
      {3.904L, "3.90"},
      {999999.994L, "999999.99"},
      {1e6L, "1.00·10⁶"},
      // The other points fit exactly: far beyond any critical value.
      {151544269944086.1L, "1.52·10¹⁴"},
      {9.996e20L, "1.00·10²¹"},
  };
  for (const auto& c : cases) EXPECT_EQ(statisticText(c.t), QString::fromUtf8(c.text)) << static_cast<double>(c.t);
}

TEST(AnalysisTable, SortedColumns) {
  Fixture f;
  // Names: numbers by value before the other names.
  EXPECT_EQ(f.sorted(M::kName), (std::vector<int>{5, 1, 0, 3, 4, 2}));
  // v upwards; the row without T (no test, switched off) after the others.
  EXPECT_EQ(f.sorted(M::kV), (std::vector<int>{5, 4, 3, 2, 1, 0}));
  EXPECT_EQ(f.sorted(M::kT), (std::vector<int>{0, 1, 4, 5, 2, 3}));
  // The switch: the points switched off first.
  EXPECT_EQ(f.sorted(M::kUse).front(), 2);
}

TEST(AnalysisTable, SwitchGoesToTheWindow) {
  Fixture f;
  QSignalSpy spy(&f.model, &M::switchRequested);
  EXPECT_EQ(f.model.data(f.model.index(2, M::kUse), Qt::CheckStateRole).toInt(), Qt::Unchecked);
  EXPECT_EQ(f.model.data(f.model.index(0, M::kUse), Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_TRUE(f.model.setData(f.model.index(0, M::kUse), Qt::Unchecked, Qt::CheckStateRole));
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy[0][0].toInt(), 0);
  EXPECT_FALSE(spy[0][1].toBool());
  // The model itself changes nothing: the window decides.
  EXPECT_EQ(f.model.data(f.model.index(0, M::kUse), Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_FALSE(f.model.setData(f.model.index(0, M::kName), "x", Qt::EditRole));
}

}  // namespace
}  // namespace tp
