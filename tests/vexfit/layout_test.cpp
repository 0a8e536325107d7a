// Positions in the fit vector.
#include <gtest/gtest.h>

#include <set>

#include "fit_tables.h"

namespace vexfit_test {
namespace {

// Every element (sum, coefficients, cofactors) of every model is distinct
// and inside the table.
TEST(Layout, PositionsOfEveryModelAreDistinct) {
  std::vector<std::pair<Model, int>> models{{Model::isometric, 1}};
  for (int d = 1; d <= 9; ++d) {
    models.push_back({Model::conformal, d});
    models.push_back({Model::polynomial, d});
  }
  for (auto [m, d] : models) {
    const int32_t u = unknowns(m, d), count = coefficients(m, d);
    std::set<int32_t> used{vexfit_position(VEXFIT_SUM_OF_SQUARES, u, 1)};
    EXPECT_EQ(*used.begin(), 1);
    for (int32_t k = 1; k <= count; ++k) {
      const int32_t c = vexfit_position(VEXFIT_COEFFICIENT, u, k);
      const int32_t q = vexfit_position(VEXFIT_COFACTOR, u, k);
      EXPECT_EQ(c, k + 1);
      EXPECT_TRUE(used.insert(c).second) << u << " coefficient " << k;
      EXPECT_TRUE(used.insert(q).second) << u << " cofactor " << k;
      EXPECT_GE(q, 2);
      EXPECT_LE(q, kHigh);
    }
  }
}

TEST(Layout, KnownPositions) {
  // Isometric, u = 3: cofactors of k = 2, 3, 4 at 6, 10, 13; k = 1 at 7.
  EXPECT_EQ(vexfit_position(VEXFIT_COFACTOR, 3, 1), 7);
  EXPECT_EQ(vexfit_position(VEXFIT_COFACTOR, 3, 2), 6);
  EXPECT_EQ(vexfit_position(VEXFIT_COFACTOR, 3, 3), 10);
  EXPECT_EQ(vexfit_position(VEXFIT_COFACTOR, 3, 4), 13);
  // Helmert, u = 4: k = 1 at 8; k = 2 at 7, k = 4 at 3*6 - 3 + 1 = 16.
  EXPECT_EQ(vexfit_position(VEXFIT_COFACTOR, 4, 1), 8);
  EXPECT_EQ(vexfit_position(VEXFIT_COFACTOR, 4, 2), 7);
  EXPECT_EQ(vexfit_position(VEXFIT_COFACTOR, 4, 4), 16);
  // General polynomial degree 9, u = 110: last k = 110 at 109*112 - 109*108/2 + 1.
  EXPECT_EQ(vexfit_position(VEXFIT_COFACTOR, 110, 110), 6323);
}

TEST(Layout, OutOfRangeGivesZero) {
  const int32_t bad[][3] = {{VEXFIT_COEFFICIENT, 5, 1},   {VEXFIT_COFACTOR, 4, 0},
                            {VEXFIT_COFACTOR, 4, 5},      {VEXFIT_COEFFICIENT, 3, 5},
                            {VEXFIT_COEFFICIENT, 112, 1}, {7, 4, 1},
                            {VEXFIT_SUM_OF_SQUARES, 0, 1}, {VEXFIT_COFACTOR, -4, 1}};
  for (auto& b : bad) EXPECT_EQ(vexfit_position(b[0], b[1], b[2]), 0) << b[0] << " " << b[1] << " " << b[2];
}

}  // namespace
}  // namespace vexfit_test
