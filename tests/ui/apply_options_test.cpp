// The options of "Transformuj plik" without a window: which options each
// input takes, the request built from the texts of the dialog's fields,
// and the Polish refusals of texts that make no request.
#include <gtest/gtest.h>

#include "ui/apply_options.h"

namespace tp {
namespace {

TEST(ApplyOptionScope, EachInputTakesItsOwnOptions) {
  const struct {
    InputKind kind;
    const char *in, *out;
    bool crs, foreign, columns, area;
  } cases[] = {
      {InputKind::List, "wykaz.txt", "wynik.txt", false, false, false, true},
      {InputKind::List, "wykaz.csv", "wynik.csv", false, false, false, true},  // a list in a .csv
      {InputKind::Vector, "dzialki.gpkg", "wynik.gpkg", true, true, false, true},
      {InputKind::Vector, "punkty.CSV", "wynik.gpkg", true, true, true, true},
      {InputKind::Vector, "dzialki.shp", "wynik.csv", true, true, true, true},
      {InputKind::Raster, "arkusz.tif", "wynik.tif", true, false, false, false},
  };
  for (const auto& c : cases) {
    const ApplyOptionScope s = applyOptionScope(c.kind, c.in, c.out);
    EXPECT_EQ(s.resultCrs, c.crs) << c.in;
    EXPECT_EQ(s.foreignLayers, c.foreign) << c.in;
    EXPECT_EQ(s.csvColumns, c.columns) << c.in << " " << c.out;
    EXPECT_EQ(s.area, c.area) << c.in;
  }
}

ApplyOptionScope everything() { return {true, true, true, true}; }

TEST(BuildApplyRequest, TheFieldsBecomeTheCommandLinesOptions) {
  ApplyOptionValues v;
  v.resultCrs = "  EPSG:2177 ";
  v.foreignLayers = ForeignLayerCrs::Reproject;
  v.xColumn = " N";
  v.yColumn = "E ";
  v.margin = "2,5";
  v.noExtrapolation = true;
  const ApplyRequestOrError r = buildApplyRequest("t.json", "in.csv", "out.gpkg", v, everything());
  ASSERT_TRUE(r.request) << r.error;
  EXPECT_EQ(r.request->transformation, "t.json");
  EXPECT_EQ(r.request->in, "in.csv");
  EXPECT_EQ(r.request->out, "out.gpkg");
  EXPECT_EQ(r.request->assignedCrs, "EPSG:2177");
  EXPECT_TRUE(r.request->reprojectInput);
  EXPECT_FALSE(r.request->ignoreInputCrs);
  EXPECT_EQ(r.request->xyFields, "N,E");
  ASSERT_TRUE(r.request->margin);
  EXPECT_EQ(*r.request->margin, 2.5L);
  EXPECT_TRUE(r.request->noExtrapolation);

  v.foreignLayers = ForeignLayerCrs::Ignore;
  v.margin = "50.25";
  const ApplyRequestOrError ignore = buildApplyRequest("t.json", "in.csv", "out.gpkg", v, everything());
  ASSERT_TRUE(ignore.request);
  EXPECT_FALSE(ignore.request->reprojectInput);
  EXPECT_TRUE(ignore.request->ignoreInputCrs);
  EXPECT_EQ(*ignore.request->margin, 50.25L);
}

// Empty fields: the application's own defaults, as without the options.
TEST(BuildApplyRequest, EmptyFieldsGiveTheDefaults) {
  ApplyOptionValues v;
  v.margin = "   ";
  const ApplyRequestOrError r = buildApplyRequest("t.json", "in.gpkg", "out.gpkg", v, everything());
  ASSERT_TRUE(r.request) << r.error;
  EXPECT_EQ(r.request->assignedCrs, "");
  EXPECT_FALSE(r.request->reprojectInput || r.request->ignoreInputCrs || r.request->noExtrapolation);
  EXPECT_EQ(r.request->xyFields, "");
  EXPECT_FALSE(r.request->margin);
}

// A disabled field keeps its text for the next file, but the request
// leaves it out (a list refuses --a_srs and --xy-fields).
TEST(BuildApplyRequest, OptionsOutsideTheScopeAreLeftOut) {
  ApplyOptionValues v;
  v.resultCrs = "EPSG:2177";
  v.foreignLayers = ForeignLayerCrs::Ignore;
  v.xColumn = "N";
  v.yColumn = "E";
  v.margin = "10";
  v.noExtrapolation = true;
  const ApplyRequestOrError list =
      buildApplyRequest("t.json", "w.txt", "o.txt", v, applyOptionScope(InputKind::List, "w.txt", "o.txt"));
  ASSERT_TRUE(list.request) << list.error;
  EXPECT_EQ(list.request->assignedCrs, "");
  EXPECT_FALSE(list.request->ignoreInputCrs);
  EXPECT_EQ(list.request->xyFields, "");
  EXPECT_EQ(*list.request->margin, 10.0L);
  EXPECT_TRUE(list.request->noExtrapolation);
  // A raster: only the system; even a wrong margin is no refusal there.
  v.margin = "abc";
  const ApplyRequestOrError raster =
      buildApplyRequest("t.json", "a.tif", "b.tif", v, applyOptionScope(InputKind::Raster, "a.tif", "b.tif"));
  ASSERT_TRUE(raster.request) << raster.error;
  EXPECT_EQ(raster.request->assignedCrs, "EPSG:2177");
  EXPECT_FALSE(raster.request->margin);
  EXPECT_FALSE(raster.request->noExtrapolation);
}

TEST(BuildApplyRequest, TextsThatMakeNoRequestAreRefusedInPolish) {
  const struct {
    const char *x, *y, *margin, *says;
  } cases[] = {
      {"", "", "-1", "nieujemną liczbą metrów"},
      {"", "", "abc", "nieujemną liczbą metrów"},
      {"", "", "1,2,3", "nieujemną liczbą metrów"},
      {"", "", "5 m", "nieujemną liczbą metrów"},
      {"", "", "inf", "nieujemną liczbą metrów"},
      {"", "", "nan", "nieujemną liczbą metrów"},
      {"N", "", "", "obie kolumny"},
      {"", " E", "", "obie kolumny"},
      {"N", "N", "", "muszą być różne"},
      {"N,E", "H", "", "przecinka"},
  };
  for (const auto& c : cases) {
    ApplyOptionValues v;
    v.xColumn = c.x;
    v.yColumn = c.y;
    v.margin = c.margin;
    const ApplyRequestOrError r = buildApplyRequest("t.json", "in.csv", "out.csv", v, everything());
    EXPECT_FALSE(r.request) << c.x << "|" << c.y << "|" << c.margin;
    EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
  }
}

}  // namespace
}  // namespace tp
