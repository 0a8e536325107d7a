// Layers and features chosen as ogr2ogr chooses them (--layer, -where,
// -sql, -nln), the outputs reopened with GDAL: only what was chosen, its
// values, FIDs and vertices as the whole apply gives them; every wrong
// choice refused with a Polish message before anything is written.
#include <gtest/gtest.h>

#include <filesystem>

#include "apply/apply_job.h"
#include "apply/saved_fit_json.h"
#include "apply_fixtures.h"
#include "vector_fixtures.h"

namespace tp {
namespace {

using testsupport::TempFolder;

class LayerChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RunWorkspace ws;
    writeSavedFit(testsupport::runExample("powiat", f_, {1, 1, 4}, ws), f_.file("t.json"));
    testsupport::writeRichFixture(f_.file("mapa.gpkg"), true);
  }
  ApplyOutcome apply(const LayerChoice& c, const std::string& in, const std::string& out) {
    ApplyRequest r;
    r.transformation = f_.file("t.json");
    r.in = f_.file(in);
    r.out = f_.file(out);
    r.choice = c;
    testsupport::Silent quiet;
    return runApplyJob(r, quiet);
  }
  static std::string first(const ApplyOutcome& o) { return o.problems.empty() ? "" : o.problems[0]; }
  TempFolder f_{"layer-choice"};
};

// --layer takes the layers named; -where their features, with the FIDs
// they have in the source (7 and 27, not 1 and 2) and every vertex as the
// apply of the whole layer puts it; -sql writes the statement's result
// under the name -nln gives.
TEST_F(LayerChoiceTest, WritesOnlyWhatWasChosen) {
  ASSERT_EQ(apply({}, "mapa.gpkg", "calosc.gpkg").status, 0);
  const auto whole = testsupport::readLayers(f_.file("calosc.gpkg"));
  ASSERT_EQ(whole.size(), 2u);

  LayerChoice lines;
  lines.layers = {"linie"};
  ApplyOutcome o = apply(lines, "mapa.gpkg", "linie.gpkg");
  ASSERT_EQ(o.status, 0) << first(o);
  auto got = testsupport::readLayers(f_.file("linie.gpkg"));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].name, "linie");
  ASSERT_EQ(got[0].features.size(), 2u);

  LayerChoice where;
  where.layers = {"punkty"};
  where.where = "nr <> 2";
  o = apply(where, "mapa.gpkg", "punkty.gpkg");
  ASSERT_EQ(o.status, 0) << first(o);
  got = testsupport::readLayers(f_.file("punkty.gpkg"));
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(got[0].features.size(), 2u);
  const auto& all = whole[0].name == "punkty" ? whole[0] : whole[1];
  for (std::size_t i = 0; i < 2; ++i) {
    const testsupport::Feature& chosen = got[0].features[i];
    const testsupport::Feature& same = all.features[i == 0 ? 0 : 2];
    EXPECT_EQ(chosen.fid, i == 0 ? 7 : 27);
    EXPECT_EQ(chosen.fid, same.fid);
    EXPECT_EQ(chosen.values, same.values);
    ASSERT_EQ(chosen.vertices.size(), 1u);
    EXPECT_EQ(chosen.vertices[0].x, same.vertices[0].x);
    EXPECT_EQ(chosen.vertices[0].y, same.vertices[0].y);
  }

  LayerChoice sql;
  sql.sql = "SELECT nazwa, geom FROM punkty WHERE nr >= 3";
  sql.newName = "wybrane";
  o = apply(sql, "mapa.gpkg", "wybrane.gpkg");
  ASSERT_EQ(o.status, 0) << first(o);
  got = testsupport::readLayers(f_.file("wybrane.gpkg"));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].name, "wybrane");
  ASSERT_EQ(got[0].features.size(), 1u);
  EXPECT_EQ(got[0].features[0].names, std::vector<std::string>{"nazwa"});
  EXPECT_EQ(got[0].features[0].values, std::vector<std::string>{"Łódź"});
  ASSERT_EQ(got[0].features[0].vertices.size(), 1u);
  EXPECT_EQ(got[0].features[0].vertices[0].x, all.features[2].vertices[0].x);
  EXPECT_EQ(got[0].features[0].vertices[0].y, all.features[2].vertices[0].y);
}

// A DXF drawing's layer is a field: -where "Layer = 'OPISY'" keeps its
// texts alone.
TEST_F(LayerChoiceTest, ChoosesTheEntitiesOfADrawingLayer) {
  f_.write("rysunek.dxf",
           "  0\nSECTION\n  2\nENTITIES\n"
           "  0\nTEXT\n  8\nOPISY\n 10\n3414.42\n 20\n3045.80\n 30\n0.0\n 40\n2.5\n  1\nDz. 12\n 50\n0.0\n"
           "  0\nLINE\n  8\nGRANICE\n 10\n3414.42\n 20\n3045.80\n 30\n0.0\n 11\n3420.0\n 21\n3050.0\n 31\n0.0\n"
           "  0\nENDSEC\n  0\nEOF\n");
  LayerChoice c;
  c.where = "Layer = 'OPISY'";
  const ApplyOutcome o = apply(c, "rysunek.dxf", "opisy.dxf");
  ASSERT_LE(o.status, 1) << first(o);
  const auto got = testsupport::readLayers(f_.file("opisy.dxf"));
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(got[0].features.size(), 1u);
  EXPECT_EQ(got[0].features[0].geometryType, "3D Point");
}

TEST_F(LayerChoiceTest, WrongChoicesAreRefusedAndWriteNothing) {
  f_.write("wykaz.txt", "1 3045.80 3414.42\n");
  f_.write("punkty.csv", "nr,x,y\n1,3045.80,3414.42\n");
  struct Case {
    const char* name;
    LayerChoice choice;
    const char* in;
    const char* message;
  } cases[] = {
      {"unknown layer", {{"drogi"}, "", "", "", ""}, "mapa.gpkg", "ma: punkty, linie"},
      {"a layer twice", {{"linie", "linie"}, "", "", "", ""}, "mapa.gpkg", "dwa razy"},
      {"a where GDAL refuses", {{}, "nr >", "", "", ""}, "mapa.gpkg", "-where"},
      {"a field of one layer", {{}, "nr = 1", "", "", ""}, "mapa.gpkg", "warstwy linie"},
      {"a statement GDAL refuses", {{}, "", "SELEKT * FROM punkty", "", ""}, "mapa.gpkg", "-sql"},
      {"-sql with -where", {{}, "nr = 1", "SELECT * FROM punkty", "", ""}, "mapa.gpkg", "WHERE"},
      {"-nln for two layers", {{}, "", "", "", "jedna"}, "mapa.gpkg", "-nln"},
      {"-dialect without -sql", {{}, "", "", "SQLITE", ""}, "mapa.gpkg", "-dialect"},
      {"-sql on a CSV", {{}, "", "SELECT * FROM punkty", "", ""}, "punkty.csv", "-where"},
      {"a list", {{"linie"}, "", "", "", ""}, "wykaz.txt", "zbiorów wektorowych"},
  };
  const auto before = f_.names();
  for (const Case& c : cases) {
    const ApplyOutcome o = apply(c.choice, c.in, "wynik.gpkg");
    EXPECT_EQ(o.status, 2) << c.name;
    EXPECT_NE(first(o).find(c.message), std::string::npos) << c.name << ": " << first(o);
  }
  EXPECT_EQ(f_.names(), before);
}

}  // namespace
}  // namespace tp
