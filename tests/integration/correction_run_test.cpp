// Runs with a post-transformation correction (--correction): the
// specified files of an explicit Hausbrandt run are those of the default
// run byte for byte; another correction is what xy.tra, xy_sk.tra and the
// protocol carry, named in the protocol's texts; the comparison in
// Analiza.tra with the check points beside it; auto's choice on simulated
// networks; collocation's mean errors in Analiza.tra and xy_sk1m.tra; the
// warnings when a correction or its file cannot be had.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "apply/saved_fit_json.h"
#include "cli/apply_command.h"
#include "cli/command_line.h"
#include "run_fixture.h"
#include "simulated_networks.h"
#include "text/cp1250.h"
#include "text/field_formats.h"
#include "vexfit_correction.h"

namespace tp {
namespace {

using testing_support::WorkFolder;

// A working folder from a simulated network: xy1 with every point, xy2
// with the control points and `extra` of the check points (for exclusion),
// coordinates with three decimals.
struct NetworkFolder {
  WorkFolder folder;
  std::vector<std::string> names;
  NetworkFolder(int caseIndex, int realisation, int extra = 0) {
    const corrections_bench::Network net =
        corrections_bench::simulate(corrections_bench::kCases[caseIndex], corrections_bench::seed_of(caseIndex, realisation));
    std::string xy1, xy2;
    char line[128];
    for (std::size_t i = 0; i < net.x1.size(); ++i) {
      names.push_back("P" + std::to_string(i + 1));
      std::snprintf(line, sizeof line, "%s %.3Lf %.3Lf\n", names.back().c_str(), net.x1[i], net.y1[i]);
      xy1 += line;
      if (i < static_cast<std::size_t>(corrections_bench::kControl + extra)) {
        std::snprintf(line, sizeof line, "%s %.3Lf %.3Lf\n", names.back().c_str(), net.x2[i], net.y2[i]);
        xy2 += line;
      }
    }
    folder.put("xy1", xy1);
    folder.put("xy2", xy2);
  }
  struct Run {
    int status = -1;
    std::string messages;
  };
  Run run(const std::vector<std::string>& args, int threads = 1) const {
    std::vector<std::string> all{"--run", "--folder", folder.path().string()};
    all.insert(all.end(), args.begin(), args.end());
    const CommandLine cl = parseCommandLine(all);
    EXPECT_EQ(cl.action, CommandLine::Action::Run) << cl.error;
    std::ostringstream out, err;
    Run r;
    SaveRequest save;
    if (cl.saveFile) save.path = *cl.saveFile;
    r.status = runHeadless(*cl.folder, cl.settings, threads, out, err, save, cl.diagnosis, cl.correction);
    r.messages = err.str();
    return r;
  }
  std::string utf8(const char* name) const { return cp1250ToUtf8(folder.file(name)); }
  bool exists(const char* name) const { return std::filesystem::exists(folder.path() / name); }
};

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t a = 0;
  while (a < text.size()) {
    const std::size_t b = text.find("\r\n", a);
    out.push_back(text.substr(a, b - a));
    if (b == std::string::npos) break;
    a = b + 2;
  }
  return out;
}

std::vector<std::string> fields(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> f;
  for (std::string w; in >> w;) f.push_back(w);
  return f;
}

const char* const kSpecified[] = {"Protokol.tra", "xy.tra", "xy_sk.tra", "xy_sk1.tra", "err.tra"};

TEST(CorrectionRun, ExplicitHausbrandtKeepsEverySpecifiedByte) {
  const NetworkFolder f(0, 0);
  ASSERT_EQ(f.run({}).status, 0);
  std::vector<std::string> before;
  for (const char* name : kSpecified) before.push_back(f.folder.file(name));
  const std::string analysis = f.folder.file("Analiza.tra");
  EXPECT_EQ(analysis.find(utf8ToCp1250("KOREKTY PO TRANSFORMACJI")), std::string::npos);
  ASSERT_EQ(f.run({"--correction", "hausbrandt"}).status, 0);
  for (std::size_t k = 0; k < std::size(kSpecified); ++k) EXPECT_EQ(f.folder.file(kSpecified[k]), before[k]) << kSpecified[k];
  const std::string with = f.utf8("Analiza.tra");
  EXPECT_NE(with.find("KOREKTY PO TRANSFORMACJI"), std::string::npos);
  EXPECT_NE(with.find("Użyta korekta: Hausbrandt (opcja --correction)"), std::string::npos);
}

// xy.tra of a collocation run against the library's collocation of the
// same control points (the fit of the files' coordinates as the run makes
// it), field by field; xy_sk.tra carries X + dx; the protocol names it.
TEST(CorrectionRun, CollocationIsWhatTheResultFilesCarry) {
  const NetworkFolder f(0, 1);
  const NetworkFolder::Run r = f.run({"--correction", "collocation"});
  ASSERT_EQ(r.status, 0) << r.messages;
  // The control points as the run read them: xy2's names, xy1's coordinates.
  std::vector<long double> x1, y1, x2, y2;
  const std::vector<std::string> l1 = lines(f.folder.file("xy1")), l2 = lines(f.folder.file("xy2"));
  auto parse = [](const std::string& text, std::vector<std::vector<std::string>>& out) {
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(fields(l));
  };
  std::vector<std::vector<std::string>> p1, p2;
  parse(f.folder.file("xy1"), p1);
  parse(f.folder.file("xy2"), p2);
  for (const auto& s : p2) {
    x2.push_back(std::stold(s[1]));
    y2.push_back(std::stold(s[2]));
    for (const auto& p : p1)
      if (p[0] == s[0]) {
        x1.push_back(std::stold(p[1]));
        y1.push_back(std::stold(p[2]));
      }
  }
  constexpr std::ptrdiff_t L = sizeof(long double);
  vexfit_fit* fit = nullptr;
  ASSERT_EQ(vexfit_fit_create(VEXFIT_CONFORMAL, 1, static_cast<int32_t>(x1.size()), x1.data(), L, y1.data(), L,
                              x2.data(), L, y2.data(), L, 0, &fit, nullptr, nullptr),
            VEXFIT_OK);
  vexfit_correction* c = nullptr;
  ASSERT_EQ(vexfit_correction_create(fit, VEXFIT_CORRECTION_COLLOCATION, &c, nullptr), VEXFIT_OK);
  const std::vector<std::string> xy = lines(f.folder.file("xy.tra")), sk = lines(f.folder.file("xy_sk.tra"));
  ASSERT_EQ(xy.size(), 440u);
  long double largest = 0;
  for (std::size_t k = 0; k < xy.size(); ++k) {
    const std::vector<std::string> a = fields(xy[k]), b = fields(sk[k]);
    const auto& p = *std::find_if(p1.begin(), p1.end(), [&](const auto& q) { return q[0] == a[0]; });
    const long double x = std::stold(p[1]), y = std::stold(p[2]);
    long double X, Y, dx, dy;
    ASSERT_EQ(vexfit_correction_transform(c, 1, &x, 0, &y, 0, &X, 0, &Y, 0, &dx, 0, &dy, 0, nullptr, 0, 0, nullptr), VEXFIT_OK);
    EXPECT_EQ(a[1], fixed(X, 0, 4));
    EXPECT_EQ(a[3], fixed(dx, 0, 4)) << a[0];
    EXPECT_EQ(a[4], fixed(dy, 0, 4)) << a[0];
    EXPECT_EQ(b[1], fixed(X + dx, 0, 4));
    EXPECT_EQ(b[3], fixed(std::sqrt(dx * dx + dy * dy), 0, 4));
    largest = std::max(largest, std::fabs(dx));
  }
  EXPECT_GT(largest, 0.05L);  // a correlated distortion of 0.15 m: real corrections
  vexfit_correction_destroy(c);
  vexfit_fit_destroy(fit);
  const std::string protocol = f.utf8("Protokol.tra");
  EXPECT_NE(protocol.find("(bez korekt kolokacji)          kolokacja\r\n"), std::string::npos);
  EXPECT_NE(protocol.find("obliczone składowe korekt kolokacji dx, dy"), std::string::npos);
  EXPECT_EQ(protocol.find("Hausbrandt"), std::string::npos);
}

// The comparison: every correction with its leave-one-out figure, the
// excluded points as check points beside it, auto's choice said.
TEST(CorrectionRun, ComparisonWithCheckPointsAndTheChoiceOfAuto) {
  const NetworkFolder f(0, 2, 30);
  std::string exclude;
  for (int i = 40; i < 70; ++i) exclude += (exclude.empty() ? "" : ",") + f.names[static_cast<std::size_t>(i)];
  const NetworkFolder::Run r = f.run({"--correction", "auto", "--exclude", exclude});
  ASSERT_EQ(r.status, 0) << r.messages;
  EXPECT_NE(r.messages.find("Korekta wybrana sprawdzianem krzyżowym (--correction auto): "), std::string::npos);
  const std::vector<std::string> a = lines(f.utf8("Analiza.tra"));
  std::size_t at = 0;
  while (at < a.size() && a[at].find("KOREKTY PO TRANSFORMACJI") == std::string::npos) ++at;
  ASSERT_LT(at + 6, a.size());
  const char* const labels[] = {"brak", "Hausbrandt", "kolokacja", "TPS"};
  double loo[4], check[4];
  for (int k = 0; k < 4; ++k) {
    const std::vector<std::string> row = fields(a[at + 2 + k]);
    ASSERT_GE(row.size(), 5u) << a[at + 2 + k];
    EXPECT_EQ(row[0], labels[k]);
    loo[k] = std::stod(row[1]);
    EXPECT_EQ(row[2], "40");
    check[k] = std::stod(row[3]);
    EXPECT_EQ(row[4], "30");
  }
  // A correlated distortion: the choice is collocation or the spline, and
  // it is the smallest leave-one-out figure; the check points agree that
  // the corrections beat none.
  const std::string used = a[at + 6];
  EXPECT_TRUE(used.find("kolokacja (najmniejsze RMS LOO") != std::string::npos ||
              used.find("TPS (najmniejsze RMS LOO") != std::string::npos)
      << used;
  const int chosen = used.find("kolokacja") != std::string::npos ? 2 : 3;
  for (int k = 0; k < 4; ++k) EXPECT_LE(loo[chosen], loo[k]);
  EXPECT_LT(check[chosen], check[0]);
  EXPECT_LT(check[1], check[0]);
}

TEST(CorrectionRun, AutoOnWhiteNoiseDoesNotTakeHausbrandt) {
  const NetworkFolder f(2, 3);
  ASSERT_EQ(f.run({"--correction", "auto"}).status, 0);
  const std::string a = f.utf8("Analiza.tra");
  EXPECT_EQ(a.find("Użyta korekta: Hausbrandt"), std::string::npos);
  EXPECT_NE(a.find("Użyta korekta: "), std::string::npos);
}

// Collocation's mean errors: in Analiza.tra those of the control points
// (at their model positions) and of the check points beside the lengths of
// their discrepancies against the final coordinates of xy_sk.tra; with
// --mean-errors a line for every other transformed point in xy_sk1m.tra,
// whose Xk, Yk, dr are those of xy_sk1.tra; a later run without the option
// removes the file.
TEST(CorrectionRun, MeanErrorsOfCollocation) {
  const NetworkFolder f(0, 4, 12);
  std::string exclude;
  for (int i = 40; i < 52; ++i) exclude += (exclude.empty() ? "" : ",") + f.names[static_cast<std::size_t>(i)];
  ASSERT_EQ(f.run({"--correction", "collocation", "--exclude", exclude}).status, 0);
  EXPECT_FALSE(f.exists("xy_sk1m.tra"));
  const std::string without = f.utf8("Analiza.tra");
  ASSERT_EQ(f.run({"--correction", "collocation", "--mean-errors", "--exclude", exclude}).status, 0);
  const std::string file = f.folder.file("xy_sk1m.tra");
  const std::vector<std::string> m = lines(file), sk1 = lines(f.folder.file("xy_sk1.tra"));
  ASSERT_EQ(m.size(), 400u);
  ASSERT_EQ(sk1.size(), 400u);
  for (std::size_t k = 0; k < m.size(); ++k) {
    // The line of xy_sk1.tra and the mean error after it.
    ASSERT_EQ(m[k].substr(0, sk1[k].size()), sk1[k]);
    ASSERT_EQ(m[k].size(), sk1[k].size() + 9);
    const double mp = std::stod(m[k].substr(sk1[k].size()));
    EXPECT_GT(mp, 0.0);
    EXPECT_LT(mp, 0.5);
  }
  EXPECT_EQ(file.find('\n'), file.find("\r\n") + 1);
  const std::string a = f.utf8("Analiza.tra");
  // The file changes one line of Analiza.tra: where the other mean errors are.
  EXPECT_NE(without.find("opcja --mean-errors (plik xy_sk1m.tra)"), std::string::npos);
  EXPECT_NE(a.find("pozostałych punktów transformowanych: plik xy_sk1m.tra"), std::string::npos);

  // The sections: 40 control points, then the 12 check points.
  const std::vector<std::string> l = lines(a);
  const auto section = [&](const char* heading) {
    std::size_t at = 0;
    while (at < l.size() && l[at].find(heading) == std::string::npos) ++at;
    std::vector<std::vector<std::string>> rows;
    for (at += 2; at < l.size() && l[at].rfind("  mp - ", 0) != 0 && l[at].rfind(" B", 0) != 0; ++at)
      rows.push_back(fields(l[at]));
    return rows;
  };
  const auto controls = section("KOLOKACJI PUNKTÓW DOSTOSOWANIA");
  const auto checks = section("KOLOKACJI PUNKTÓW KONTROLNYCH");
  ASSERT_EQ(controls.size(), 40u);
  ASSERT_EQ(checks.size(), 12u);
  // Control points: the correction at a control point filters its
  // residual, and the mean error there is below the one of a new point
  // far from the others (the largest of xy_sk1m.tra).
  double largest = 0;
  for (const std::string& line : m) largest = std::max(largest, std::stod(fields(line).back()));
  for (const auto& r : controls) {
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0], f.names[static_cast<std::size_t>(&r - &controls[0])]);
    EXPECT_GT(std::stod(r[4]), 0.0);
    EXPECT_LT(std::stod(r[4]), largest);
  }
  // Check points: dr and v as the result files give them; each check
  // point's mean error the one xy_sk1m.tra gives it.
  std::map<std::string, std::vector<std::string>> final, known, inFile;
  for (const std::string& line : lines(f.folder.file("xy_sk.tra"))) final[fields(line)[0]] = fields(line);
  std::istringstream xy2(f.folder.file("xy2"));  // LF line ends
  for (std::string line; std::getline(xy2, line);) known[fields(line)[0]] = fields(line);
  for (const std::string& line : m) inFile[fields(line)[0]] = fields(line);
  for (std::size_t k = 0; k < checks.size(); ++k) {
    const auto& r = checks[k];
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r[0], f.names[40 + k]);
    const auto& x = final[r[0]];
    const auto& y = known[r[0]];
    EXPECT_EQ(r[3], x[3]) << r[0];  // dr
    const long double v = std::hypot(std::stold(y[1]) - std::stold(x[1]), std::stold(y[2]) - std::stold(x[2]));
    EXPECT_NEAR(std::stod(r[5]), static_cast<double>(v), 1.5e-4) << r[0];  // xy_sk.tra has 4 decimals
    EXPECT_EQ(r[4], inFile[r[0]].back()) << r[0];
  }
  // The new points are in xy_sk1m.tra only.
  EXPECT_EQ(a.find(fields(m.back())[0] + " "), std::string::npos);

  // On every core (the fits and the mean errors on threads of their own):
  // the same bytes.
  ASSERT_EQ(f.run({"--correction", "collocation", "--mean-errors", "--exclude", exclude}, 0).status, 0);
  EXPECT_EQ(f.folder.file("xy_sk1m.tra"), file);
  EXPECT_EQ(cp1250ToUtf8(f.folder.file("Analiza.tra")), a);
  ASSERT_EQ(f.run({}).status, 0);
  EXPECT_FALSE(f.exists("xy_sk1m.tra"));
}

