#include "apply/control_point_exports.h"

#include <cmath>

#include "apply/affine_form.h"
#include "apply/apply_error.h"
#include "apply/model_pipeline.h"
#include "text/coordinate_text.h"

namespace tp {

namespace {

// The primary point as GDAL's (x, y): (column, row) or (east, north).
void sourceXY(const SavedControlPoint& p, PrimaryAxes axes, long double& x, long double& y) {
  if (axes == PrimaryAxes::Pixels) {
    x = p.x1;
    y = p.y1;
  } else {
    x = p.y1;
    y = p.x1;
  }
}

// A name as a comment shows it: control characters (a line end above all)
// would end the comment.
std::string commentText(const std::string& name) {
  std::string s;
  for (unsigned char c : name) s += c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c);
  return s;
}

}  // namespace

std::string gcpOptionFile(const SavedFit& fit, PrimaryAxes axes) {
  std::string s = "# Punkty dostosowania transformacji płaskiej (" + std::to_string(fit.points.size()) +
                  "): -gcp " + (axes == PrimaryAxes::Pixels ? "kolumna wiersz" : "y1 x1") +
                  " Y X (wschód, północ)\n# Użycie: gdal_translate --optfile PLIK ..., gdaltransform --optfile PLIK\n";
  for (const SavedControlPoint& p : fit.points) {
    long double sx = 0, sy = 0;
    sourceXY(p, axes, sx, sy);
    s += "# " + commentText(p.name) + "\n-gcp " + doubleText(sx) + " " + doubleText(sy) + " " + doubleText(p.y2) + " " +
         doubleText(p.x2) + "\n";
  }
  return s;
}

std::string qgisPointsFile(const SavedFit& fit, PrimaryAxes axes, const std::string& crsWkt) {
  std::string s;
  if (!crsWkt.empty()) s += "#CRS: " + crsWkt + "\n";
  s += "mapX,mapY,sourceX,sourceY,enable,dX,dY,residual\n";
  for (const SavedControlPoint& p : fit.points) {
    long double sx = 0, sy = 0;
    sourceXY(p, axes, sx, sy);
    if (axes == PrimaryAxes::Pixels) sy = -sy;
    s += doubleText(p.y2) + "," + doubleText(p.x2) + "," + doubleText(sx) + "," + doubleText(sy) + ",1,0,0,0\n";
  }
  return s;
}

WorldFile parseWorldFile(const std::string& text, const std::string& shownPath) {
  WorldFile w{};
  std::size_t count = 0, pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
    if (line.empty()) {
      if (pos >= text.size()) break;
      throw ApplyError("plik georeferencji " + shownPath + ": pusty wiersz " + std::to_string(count + 1), 2);
    }
    long double v = 0;
    if (count >= 6) throw ApplyError("plik georeferencji " + shownPath + " ma więcej niż sześć wierszy", 2);
    // Other programs read the values as doubles.
    if (!ParseCoordinate(line, v) || !std::isfinite(static_cast<double>(v)))
      throw ApplyError("plik georeferencji " + shownPath + ": wiersz " + std::to_string(count + 1) + " nie jest liczbą", 2);
    w[count++] = v;
  }
  if (count != 6)
    throw ApplyError("plik georeferencji " + shownPath + " ma " + std::to_string(count) + " wierszy zamiast sześciu", 2);
  // In double, as GDAL inverts it.
  const double det = static_cast<double>(w[0]) * static_cast<double>(w[3]) - static_cast<double>(w[1]) * static_cast<double>(w[2]);
  if (det == 0 || !std::isfinite(det))
    throw ApplyError("plik georeferencji " + shownPath + " nie określa położenia pikseli (wyznacznik równy zeru)", 2);
  return w;
}

WorldFile worldFileOf(const SavedFit& fit, PrimaryAxes axes, const std::optional<WorldFile>& source) {
  const std::optional<AffineForm> t = affineForm(fit);
  if (!t)
    throw ApplyError("plik georeferencji opisuje tylko przekształcenie afiniczne; model stopnia " +
                         std::to_string(fit.degree) + " nim nie jest (użyj potoku PROJ albo listy GCP)",
                     2);
  WorldFile w{};
  if (axes == PrimaryAxes::Pixels) {
    if (source)
      throw ApplyError("współrzędne pierwotne to piksele: plik georeferencji rastra źródłowego nie jest potrzebny", 2);
    // x = col + 1/2, y = row + 1/2.
    w[0] = t->s21;
    w[1] = t->s11;
    w[2] = t->s22;
    w[3] = t->s12;
    w[4] = t->yoff + (t->s21 + t->s22) / 2;
    w[5] = t->xoff + (t->s11 + t->s12) / 2;
    return w;
  }
  if (!source)
    throw ApplyError("współrzędne pierwotne to układ odniesienia: potrzebny plik georeferencji rastra w tym układzie", 2);
  // y = A0 col + B0 row + C0 (east), x = D0 col + E0 row + F0 (north).
  const long double A0 = (*source)[0], D0 = (*source)[1], B0 = (*source)[2], E0 = (*source)[3], C0 = (*source)[4],
                    F0 = (*source)[5];
  w[0] = t->s21 * D0 + t->s22 * A0;
  w[1] = t->s11 * D0 + t->s12 * A0;
  w[2] = t->s21 * E0 + t->s22 * B0;
  w[3] = t->s11 * E0 + t->s12 * B0;
  w[4] = t->yoff + t->s21 * F0 + t->s22 * C0;
  w[5] = t->xoff + t->s11 * F0 + t->s12 * C0;
  return w;
}

std::string worldFileText(const WorldFile& w) {
  std::string s;
  for (long double v : w) {
    if (!std::isfinite(static_cast<double>(v)))
      throw ApplyError("wartość pliku georeferencji wykracza poza zakres liczb podwójnej precyzji", 2);
    s += doubleText(v) + "\n";
  }
  return s;
}

}  // namespace tp
