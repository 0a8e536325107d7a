// What --apply makes of its input and what it says: a list or a vector
// dataset decided from both names and the content (a list never written
// under another format's name, a ZIP read as the dataset inside it, a
// list named .csv read as a list), and every message in Polish: the
// system's reasons, PROJ's, the JSON library's, no escaped line end, and
// nothing of GDAL's own on stderr.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <gdal_priv.h>

#include "apply/input_kind.h"
#include "cli/apply_command.h"
#include "cli/command_line.h"
#include "shift_fit.h"
#include "apply/saved_fit_json.h"
#include "temp_folder.h"
#include "vector_fixtures.h"

namespace tp {
namespace {

using testsupport::TempFolder;

TEST(InputKind, FromTheNameAndTheFirstBytes) {
  const struct {
    const char* name;
    std::string head;
    InputKind kind;
  } cases[] = {
      {"wykaz.txt", "1001 3045.80 3414.42\n", InputKind::List},
      {"wykaz", "", InputKind::List},
      {"wykaz.csv", "\n1001,3045.80,3414.42\n", InputKind::List},  // a list with commas
      {"punkty.csv", "nr,x,y\n1001,3045.80,3414.42\n", InputKind::Vector},
      {"punkty.csv", "0 naglowek\n", InputKind::Vector},
      {"mapa.dxf", "  0\nSECTION\n", InputKind::Vector},
      {"mapa.zip", std::string("PK\x03\x04", 4), InputKind::Vector},
      {"bez_rozszerzenia", std::string("SQLite format 3\0", 16), InputKind::Vector},
      {"bez_rozszerzenia", "\xEF\xBB\xBF  {\"type\": \"FeatureCollection\"", InputKind::Vector},
      {"dane.xml", "<?xml version=\"1.0\"?>", InputKind::Vector},
      {"wykaz.shp.txt", "A 1 2", InputKind::List},
      {"skan", std::string("II*\0", 4), InputKind::Raster},          // a TIFF without its extension
      {"arkusz.PNG", "", InputKind::Raster},                          // by the name
      {"mapa.dxf", "\x89PNG\r\n\x1a\n", InputKind::Raster},      // the bytes over the name
      {"skan.tif", std::string("PK\x03\x04", 4), InputKind::Vector},  // a ZIP archive named .tif
      {"BM12.txt", "BM12 5000.00 6000.00\n", InputKind::List},       // no bitmap by "BM"
  };
  for (const auto& c : cases) EXPECT_EQ(inputKindOf(c.name, c.head, false, false), c.kind) << c.name;
  EXPECT_EQ(inputKindOf("wykaz.txt", "1 2 3\n", true, false), InputKind::Vector);  // -f
  EXPECT_EQ(inputKindOf("folder", "", false, true), InputKind::Vector);
  EXPECT_STREQ(csvSeparatorOf("nr;x;y\n1;2;3"), "SEMICOLON");
  EXPECT_STREQ(csvSeparatorOf("nr;opis,dalszy\n"), "COMMA");
  EXPECT_STREQ(csvSeparatorOf("nr\tx\ty\n"), "TAB");
  EXPECT_STREQ(csvSeparatorOf("nr\n1,2\n"), "COMMA");
}

struct CommandRun {
  int status;
  std::string out, err, gdalStderr;
};

// The command with fd 2 caught, so that anything GDAL itself prints shows.
CommandRun runCommand(const std::vector<std::string>& args, const TempFolder& f) {
  const CommandLine cl = parseCommandLine(args);
  EXPECT_EQ(cl.action, CommandLine::Action::Apply) << cl.error;
  std::ostringstream out, err;
  fflush(stderr);
  const int saved = dup(2);
  const int capture = ::open(f.file("fd2.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(capture, 2);
  const int status = runApply(cl, out, err);
  fflush(stderr);
  dup2(saved, 2);
  ::close(saved);
  ::close(capture);
  return {status, out.str(), err.str(), f.read("fd2.txt")};
}

class ApplyInputs : public testing::Test {
 protected:
  void SetUp() override {
    // The C locale: the system's own texts would be English.
    setenv("LC_ALL", "C", 1);
    writeSavedFit(testsupport::shiftFit(), f_.file("t.json"));
    f_.write("list.txt", "A 1 2\n");
  }
  TempFolder f_{"apply-inputs"};
};

TEST_F(ApplyInputs, AListIsWrittenAsAListAndAZipIsReadAsTheDatasetInside) {
  CommandRun r = runCommand({"--apply", f_.file("t.json"), "--in", f_.file("list.txt"), "--out", f_.file("x.gpkg")}, f_);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("ma rozszerzenie formatu GPKG"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(f_ / "x.gpkg"));

  // Reprojection and systems belong to vector data.
  for (const char* option : {"--t_srs", "--a_srs"}) {
    r = runCommand({"--apply", f_.file("t.json"), "--in", f_.file("list.txt"), "--out", f_.file("y.txt"), option,
                    "EPSG:2180"},
                   f_);
    EXPECT_EQ(r.status, 2) << option;
    EXPECT_NE(r.err.find("dotyczą zbiorów wektorowych"), std::string::npos) << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(f_ / "y.txt"));

  // A list named .csv, headerless: a list, byte for byte as from .txt.
  f_.write("list.csv", "A,1,2\nB,3,4\n");
  f_.write("list2.txt", "A,1,2\nB,3,4\n");
  EXPECT_EQ(runCommand({"--apply", f_.file("t.json"), "--in", f_.file("list.csv"), "--out", f_.file("o.csv")}, f_).status, 0);
  EXPECT_EQ(runCommand({"--apply", f_.file("t.json"), "--in", f_.file("list2.txt"), "--out", f_.file("o.txt")}, f_).status, 0);
  EXPECT_EQ(f_.read("o.csv"), f_.read("o.txt"));
  EXPECT_EQ(f_.read("o.txt"), "A,1001.000,2002.000\nB,1003.000,2004.000\n");

  // A zipped shapefile: read through GDAL's /vsizip/.
  testsupport::writeFixture(f_.file("in.shp"), "ESRI Shapefile", false);
  const std::string zip = "cd " + f_.path().string() + " && zip -q mapa.zip in.shp in.shx in.dbf";
  if (std::system(zip.c_str()) != 0) GTEST_SKIP() << "no zip";
  r = runCommand({"--apply", f_.file("t.json"), "--in", f_.file("mapa.zip"), "--out", f_.file("mapa.gpkg")}, f_);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(testsupport::readAll(f_.file("mapa.gpkg")).size(), testsupport::readAll(f_.file("in.shp")).size());
}

TEST_F(ApplyInputs, EveryMessageIsPolish) {
  f_.write("big.json", "{\"format\": 1e99999}");
  std::filesystem::create_directory(f_ / "folder.txt");
  const struct {
    std::vector<std::string> args;
    int status;
    const char* polish;  // a piece of the message
  } cases[] = {
      {{"--apply", f_.file("t.json"), "--in", f_.file("brak.txt"), "--out", f_.file("o1.txt")}, 3,
       "nie ma takiego pliku ani folderu"},
      {{"--apply", f_.file("big.json"), "--in", f_.file("list.txt"), "--out", f_.file("o2.txt")}, 2, "poza zakresem"},
      {{"--apply", f_.file("t.json"), "--in", f_.file("folder.txt"), "--out", f_.file("o3.txt")}, 3, "folder"},
      {{"--apply", f_.file("t.json"), "--in", f_.file("in.gpkg"), "--out", f_.file("o4.gpkg"), "--a_srs", "EPSG:999999"}, 2,
       "nieznany układ odniesienia --a_srs"},
  };
  testsupport::writeFixture(f_.file("in.gpkg"), "GPKG", true);
  for (const auto& c : cases) {
    const CommandRun r = runCommand(c.args, f_);
    SCOPED_TRACE(r.err);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.polish), std::string::npos);
    for (const char* english : {"No such file", "Is a directory", "ERROR", "PROJ:", "crs not found", "json.exception",
                                "\\x0A", "Permission"})
      EXPECT_EQ(r.err.find(english), std::string::npos) << english;
    EXPECT_EQ(r.gdalStderr, "");
  }
}

}  // namespace
}  // namespace tp
