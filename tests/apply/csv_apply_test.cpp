// CSV through a vector apply: the geometry of a WKT column and of x, y
// columns is transformed and goes back into the same columns, every other
// column keeps its text (and the file its separator); the x, y columns get exactly the texts the list
// apply gives the same points; a layer of another format gets a WKT
// column, or x, y columns with --xy-fields; a CSV without geometry is
// refused.
#include <gtest/gtest.h>

#include <sstream>

#include "apply/apply_error.h"
#include "apply/list_apply.h"
#include "apply/vector_apply.h"
#include "apply_fixtures.h"
#include "vector_fixtures.h"

namespace tp {
namespace {

using testsupport::Feature;
using testsupport::Silent;
using testsupport::TempFolder;

class CsvApply : public testing::Test {
 protected:
  void SetUp() override {
    fit_ = testsupport::runExample("powiat", folder_, {1, 2, 4}, ws_);
    ASSERT_GE(fit_.unknowns, 0);
    t_ = std::make_unique<Transformation>(fit_);
  }
  VectorApplySummary apply(const std::string& in, const std::string& out, VectorApplyOptions o = {}) {
    o.csvDecimals = fit_.decimals;
    Silent s;
    return applyToDataset(*t_, folder_.file(in), folder_.file(out), o, s);
  }
  // The list apply of a list, its output text.
  std::string listApplied(const std::string& list) {
    folder_.write("list.txt", list);
    ListApplyOptions o;
    o.decimals = fit_.decimals;
    Silent s;
    applyToList(*t_, folder_.file("list.txt"), folder_.file("list.out"), o, s);
    return folder_.read("list.out");
  }
  RunWorkspace ws_;
  TempFolder folder_{"apply-csv"};
  SavedFit fit_;
  std::unique_ptr<Transformation> t_;
};

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(l);
  }
  return out;
}

TEST_F(CsvApply, SurveyorsXyColumnsComeOutAsTheListApplyWritesThem) {
  folder_.write("in.csv", "nr,x,y,h\n1001,3045.80,3414.42,120.00\n1002,3337.30,2226.94,121.5\nzly,abc,2226.94,0\n");
  const VectorApplySummary s = apply("in.csv", "out.csv");
  EXPECT_EQ(s.vertices, 2u);
  EXPECT_EQ(s.invalid, 1u);  // its row copied as it is, as a list apply does
  const std::vector<std::string> list = lines(listApplied("1001 3045.80 3414.42\n1002 3337.30 2226.94\n"));
  ASSERT_EQ(list.size(), 2u);
  const auto csvOf = [](const std::string& listLine, const char* h) {
    std::istringstream f(listLine);
    std::string nr, x, y;
    f >> nr >> x >> y;
    return nr + "," + x + "," + y + "," + h;
  };
  EXPECT_EQ(lines(folder_.read("out.csv")),
            (std::vector<std::string>{"nr,x,y,h", csvOf(list[0], "120.00"), csvOf(list[1], "121.5"), "zly,abc,2226.94,0"}));

  // The same to a GeoPackage: points where the list puts them (GDAL x east).
  apply("in.csv", "out.gpkg");
  const std::vector<Feature> g = testsupport::readAll(folder_.file("out.gpkg"));
  ASSERT_EQ(g.size(), 3u);
  ASSERT_EQ(g[0].vertices.size(), 1u);
  std::istringstream first(list[0]);
  std::string nr;
  double X = 0, Y = 0;
  first >> nr >> X >> Y;
  EXPECT_NEAR(g[0].vertices[0].x, Y, 0.00005);
  EXPECT_NEAR(g[0].vertices[0].y, X, 0.00005);
  EXPECT_TRUE(g[2].vertices.empty());
}

TEST_F(CsvApply, ChosenColumnsAndAWktColumnBothWays) {
  folder_.write("ne.csv", "N;E;nazwa\n3045.80;3414.42;Żabno\n");
  VectorApplyOptions o;
  o.xyFields = "N,E";
  apply("ne.csv", "ne_out.csv", o);
  const std::vector<std::string> list = lines(listApplied("1 3045.80 3414.42\n"));
  std::istringstream f(list.at(0));
  std::string nr, x, y;
  f >> nr >> x >> y;
  EXPECT_EQ(lines(folder_.read("ne_out.csv")), (std::vector<std::string>{"N;E;nazwa", x + ";" + y + ";Żabno"}));

  // WKT in a column named geom: transformed, every digit of double.
  folder_.write("w.csv", "id,geom,opis\n7,\"LINESTRING (3414.42 3045.8,2226.94 3337.3)\",droga\n");
  apply("w.csv", "w_out.csv");
  const std::vector<Feature> in = testsupport::readLayers(folder_.file("w.csv"), {"GEOM_POSSIBLE_NAMES=geom"}).at(0).features;
  const std::vector<Feature> out =
      testsupport::readLayers(folder_.file("w_out.csv"), {"GEOM_POSSIBLE_NAMES=geom"}).at(0).features;
  testsupport::expectVerticesAsTheListApply(*t_, in, out, folder_, 2e-9);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].values.at(0), "7");
  EXPECT_EQ(out[0].values.at(2), "droga");

  // Another format to CSV: a WKT column, or the point columns chosen.
  testsupport::writeFixture(folder_.file("in.gpkg"), "GPKG", true);
  apply("in.gpkg", "g.csv");
  EXPECT_EQ(lines(folder_.read("g.csv")).at(0).substr(0, 4), "WKT,");
  testsupport::expectVerticesAsTheListApply(*t_, testsupport::readAll(folder_.file("in.gpkg")),
                                            testsupport::readAll(folder_.file("g.csv")), folder_, 2e-9);
  o.xyFields = "X,Y";
  try {
    apply("in.gpkg", "p.csv", o);  // lines and polygons have no X, Y
    ADD_FAILURE();
  } catch (const ApplyError& e) {
    EXPECT_EQ(e.exitStatus(), 2);
    EXPECT_NE(std::string(e.what()).find("tylko punkty"), std::string::npos) << e.what();
  }
}

TEST_F(CsvApply, ACsvWithoutGeometryIsRefused) {
  folder_.write("bez.csv", "nr,opis\n1,a\n");
  const std::vector<std::string> before = folder_.names();
  for (const char* xy : {"", "x,y"}) {
    VectorApplyOptions o;
    o.xyFields = xy;
    try {
      apply("bez.csv", "out.csv", o);
      ADD_FAILURE() << xy;
    } catch (const ApplyError& e) {
      EXPECT_EQ(e.exitStatus(), 2);
      EXPECT_NE(std::string(e.what()).find("--xy-fields"), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(folder_.names(), before);
}

}  // namespace
}  // namespace tp