// A named correction is fitted beside none and Hausbrandt only; its row
// is the one of a comparison of all (--compare-corrections, auto).
TEST(CorrectionRun, ANamedCorrectionIsComparedWithTheCheapOnes) {
  const NetworkFolder f(0, 7, 20);
  std::string exclude;
  for (int i = 40; i < 60; ++i) exclude += (exclude.empty() ? "" : ",") + f.names[static_cast<std::size_t>(i)];
  struct Table {
    std::vector<std::string> rows;
    bool note = false;  // the note on the corrections not compared
  };
  const auto table = [&](const std::vector<std::string>& args) {
    std::vector<std::string> all = args;
    all.insert(all.end(), {"--exclude", exclude});
    EXPECT_EQ(f.run(all).status, 0);
    const std::string text = f.utf8("Analiza.tra");
    const std::vector<std::string> a = lines(text);
    std::size_t at = 0;
    while (at < a.size() && a[at].find("KOREKTY PO TRANSFORMACJI") == std::string::npos) ++at;
    Table t;
    for (std::size_t k = 0; k < 4 && at + 2 + k < a.size(); ++k) t.rows.push_back(a[at + 2 + k]);
    t.note = text.find("nie porównano - wyznaczono tylko korektę wskazaną") != std::string::npos;
    return t;
  };
  const Table named = table({"--correction", "tps"});
  const Table all = table({"--correction", "tps", "--compare-corrections"});
  const Table chosen = table({"--correction", "auto"});
  ASSERT_EQ(named.rows.size(), 4u);
  ASSERT_EQ(all.rows.size(), 4u);
  EXPECT_EQ(named.rows[0], all.rows[0]);
  EXPECT_EQ(named.rows[1], all.rows[1]);
  EXPECT_EQ(named.rows[3], all.rows[3]);
  EXPECT_EQ(fields(named.rows[2]), (std::vector<std::string>{"kolokacja", "-", "-", "-", "-", "nie", "porównano"}));
  EXPECT_TRUE(named.note);
  // Compared: the figures and the constants of collocation.
  const std::vector<std::string> c = fields(all.rows[2]);
  ASSERT_GE(c.size(), 6u);
  EXPECT_EQ(c[2], "40");
  EXPECT_EQ(c[4], "20");
  EXPECT_FALSE(all.note);
  EXPECT_EQ(all.rows, chosen.rows);
}

