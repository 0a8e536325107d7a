// The uncertainty of the primary coordinates that the rank test assumes:
// half a unit of the decimals the values share, the stated one, or the
// floor for computed values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fit_create.h"
#include "rank_test.h"

namespace {

template <class T>
long double uncertainty(const std::vector<std::string>& xs, const std::vector<std::string>& ys,
                        long double stated = 0) {
  std::vector<T> x, y;
  for (const auto& s : xs) x.push_back(static_cast<T>(std::stold(s)));
  for (const auto& s : ys) y.push_back(static_cast<T>(std::stold(s)));
  std::vector<T> x2 = {1, 2, 3, 5}, y2 = {1, 3, 2, 7};
  std::shared_ptr<vexfit::FitState> s;
  const auto r = vexfit::create_fit<T>(vexfit::Model::conformal, 1, 4, {x.data()}, {y.data()}, {x2.data()},
                                       {y2.data()}, 0, s);
  EXPECT_TRUE(r.ok());
  return s ? vexfit::coordinate_uncertainty(*s, stated) : -1;
}

TEST(CoordinateUncertainty, FromTheDecimalsOfTheValues) {
  const std::vector<std::string> grid = {"5750000.12", "5750100.5", "5750030", "5750480.07"};
  const std::vector<std::string> east = {"7450000.01", "7450020.1", "7450700.88", "7450650"};
  EXPECT_EQ(uncertainty<long double>(grid, east), 0.005L);
  EXPECT_EQ(uncertainty<double>(grid, east), 0.005L);  // through doubles too
  // One value with a third decimal decides for all.
  auto three = grid;
  three[2] = "5750030.125";
  EXPECT_EQ(uncertainty<long double>(three, east), 0.0005L);
  // Whole millimetres.
  EXPECT_EQ(uncertainty<long double>({"5750000000", "5750100512", "5750030001", "5750480070"},
                                     {"7450000013", "7450020100", "7450700880", "7450650000"}),
            0.5L);
  // Stated: used as given (not below the floor).
  EXPECT_EQ(uncertainty<long double>(grid, east, 0.0001L), 0.0001L);
  EXPECT_EQ(uncertainty<long double>(grid, east, 1e-30L), 1e-15L * 7450700.88L);
}

TEST(CoordinateUncertainty, ComputedValuesGetTheFloor) {
  const std::vector<std::string> x = {"5750000.123456789012345", "5750100.987654321098765", "5750030.314159265358979",
                                      "5750480.271828182845904"};
  const std::vector<std::string> y = {"7450000.1", "7450020.2", "7450700.3", "7450650.4"};
  const long double floor = 1e-15L * std::stold("7450700.3");
  EXPECT_NEAR(static_cast<double>(uncertainty<long double>(x, y)), static_cast<double>(floor), 1e-20);
}

}  // namespace
