#include "cli/command_line.h"

#include <gtest/gtest.h>

#include "fit/tolerance_limits.h"

namespace tp {
namespace {

using Action = CommandLine::Action;

TEST(CommandLine, ParsesRunAndItsOptions) {
  struct Case {
    std::vector<std::string> args;
    Action action;
    int model, degree, decimals, threads;
    const char* folder;  // nullptr: none given
  } cases[] = {
      {{}, Action::Windows, 1, 1, 4, 0, nullptr},
      {{"--folder", "/tmp/a b"}, Action::Windows, 1, 1, 4, 0, "/tmp/a b"},
      {{"--run"}, Action::Run, 1, 1, 4, 0, nullptr},
      {{"--run", "--model", "2", "--degree", "9", "--decimals", "2"}, Action::Run, 2, 9, 2, 0, nullptr},
      {{"--model", "3", "--run", "--folder", "c:\\robocze", "--threads", "1"}, Action::Run, 3, 1, 4, 1, "c:\\robocze"},
      {{"--run", "--help"}, Action::Help, 1, 1, 4, 0, nullptr},
      {{"--version"}, Action::Version, 1, 1, 4, 0, nullptr},
  };
  for (const Case& c : cases) {
    CommandLine cl = parseCommandLine(c.args);
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(cl.action, c.action) << cl.error;
    if (c.action != Action::Run && c.action != Action::Windows) continue;
    EXPECT_EQ(cl.settings.model, c.model);
    EXPECT_EQ(cl.settings.degree, c.degree);
    EXPECT_EQ(cl.settings.decimals, c.decimals);
    EXPECT_EQ(cl.threads, c.threads);
    if (c.folder) {
      ASSERT_TRUE(cl.folder.has_value());
      EXPECT_EQ(*cl.folder, c.folder);
    } else {
      EXPECT_FALSE(cl.folder.has_value());
    }
  }
}

TEST(CommandLine, RejectsBadArguments) {
  const std::vector<std::vector<std::string>> bad = {
      {"--run", "--model", "4"}, {"--run", "--model"},        {"--run", "--degree", "0"},
      {"--run", "--degree", "10"}, {"--run", "--decimals", "5"}, {"--run", "--degree", "2x"},
      {"--folder"},               {"--model", "2"},            {"--bogus"},
      {"--run", "--threads", "-1"}, {"--exclude", "101"},       {"--run", "--exclude"},
      {"--run", "--alpha", "0"},   {"--run", "--alpha", "0.6"}, {"--run", "--alpha", "0,01"},
      {"--snoop"},
      {"--run", "--sigma", "0"},   {"--run", "--sigma", "-0.01"}, {"--run", "--sigma", "1cm"},
      {"--sigma", "0.01"},         {"--run", "--set-alpha", "0.7"}, {"--run", "--robust", "lms"},
      {"--robust", "huber"},
  };
  for (const auto& args : bad) {
    CommandLine cl = parseCommandLine(args);
    EXPECT_EQ(cl.action, Action::UsageError) << testing::PrintToString(args);
    EXPECT_FALSE(cl.error.empty());
  }
}

TEST(CommandLine, ExclusionSnoopingAndLevel) {
  // Names separated as list fields are: the blank after a comma separates
  // too (no name of a list holds a blank).
  const CommandLine cl = parseCommandLine({"--run", "--exclude", "101, P7", "--exclude", "Słup", "--snoop", "--alpha", "0.01"});
  ASSERT_EQ(cl.action, Action::Run) << cl.error;
  std::vector<std::string> names;
  for (const PointName& n : cl.diagnosis.exclude.names()) names.emplace_back(n.view());
  EXPECT_EQ(names, (std::vector<std::string>{"101", "P7", "S\xB3up"}));
  EXPECT_TRUE(cl.diagnosis.snoop);
  EXPECT_EQ(cl.diagnosis.alpha, static_cast<long double>(0.01));
  const CommandLine plain = parseCommandLine({"--run"});
  EXPECT_TRUE(plain.diagnosis.exclude.empty());
  EXPECT_FALSE(plain.diagnosis.snoop);
  EXPECT_EQ(plain.diagnosis.alpha, 0.001L);
  EXPECT_EQ(plain.diagnosis.setAlpha, 0.01L);
  EXPECT_EQ(plain.diagnosis.sigma, 0.0L);
  EXPECT_EQ(plain.diagnosis.robust, RobustMethod::None);
  const CommandLine known = parseCommandLine({"--run", "--sigma", "0.015", "--set-alpha", "0", "--robust", "huber"});
  ASSERT_EQ(known.action, Action::Run) << known.error;
  EXPECT_EQ(known.diagnosis.sigma, static_cast<long double>(0.015));
  EXPECT_EQ(known.diagnosis.setAlpha, 0.0L);
  EXPECT_EQ(known.diagnosis.robust, RobustMethod::Huber);
}

}  // namespace
}  // namespace tp