TEST(CorrectionRun, WarningsWhenACorrectionOrItsFileCannotBeHad) {
  // The spline gives no mean errors: no file, a warning.
  const NetworkFolder f(0, 5);
  NetworkFolder::Run r = f.run({"--correction", "tps", "--mean-errors"});
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.messages.find("Nie zapisano pliku xy_sk1m.tra"), std::string::npos);
  EXPECT_FALSE(f.exists("xy_sk1m.tra"));
  // Control points on a line: no spline; the run goes on with Hausbrandt
  // and says so (the protocol too).
  WorkFolder line;
  std::string xy1, xy2;
  for (int i = 0; i < 12; ++i) {
    xy1 += "L" + std::to_string(i) + " " + std::to_string(1000 + 100 * i) + ".000 " + std::to_string(2000 + 50 * i) + ".000\n";
    xy2 += "L" + std::to_string(i) + " " + std::to_string(5751000 + 100 * i) + "." + std::to_string(100 + 7 * (i % 3)) + " " +
           std::to_string(7452000 + 50 * i) + "." + std::to_string(200 + 5 * (i % 4)) + "\n";
  }
  xy1 += "N1 1500.000 2600.000\n";
  line.put("xy1", xy1);
  line.put("xy2", xy2);
  std::vector<std::string> args{"--run", "--folder", line.path().string(), "--correction", "tps"};
  const CommandLine cl = parseCommandLine(args);
  std::ostringstream out, err;
  EXPECT_EQ(runHeadless(*cl.folder, cl.settings, 1, out, err, {}, cl.diagnosis, cl.correction), 0);
  EXPECT_NE(err.str().find("Korekty TPS nie wyznaczono"), std::string::npos) << err.str();
  EXPECT_NE(cp1250ToUtf8(line.file("Protokol.tra")).find("(bez korekt Hausbrandta)"), std::string::npos);
}

