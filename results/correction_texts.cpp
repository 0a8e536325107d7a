#include "results/correction_texts.h"

#include <cmath>

#include "points/name_field.h"
#include "text/cp1250.h"
#include "text/field_formats.h"

namespace tp {

namespace {

std::string padRight(std::string s, std::size_t width) {
  // Widths in characters of the Windows-1250 text (one byte each).
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

std::string right(const std::string& s, std::size_t width) {
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

void line(std::string& out, std::string_view utf8) {
  out += utf8ToCp1250(utf8);
  out += "\r\n";
}

// Collocation's or the spline's constants as the table shows them.
std::string constants(const CorrectionFigure& f, int d) {
  const vexfit_correction_params& p = f.params;
  if (f.kind == VEXFIT_CORRECTION_COLLOCATION) {
    if (!(p.c0 > 0)) return "brak skorelowanego sygnału w odchyłkach: korekty zerowe";
    const std::string family = p.covariance == VEXFIT_COVARIANCE_GAUSSIAN ? "funkcja Gaussa" : "funkcja wykładnicza";
    return family + ": sqrt(C0) = " + fixed(std::sqrt(p.c0), 0, d) + " m, L = " + fixed(p.length, 0, 1) +
           " m, sigma = " + fixed(std::sqrt(p.noise), 0, d) + " m";
  }
  if (f.kind == VEXFIT_CORRECTION_TPS)
    return "rho =" + scientific(p.smoothing) + ", h = " + fixed(p.normalising_distance, 0, 1) +
           " m, liczba parametrów = " + fixed(p.degrees_of_freedom, 0, 1);
  return "";
}

}  // namespace

std::string listingHeaderLine2(std::int32_t kind) {
  if (kind == VEXFIT_CORRECTION_HAUSBRANDT)
    return "                                  (pierwotne)   (bez korekt Hausbrandta)      Hausbrandta";
  const std::string word = kind == VEXFIT_CORRECTION_NONE ? "(brak)" : correctionLabel(kind);
  const std::string left = std::string(34, ' ') + "(pierwotne)   (bez " + correctionGenitive(kind) + ")";
  // The name ends in column 89, under "korekty".
  const std::size_t width = 89 - word.size();
  return padRight(left, width) + word;
}

std::vector<std::string> resultFileDescription(std::int32_t kind) {
  if (kind == VEXFIT_CORRECTION_HAUSBRANDT)
    return {" xy.tra     - współrzędne po transformacji (bez korekt Hausbrandta) oraz",
            "              obliczone składowe korekt Hausbrandta dx, dy"};
  if (kind == VEXFIT_CORRECTION_NONE)
    return {" xy.tra     - współrzędne po transformacji (bez korekt) oraz",
            "              składowe korekt dx, dy (zerowe: korekt nie stosowano)"};
  return {" xy.tra     - współrzędne po transformacji (bez " + correctionGenitive(kind) + ") oraz",
          "              obliczone składowe " + correctionGenitive(kind) + " dx, dy"};
}

std::string correctionSection(const PostCorrection& c, const PointTables& tables, int d) {
  std::string out;
  line(out, std::string(89, '-'));
  line(out, " KOREKTY PO TRANSFORMACJI - SPRAWDZIAN KRZYŻOWY (każdy punkt dostosowania pomijany kolejno):");
  line(out, "  " + padRight("korekta", 12) + right("RMS LOO", 10) + right("punkty", 8) + right("RMS kontr.", 11) +
                right("punkty", 8) + "  stałe");
  bool checks = false, left = false;
  for (const CorrectionFigure& f : c.figures()) {
    std::string l = "  " + padRight(correctionLabel(f.kind), 12);
    if (f.validated)
      l += fixed(f.looRms, 10, d) + right(integer(f.looPoints), 8);
    else
      l += right("-", 10) + right("-", 8);
    if (f.checkPoints > 0) {
      l += " " + fixed(f.checkRms, 10, d) + right(integer(f.checkPoints), 8);
      checks = true;
    } else {
      l += right("-", 11) + right("-", 8);
    }
    if (!f.asked) {
      l += "  nie porównano";
      left = true;
    } else if (!f.fitted) {
      l += "  nie wyznaczono: " + f.why;
    } else if (!f.validated) {
      l += "  bez sprawdzianu: " + f.why + (constants(f, d).empty() ? "" : "; " + constants(f, d));
    } else if (!constants(f, d).empty()) {
      l += "  " + constants(f, d);
    }
    line(out, l);
  }
  std::string used = "  Użyta korekta: " + correctionLabel(c.usedKind());
  if (c.chosenAutomatically())
    used += " (najmniejsze RMS LOO, opcja --correction auto)";
  else if (c.request().choice == CorrectionChoice::Automatic)
    used += " (porównanie niemożliwe, opcja --correction auto)";
  else if (c.usedKind() == correctionKind(c.request().choice))
    used += " (opcja --correction)";
  else
    used += " (wskazanej korekty nie wyznaczono)";
  line(out, used);
  line(out, "  RMS LOO    - średni błąd położenia punktu dostosowania względem transformacji i korekty");
  line(out, "               wyznaczonych bez tego punktu [m]");
  if (checks)
    line(out, "  RMS kontr. - średni błąd położenia na punktach kontrolnych (wykluczonych z dostosowania) [m]");
  else
    line(out, "  RMS kontr. - brak punktów kontrolnych (żaden punkt nie jest wykluczony)");
  if (left) {
    line(out, "  nie porównano - wyznaczono tylko korektę wskazaną opcją --correction obok braku korekty i");
    line(out, "                  korekty Hausbrandta; wszystkie porównuje --correction auto albo opcja");
    line(out, "                  --compare-corrections");
  }

  if (!c.hasMeanErrors()) return out;
  const auto row = [&](const PointName& name, const CorrectedPoint& p) {
    appendName16(out, name);
    for (long double v : {p.dx, p.dy, p.dr, p.mp}) {
      out += ' ';
      appendFixed(out, v, 10, d);
    }
  };
  line(out, std::string(89, '-'));
  line(out, " BŁĘDY ŚREDNIE KOREKT KOLOKACJI PUNKTÓW DOSTOSOWANIA (w położeniach z transformacji):");
  line(out, right("Nr", 16) + right("dx", 11) + right("dy", 11) + right("dr", 11) + right("mp", 11));
  const std::vector<CorrectedPoint>& controls = c.controlMeanErrors();
  out.reserve(out.size() + controls.size() * 64 + 1024);
  for (std::size_t k = 0; k < controls.size(); ++k) {
    row(tables.transform.name[1 + static_cast<std::int32_t>(k)], controls[k]);
    out += "\r\n";
  }
  if (!c.checkMeanErrors().empty()) {
    line(out, " BŁĘDY ŚREDNIE KOREKT KOLOKACJI PUNKTÓW KONTROLNYCH:");
    line(out, right("Nr", 16) + right("dx", 11) + right("dy", 11) + right("dr", 11) + right("mp", 11) + right("v", 11));
    for (const CorrectedCheckPoint& p : c.checkMeanErrors()) {
      row(p.name, p.point);
      out += ' ';
      appendFixed(out, p.v, 10, d);
      out += "\r\n";
    }
  }
  line(out, "  mp - błąd średni położenia korekty kolokacji: mp = m*sqrt(2), m^2 = C0 - c'(C + sigma^2 I)^-1 c");
  line(out, "       (m - błąd średni korekty jednej współrzędnej) [m]");
  if (!c.checkMeanErrors().empty())
    line(out, "  v  - długość odchyłki punktu kontrolnego: znane minus transformowane z korektą kolokacji [m]");
  line(out, c.request().meanErrorFile
                ? "  Błędy średnie korekt pozostałych punktów transformowanych: plik xy_sk1m.tra"
                : "  Błędy średnie korekt pozostałych punktów transformowanych: opcja --mean-errors (plik xy_sk1m.tra)");
  return out;
}

std::string meanErrorFile(const PostCorrection& c, const PointTables& tables, int d) {
  std::string out;
  const std::int32_t n = tables.controlCount;
  const std::vector<CorrectedPoint>& points = c.meanErrors();
  out.reserve(points.size() * 64);
  for (std::size_t k = 0; k < points.size(); ++k) {
    const CorrectedPoint& p = points[k];
    appendName16(out, tables.transform.name[n + 1 + static_cast<std::int32_t>(k)]);
    for (auto [v, w] : {std::pair{p.Xk, 13}, std::pair{p.Yk, 13}, std::pair{p.dr, 8}, std::pair{p.mp, 8}}) {
      out += ' ';
      appendFixed(out, v, w, d);
    }
    out += "\r\n";
  }
  return out;
}

}  // namespace tp
