// The labels of a DXF drawing (TEXT, MTEXT) through --apply: the output
// DXF, read back with GDAL, has every text turned and scaled as the map
// under it, against the transformation of the label's point and of points
// a millimetre along and across its baseline (an independent finite
// difference through the transformation itself); the other parts of the style stay as they
// were; circles and arcs come out as polylines whose every vertex went
// through the transformation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <regex>
#include <sstream>
#include <utility>
#include <vector>
#include <string>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "apply/apply_job.h"
#include "apply/ogr/label_text.h"
#include "apply/saved_fit_json.h"
#include "apply/transformation.h"
#include "apply_fixtures.h"

namespace tp {
namespace {

using testsupport::TempFolder;

constexpr double kPi = 3.14159265358979323846;

struct Silent : Progress {
  void update(std::uint64_t, std::uint64_t, std::uint64_t) override {}
};

// A drawing near the example's control points (GDAL's east, north): a
// TEXT at 30 degrees 2.5 m high, an MTEXT at -15 degrees 1.5 m high, a
// circle and an arc.
std::string drawing() {
  std::string s = "  0\nSECTION\n  2\nENTITIES\n";
  auto text = [&](const char* kind, double e, double n, double h, double a, const char* t) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "  0\n%s\n  8\nOPISY\n 10\n%.3f\n 20\n%.3f\n 30\n0.0\n 40\n%.3f\n  1\n%s\n 50\n%.3f\n",
                  kind, e, n, h, t, a);
    s += buf;
  };
  text("TEXT", 3414.42, 3045.80, 2.5, 30, "Dz. 123/4");
  text("MTEXT", 2226.94, 3337.30, 1.5, -15, "Ulica Dluga");
  s += "  0\nCIRCLE\n  8\nGRANICE\n 10\n3067.38\n 20\n4613.13\n 30\n0.0\n 40\n5.0\n";
  s += "  0\nARC\n  8\nGRANICE\n 10\n3067.38\n 20\n4613.13\n 30\n0.0\n 40\n8.0\n 50\n0.0\n 51\n90.0\n";
  s += "  0\nENDSEC\n  0\nEOF\n";
  return s;
}

double param(const std::string& style, const char* name) {
  const std::regex r(std::string("[(,]") + name + ":(-?[0-9.eE+-]+)");
  std::smatch m;
  if (!std::regex_search(style, m, r)) return NAN;
  return std::stod(m[1]);
}

// The angle (group 50) and height (group 40) of every text entity of a
// DXF file, in order, as a CAD program reads them (GDAL's reader gives
// them with three digits only).
std::vector<std::pair<double, double>> dxfTexts(const std::string& dxf) {
  std::vector<std::pair<double, double>> texts;
  std::istringstream in(dxf);
  std::string code, value;
  bool inText = false;
  std::pair<double, double> current{0, 0};
  while (std::getline(in, code) && std::getline(in, value)) {
    const int c = std::stoi(code);
    if (!value.empty() && value.back() == '\r') value.pop_back();
    if (c == 0) {
      if (inText) texts.push_back(current);
      inText = value == "TEXT" || value == "MTEXT";
      current = {0, 0};
    } else if (inText && c == 50) {
      current.first = std::stod(value);
    } else if (inText && c == 40) {
      current.second = std::stod(value);
    }
  }
  return texts;
}

// The label's angle and size as the list path gives them: the point and
// points 1 mm along and across its baseline transformed by the saved
// transformation (surveyors' axes), the new baseline's direction and the
// distance of the new up vector from it.
void expected(const Transformation& t, double east, double north, double angle, double size, double& a2,
              double& s2) {
  const double h = 1e-3, r = angle * kPi / 180;
  const long double x[3] = {north, north + h * std::sin(r), north + h * std::cos(r)};
  const long double y[3] = {east, east + h * std::cos(r), east - h * std::sin(r)};
  long double X[3], Y[3];
  t.transform(3, x, y, X, Y, nullptr, nullptr, true);
  const double de = static_cast<double>(Y[1] - Y[0]), dn = static_cast<double>(X[1] - X[0]);
  const double ue = static_cast<double>(Y[2] - Y[0]), un = static_cast<double>(X[2] - X[0]);
  a2 = std::atan2(dn, de) * 180 / kPi;
  s2 = size * std::fabs(de * un - dn * ue) / (std::hypot(de, dn) * h);
}