// The saved transformation records the correction and its constants, and
// --apply on xy1 gives every point the final coordinates of xy_sk.tra.
TEST(CorrectionRun, SavedCorrectionIsWhatApplyUses) {
  for (const char* kind : {"collocation", "tps", "none"}) {
    SCOPED_TRACE(kind);
    const NetworkFolder f(0, 6);
    const std::string json = (f.folder.path() / "t.json").string();
    const NetworkFolder::Run r = f.run({"--correction", kind, "--save", json});
    ASSERT_EQ(r.status, 0) << r.messages;
    const SavedFit saved = loadSavedFit(json);
    EXPECT_TRUE(saved.correction.recorded);
    EXPECT_EQ(saved.correction.kind, std::string(kind) == "collocation" ? 2 : std::string(kind) == "tps" ? 3 : 0);
    EXPECT_NE(f.folder.file("t.json").find("\"version\": 2"), std::string::npos);
    const std::string out = (f.folder.path() / "applied.txt").string();
    const CommandLine cl = parseCommandLine({"--apply", json, "--in", (f.folder.path() / "xy1").string(), "--out", out,
                                             "--quiet", "--threads", "3"});
    ASSERT_EQ(cl.action, CommandLine::Action::Apply) << cl.error;
    std::ostringstream o, e;
    ASSERT_EQ(runApply(cl, o, e), 0) << e.str();
    std::istringstream applied(testing_support::readFile(out));
    std::map<std::string, std::vector<std::string>> final;
    for (const std::string& l : lines(f.folder.file("xy_sk.tra"))) {
      const std::vector<std::string> w = fields(l);
      final[w[0]] = w;
    }
    std::size_t count = 0;
    for (std::string l; std::getline(applied, l); ++count) {
      const std::vector<std::string> w = fields(l);
      ASSERT_EQ(w.size(), 3u) << l;
      EXPECT_EQ(w[1], final[w[0]][1]) << w[0];
      EXPECT_EQ(w[2], final[w[0]][2]) << w[0];
    }
    EXPECT_EQ(count, 440u);
  }
  // A run without --correction saves version 1 without the member.
  const NetworkFolder f(0, 6);
  const std::string json = (f.folder.path() / "plain.json").string();
  ASSERT_EQ(f.run({"--save", json}).status, 0);
  EXPECT_FALSE(loadSavedFit(json).correction.recorded);
  EXPECT_EQ(f.folder.file("plain.json").find("correction"), std::string::npos);
}

