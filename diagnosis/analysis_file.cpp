#include "diagnosis/analysis_file.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <system_error>
#include <thread>

#include "diagnosis/analysis_decimals.h"
#include "diagnosis/analysis_verdict.h"
#include "diagnosis/check_point_table.h"
#include "points/name_field.h"
#include "text/cp1250.h"
#include "text/field_formats.h"

namespace tp {

namespace {

class Lines {
 public:
  void text(std::string_view utf8) {
    out_ += utf8ToCp1250(utf8);
    out_ += "\r\n";
  }
  void bytes(std::string_view cp1250) {
    out_ += cp1250;
    out_ += "\r\n";
  }
  // Lines that already end with CR LF.
  void raw(std::string_view block) { out_ += block; }
  void reserve(std::size_t bytes) { out_.reserve(bytes); }
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
};

const std::string kRule(89, '-');

std::string right(std::string_view s, std::size_t width) {
  return s.size() >= width ? std::string(s) : std::string(width - s.size(), ' ') + std::string(s);
}

std::string modelLine(const SettledSettings& s) {
  switch (s.model) {
    case kGeneralPolynomial:
      return " MODEL: TRANSFORMACJA OGÓLNOWIELOMIANOWA(lokalnie afiniczna) stopnia " + integer(s.degree);
    case kIsometric: return " MODEL: TRANSFORMACJA IZOMETRYCZNA ";
    default: return " MODEL: TRANSFORMACJA KONFOREMNA stopnia " + integer(s.degree);
  }
}

void head(Lines& out, const AnalysisReport& r) {
  const std::string rule = " " + std::string(80, '_');
  out.text(rule);
  out.text(" ANALIZA PUNKTÓW DOSTOSOWANIA");
  out.text(rule);
  out.text(" OBIEKT ROBOCZY: " + r.folder);
  out.text(modelLine(r.settings));
  const int d = analysisDecimals(r.settings.decimals);
  out.text("  Liczba punktów dostosowania = " + integer(r.used.n));
  out.text("  Nadwymiarowość układu       = " + integer(r.analysis->unknowns.r));
  out.text("  Błąd średni jednostkowy m0  = " + fixed(r.analysis->tests.m0, 10, d));
  const TestSettings& ts = r.analysis->tests.settings;
  if (ts.sigma > 0) out.text("  Dokładność a priori sigma   = " + fixed(ts.sigma, 10, d) + " (opcja --sigma)");
  const AnalysisVerdict v = analysisVerdict(*r.analysis, r.used, d);
  out.text(" WNIOSEK: " + v.line);
  if (v.neighboursNote)
    out.text("  (tabela testów jednego wyrównania może wskazać także niewinnych sąsiadów prawdziwego błędu;"
             " rozstrzyga sekcja wykrywania błędów grubych)");
  if (r.verdict && r.verdict->state != VerdictState::None) out.text(verdictLine(*r.verdict));
}

void conversion(Lines& out, const AnalysisReport& r) {
  if (!r.conversion || !r.conversion->recorded) return;
  out.text(kRule);
  for (const std::string& line : conversionLines(*r.conversion)) out.text(line);
  if (!r.conversionCheck) return;
  out.text("  Odchyłki po samym przeliczeniu PROJ, przed transformacją:");
  std::vector<std::string> lines;
  appendConversionTable(lines, *r.conversionCheck, std::max(4, r.settings.decimals));
  for (const std::string& l : lines) out.bytes(l);
  const CheckPoints& c = r.analysis->checks;
  if (r.conversionCheck->checks > 0 && c.measured > 0)
    out.text("  Punkty kontrolne: m = " + fixed(r.conversionCheck->checkM, 0, std::max(4, r.settings.decimals)) +
             " po samym PROJ, m = " + fixed(c.m, 0, std::max(4, r.settings.decimals)) +
             " po transformacji z korektą Hausbrandta");
}

void comparison(Lines& out, const AnalysisReport& r) {
  if (!r.comparison) return;
  out.text(kRule);
  for (const std::string& line : comparisonLines(*r.comparison, std::max(4, r.settings.decimals))) out.text(line);
}

void tolerances(Lines& out, const AnalysisReport& r) {
  if (!r.verdict || r.verdict->state == VerdictState::None) return;
  out.text(kRule);
  out.text(" TOLERANCJE:");
  for (const ToleranceItem& i : r.verdict->items) out.text(toleranceItemLine(i));
  out.text("  (wartości porównywane z tolerancją tak, jak są zapisane, z " + integer(kToleranceDecimals) +
           " miejscami po przecinku)");
  out.text(verdictLine(*r.verdict));
}

void parameters(Lines& out, const AnalysisReport& r) {
  const SurveyorParameters& p = r.analysis->parameters;
  if (!p.available) return;
  const int d = analysisDecimals(r.settings.decimals);
  out.text(kRule);
  if (p.hasScale) {
    out.text(" PARAMETRY TRANSFORMACJI HELMERTA:");
    out.text("  X = tX + m*(cos(a)*x - sin(a)*y),  Y = tY + m*(sin(a)*x + cos(a)*y)");
  } else {
    out.text(" PARAMETRY TRANSFORMACJI IZOMETRYCZNEJ:");
    out.text("  X = tX + cos(a)*x - sin(a)*y,  Y = tY + sin(a)*x + cos(a)*y");
  }
  const std::string me = "   błąd śr. = ";
  out.text("  przesunięcie tX = " + fixed(p.tX, 16, d) + " m" + me + fixed(p.mtX, 12, d) + " m");
  out.text("  przesunięcie tY = " + fixed(p.tY, 16, d) + " m" + me + fixed(p.mtY, 12, d) + " m");
  out.text("  kąt obrotu a    = " + fixed(p.rotationGrad, 16, 8) + " g" + me + fixed(p.mRotationGrad, 12, 8) + " g");
  out.text("                  = " + fixed(p.rotationDeg, 16, 8) + " °" + me + fixed(p.mRotationDeg, 12, 8) + " °");
  if (p.hasScale) {
    out.text("  skala m         = " + fixed(p.scale, 16, 10) + "  " + me + fixed(p.mScale, 12, 10));
    out.text("                  = " + fixed(p.ppm, 16, 3) + " ppm" + me.substr(1) + fixed(p.mPpm, 12, 3) + " ppm");
  }
  out.text("  (tX, tY - przesunięcie początku układu pierwotnego x = 0, y = 0)");
}

// A positive number with three significant digits and its power of ten
// ("1.30e7"), for figures that span many orders (the condition number).
std::string significant3(long double v) {
  if (v == 0) return "0";
  if (!(v > 0) || !std::isfinite(v)) return "-";
  int e = static_cast<int>(std::floor(std::log10(v)));
  long double m = v / std::pow(10.0L, e);
  if (std::round(m * 100) >= 1000) {
    m /= 10;
    ++e;
  }
  return e >= -2 && e <= 4 ? fixed(v, 0, std::max(0, 2 - e)) : fixed(m, 0, 2) + "e" + integer(e);
}

// One row of the test table, ended by CR LF.
void appendTestRow(std::string& line, const AnalysisReport& r, std::int32_t i, int d) {
  static const std::string dash6 = right("-", 6), dash10 = right("-", 10);
  static const Cp1250Text kUncheckable(" NIESPRAWDZALNY");
  const ControlTests& ct = r.analysis->tests;
  appendName16(line, r.used.name[i]);
  const long double vx = r.analysis->vx[static_cast<std::size_t>(i)], vy = r.analysis->vy[static_cast<std::size_t>(i)];
  for (long double v : {vx, vy, std::sqrt(vx * vx + vy * vy)}) {
    line += ' ';
    appendFixed(line, v, 10, d);
  }
  const ControlPointTest* p = ct.computed ? &ct.points[static_cast<std::size_t>(i - 1)] : nullptr;
  line += ' ';
  if (p)
    appendFixed(line, p->leverage, 6, 4);
  else
    line += dash6;
  const bool loo = p && p->verdict != PointVerdict::Uncheckable;
  for (long double v : {loo ? p->looX : 0, loo ? p->looY : 0, loo ? std::hypot(p->looX, p->looY) : 0}) {
    line += ' ';
    if (loo)
      appendFixed(line, v, 10, d);
    else
      line += dash10;
  }
  line += ' ';
  const bool tested = p && (p->verdict == PointVerdict::Accepted || p->verdict == PointVerdict::Suspect);
  if (tested)
    appendFixed(line, p->statistic, 10, 2);
  else
    line += dash10;
  if (p && p->verdict == PointVerdict::Suspect) line += " PODEJRZANY";
  if (p && p->verdict == PointVerdict::Uncheckable) line += kUncheckable.bytes();
  if (p && p->verdict == PointVerdict::NoTest) line += " BEZ TESTU";
  line += "\r\n";
}

void testTable(Lines& out, const AnalysisReport& r) {
  const ControlTests& ct = r.analysis->tests;
  const int d = analysisDecimals(r.settings.decimals);
  out.text(kRule);
  out.text(" TESTY PUNKTÓW DOSTOSOWANIA:");
  std::string header = right("Nr", 16);
  for (const char* label : {"vx", "vy", "v"}) header += " " + right(label, 10);
  header += " " + right("h", 6);
  for (const char* label : {"vx'", "vy'", "v'", "T"}) header += " " + right(label, 10);
  out.text(header);
  // Large tables are formatted in chunks on several threads, joined in
  // row order (the bytes do not depend on the number of threads).
  const std::int32_t n = r.used.n;
  const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
  const std::int32_t parts = n < 20000 ? 1 : static_cast<std::int32_t>(std::min(8u, hw));
  std::vector<std::string> blocks(static_cast<std::size_t>(parts));
  // An exception of a chunk (no memory) is kept and thrown here after all
  // chunks have ended; it never leaves a thread.
  std::vector<std::exception_ptr> failed(static_cast<std::size_t>(parts));
  auto format = [&](std::int32_t part) {
    try {
      const std::int32_t first = 1 + static_cast<std::int32_t>(static_cast<long long>(n) * part / parts);
      const std::int32_t last = static_cast<std::int32_t>(static_cast<long long>(n) * (part + 1) / parts);
      std::string& block = blocks[static_cast<std::size_t>(part)];
      block.reserve(static_cast<std::size_t>(last - first + 1) * 112);
      for (std::int32_t i = first; i <= last; ++i) appendTestRow(block, r, i, d);
    } catch (...) {
      failed[static_cast<std::size_t>(part)] = std::current_exception();
    }
  };
  if (parts == 1) {
    format(0);
  } else {
    // A chunk whose thread cannot be started is formatted here.
    std::vector<std::thread> workers;
    std::vector<std::int32_t> here{0};
    for (std::int32_t part = 1; part < parts; ++part) {
      try {
        workers.emplace_back(format, part);
      } catch (const std::system_error&) {
        here.push_back(part);
      }
    }
    for (std::int32_t part : here) format(part);
    for (std::thread& w : workers) w.join();
  }
  for (const std::exception_ptr& e : failed)
    if (e) std::rethrow_exception(e);
  for (const std::string& b : blocks) out.raw(b);
  out.text("  vx, vy, v    - odchyłki jak w protokole (dx, dy): dane w xy2 minus transformowane modelem");
  out.text("  h            - wpływ punktu na wyrównanie (ślad bloku 2x2 macierzy daszkowej / 2)");
  out.text("  vx', vy', v' - odchyłki (dane w xy2 minus transformowane) względem transformacji wyznaczonej bez");
  out.text("                 tego punktu: ocena błędu grubego punktu");
  const bool known = ct.settings.sigma > 0;
  if (known) {
    out.text("  T            - statystyka testu punktu: T = e'(I-H)^-1 e / (2 sigma^2), sigma - dokładność a priori");
    out.text("                 (--sigma); przy niezależnych, jednakowo dokładnych współrzędnych o rozkładzie");
    out.text("                 normalnym T ma rozkład chi^2(2) / 2; m0 nie wpływa na test");
  } else {
    out.text("  T            - statystyka testu punktu: T = e'(I-H)^-1 e / (2 s'^2), s' - błąd jednostkowy");
    out.text("                 bez punktu; przy niezależnych, jednakowo dokładnych współrzędnych o rozkładzie");
    out.text("                 normalnym T ma rozkład F(2, r-2)");
  }
  if (r.settings.model == kIsometric)
    out.text("  Model izometryczny (nieliniowy): h, vx', vy', v' i T w linearyzacji w punkcie rozwiązania");
  if (!ct.computed) {
    out.text("  Testów nie obliczono: biblioteka nie wykonała testów punktów tej transformacji");
    return;
  }
  bool uncheckable = false;
  for (const ControlPointTest& p : ct.points) uncheckable |= p.verdict == PointVerdict::Uncheckable;
  if (uncheckable)
    out.text("  NIESPRAWDZALNY - punkt sam wyznacza część transformacji (h = 1): bez niego układ byłby "
             "niewyznaczalny, więc nie można go sprawdzić");
  out.text("  Poziom istotności alfa = " + alphaText(ct.alpha));
  if (!ct.testable) {
    out.text("  BEZ TESTU - test niemożliwy: nadwymiarowość r = " + integer(r.analysis->unknowns.r) +
             (known ? " (potrzeba co najmniej 1)" : " (potrzeba co najmniej 3)"));
    return;
  }
  if (known)
    out.text("  Wartość krytyczna -ln(alfa) = " + fixed(ct.critical, 0, 4));
  else
    out.text("  Wartość krytyczna F(2, " + integer(ct.df) + ") = " + fixed(ct.critical, 0, 4));
  out.text("  Liczba punktów podejrzanych = " + integer(ct.suspects));
  // The level of the whole set (Sidak): what the table's level means for
  // all the points at once, and the level snooping decides at.
  const long double m = static_cast<long double>(ct.tested);
  out.text("  Poziom alfa dotyczy każdego punktu osobno: przy " + integer(ct.tested) +
           " testowanych punktach bez błędów fałszywy alarm w zbiorze ma prawdopodobieństwo 1 - (1 - alfa)^n = " +
           fixed(-std::expm1(m * std::log1p(-ct.alpha)), 0, 4));
  if (ct.settings.setAlpha > 0) {
    out.text("  Poziom dla całego zbioru alfa_zb = " + alphaText(ct.settings.setAlpha) +
             " (opcja --set-alpha): poziom punktu Šidáka 1 - (1 - alfa_zb)^(1/n) = " + alphaText(ct.pointAlpha) +
             ", wartość krytyczna " + fixed(ct.setCritical, 0, 4) + ", punktów podejrzanych " +
             integer(ct.setSuspects));
  }
}

void globalTest(Lines& out, const AnalysisReport& r) {
  const ReliabilityReport& rel = r.analysis->reliability;
  if (!rel.sigmaKnown) return;
  const int d = analysisDecimals(r.settings.decimals);
  out.text(kRule);
  out.text(" TEST GLOBALNY (m0 wobec dokładności a priori sigma = " + fixed(rel.sigma0, 0, d) + " m):");
  const GlobalVarianceTest& g = rel.global;
  if (!g.testable) {
    out.text("  Test niemożliwy: nadwymiarowość r = " + integer(r.analysis->unknowns.r));
    return;
  }
  out.text("  chi^2 = r * m0^2 / sigma^2 = " + fixed(g.statistic, 0, 4) + ", przedział przyjęcia chi^2(" +
           integer(r.analysis->unknowns.r) + ") na poziomie alfa = " + alphaText(rel.alpha) + ": [" +
           fixed(g.lower, 0, 4) + ", " + fixed(g.upper, 0, 4) + "], p = " + significant3(g.pValue));
  if (g.accepted)
    out.text("  Wynik: m0 zgodne z dokładnością a priori");
  else if (g.statistic > g.upper)
    out.text("  Wynik: m0 za duże - błędy grube (także w kilku punktach naraz), model za prosty albo dokładność "
             "a priori zbyt optymistyczna");
  else
    out.text("  Wynik: m0 za małe - dokładność a priori zbyt pesymistyczna (MDB i testy z --sigma są zawyżone)");
}

void robust(Lines& out, const AnalysisReport& r) {
  const RobustTests& rb = r.analysis->tests.robust;
  if (rb.method == RobustMethod::None) return;
  const int d = analysisDecimals(r.settings.decimals);
  out.text(kRule);
  out.text(std::string(" WYRÓWNANIE ODPORNE (") +
           (rb.method == RobustMethod::Danish ? "metoda duńska" : "wagi Hubera") +
           ", opcja --robust) - porównanie z wykrywaniem błędów grubych:");
  if (!rb.computed) {
    out.text("  Nie wykonano: biblioteka nie przeprowadziła wyrównania odpornego");
    return;
  }
  std::string header = right("Nr", 16) + " " + right("waga", 8);
  for (const char* label : {"vx", "vy", "T"}) header += " " + right(label, 10);
  out.text(header);
  static const Cp1250Text kOut(" ODSTAJĄCY");
  std::string line;
  for (std::int32_t i = 1; i <= r.used.n; ++i) {
    const RobustPoint& p = rb.points[static_cast<std::size_t>(i - 1)];
    line.clear();
    appendName16(line, r.used.name[i]);
    line += ' ';
    appendFixed(line, p.weight, 8, 4);
    for (long double v : {p.vx, p.vy}) {
      line += ' ';
      appendFixed(line, v, 10, d);
    }
    line += ' ';
    if (rb.testable)
      appendFixed(line, p.statistic, 10, 2);
    else
      line += right("-", 10);
    if (p.outlier) line += kOut.bytes();
    out.bytes(line);
  }
  out.text("  waga         - końcowa waga punktu (1 - pełna, bliska 0 - punkt odrzucony przez wyrównanie)");
  out.text("  vx, vy       - odchyłki wyrównania ważonego (dane w xy2 minus transformowane)");
  out.text("  T            - test punktu wobec wyrównania punktów o wadze co najmniej 1/2 (" +
           integer(rb.inliers) + " punktów, nadwymiarowość " + integer(rb.redundancy) + ")");
  out.text("  Iteracje: " + integer(rb.iterations) + (rb.converged ? "" : " (bez zbieżności)") +
           ", skala " + fixed(rb.scale, 0, d) + " m, poziom alfa = " + alphaText(rb.alpha) +
           ", wartości krytyczne " + fixed(rb.criticalIn, 0, 4) + " / " + fixed(rb.criticalOut, 0, 4));
  out.text("  Liczba punktów odstających = " + integer(rb.outliers));
  const RobustDisagreement dis = robustDisagreement(*r.analysis, r.used);
  auto names = [](const std::vector<std::string>& v) {
    std::string s;
    for (std::size_t k = 0; k < v.size(); ++k) s += (k ? ", " : "") + v[k];
    return s;
  };
  if (dis.robustOnly.empty() && dis.snoopingOnly.empty()) {
    out.text("  Zgodność: wyrównanie odporne i wykrywanie błędów grubych wskazują te same punkty");
  } else {
    out.text("  NIEZGODNOŚĆ z wykrywaniem błędów grubych (przy kilku błędach jedna metoda może je maskować):");
    if (!dis.robustOnly.empty()) out.text("    tylko wyrównanie odporne: " + names(dis.robustOnly));
    if (!dis.snoopingOnly.empty()) out.text("    tylko wykrywanie błędów grubych: " + names(dis.snoopingOnly));
  }
}

void reliability(Lines& out, const AnalysisReport& r) {
  const ReliabilityReport& rel = r.analysis->reliability;
  if (!rel.computed && !rel.conditioned) return;
  const int d = analysisDecimals(r.settings.decimals);
  out.text(kRule);
  out.text(" NIEZAWODNOŚĆ PUNKTÓW DOSTOSOWANIA (liczby nadwymiarowości, najmniejsze wykrywalne błędy grube):");
  if (rel.computed) {
    std::string header = right("Nr", 16);
    for (const char* label : {"r[%]", "rmin[%]"}) header += " " + right(label, 8);
    for (const char* label : {"MDB", "MDBx", "MDBy"}) header += " " + right(label, 10);
    out.text(header);
    static const Cp1250Text kWeak(" SŁABO KONTROLOWANY");
    static const Cp1250Text kUncheckable(" NIESPRAWDZALNY");
    static const std::string dash10 = right("-", 10);
    std::string line;
    for (std::int32_t i = 1; i <= r.used.n; ++i) {
      const PointReliabilityRow& p = rel.points[static_cast<std::size_t>(i - 1)];
      line.clear();
      appendName16(line, r.used.name[i]);
      for (long double v : {p.redundancy, p.redundancyMin}) {
        line += ' ';
        appendFixed(line, 100 * v, 8, 1);
      }
      const bool uncheckable = std::isinf(p.mdb);
      for (long double v : {p.mdb, p.mdbX, p.mdbY}) {
        line += ' ';
        if (rel.noncentrality > 0 && std::isfinite(v))
          appendFixed(line, v, 10, d);
        else
          line += dash10;
      }
      if (uncheckable)
        line += kUncheckable.bytes();
      else if (p.weak)
        line += kWeak.bytes();
      out.bytes(line);
    }
    out.text("  r            - liczba nadwymiarowości punktu 1 - h w procentach: jaka część błędu punktu pokazuje się");
    out.text("                 w jego odchyłce (reszta przechodzi na transformację i odchyłki innych punktów)");
    out.text("  rmin         - to samo w najgorszym kierunku (1 - największa wartość własna bloku 2x2 macierzy");
    out.text("                 daszkowej)");
    if (rel.noncentrality > 0) {
      out.text("  MDB          - najmniejszy błąd gruby punktu w najgorszym kierunku, który test punktu na poziomie");
      out.text("                 alfa = " + alphaText(rel.alpha) + " wykrywa z prawdopodobieństwem " +
               fixed(100 * rel.power, 0, 0) + " %: sigma * sqrt(lambda0 / rmin), lambda0 = " +
               fixed(rel.noncentrality, 0, 4));
      out.text("  MDBx, MDBy   - to samo dla błędu tylko w X albo tylko w Y");
      if (rel.sigmaKnown)
        out.text("  sigma        - dokładność a priori współrzędnej = " + fixed(rel.sigma0, 0, d) + " m");
      else
        out.text("  sigma        - błąd średni jednostkowy m0 = " + fixed(rel.sigma0, 0, d) +
                 " m (błąd gruby innego punktu zawyża m0, a z nim wszystkie MDB)");
    } else {
      out.text("  MDB          - bez testu punktów (nadwymiarowość r = " + integer(r.analysis->unknowns.r) +
               ") nie ma najmniejszych wykrywalnych błędów");
    }
    out.text("  SŁABO KONTROLOWANY - rmin poniżej " + fixed(100 * kWeakRedundancy, 0, 0) +
             " %: odchyłka pokazuje mniej niż jedną dziesiątą błędu punktu, nawet duży błąd gruby może");
    out.text("                 pozostać niezauważony (poprawić rozmieszczenie punktów dostosowania)");
    out.text("  Liczba punktów słabo kontrolowanych = " + integer(rel.weak));
  }
  if (rel.conditioned) {
    std::string line = "  Wskaźnik uwarunkowania układu = " + significant3(rel.condition);
    if (rel.weakestRow > 0) {
      line += "; najsilniej wyznacza model punkt ";
      out.bytes(utf8ToCp1250(line) + std::string(r.used.name[rel.weakestRow].view()) +
                utf8ToCp1250(" (największa wartość własna bloku macierzy daszkowej " +
                             fixed(rel.weakestLeverage, 0, 4) + ")"));
    } else {
      out.text(line);
    }
    out.text("                 (w niewiadomych unormowanych; duży wskaźnik przy wartości własnej bliskiej 1:");
    out.text("                 model opiera się na tym jednym punkcie)");
  }
}

void snooping(Lines& out, const AnalysisReport& r) {
  const SnoopingReport& s = r.analysis->snooping;
  const int d = analysisDecimals(r.settings.decimals);
  out.text(kRule);
  out.text(" WYKRYWANIE BŁĘDÓW GRUBYCH (usuwanie najbardziej podejrzanego punktu i ponowne wyrównanie):");
  const ControlTests& ct = r.analysis->tests;
  if (ct.computed && ct.testable) {
    if (ct.settings.setAlpha > 0)
      out.text("  Poziom: alfa_zb = " + alphaText(ct.settings.setAlpha) + " dla całego zbioru (poziom punktu " +
               alphaText(ct.snoopingAlpha) + ")");
    else
      out.text("  Poziom: alfa = " + alphaText(ct.snoopingAlpha) + " dla każdego punktu (--set-alpha 0)");
  }
  if (s.end == SnoopingEnd::Failed) {
    out.text("  Nie wykonano: biblioteka nie przeprowadziła wyrównań bez kolejnych punktów");
    return;
  }
  if (s.steps.empty() && s.end == SnoopingEnd::Clean) {
    // Without a test no point can be suspect: that is no finding.
    out.text(r.analysis->tests.computed && !r.analysis->tests.testable
                 ? "  Test niemożliwy (r - 2 < 1): żadnego punktu nie usunięto"
                 : "  Brak punktów podejrzanych: żadnego punktu nie usunięto");
    return;
  }
  out.text("  krok " + right("Nr", 16) + " " + right("T", 10) + " " + right("m0", 10));
  out.text("  " + right("0", 4) + " " + std::string(16, ' ') + " " + std::string(10, ' ') + " " +
           fixed(s.m0Initial, 10, d));
  std::string line;
  for (std::size_t k = 0; k < s.steps.size(); ++k) {
    line = "  " + right(integer(static_cast<long long>(k + 1)), 4) + " ";
    appendName16(line, s.steps[k].name);
    line += ' ';
    appendFixed(line, s.steps[k].statistic, 10, 2);
    line += ' ';
    appendFixed(line, s.steps[k].m0After, 10, d);
    out.bytes(line);
  }
  switch (s.end) {
    case SnoopingEnd::Clean: out.text("  Koniec: brak dalszych punktów podejrzanych"); break;
    case SnoopingEnd::Undetermined:
      out.text("  Przerwano: bez następnego punktu podejrzanego transformacja nie byłaby wyznaczalna");
      break;
    case SnoopingEnd::Limit:
      out.text("  Przerwano po " + integer(static_cast<long long>(s.steps.size())) +
               " krokach: punkty podejrzane pozostały (model może być za prosty dla tych danych)");
      break;
    case SnoopingEnd::NoTest:
      out.text("  Przerwano: po usunięciu tych punktów nadwymiarowość nie pozwala na dalszy test (r - 2 < 1)");
      break;
    case SnoopingEnd::Failed: break;
  }
  out.text(s.applied ? "  Usunięte punkty wykluczono z tego obliczenia (opcja --snoop)"
                     : "  (propozycja: punkty nie zostały wykluczone z obliczenia)");
}

void checkPoints(Lines& out, const AnalysisReport& r) {
  const CheckPoints& c = r.analysis->checks;
  const int d = analysisDecimals(r.settings.decimals);
  out.text(kRule);
  if (c.points.empty() && c.notInPrimary.empty() && c.invalid.empty() && c.notFound.empty()) {
    out.text(" PUNKTY KONTROLNE: brak (żaden punkt nie jest wykluczony)");
    return;
  }
  out.text(" PUNKTY KONTROLNE (wykluczone z dostosowania):");
  std::vector<std::string> lines;
  appendCheckPointTable(lines, c, d);
  for (const std::string& l : lines) out.bytes(l);
}

// What the column dr of xy_sk.tra measures, which the protocol's heading
// names a measure of the fit.
void correctionNote(Lines& out) {
  out.text("  dr w xy_sk.tra (w protokole „miara dokładności wpasowania”) - długość korekty po transformacji");
  out.text("  (domyślnie Hausbrandta): o ile korekta przesunęła punkt ku odchyłkom pobliskich punktów dostosowania,");
  out.text("  a nie błąd położenia punktu; przy losowych błędach punktów dostosowania korekta może wynik pogorszyć.");
  out.text("  Dokładność wyniku mierzą m0 i odchyłki punktów kontrolnych (dX, dY).");
}

void warnings(Lines& out, const AnalysisReport& r) {
  out.text(kRule);
  if (r.warnings.empty()) {
    out.text(" OSTRZEŻENIA: brak");
    return;
  }
  out.text(" OSTRZEŻENIA:");
  for (const std::string& w : r.warnings) out.text("  - " + w);
}

}  // namespace

std::vector<std::string> conversionLines(const ConversionRecord& c) {
  std::vector<std::string> out;
  out.push_back(" PRZELICZENIE WSPÓŁRZĘDNYCH PIERWOTNYCH (PROJ " + c.projVersion + "):");
  out.push_back("  z układu:  " + c.sourceName + (c.sourceName.rfind(c.source, 0) == 0 ? "" : " [" + c.source + "]"));
  out.push_back("  do układu: " + c.targetName + (c.targetName.rfind(c.target, 0) == 0 ? "" : " [" + c.target + "]"));
  out.push_back("  operacja:  " + c.operation);
  out.push_back("  dokładność operacji według PROJ: " +
                (c.accuracy >= 0 ? fixed(c.accuracy, 0, c.accuracy == std::floor(c.accuracy) ? 0 : 3) + " m"
                                 : std::string("nie podana")));
  if (c.ballpark)
    out.push_back("  UWAGA: PROJ nie zna transformacji między układami odniesienia tych układów; operacja pomija "
                  "różnicę układów odniesienia (przybliżenie rzędu metrów)");
  out.push_back("  potok operacji (ten sam dla wszystkich punktów i dla zapisanej transformacji):");
  // One step a line: "+proj=pipeline", then each "+step ...".
  std::string line = "    ";
  std::size_t from = 0;
  const std::string& p = c.pipeline;
  while (from < p.size()) {
    std::size_t next = p.find(" +step", from + 1);
    if (next == std::string::npos) next = p.size();
    out.push_back(line + p.substr(from, next - from));
    from = next + (next < p.size() ? 1 : 0);
  }
  return out;
}

std::string alphaText(long double alpha) {
  // Six decimals, and for a small level as many as give it three
  // significant digits (six alone print a level below 5e-7 as "0.").
  int decimals = 6;
  if (alpha > 0 && alpha < 1e-4L) decimals = std::max(decimals, static_cast<int>(std::ceil(-std::log10(alpha))) + 2);
  std::string text = fixed(alpha, 0, decimals);
  while (text.size() > 1 && text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

std::string analysisText(const AnalysisReport& r) {
  Lines out;
  out.reserve(static_cast<std::size_t>(r.used.n) * 112 + r.corrections.size() + 16384);
  head(out, r);
  conversion(out, r);
  parameters(out, r);
  testTable(out, r);
  globalTest(out, r);
  reliability(out, r);
  snooping(out, r);
  robust(out, r);
  checkPoints(out, r);
  if (r.extrapolation) out.raw(extrapolationSection(*r.extrapolation, analysisDecimals(r.settings.decimals)));
  correctionNote(out);
  out.raw(r.corrections);
  comparison(out, r);
  tolerances(out, r);
  warnings(out, r);
  out.text(kRule);
  return out.take();
}

}  // namespace tp
