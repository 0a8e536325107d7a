// What a vector apply keeps and what it says it did not keep, each output
// read back here with GDAL: Polish letters in Shapefiles (from UTF-8 and
// from Windows-1250 sources, with the .cpg), types a format lacks written
// as text and said so, FIDs and the FID column's name, empty geometries
// (kept, or written as none, never as the point 0 0), MapInfo coordinates
// to the micrometre, --decimals, a read-only output, GDAL's warnings in
// Polish and not on stderr, and a round trip of every field type through
// every writable format in which every difference the test finds is named
// in the summary.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "apply/apply_error.h"
#include "apply/list_apply.h"
#include "apply/vector_apply.h"
#include "apply_fixtures.h"
#include "vector_fixtures.h"

namespace tp {
namespace {

using testsupport::Feature;
using testsupport::Layer;
using testsupport::Silent;
using testsupport::TempFolder;

class VectorLosses : public testing::Test {
 protected:
  void SetUp() override {
    fit_ = testsupport::runExample("powiat", folder_, {1, 2, 4}, ws_);
    ASSERT_GE(fit_.unknowns, 0);
    t_ = std::make_unique<Transformation>(fit_);
  }
  VectorApplySummary apply(const std::string& in, const std::string& out, VectorApplyOptions o = {}) {
    if (o.resultCrs.empty()) o.resultCrs = "EPSG:2178";
    Silent s;
    return applyToDataset(*t_, folder_.file(in), folder_.file(out), o, s);
  }
  RunWorkspace ws_;
  TempFolder folder_{"apply-losses"};
  SavedFit fit_;
  std::unique_ptr<Transformation> t_;
};

std::string valueOf(const Feature& f, const std::string& name) {
  for (std::size_t i = 0; i < f.names.size(); ++i)
    if (f.names[i] == name) return f.values[i];
  return "<brak pola>";
}

TEST_F(VectorLosses, ShapefileKeepsPolishLettersInTheSourcesEncodingOrUtf8) {
  testsupport::writeRichFixture(folder_.file("in.gpkg"), false);
  // A Windows-1250 shapefile written by GDAL, with its .cpg.
  {
    GDALAllRegister();
    std::unique_ptr<GDALDataset> ds(GetGDALDriverManager()->GetDriverByName("ESRI Shapefile")
                                        ->Create(folder_.file("cp.shp").c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    const char* const options[] = {"ENCODING=CP1250", nullptr};
    OGRLayer* l = ds->CreateLayer("cp", nullptr, wkbPoint, const_cast<char**>(options));
    OGRFieldDefn name("nazwa", OFTString);
    ASSERT_EQ(l->CreateField(&name), OGRERR_NONE);
    for (const char* n : {"Czyżyny", "Zażółć"}) {
      OGRFeature f(l->GetLayerDefn());
      f.SetField("nazwa", n);
      f.SetGeometryDirectly(new OGRPoint(3414.42, 3045.8));
      ASSERT_EQ(l->CreateFeature(&f), OGRERR_NONE);
    }
  }
  ASSERT_NE(folder_.read("cp.dbf").find("Czy\xbfyny"), std::string::npos);  // the Windows-1250 bytes

  const VectorApplySummary fromUtf8 = apply("in.gpkg", "u.shp");
  EXPECT_EQ(folder_.read("u.cpg"), "UTF-8");
  const std::vector<Feature> u = testsupport::readAll(folder_.file("u.shp"));
  ASSERT_EQ(u.size(), 3u);
  EXPECT_EQ(valueOf(u[0], "nazwa"), "Zażółć gęślą jaźń");
  EXPECT_EQ(valueOf(u[2], "nazwa"), "Łódź");
  // A date with time and binary data, which a shapefile has no type for,
  // are kept as text and said so; the too long field name is a loss.
  EXPECT_EQ(valueOf(u[0], "kiedy"), "2024/05/01 12:30:15");
  EXPECT_EQ(valueOf(u[0], "blob"), "00010200");
  const std::string m = testsupport::messages(fromUtf8);
  EXPECT_NE(m.find("pole kiedy: data z czasem zapisana jako tekst"), std::string::npos) << m;
  EXPECT_NE(m.find("pole blob: dane binarne zapisana jako tekst"), std::string::npos) << m;
  EXPECT_NE(m.find("utracono: warstwa punkty, pole opis_obiektu_dlugi: zapisane pod nazwą opis_obiek"), std::string::npos)
      << m;

  const VectorApplySummary fromCp = apply("cp.shp", "c.shp");
  EXPECT_TRUE(fromCp.losses.empty()) << testsupport::messages(fromCp);
  EXPECT_EQ(folder_.read("c.cpg"), "CP1250");
  const std::vector<Feature> c = testsupport::readAll(folder_.file("c.shp"));
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(valueOf(c[0], "nazwa"), "Czyżyny");
  EXPECT_EQ(valueOf(c[1], "nazwa"), "Zażółć");
}

TEST_F(VectorLosses, ATruncatedValueIsALossInPolishAndGdalSaysNothingOnStderr) {
  GDALAllRegister();
  {
    std::unique_ptr<GDALDataset> ds(GetGDALDriverManager()->GetDriverByName("GPKG")->Create(
        folder_.file("long.gpkg").c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    OGRLayer* l = ds->CreateLayer("opisy", nullptr, wkbPoint, nullptr);
    OGRFieldDefn text("opis", OFTString);
    ASSERT_EQ(l->CreateField(&text), OGRERR_NONE);
    OGRFeature f(l->GetLayerDefn());
    f.SetField("opis", std::string(300, 'a').c_str());  // a DBF field holds 254 bytes
    f.SetGeometryDirectly(new OGRPoint(3414.42, 3045.8));
    ASSERT_EQ(l->CreateFeature(&f), OGRERR_NONE);
  }
  // stderr into a file while the module works.
  fflush(stderr);
  const int saved = dup(2);
  const int capture = ::open(folder_.file("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(capture, 2);
  VectorApplySummary s;
  try {
    s = apply("long.gpkg", "long.shp");
  } catch (...) {
  }
  fflush(stderr);
  dup2(saved, 2);
  ::close(saved);
  ::close(capture);
  EXPECT_EQ(folder_.read("stderr.txt"), "");
  const std::string m = testsupport::messages(s);
  EXPECT_NE(m.find("utracono: warstwa opisy: pole opis: 1 wartości zmienionych przy zapisie"), std::string::npos) << m;
  EXPECT_NE(m.find("GDAL: wartość pola opis obcięta do 254 znaków"), std::string::npos) << m;
  EXPECT_EQ(m.find("truncated"), std::string::npos) << m;
}

TEST_F(VectorLosses, FidsAndTheirColumnAreKeptWhereTheFormatStoresThem) {
  testsupport::writeRichFixture(folder_.file("in.gpkg"), false);
  for (const char* out : {"out.gpkg", "out.sqlite", "out.geojson", "out.gml"}) {
    SCOPED_TRACE(out);
    apply("in.gpkg", out);
    const std::vector<Layer> l = testsupport::readLayers(folder_.file(out));
    ASSERT_EQ(l.size(), 1u);
    ASSERT_EQ(l[0].features.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(l[0].features[static_cast<std::size_t>(i)].fid, 7 + 10 * i);
    if (std::string(out) == "out.gpkg" || std::string(out) == "out.sqlite") {
      EXPECT_EQ(l[0].fidColumn, "id_obiektu");
    }
  }
  // A format without FIDs gets them in a field of that name.
  const VectorApplySummary s = apply("in.gpkg", "out.csv");
  EXPECT_NE(testsupport::messages(s).find("numery obiektów (FID) zapisane w polu id_obiektu"), std::string::npos);
  const std::vector<Feature> c = testsupport::readAll(folder_.file("out.csv"));
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(valueOf(c[2], "id_obiektu"), "27");
}

TEST_F(VectorLosses, AnEmptyPointStaysEmptyOrBecomesNoGeometryButNeverACoordinate) {
  testsupport::writeRichFixture(folder_.file("in.gpkg"), false);
  const VectorApplySummary kept = apply("in.gpkg", "out.gpkg");
  EXPECT_EQ(kept.failed, 0u);
  EXPECT_TRUE(kept.losses.empty()) << testsupport::messages(kept);
  const std::vector<Feature> g = testsupport::readAll(folder_.file("out.gpkg"));
  ASSERT_EQ(g.size(), 3u);
  EXPECT_TRUE(g[1].empty);
  EXPECT_EQ(g[1].geometryType, "Point");
  for (const char* out : {"o.sqlite", "o.tab", "o.mif", "o.shp", "o.geojson", "o.gml", "o.kml"}) {
    SCOPED_TRACE(out);
    const VectorApplySummary s = apply("in.gpkg", out);
    EXPECT_EQ(s.failed, 0u);
    EXPECT_NE(testsupport::messages(s).find("1 pustych geometrii zapisano jako brak geometrii"), std::string::npos)
        << testsupport::messages(s);
    const std::vector<Feature> f = testsupport::readAll(folder_.file(out));
    ASSERT_EQ(f.size(), 3u);
    EXPECT_TRUE(f[1].vertices.empty()) << f[1].geometryType;
  }
}

TEST_F(VectorLosses, MapInfoKeepsMicrometresAndDecimalsRoundVectors) {
  testsupport::writeFixture(folder_.file("in.gpkg"), "GPKG", true);
  const std::vector<Feature> in = testsupport::readAll(folder_.file("in.gpkg"));
  apply("in.gpkg", "out.tab");
  // MapInfo is 2D: compare x and y only.
  std::vector<Feature> flat = in;
  std::vector<Feature> tab = testsupport::readAll(folder_.file("out.tab"));
  for (auto* set : {&flat, &tab})
    for (Feature& f : *set)
      for (auto& v : f.vertices) v.z = 0;
  testsupport::expectVerticesAsTheListApply(*t_, flat, tab, folder_, 1e-5);

  VectorApplyOptions o;
  o.decimals = 3;
  apply("in.gpkg", "r.geojson", o);
  const std::vector<Feature> r = testsupport::readAll(folder_.file("r.geojson"));
  std::vector<testsupport::Vertex> vin;
  for (const Feature& f : in) vin.insert(vin.end(), f.vertices.begin(), f.vertices.end());
  const auto expected = testsupport::listApply(*t_, vin, folder_);
  std::size_t k = 0;
  for (const Feature& f : r)
    for (const auto& v : f.vertices) {
      ASSERT_LT(k, expected.size());
      EXPECT_EQ(v.x, std::round(static_cast<double>(expected[k].second) * 1000) / 1000) << k;
      EXPECT_EQ(v.y, std::round(static_cast<double>(expected[k].first) * 1000) / 1000) << k;
      ++k;
    }
  EXPECT_EQ(k, expected.size());
  EXPECT_EQ(folder_.read("r.geojson").find(".0000"), std::string::npos);  // three decimals in the text
}

TEST_F(VectorLosses, AReadOnlyOutputIsNotReplaced) {
  testsupport::writeFixture(folder_.file("in.gpkg"), "GPKG", true);
  folder_.write("out.geojson", "moje");
  ::chmod(folder_.file("out.geojson").c_str(), 0444);  // read-only also for root, who may write it
  try {
    apply("in.gpkg", "out.geojson");
    ADD_FAILURE();
  } catch (const ApplyError& e) {
    EXPECT_EQ(e.exitStatus(), 3);
    EXPECT_NE(std::string(e.what()).find("brak dostępu"), std::string::npos) << e.what();
  }
  EXPECT_EQ(folder_.read("out.geojson"), "moje");
}

TEST_F(VectorLosses, AFullDiskOrAFileSizeLimitLeavesNothingAndIsNoSuccess) {
  // 4 000 points: several hundred KB in every text format.
  GDALAllRegister();
  {
    std::unique_ptr<GDALDataset> ds(GetGDALDriverManager()->GetDriverByName("GPKG")->Create(
        folder_.file("many.gpkg").c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    OGRLayer* l = ds->CreateLayer("punkty", nullptr, wkbPoint, nullptr);
    OGRFieldDefn text("opis", OFTString);
    ASSERT_EQ(l->CreateField(&text), OGRERR_NONE);
    ASSERT_EQ(l->StartTransaction(), OGRERR_NONE);
    for (int i = 0; i < 4000; ++i) {
      OGRFeature f(l->GetLayerDefn());
      f.SetField("opis", "punkt osnowy szczegółowej");
      f.SetGeometryDirectly(new OGRPoint(3000 + i * 0.1, 3000 + i * 0.05));
      ASSERT_EQ(l->CreateFeature(&f), OGRERR_NONE);
    }
    ASSERT_EQ(l->CommitTransaction(), OGRERR_NONE);
  }
  const std::vector<std::string> before = folder_.names();
  for (const char* out : {"o.geojson", "o.gml", "o.kml", "o.csv", "o.gpkg", "o.shp"}) {
    SCOPED_TRACE(out);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit{64 << 10, 64 << 10};
      setrlimit(RLIMIT_FSIZE, &limit);
      int code = 0;
      try {
        apply("many.gpkg", out);
      } catch (const ApplyError& e) {
        code = e.exitStatus() == 3 ? 10 : 11;
      } catch (...) {
        code = 12;
      }
      _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 10) << "0: reported as written";
    EXPECT_EQ(folder_.names(), before);
  }
}

// Every field type, Polish letters, FIDs and an empty point through every
// writable format of the program: each field whose values this test reads
// back differently (or not at all) is named in the summary.
TEST_F(VectorLosses, EveryDifferenceOfARoundTripThroughEveryFormatIsNamed) {
  testsupport::writeRichFixture(folder_.file("in.gpkg"), false);
  const std::vector<Feature> in = testsupport::readAll(folder_.file("in.gpkg"));
  ASSERT_EQ(in.size(), 3u);
  const char* const outputs[] = {"gpkg", "sqlite", "geojson", "gml", "fgb", "csv", "kml", "gpx", "tab", "mif", "dxf", "shp"};
  for (const char* ext : outputs) {
    SCOPED_TRACE(ext);
    const std::string out = std::string("rt.") + ext;
    const VectorApplySummary s = apply("in.gpkg", out);
    const std::string m = testsupport::messages(s);
    const std::vector<Feature> got =
        testsupport::readLayers(folder_.file(out), std::string(ext) == "gpx" ? std::vector<std::string>{"ELE_AS_25D=YES"}
                                                                             : std::vector<std::string>{})
            .at(0)
            .features;
    // Features: none lost unless said.
    if (got.size() != in.size()) {
      EXPECT_NE(m.find("obiektów bez geometrii nie zapisano"), std::string::npos) << m;
    }
    for (const Feature& f : got) {
      for (const auto& v : f.vertices) EXPECT_FALSE(v.x == 0 && v.y == 0) << "a point at 0 0";
    }
    // Fields: by name (GPX: ogr_NAME), values as GDAL's text; a date
    // stored as a date with time 00:00:00 is the same date.
    // A number written with the field's precision ("120.250000000000000")
    // is the same number.
    const auto same = [](std::string a, std::string b) {
      for (std::string* v : {&a, &b})
        if (v->size() > 9 && v->ends_with(" 00:00:00")) v->resize(v->size() - 9);
      if (a == b) return true;
      char *ea = nullptr, *eb = nullptr;
      const double x = std::strtod(a.c_str(), &ea), y = std::strtod(b.c_str(), &eb);
      return !a.empty() && !b.empty() && *ea == '\0' && *eb == '\0' && x == y;
    };
    for (std::size_t i = 0; i < in[0].names.size(); ++i) {
      const std::string name = in[0].names[i];
      bool differs = false;
      for (std::size_t k = 0; k < in.size() && k < got.size(); ++k) {
        const Feature& a = in[in.size() == got.size() ? k : (k == 0 ? 0 : 2)];
        std::string b = valueOf(got[k], name);
        if (b == "<brak pola>") b = valueOf(got[k], "ogr_" + name);
        if (!same(b, a.values[i])) differs = true;
      }
      if (differs) {
        EXPECT_TRUE(m.find("pole " + name) != std::string::npos || m.find("pola " + name) != std::string::npos)
            << name << " differs and the summary does not say so:\n"
            << m;
      }
    }
    // Heights: kept or said.
    bool lostZ = false;
    for (std::size_t k = 0; k < got.size(); ++k)
      for (const auto& v : got[k].vertices)
        if (v.z != 101.5) lostZ = true;
    if (lostZ) {
      EXPECT_NE(m.find("wysokości (z)"), std::string::npos) << m;
    }
    // FIDs: kept, or in a field, or said.
    if (std::string(ext) == "gpkg" || std::string(ext) == "sqlite" || std::string(ext) == "geojson" ||
        std::string(ext) == "gml") {
      EXPECT_EQ(got.at(2).fid, 27);
    } else if (got.size() == 3 && valueOf(got[2], "id_obiektu") != "27" && valueOf(got[2], "ogr_id_obiektu") != "27") {
      EXPECT_NE(m.find("FID"), std::string::npos) << m;
    }
    // The status the command gives: 1 exactly when something was lost.
    const bool lossless = s.losses.empty() && s.failed == 0 && s.invalid == 0;
    if (std::string(ext) == "gpkg" || std::string(ext) == "sqlite" || std::string(ext) == "csv") {
      EXPECT_TRUE(lossless) << m;
    }
  }
}

}  // namespace
}  // namespace tp

namespace tp {
namespace {

using testsupport::Feature;
using testsupport::Layer;

std::string fieldOf(const Feature& f, const std::string& name) {
  for (std::size_t i = 0; i < f.names.size(); ++i)
    if (f.names[i] == name || f.names[i] == "ogr_" + name) return f.values[i];
  return "<brak pola>";
}

// Two layers (points with every field type, FIDs and an empty point;
// lines with a feature without geometry) through every writable format:
// into one file where the format holds several layers, into a folder of
// files where it writes one file a layer, refused before anything is
// written where neither; each layer read back with its features, its
// Polish text and its system, or the loss named.
TEST_F(VectorLosses, SeveralLayersGoThroughEveryFormatOrAreRefused) {
  testsupport::writeRichFixture(folder_.file("in.gpkg"), true);
  struct Case {
    const char *out, *driver;
    bool written;
    const char* srs;  // the code every layer reads back with; "" not checked
  } cases[] = {
      {"w.gpkg", "", true, "2178"},         {"w.sqlite", "", true, "2178"},      {"w.gml", "", true, "2178"},
      {"w.kml", "", true, "4326"},          {"csv", "CSV", true, ""},            {"shp", "ESRI Shapefile", true, "2178"},
      {"fgb", "FlatGeobuf", true, "2178"},  {"tab", "MapInfo File", true, ""},   {"w.geojson", "", false, ""},
      {"w.dxf", "", false, ""},             {"w.mif", "", false, ""},            {"w.fgb", "", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    const std::vector<std::string> before = folder_.names();
    VectorApplyOptions o;
    o.driver = c.driver;
    if (!c.written) {
      try {
        apply("in.gpkg", c.out, o);
        ADD_FAILURE() << "written";
      } catch (const ApplyError& e) {
        EXPECT_EQ(e.exitStatus(), 2) << e.what();
        EXPECT_NE(std::string(e.what()).find("(punkty, linie): wybierz jedną opcją --layer"), std::string::npos)
            << e.what();
      }
      EXPECT_EQ(folder_.names(), before);
      continue;
    }
    const VectorApplySummary s = apply("in.gpkg", c.out, o);
    const std::string m = testsupport::messages(s);
    EXPECT_EQ(s.layers, 2u);
    std::vector<Layer> got;
    if (std::filesystem::is_directory(folder_ / c.out)) {
      for (const char* layer : {"punkty", "linie"}) {
        std::vector<std::string> files;
        for (const auto& e : std::filesystem::directory_iterator(folder_ / c.out))
          if (e.path().stem() == layer) files.push_back(e.path().filename().string());
        ASSERT_FALSE(files.empty()) << layer;
        const std::string main = std::string(layer) + "." + (std::string(c.driver) == "CSV"              ? "csv"
                                                             : std::string(c.driver) == "FlatGeobuf"     ? "fgb"
                                                             : std::string(c.driver) == "MapInfo File"   ? "tab"
                                                                                                         : "shp");
        std::vector<Layer> one = testsupport::readLayers(folder_.file(std::string(c.out) + "/" + main));
        ASSERT_EQ(one.size(), 1u) << main;
        one[0].name = layer;
        got.push_back(std::move(one[0]));
      }
    } else {
      got = testsupport::readLayers(folder_.file(c.out));
    }
    ASSERT_EQ(got.size(), 2u) << m;
    const Layer& points = got[0].name == "punkty" ? got[0] : got[1];
    const Layer& lines = got[0].name == "punkty" ? got[1] : got[0];
    EXPECT_EQ(points.name, "punkty");
    EXPECT_EQ(lines.name, "linie");
    // Every feature, or the one without geometry said to be left out.
    if (points.features.size() != 3) {
      EXPECT_NE(m.find("warstwa punkty: 1 obiektów bez geometrii nie zapisano"), std::string::npos) << m;
    }
    if (lines.features.size() != 2) {
      EXPECT_NE(m.find("warstwa linie: 1 obiektów bez geometrii nie zapisano"), std::string::npos) << m;
    }
    ASSERT_FALSE(points.features.empty());
    ASSERT_FALSE(lines.features.empty());
    EXPECT_EQ(fieldOf(points.features.front(), "nazwa"), "Zażółć gęślą jaźń") << m;
    EXPECT_EQ(fieldOf(lines.features.front(), "opis"), "droga") << m;
    ASSERT_FALSE(lines.features.front().vertices.empty());
    if (*c.srs) {
      EXPECT_EQ(points.srsCode, c.srs);
      EXPECT_EQ(lines.srsCode, c.srs);
    }
  }
}

}  // namespace
}  // namespace tp