// Three control points: without any one of them the similarity is fitted
// exactly by the other two, every correction predicts the same zero, and
// the figures differ by rounding alone: auto takes no correction.
TEST(CorrectionRun, AutoTakesTheSimplerOfEqualFigures) {
  WorkFolder f;
  f.put("xy1", "A 100.00 100.00\nB 900.00 150.00\nC 500.00 800.00\nD 400.00 400.00\n");
  f.put("xy2", "A 5000100.010 6000100.020\nB 5000899.980 6000150.010\nC 5000500.020 6000799.990\n");
  const CommandLine cl = parseCommandLine({"--run", "--folder", f.path().string(), "--correction", "auto"});
  std::ostringstream out, err;
  ASSERT_EQ(runHeadless(*cl.folder, cl.settings, 1, out, err, {}, cl.diagnosis, cl.correction), 0) << err.str();
  const std::string a = cp1250ToUtf8(f.file("Analiza.tra"));
  EXPECT_NE(a.find("Użyta korekta: brak (najmniejsze RMS LOO"), std::string::npos);
  EXPECT_NE(a.find("TPS                  -       -          -       -  nie wyznaczono: wymaga co najmniej 4"),
            std::string::npos);
}

TEST(CorrectionRun, CommandLine) {
  const struct {
    std::vector<std::string> args;
    bool ok;
  } cases[] = {
      {{"--run", "--correction", "auto"}, true},
      {{"--run", "--correction", "collocation", "--mean-errors"}, true},
      {{"--run", "--correction", "kriging"}, false},
      {{"--run", "--correction"}, false},
      {{"--run", "--mean-errors"}, false},
      {{"--correction", "tps"}, false},
      {{"--run", "--correction", "tps", "--compare-corrections"}, true},
      {{"--run", "--compare-corrections"}, false},
  };
  for (const auto& c : cases) {
    const CommandLine cl = parseCommandLine(c.args);
    EXPECT_EQ(cl.action == CommandLine::Action::Run, c.ok) << c.args.back() << " " << cl.error;
  }
  const CommandLine cl = parseCommandLine({"--run", "--correction", "tps"});
  EXPECT_TRUE(cl.correction.given);
  EXPECT_EQ(cl.correction.choice, CorrectionChoice::ThinPlateSpline);
}

}  // namespace
}  // namespace tp