namespace tp {
namespace {

TEST(CommandLine, ParsesSaveAndApply) {
  CommandLine s = parseCommandLine({"--run", "--save", "t.json", "--s_srs", "EPSG:2176", "--t_srs", "EPSG:2177"});
  ASSERT_EQ(s.action, CommandLine::Action::Run) << s.error;
  EXPECT_EQ(*s.saveFile, "t.json");
  EXPECT_EQ(s.sourceCrs, "EPSG:2176");
  EXPECT_EQ(s.targetCrs, "EPSG:2177");
  CommandLine a = parseCommandLine({"--apply", "t.json", "--in", "a.dxf", "--out", "b.gpkg", "-f", "GPKG",
                                    "--no-hausbrandt", "--decimals", "7", "--threads", "3", "--quiet"});
  ASSERT_EQ(a.action, CommandLine::Action::Apply) << a.error;
  EXPECT_EQ(a.applyFile, "t.json");
  EXPECT_EQ(a.inPath, "a.dxf");
  EXPECT_EQ(a.outPath, "b.gpkg");
  EXPECT_EQ(a.driver, "GPKG");
  EXPECT_TRUE(a.noHausbrandt && a.quiet);
  EXPECT_EQ(*a.applyDecimals, 7);
  EXPECT_EQ(a.threads, 3);
  CommandLine c = parseCommandLine({"--apply", "t.json", "--in", "a.csv", "--out", "b.csv", "--a_srs", "EPSG:2178",
                                    "--t_srs", "EPSG:2180", "--reproject-input", "--xy-fields", "N,E", "--margin",
                                    "12.5", "--no-extrapolation"});
  ASSERT_EQ(c.action, CommandLine::Action::Apply) << c.error;
  EXPECT_EQ(c.assignedCrs, "EPSG:2178");
  EXPECT_EQ(c.targetCrs, "EPSG:2180");
  EXPECT_TRUE(c.reprojectInput && !c.ignoreInputCrs && c.noExtrapolation);
  EXPECT_EQ(c.xyFields, "N,E");
  EXPECT_EQ(*c.margin, 12.5);
  // The run counts its own points against the control points' area too.
  CommandLine r = parseCommandLine({"--run", "--margin", "40", "--no-extrapolation"});
  ASSERT_EQ(r.action, CommandLine::Action::Run) << r.error;
  EXPECT_EQ(r.diagnosis.margin, 40.0L);
  EXPECT_TRUE(r.diagnosis.extrapolationIsError);
  EXPECT_EQ(parseCommandLine({"--run"}).diagnosis.margin, -1.0L);
  EXPECT_FALSE(parseCommandLine({"--run"}).diagnosis.extrapolationIsError);
  EXPECT_FALSE(parseCommandLine({"--apply", "t.json", "--in", "a"}).error.empty());
  const std::vector<std::vector<std::string>> bad = {
      {"--apply", "t.json", "--in", "a", "--out", "b", "--model", "2"},
      {"--apply", "t.json", "--in", "a", "--out", "b", "--save", "x"},
      {"--apply", "t.json", "--in", "a", "--out", "b", "--run"},
      {"--apply", "t.json", "--in", "a", "--out", "b", "--decimals", "10"},
      {"--run", "--decimals", "7"},
      {"--run", "--t_srs", "EPSG:2177"},
      {"--save", "t.json"},
      {"--in", "a", "--out", "b"},
      {"--run", "--quiet"},
      {"--apply", "t.json", "--in", "a", "--out", "b", "--margin", "-1"},
      {"--apply", "t.json", "--in", "a", "--out", "b", "--margin", "x"},
      {"--run", "--a_srs", "EPSG:2178"},
      {"--run", "--xy-fields", "x,y"},
      {"--no-extrapolation"},
      {"--margin", "10"},
      {"--run", "--margin", "-1"},
      {"--export", "t.json", "--pipeline", "p", "--margin", "10"},
  };
  for (const auto& args : bad)
    EXPECT_EQ(parseCommandLine(args).action, CommandLine::Action::UsageError) << testing::PrintToString(args);
}

}  // namespace
}  // namespace tp

