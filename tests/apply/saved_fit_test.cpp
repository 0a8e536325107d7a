// The saved transformation: a run's fit survives the JSON file bit for bit
// and transforms every point of the run exactly as the run did; the loader
// refuses each kind of broken file with its own message.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "apply/apply_error.h"
#include "apply/saved_fit_json.h"
#include "apply/transformation.h"
#include "apply_fixtures.h"
#include "results/point_entry.h"
#include "vexfit2.h"

namespace tp {
namespace {

using testsupport::sameBits;
using testsupport::TempFolder;

void expectSameFit(const SavedFit& a, const SavedFit& b) {
  EXPECT_EQ(a.model, b.model);
  EXPECT_EQ(a.degree, b.degree);
  EXPECT_EQ(a.decimals, b.decimals);
  EXPECT_EQ(a.unknowns, b.unknowns);
  for (auto [x, y] : {std::pair{a.scale, b.scale}, {a.xo, b.xo}, {a.yo, b.yo}, {a.Xo, b.Xo}, {a.Yo, b.Yo},
                      {a.sumOfSquares, b.sumOfSquares}, {a.m0, b.m0}})
    EXPECT_TRUE(sameBits(x, y)) << static_cast<double>(x);
  ASSERT_EQ(a.coefficients.size(), b.coefficients.size());
  for (std::size_t k = 0; k < a.coefficients.size(); ++k) {
    EXPECT_TRUE(sameBits(a.coefficients[k], b.coefficients[k])) << k;
    EXPECT_TRUE(sameBits(a.cofactors[k], b.cofactors[k])) << k;
    EXPECT_TRUE(sameBits(a.meanErrors[k], b.meanErrors[k])) << k;
  }
  ASSERT_EQ(a.points.size(), b.points.size());
  for (std::size_t i = 0; i < a.points.size(); ++i) {
    const SavedControlPoint &p = a.points[i], &q = b.points[i];
    EXPECT_EQ(p.name, q.name);
    EXPECT_TRUE(sameBits(p.x1, q.x1) && sameBits(p.y1, q.y1) && sameBits(p.x2, q.x2) && sameBits(p.y2, q.y2) &&
                sameBits(p.vx, q.vx) && sameBits(p.vy, q.vy))
        << p.name;
  }
  EXPECT_EQ(a.xy1Sha256, b.xy1Sha256);
  EXPECT_EQ(a.sourceCrs, b.sourceCrs);
  EXPECT_EQ(a.targetCrs, b.targetCrs);
}

TEST(SavedFit, RoundTripOfTheExamplesTransformsEveryPointAsTheRun) {
  const RunSettings cases[] = {{1, 1, 4}, {1, 4, 3}, {2, 2, 4}, {3, 1, 2}};
  RunWorkspace ws;
  for (const char* example : {"powiat", "bledy"})
    for (const RunSettings& settings : cases) {
      SCOPED_TRACE(testing::Message() << example << " model " << settings.model << " degree " << settings.degree);
      TempFolder folder("apply-roundtrip");
      SavedFit fit = testsupport::runExample(example, folder, settings, ws);
      ASSERT_GE(fit.unknowns, 0) << "the run recorded no fit";
      fit.targetCrs = "EPSG:2177";
      const std::string path = folder.file("t.json");
      writeSavedFit(fit, path);
      const SavedFit loaded = loadSavedFit(path);
      expectSameFit(fit, loaded);

      // Every point of the run, through the run's own fit of its control
      // points (made again on the tables the run left) and through the
      // reloaded transformation.
      PointTables& t = ws.tables;
      const SettledSettings runSettings = settleSettings(settings);
      FitResult fr;
      FitControlPoints(t, runSettings, fr);
      ASSERT_EQ(fr.status, VEXFIT_OK);
      ASSERT_TRUE(sameBits(fr.scale, fit.scale) && sameBits(fr.Xo, fit.Xo) && sameBits(fr.sumOfSquares, fit.sumOfSquares));
      const PointTransformer entry(t, runSettings, fr);
      const Transformation reloaded(loaded);
      ASSERT_GT(t.transformCount, t.controlCount);
      for (std::int32_t i = 1; i <= t.transformCount; ++i) {
        if (t.transform.invalid[i] != 0) continue;  // the run transforms no invalid text
        const TransformedPoint p = entry(i);
        long double X, Y, MX, MY;
        reloaded.transform(1, &t.transform.x[i], &t.transform.y[i], &X, &Y, nullptr, nullptr, true);
        reloaded.transform(1, &t.transform.x[i], &t.transform.y[i], &MX, &MY, nullptr, nullptr, false);
        ASSERT_TRUE(sameBits(X, p.Xk) && sameBits(Y, p.Yk) && sameBits(MX, p.X) && sameBits(MY, p.Y)) << "row " << i;
      }
    }
}

TEST(SavedFit, ExactTextsGiveBackEvery80BitValue) {
  const long double values[] = {0.0L, -0.0L, 1.0L / 3, 5750380.21176L, 1e-300L, -7.123456789012345678e12L,
                                std::numeric_limits<long double>::denorm_min(),
                                std::numeric_limits<long double>::max(), std::nextafter(1.0L, 2.0L)};
  for (long double v : values) {
    SavedFit f = testsupport::shiftFit();
    f.xo = v;
    const SavedFit back = parseSavedFitStructure(savedFitJson(f));
    EXPECT_TRUE(sameBits(back.xo, v)) << exactText(v);
  }
}

TEST(SavedFit, LoaderRefusesEveryKindOfBrokenFile) {
  using nlohmann::json;
  const json good = json::parse(savedFitJson(testsupport::shiftFit()));
  struct Case {
    const char* expected;  // a piece of the message
    void (*change)(json&);
  } cases[] = {
      {"nieznany format", [](json& j) { j["format"] = "inny"; }},
      {"wersja formatu 4", [](json& j) { j["version"] = 4; }},
      {"brak pola correction", [](json& j) { j["version"] = 2; }},
      {"pole correction w pliku wersji 1", [](json& j) { j["correction"] = {{"kind", "tps"}}; }},
      {"brak pola conversion", [](json& j) { j["version"] = 3; }},
      {"pole conversion w pliku wersji 1", [](json& j) { j["conversion"] = {{"pipeline", "+proj=noop"}}; }},
      {"brak pola centring.xo_exact", [](json& j) { j["centring"].erase("xo_exact"); }},
      {"brak pola control_points", [](json& j) { j.erase("control_points"); }},
      {"nie jest skończoną liczbą", [](json& j) { j["centring"]["xo_exact"] = "nan"; }},
      {"nie jest skończoną liczbą", [](json& j) { j["coefficients"][2]["value_exact"] = "1e5000"; }},
      {"nie jest tekstem", [](json& j) { j["centring"]["Xo_exact"] = 1000; }},
      {"nie zgadza się", [](json& j) { j["centring"]["Xo"] = 1000.5; }},
      {"liczba współczynników 3", [](json& j) { j["coefficients"].erase(3); }},
      {"powinien być a[0]", [](json& j) { j["coefficients"][0]["name"] = "b[0]"; }},
      {"control_points.count = 3", [](json& j) { j["control_points"]["count"] = 3; }},
      {"spoza zakresu", [](json& j) { j["model"]["id"] = 4; }},
      {"nie jest liczbą całkowitą", [](json& j) { j["model"]["degree"] = "1"; }},
      {"niewiadomych", [](json& j) { j["model"]["unknowns"] = 6; }},
      {"model.redundancy", [](json& j) { j["model"]["redundancy"] = 7; }},
      {"izometryczny", [](json& j) { j["model"]["id"] = 3; j["model"]["degree"] = 2; }},
      {"dodatnia", [](json& j) { j["centring"]["scale"] = 0.0; j["centring"]["scale_exact"] = "0"; }},
      {"SHA-256", [](json& j) { j["inputs"]["xy1_sha256"] = "xyz"; }},
      {"nie jest obiektem", [](json& j) { j["crs"] = 5; }},
      {"za mało punktów", [](json& j) {
         j["control_points"]["points"].erase(1);
         j["control_points"]["count"] = 1;
         j["model"]["redundancy"] = -2;
       }},
  };
  for (const Case& c : cases) {
    json j = good;
    c.change(j);
    try {
      parseSavedFit(j.dump());
      ADD_FAILURE() << "accepted, expected: " << c.expected;
    } catch (const ApplyError& e) {
      EXPECT_EQ(e.exitStatus(), 2);
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
  for (const char* text : {"", "{", "[1,2]", "\"x\"", "{\"format\": 1}"}) {
    EXPECT_THROW(parseSavedFit(text), ApplyError) << text;
  }
}

// A file edited after it was saved: each change gives another
// transformation, and the loader, which fits the saved control points
// again, refuses it naming what disagrees.
TEST(SavedFit, AFileEditedByHandIsRefused) {
  RunWorkspace ws;
  TempFolder folder("apply-edited");
  const SavedFit fit = testsupport::runExample("powiat", folder, {1, 1, 4}, ws);  // 4 unknowns
  ASSERT_GE(fit.points.size(), 6u);
  using nlohmann::json;
  const json good = json::parse(savedFitJson(fit));
  EXPECT_NO_THROW(parseSavedFit(good.dump()));
  const auto setReal = [](json& o, const char* name, long double v) {
    o[name] = static_cast<double>(v);
    o[std::string(name) + "_exact"] = exactText(v);
  };
  struct Case {
    const char* expected;
    std::function<void(json&)> change;
  } cases[] = {
      {"odchyłka vx punktu", [&](json& j) {
         json& p = j["control_points"]["points"][2];
         setReal(p, "vx", fit.points[2].vx + 0.001L);
       }},
      {"", [&](json& j) {  // a control coordinate moved by 1 mm
         json& p = j["control_points"]["points"][3];
         setReal(p, "x2", fit.points[3].x2 + 0.001L);
       }},
      {"", [&](json& j) {  // two points kept of all, counts made to agree
         json& points = j["control_points"]["points"];
         points.erase(points.begin() + 2, points.end());
         j["control_points"]["count"] = 2;
         j["model"]["redundancy"] = 4 - fit.unknowns;
       }},
      {"współczynnik a[1]", [&](json& j) { setReal(j["coefficients"][2], "value", fit.coefficients[2] * 1.000001L); }},
      {"accuracy.m0", [&](json& j) { setReal(j["accuracy"], "m0", fit.m0 * 2); }},
  };
  for (const Case& c : cases) {
    json j = good;
    c.change(j);
    try {
      parseSavedFit(j.dump());
      ADD_FAILURE() << "accepted: " << c.expected;
    } catch (const ApplyError& e) {
      EXPECT_EQ(e.exitStatus(), 2);
      EXPECT_NE(std::string(e.what()).find("niespójny plik transformacji"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
}

// Hostile JSON is refused before it costs memory: 50 MB of "[" and a
// million numbers in a child whose address space is 1 GB (without the
// limit under AddressSanitizer).
TEST(SavedFit, DeepOrHugeJsonIsRefusedWithinBoundedMemory) {
  const struct {
    std::string text;
    const char* expected;
  } cases[] = {{std::string(50 << 20, '['), "zagnieżdżenie"},
               {"{\"format\": [" + [] {
                  std::string s;
                  for (int i = 0; i < 1000000; ++i) s += "1,";
                  return s;
                }() + "1]}",
                "wartości"}};
  for (const auto& c : cases) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
#if !defined(__SANITIZE_ADDRESS__)  // AddressSanitizer reserves more address space than this
      rlimit limit{1ul << 30, 1ul << 30};
      setrlimit(RLIMIT_AS, &limit);
#endif
      int code = 0;
      try {
        parseSavedFit(c.text);
        code = 1;
      } catch (const ApplyError& e) {
        code = std::string(e.what()).find(c.expected) != std::string::npos ? 0 : 2;
      } catch (const std::bad_alloc&) {
        code = 3;
      }
      _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << c.expected << " (1 accepted, 2 another message, 3 out of memory)";
  }
}

TEST(SavedFit, UnreadableFileIsAFileError) {
  TempFolder folder("apply-load");
  for (const std::string& path : {folder.file("brak.json"), folder.path().string()}) {
    try {
      loadSavedFit(path);
      ADD_FAILURE() << path;
    } catch (const ApplyError& e) {
      EXPECT_EQ(e.exitStatus(), 3) << e.what();
    }
  }
}

}  // namespace
}  // namespace tp