TEST(DxfLabels, TurnAndScaleWithTheMapUnderThem) {
  for (const int model : {1, 2}) {
    TempFolder f("dxf-labels");
    RunWorkspace ws;
    const SavedFit fit = testsupport::runExample("powiat", f, RunSettings{model, model == 1 ? 1 : 2, 4}, ws);
    writeSavedFit(fit, f.file("t.json"));
    f.write("mapa.dxf", drawing());
    ApplyRequest r;
    r.transformation = f.file("t.json");
    r.in = f.file("mapa.dxf");
    r.out = f.file("wynik.dxf");
    Silent quiet;
    const ApplyOutcome o = runApplyJob(r, quiet);
    ASSERT_LE(o.status, 1) << (o.problems.empty() ? "" : o.problems[0]);
    const Transformation t(fit);

    GDALAllRegister();
    GDALDataset* in = GDALDataset::Open(f.file("mapa.dxf").c_str(), GDAL_OF_VECTOR);
    GDALDataset* out = GDALDataset::Open(f.file("wynik.dxf").c_str(), GDAL_OF_VECTOR);
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    OGRLayer* li = in->GetLayer(0);
    OGRLayer* lo = out->GetLayer(0);
    const std::vector<std::pair<double, double>> written = dxfTexts(f.read("wynik.dxf"));
    ASSERT_EQ(written.size(), 2u);
    int labels = 0, curves = 0;
    for (;;) {
      OGRFeature* a = li->GetNextFeature();
      OGRFeature* b = lo->GetNextFeature();
      if (!a || !b) {
        EXPECT_EQ(a, b) << "feature counts differ";
        OGRFeature::DestroyFeature(a);
        OGRFeature::DestroyFeature(b);
        break;
      }
      const std::string sa = a->GetStyleString() ? a->GetStyleString() : "";
      const std::string sb = b->GetStyleString() ? b->GetStyleString() : "";
      if (sa.rfind("LABEL(", 0) == 0) {
        const auto* p = a->GetGeometryRef()->toPoint();
        double angle = 0, size = 0;
        expected(t, p->getX(), p->getY(), param(sa, "a"), param(sa, "s"), angle, size);
        const auto [writtenAngle, writtenSize] = written[static_cast<std::size_t>(labels++)];
        // The program's derivative takes a step of 1 m, this one of 1 mm:
        // where the Hausbrandt correction bends (the MTEXT stands on a
        // control point) the two differ by 1e-5 degree and 2e-7 of the size.
        EXPECT_NEAR(writtenAngle, angle, 1e-4) << sb << " model " << model;
        EXPECT_NEAR(writtenSize, size, 1e-6 * size) << sb << " model " << model;
        // GDAL reads the same text, font and colour back.
        EXPECT_NE(sb.find("f:\"Arial\""), std::string::npos) << sb;
        EXPECT_NE(sb.find("c:#000000"), std::string::npos) << sb;
        EXPECT_STREQ(a->GetFieldAsString("Text"), b->GetFieldAsString("Text"));
        if (model == 1) {
          EXPECT_GT(std::fabs(writtenAngle - param(sa, "a")), 1) << "the model turns the map";
        }
      } else {
        ++curves;
        const auto* la = a->GetGeometryRef()->toLineString();
        const auto* lb = b->GetGeometryRef()->toLineString();
        ASSERT_EQ(la->getNumPoints(), lb->getNumPoints());
        for (int i = 0; i < la->getNumPoints(); ++i) {
          const long double x = la->getY(i), y = la->getX(i);
          long double X, Y;
          t.transform(1, &x, &y, &X, &Y, nullptr, nullptr, true);
          EXPECT_NEAR(lb->getX(i), static_cast<double>(Y), 1e-7);
          EXPECT_NEAR(lb->getY(i), static_cast<double>(X), 1e-7);
        }
      }
      OGRFeature::DestroyFeature(a);
      OGRFeature::DestroyFeature(b);
    }
    EXPECT_EQ(labels, 2);
    EXPECT_EQ(curves, 2);
    GDALClose(in);
    GDALClose(out);
  }
}

// The style's other parts stay byte for byte; a size in paper units and
// a style without a label are left alone; ground offsets turn with the
// label.  (A quarter turn with the scale 2: x' = -2 y, y' = 2 x.)
TEST(DxfLabels, OnlyTheLabelsGeometryChanges) {
  using ogr::transformedLabelStyle;
  EXPECT_EQ(transformedLabelStyle(R"s(PEN(c:#ff0000,w:2pt);LABEL(f:"A, B",t:"x;y(z)",a:0,s:2.5g,c:#000000,p:7))s", 0,
                                  -2, 2, 0),
            R"s(PEN(c:#ff0000,w:2pt);LABEL(f:"A, B",t:"x;y(z)",a:90,s:5g,c:#000000,p:7))s");
  EXPECT_EQ(transformedLabelStyle(R"s(LABEL(t:"a",s:12pt))s", 0, -2, 2, 0), R"s(LABEL(t:"a",s:12pt,a:90))s");
  EXPECT_EQ(transformedLabelStyle(R"s(LABEL(t:"a",a:0,dx:1g,dy:0g))s", 0, -2, 2, 0), R"s(LABEL(t:"a",a:90,dx:0g,dy:2g))s");
  EXPECT_EQ(transformedLabelStyle("PEN(c:#000000)", 0, -2, 2, 0), "PEN(c:#000000)");
  // A shear: the baseline along x keeps its direction, the text's height
  // is the distance of the new top from it.
  EXPECT_EQ(transformedLabelStyle(R"s(LABEL(t:"a",a:0,s:1g))s", 1, 1, 0, 1), R"s(LABEL(t:"a",a:0,s:1g))s");
}

}  // namespace
}  // namespace tp