namespace tp {
namespace {

TEST(CommandLine, ParsesRasterApplyLayerChoiceAndExport) {
  const CommandLine r = parseCommandLine({"--apply", "t.json", "--in", "skan.png", "--out", "w.tif", "--pixels",
                                          "--res", "0.25", "--resampling", "cubic", "--et", "0", "--no-overviews"});
  ASSERT_EQ(r.action, CommandLine::Action::Apply) << r.error;
  EXPECT_TRUE(r.pixels && r.noOverviews);
  EXPECT_EQ(*r.resolution, 0.25);
  EXPECT_EQ(r.resampling, "cubic");
  EXPECT_EQ(*r.maxError, 0);
  const CommandLine e = parseCommandLine({"--export", "t.json", "--pipeline", "m.proj", "--gcp", "p.gcp", "--points",
                                          "s.points", "--world", "s.wld", "--source-world", "a.wld", "--pixels"});
  ASSERT_EQ(e.action, CommandLine::Action::Export) << e.error;
  EXPECT_EQ(e.exportFile, "t.json");
  EXPECT_EQ(e.pipelineOut, "m.proj");
  EXPECT_EQ(e.gcpOut, "p.gcp");
  EXPECT_EQ(e.pointsOut, "s.points");
  EXPECT_EQ(e.worldOut, "s.wld");
  EXPECT_EQ(e.sourceWorld, "a.wld");
  EXPECT_TRUE(e.pixels);
  const CommandLine v = parseCommandLine({"--apply", "t.json", "--in", "a.gpkg", "--out", "b.gpkg", "--layer", "drogi",
                                          "--layer", "rowy", "-where", "nr > 7", "-nln", "wody"});
  ASSERT_EQ(v.action, CommandLine::Action::Apply) << v.error;
  EXPECT_EQ(v.choice.layers, (std::vector<std::string>{"drogi", "rowy"}));
  EXPECT_EQ(v.choice.where, "nr > 7");
  EXPECT_EQ(v.choice.newName, "wody");
  const CommandLine q = parseCommandLine(
      {"--apply", "t.json", "--in", "a.gpkg", "--out", "b.gpkg", "-sql", "SELECT * FROM drogi", "-dialect", "SQLITE"});
  ASSERT_EQ(q.action, CommandLine::Action::Apply) << q.error;
  EXPECT_EQ(q.choice.sql, "SELECT * FROM drogi");
  EXPECT_EQ(q.choice.dialect, "SQLITE");
  const std::vector<std::vector<std::string>> bad = {
      {"--run", "-where", "nr > 7"},
      {"--apply", "t.json", "--in", "a", "--out", "b", "-sql"},
      {"--export", "t.json"},                                       // nothing to write
      {"--export", "t.json", "--pipeline", "m", "--run"},           // with a run
      {"--export", "t.json", "--pipeline", "m", "--apply", "t"},    // with an application
      {"--export", "t.json", "--pipeline", "m", "--no-hausbrandt"}, // an option of --apply
      {"--pipeline", "m"},                                          // without --export
      {"--run", "--pixels"},
      {"--apply", "t.json", "--in", "a", "--out", "b", "--res", "0"},
      {"--apply", "t.json", "--in", "a", "--out", "b", "--res", "-1"},
      {"--apply", "t.json", "--in", "a", "--out", "b", "--resampling", "mode"},
      {"--apply", "t.json", "--in", "a", "--out", "b", "--et", "-0.1"},
      {"--run", "--res", "1"},
  };
  for (const auto& args : bad)
    EXPECT_EQ(parseCommandLine(args).action, CommandLine::Action::UsageError) << testing::PrintToString(args);
}

TEST(CommandLine, ConversionToleranceComparisonAndReport) {
  // Both systems on a run: the conversion, with or without --save; one
  // alone stays a label of the saved file.
  const CommandLine c = parseCommandLine({"--run", "--s_srs", "EPSG:2173", "--t_srs", "EPSG:2177", "--compare",
                                          "--tolerance", "m0=0.03", "--tolerance", "smax=0.08,check=0.1", "--report",
                                          "r.pdf", "--author", "Jan Kowalski", "--object", "Zalesie"});
  ASSERT_EQ(c.action, CommandLine::Action::Run) << c.error;
  EXPECT_TRUE(c.convert);
  EXPECT_TRUE(c.diagnosis.compare);
  EXPECT_EQ(tolerancesText(c.diagnosis.tolerances), "m0=0.03,smax=0.08,check=0.1");
  EXPECT_EQ(*c.reportFile, "r.pdf");
  EXPECT_EQ(*c.author, "Jan Kowalski");
  EXPECT_EQ(c.object, "Zalesie");
  const CommandLine label = parseCommandLine({"--run", "--save", "t.json", "--t_srs", "EPSG:2177"});
  ASSERT_EQ(label.action, CommandLine::Action::Run) << label.error;
  EXPECT_FALSE(label.convert);

  const std::vector<std::vector<std::string>> bad = {
      {"--run", "--s_srs", "EPSG:2173"},                      // one system without --save
      {"--run", "--tolerance", "m0=0"},                       // no limit
      {"--run", "--tolerance", "m0=0.03", "--tolerance", "m0=0.04"},
      {"--tolerance", "m0=0.03"},                             // not with the windows
      {"--compare"},
      {"--run", "--author", "Jan"},                           // without --report
      {"--run", "--report"},
      {"--apply", "t.json", "--in", "a", "--out", "b", "--compare"},
      {"--apply", "t.json", "--in", "a", "--out", "b", "--report", "r.pdf"},
  };
  for (const auto& args : bad)
    EXPECT_EQ(parseCommandLine(args).action, CommandLine::Action::UsageError) << testing::PrintToString(args);
}

}  // namespace
}  // namespace tp
