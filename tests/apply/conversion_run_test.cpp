// A run with --s_srs/--t_srs on the PL-1965 -> PL-2000 example: the fit is
// made on the coordinates cs2cs gives, the protocol says so in one line,
// Analiza.tra records the operation and what PROJ alone leaves, the saved
// transformation carries the pinned operation, and --apply of xy1 with it
// gives every point as the run's xy_sk.tra has it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "apply/apply_error.h"
#include "apply/export_job.h"
#include "apply/saved_fit_json.h"
#include "cli/apply_command.h"
#include "cli/command_line.h"
#include "cli/headless_run.h"
#include "temp_folder.h"
#include "text/cp1250.h"

namespace tp {
namespace {

using testsupport::TempFolder;

void copyExample(const TempFolder& f) {
  for (const char* file : {"xy1", "xy2", "wykluczone"})
    std::filesystem::copy_file(std::string(TP_EXAMPLES_DIR) + "/pl1965/" + file, f / file);
}

int run(const TempFolder& f, const HeadlessOptions& o, std::string& out, std::string& err) {
  std::ostringstream o1, o2;
  const int status = runHeadless(f.path().string(), RunSettings{1, 1, 4}, 2, o1, o2, o);
  out = o1.str();
  err = o2.str();
  return status;
}

HeadlessOptions converting(const std::string& save = "") {
  HeadlessOptions o;
  o.convertFrom = "EPSG:2173";
  o.convertTo = "EPSG:2177";
  if (!save.empty()) o.save = {save, "EPSG:2173", "EPSG:2177"};
  return o;
}

std::vector<std::string> lines(const std::string& cp1250) {
  std::vector<std::string> out;
  std::istringstream in(cp1250ToUtf8(cp1250));
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(l);
  }
  return out;
}

// Name -> the two coordinate texts of a result line ("name X Y ...").
std::map<std::string, std::pair<std::string, std::string>> coordinates(const std::string& text) {
  std::map<std::string, std::pair<std::string, std::string>> m;
  for (const std::string& l : lines(text)) {
    std::istringstream in(l);
    std::string name, x, y;
    if (in >> name >> x >> y) m[name] = {x, y};
  }
  return m;
}

TEST(ConversionRun, FitsTheCoordinatesCs2csGivesAndRecordsTheOperation) {
  TempFolder f("conversion-run");
  copyExample(f);
  std::string out, err;
  ASSERT_EQ(run(f, converting(f.file("t.json")), out, err), 0) << err;

  // The control points of the fit are xy1 converted as cs2cs converts it.
  const SavedFit fit = loadSavedFit(f.file("t.json"));
  ASSERT_TRUE(fit.conversion.recorded);
  std::map<std::string, std::pair<std::string, std::string>> xy1 = coordinates(f.read("xy1"));
  std::string input;
  for (const SavedControlPoint& p : fit.points) input += xy1[p.name].first + " " + xy1[p.name].second + "\n";
  f.write("cs2cs.in", input);
  const std::string command = "cs2cs -f %.6f EPSG:2173 EPSG:2177 < " + f.file("cs2cs.in");
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[256];
  std::size_t i = 0;
  while (std::fgets(line, sizeof line, pipe) && i < fit.points.size()) {
    double x = 0, y = 0;
    ASSERT_EQ(std::sscanf(line, "%lf %lf", &x, &y), 2);
    EXPECT_NEAR(static_cast<double>(fit.points[i].x1), x, 1e-6) << fit.points[i].name;
    EXPECT_NEAR(static_cast<double>(fit.points[i].y1), y, 1e-6) << fit.points[i].name;
    ++i;
  }
  pclose(pipe);
  EXPECT_EQ(i, fit.points.size());
  EXPECT_EQ(fit.points.size(), 35u);  // 40 common points, 5 excluded

  // The protocol: one line after the model line says so.
  const std::vector<std::string> protocol = lines(f.read("Protokol.tra"));
  ASSERT_GT(protocol.size(), 10u);
  EXPECT_EQ(protocol[8], " MODEL: TRANSFORMACJA KONFOREMNA stopnia 1");
  EXPECT_EQ(protocol[9], " WSPÓŁRZĘDNE PIERWOTNE PRZELICZONE (PROJ) Z UKŁADU EPSG:2173 DO UKŁADU EPSG:2177 "
                         "(operacja w pliku Analiza.tra)");
  EXPECT_EQ(protocol[10], " DANE WEJŚCIOWE: ");

  // Analiza.tra: the operation, its accuracy, PROJ's version, the pipeline
  // and the discrepancies of PROJ alone, far larger than after the fit.
  const std::string analysis = cp1250ToUtf8(f.read("Analiza.tra"));
  for (const char* piece : {" PRZELICZENIE WSPÓŁRZĘDNYCH PIERWOTNYCH (PROJ ",
                            "  z układu:  EPSG:2173 (Pulkovo 1942(58) / Poland zone III)",
                            "  do układu: EPSG:2177 (ETRF2000-PL / CS2000/18)",
                            "  dokładność operacji według PROJ: 1 m", "    +proj=pipeline\r\n",
                            "    +step +proj=helmert +x=33.4", "  Odchyłki po samym przeliczeniu PROJ",
                            "  Średnie kwadratowe punktów kontrolnych:  mX = "})
    EXPECT_NE(analysis.find(piece), std::string::npos) << piece;
  long double proj = 0, fitted = 0;
  const std::size_t at = analysis.find("  Punkty kontrolne: m = ");
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(std::sscanf(analysis.c_str() + at, "  Punkty kontrolne: m = %Lf po samym PROJ, m = %Lf", &proj, &fitted), 2);
  EXPECT_GT(proj, 0.5L);     // the 1965 realisation is some 0.7 m off the mathematics
  EXPECT_LT(fitted, 0.06L);  // and the empirical step takes that out

  // --apply of xy1 through the saved transformation: the run's xy_sk.tra.
  const CommandLine cl =
      parseCommandLine({"--apply", f.file("t.json"), "--in", f.file("xy1"), "--out", f.file("po.txt"), "--quiet"});
  ASSERT_EQ(cl.action, CommandLine::Action::Apply) << cl.error;
  std::ostringstream o1, o2;
  ASSERT_EQ(runApply(cl, o1, o2), 0) << o2.str();
  const auto applied = coordinates(f.read("po.txt"));
  const auto results = coordinates(f.read("xy_sk.tra"));
  ASSERT_EQ(applied.size(), 300u);
  ASSERT_EQ(results.size(), 300u);
  for (const auto& [name, xy] : results) {
    const auto it = applied.find(name);
    ASSERT_NE(it, applied.end()) << name;
    EXPECT_EQ(it->second, xy) << name;
  }
}

// The pipeline --export writes starts with the pinned operation: cct on
// the 1965 list gives what --apply --no-hausbrandt gives (PROJ in double,
// the model in double there and in 80 bits here).
TEST(ConversionRun, TheExportedPipelineConvertsFirst) {
  if (std::system("command -v cct >/dev/null 2>&1") != 0) GTEST_SKIP() << "no cct (proj-bin)";
  TempFolder f("conversion-export");
  copyExample(f);
  std::string out, err;
  ASSERT_EQ(run(f, converting(f.file("t.json")), out, err), 0) << err;
  ExportRequest r;
  r.transformation = f.file("t.json");
  r.pipeline = f.file("model.proj");
  const ApplyOutcome o = runExportJob(r);
  ASSERT_EQ(o.status, 0) << (o.problems.empty() ? "" : o.problems[0]);
  // The control points in converted coordinates are no GCPs of the source.
  ExportRequest gcp;
  gcp.transformation = f.file("t.json");
  gcp.gcp = f.file("p.gcp");
  EXPECT_EQ(runExportJob(gcp).status, 2);
  EXPECT_FALSE(std::filesystem::exists(f / "p.gcp"));
  const std::string pipeline = f.read("model.proj");
  EXPECT_NE(pipeline.find("po przeliczeniu PROJ EPSG:2173 -> EPSG:2177"), std::string::npos) << pipeline;
  EXPECT_NE(pipeline.find("  +step +proj=helmert +x=33.4"), std::string::npos) << pipeline;
  const CommandLine cl = parseCommandLine(
      {"--apply", f.file("t.json"), "--in", f.file("xy1"), "--out", f.file("po.txt"), "--no-hausbrandt", "--quiet",
       "--decimals", "9"});
  std::ostringstream o1, o2;
  ASSERT_EQ(runApply(cl, o1, o2), 0) << o2.str();
  FILE* pipe = popen(("cct -d 9 -c 2,3 -z 0 -t 0 @" + f.file("model.proj") + " " + f.file("xy1")).c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  const auto applied = coordinates(f.read("po.txt"));
  std::vector<std::string> names;
  for (const std::string& l : lines(f.read("xy1"))) names.push_back(l.substr(0, l.find(' ')));
  char line[512];
  std::size_t i = 0;
  double worst = 0;
  while (std::fgets(line, sizeof line, pipe)) {
    double x = 0, y = 0;
    if (std::sscanf(line, "%lf %lf", &x, &y) != 2) continue;
    ASSERT_LT(i, names.size());
    const auto& xy = applied.at(names[i++]);
    worst = std::max({worst, std::fabs(x - std::stod(xy.first)), std::fabs(y - std::stod(xy.second))});
  }
  pclose(pipe);
  EXPECT_EQ(i, 300u);
  EXPECT_LT(worst, 1e-6);
}

// The points of xy1 (name, x north, y east) as a GeoPackage in EPSG:2173.
void writeGeoPackage(const std::string& path, const std::string& xy1) {
  GDALAllRegister();
  std::unique_ptr<GDALDataset> ds(
      GetGDALDriverManager()->GetDriverByName("GPKG")->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  ASSERT_TRUE(ds);
  OGRSpatialReference srs;
  ASSERT_EQ(srs.importFromEPSG(2173), OGRERR_NONE);
  OGRLayer* layer = ds->CreateLayer("punkty", &srs, wkbPoint, nullptr);
  ASSERT_TRUE(layer);
  for (const std::string& l : lines(xy1)) {
    std::istringstream in(l);
    std::string name;
    double x = 0, y = 0;
    if (!(in >> name >> x >> y)) continue;
    OGRFeature f(layer->GetLayerDefn());
    f.SetGeometryDirectly(new OGRPoint(y, x));
    ASSERT_EQ(layer->CreateFeature(&f), OGRERR_NONE);
  }
}

// --apply of the list or dataset `in`: its exit status, and the number of
// points outside the control points' area its summary gives (-1: none).
int applyCounting(const std::string& t, const std::string& in, const std::string& out, bool noExtrapolation,
                  long long& outside, const std::vector<std::string>& more = {}) {
  std::vector<std::string> args{"--apply", t, "--in", in, "--out", out};
  if (noExtrapolation) args.push_back("--no-extrapolation");
  args.insert(args.end(), more.begin(), more.end());
  const CommandLine cl = parseCommandLine(args);
  EXPECT_EQ(cl.action, CommandLine::Action::Apply) << cl.error;
  std::ostringstream o1, o2;
  const int status = runApply(cl, o1, o2);
  const std::string text = o1.str() + o2.str();
  const std::string key = "poza obszarem punktów dostosowania ";
  const std::size_t at = text.find(key);
  outside = at == std::string::npos ? -1 : std::atoll(text.c_str() + at + key.size());
  return status;
}

// The control points of a converted run are in EPSG:2177, the points an
// application reads in EPSG:2173: the area test is made after the PROJ
// step, for a list as for a dataset, and counts what the run counted.
TEST(ConversionRun, AnApplicationCountsPointsOutsideTheControlAreaAsTheRun) {
  TempFolder f("conversion-area");
  copyExample(f);
  std::string out, err;
  ASSERT_EQ(run(f, converting(f.file("t.json")), out, err), 0) << err;
  const std::string analysis = cp1250ToUtf8(f.read("Analiza.tra"));
  long long inRun = -1;
  const std::size_t at = analysis.find("  Punkty transformowane poza obszarem: ");
  if (at != std::string::npos) {
    inRun = std::atoll(analysis.c_str() + at + 39);
  } else if (analysis.find(" PUNKTY POZA OBSZAREM PUNKTÓW DOSTOSOWANIA: brak (z ") != std::string::npos) {
    inRun = 0;
  }
  ASSERT_GE(inRun, 0) << analysis;
  ASSERT_LT(inRun, 300);  // some points inside, or the test shows nothing

  // The whole xy1 as a list, as a GeoPackage and as a CSV of coordinate
  // columns (each point on its own there): the run's count.
  const std::string xy1 = f.read("xy1");
  writeGeoPackage(f.file("xy1.gpkg"), xy1);
  std::string csv = "nr,X,Y\n";
  for (const std::string& l : lines(xy1)) {
    std::istringstream in(l);
    std::string name, x, y;
    if (in >> name >> x >> y) csv += name + "," + x + "," + y + "\n";
  }
  f.write("xy1.csv", csv);
  long long outside = -1;
  EXPECT_EQ(applyCounting(f.file("t.json"), f.file("xy1"), f.file("po.txt"), false, outside), 0);
  EXPECT_EQ(outside, inRun);
  EXPECT_EQ(applyCounting(f.file("t.json"), f.file("xy1.gpkg"), f.file("po.gpkg"), false, outside), 0);
  EXPECT_EQ(outside, inRun);
  EXPECT_EQ(applyCounting(f.file("t.json"), f.file("xy1.csv"), f.file("po.csv"), false, outside, {"--xy-fields", "X,Y"}), 0);
  EXPECT_EQ(outside, inRun);

  // The control points alone lie inside: --no-extrapolation takes them.
  const SavedFit fit = loadSavedFit(f.file("t.json"));
  std::string inside;
  for (const std::string& l : lines(xy1))
    for (const SavedControlPoint& p : fit.points)
      if (l.compare(0, p.name.size() + 1, p.name + " ") == 0) inside += l + "\n";
  f.write("inside", inside);
  writeGeoPackage(f.file("inside.gpkg"), inside);
  EXPECT_EQ(applyCounting(f.file("t.json"), f.file("inside"), f.file("pi.txt"), true, outside), 0);
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(applyCounting(f.file("t.json"), f.file("inside.gpkg"), f.file("pi.gpkg"), true, outside), 0);
  EXPECT_EQ(outside, 0);
}

TEST(ConversionRun, TheSavedOperationIsTheOnlyOneAnApplicationUses) {
  TempFolder f("conversion-saved");
  copyExample(f);
  std::string out, err;
  ASSERT_EQ(run(f, converting(f.file("t.json")), out, err), 0) << err;
  const std::string json = f.read("t.json");
  EXPECT_NE(json.find("\"version\": 3"), std::string::npos);
  EXPECT_NE(json.find("\"pipeline\": \"+proj=pipeline "), std::string::npos);
  const SavedFit fit = parseSavedFit(json);
  // A file of version 1 with the member, one of version 3 without it, a
  // pipeline edited by hand: refused.
  std::string v1 = json;
  v1.replace(v1.find("\"version\": 3"), 12, "\"version\": 1");
  EXPECT_THROW(parseSavedFit(v1), ApplyError);
  SavedFit none = fit;
  none.conversion = {};
  std::string v2 = savedFitJson(none);
  v2.replace(v2.find("\"version\": 1"), 12, "\"version\": 3");
  EXPECT_THROW(parseSavedFit(v2), ApplyError);
  SavedFit edited = fit;
  edited.conversion.pipeline = "+proj=pipeline +step +proj=nonexistent";
  writeSavedFit(edited, f.file("edited.json"));
  const CommandLine cl =
      parseCommandLine({"--apply", f.file("edited.json"), "--in", f.file("xy1"), "--out", f.file("po.txt")});
  std::ostringstream o1, o2;
  EXPECT_EQ(runApply(cl, o1, o2), 2) << o2.str();
  EXPECT_NE(o2.str().find("PROJ"), std::string::npos) << o2.str();
  EXPECT_FALSE(std::filesystem::exists(f / "po.txt"));
}

TEST(ConversionRun, RefusesBadSystemsBeforeTheRunAndAWrongListWithoutResults) {
  TempFolder f("conversion-refused");
  copyExample(f);
  std::string out, err;
  HeadlessOptions o = converting();
  o.convertFrom = "EPSG:4326";
  EXPECT_EQ(run(f, o, out, err), 2);
  EXPECT_NE(err.find("nie jest układem płaskim"), std::string::npos) << err;
  EXPECT_EQ(f.names(), (std::vector<std::string>{"wykluczone", "xy1", "xy2"}));

  // xy1 in another system than the one named (a local system's
  // coordinates): the run stops before any result and leaves nothing.
  f.write("xy1", "6101 3000.00 4000.00\n6102 3100.00 4100.00\n");
  EXPECT_EQ(run(f, converting(), out, err), 3);
  EXPECT_NE(err.find("Przeliczenie współrzędnych xy1 (PROJ) nie powiodło się"), std::string::npos) << err;
  EXPECT_EQ(f.names(), (std::vector<std::string>{"wykluczone", "xy1", "xy2"}));
}

}  // namespace
}  // namespace tp
