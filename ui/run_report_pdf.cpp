#include "ui/run_report_pdf.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>
#include <algorithm>
#include <cstdio>
#include <cmath>
#include <memory>
#include <vector>

#include "apply/saved_fit_json.h"
#include "diagnosis/analysis_file.h"
#include "results/correction_choice.h"
#include "text/cp1250.h"
#include "text/field_formats.h"
#include "text/output_file.h"
#include "ui/analysis_model.h"
#include "ui/residual_plot.h"

namespace tp {

namespace {

QString h(const std::string& utf8) { return QString::fromStdString(utf8).toHtmlEscaped(); }
QString nameOf(std::string_view cp1250) { return h(cp1250ToUtf8(cp1250)); }
QString num(long double v, int d) { return QString::fromStdString(fixed(v, 0, d)); }

// The decimals of the metres in the report: those of the run, at least 4
// (a residual of a few millimetres must show).
int metres(const RunReport& r) { return std::max(4, r.run.settings.decimals); }

class Html {
 public:
  void heading(const QString& text) { s_ += "<h2>" + text + "</h2>"; }
  // A heading that starts a page (the long tables).
  void pageHeading(const QString& text) { s_ += "<h2 style=\"page-break-before: always\">" + text + "</h2>"; }
  void para(const QString& text) { s_ += "<p>" + text + "</p>"; }
  void raw(const QString& text) { s_ += text; }
  // A table of label and value rows.
  void facts(const std::vector<std::pair<QString, QString>>& rows) {
    s_ += "<table cellspacing=0 cellpadding=2>";
    for (const auto& [k, v] : rows) s_ += "<tr><td width=\"34%\"><b>" + k + "</b></td><td>" + v + "</td></tr>";
    s_ += "</table>";
  }
  void tableStart(const std::vector<QString>& header, int widthPercent = 100) {
    // The header row repeats on every page the table takes.
    s_ += "<table border=1 cellspacing=0 cellpadding=2 width=\"" + QString::number(widthPercent) + "%\"><thead><tr>";
    for (const QString& c : header) s_ += "<th bgcolor=\"#e8e8e8\">" + c + "</th>";
    s_ += "</tr></thead>";
  }
  // Cells: the first left-aligned, the others to the right (numbers)
  // unless `text` says they are words.
  void row(const std::vector<QString>& cells, const QString& colour = {}, bool text = false) {
    s_ += colour.isEmpty() ? "<tr>" : "<tr bgcolor=\"" + colour + "\">";
    for (std::size_t i = 0; i < cells.size(); ++i)
      s_ += (i == 0 || text ? "<td>" : "<td align=right>") + cells[i] + "</td>";
    s_ += "</tr>";
  }
  void tableEnd() { s_ += "</table>"; }
  const QString& text() const { return s_; }

 private:
  QString s_;
};

QString modelText(const SettledSettings& s) {
  switch (s.model) {
    case kGeneralPolynomial:
      return QString::fromUtf8("ogólno-wielomianowa (lokalnie afiniczna) stopnia %1").arg(s.degree);
    case kIsometric: return QString::fromUtf8("izometryczna (przesunięcie i obrót, 3 parametry)");
    default:
      return s.degree == 1 ? QString::fromUtf8("konforemna stopnia 1 (Helmerta)")
                           : QString::fromUtf8("konforemna (wielomian zespolony) stopnia %1").arg(s.degree);
  }
}

// The outcome in one box at the top of the first page.
void summary(Html& out, const RunReport& r) {
  const ControlAnalysis& a = r.run.analysis;
  const int d = metres(r);
  QString text = QString::fromUtf8("Model: %1; punkty dostosowania: %2; m0 = %3 m; Smax = %4 m")
                     .arg(modelText(r.run.settings))
                     .arg(r.run.set.used())
                     .arg(num(a.figures.m0, d), num(a.figures.smax, d));
  if (a.checks.measured > 0)
    text += QString::fromUtf8("; punkty kontrolne: %1, m = %2 m").arg(a.checks.measured).arg(num(a.checks.m, d));
  if (r.run.conversion.recorded)
    text += QString::fromUtf8("; przeliczenie PROJ %1 → %2").arg(h(r.run.conversion.source), h(r.run.conversion.target));
  const ToleranceVerdict& v = r.run.verdict;
  QString verdict;
  if (v.state != VerdictState::None) {
    const QString colour = v.state == VerdictState::Pass ? "#006000" : v.state == VerdictState::Fail ? "#c00000" : "#000000";
    verdict = "<br><b><span style=\"color: " + colour + "\">" + h(verdictLine(v)) + "</span></b>";
  }
  out.raw("<table border=1 cellspacing=0 cellpadding=6 width=\"100%\"><tr><td bgcolor=\"#f4f4f4\">" + text + "." +
          verdict + "</td></tr></table>");
}

void jobSection(Html& out, const RunReport& r) {
  out.heading(QString::fromUtf8("1. Dane zadania"));
  out.facts({{QString::fromUtf8("Obiekt"), h(r.object)},
             {QString::fromUtf8("Folder roboczy"), h(r.folder)},
             {QString::fromUtf8("Data"), h(r.date)},
             {QString::fromUtf8("Wykonawca"), r.author.empty() ? QString::fromUtf8("(nie podano)") : h(r.author)},
             {QString::fromUtf8("Program"), h(r.program)},
             {QString::fromUtf8("SHA-256 xy1"), "<span style=\"font-family: 'DejaVu Sans Mono'; font-size: 7pt\">" + h(r.fit.xy1Sha256) + "</span>"},
             {QString::fromUtf8("SHA-256 xy2"), "<span style=\"font-family: 'DejaVu Sans Mono'; font-size: 7pt\">" + h(r.fit.xy2Sha256) + "</span>"}});
  if (r.errorPanel)
    out.para(QString::fromUtf8("<b>Uwaga:</b> wykazy zawierają błędne współrzędne albo punkty nieprzeliczone; "
                               "szczegóły w pliku err.tra."));
}

void systemsSection(Html& out, const RunReport& r) {
  out.heading(QString::fromUtf8("2. Układy odniesienia"));
  const ConversionRecord& c = r.run.conversion;
  if (!c.recorded) {
    out.facts({{QString::fromUtf8("Układ pierwotny (xy1)"),
                r.fit.sourceCrs.empty() ? QString::fromUtf8("nie podano") : h(r.fit.sourceCrs)},
               {QString::fromUtf8("Układ wtórny (xy2)"),
                r.fit.targetCrs.empty() ? QString::fromUtf8("nie podano") : h(r.fit.targetCrs)},
               {QString::fromUtf8("Przeliczenie PROJ"), QString::fromUtf8("nie wykonano")}});
    return;
  }
  out.facts({{QString::fromUtf8("Układ pierwotny (xy1)"), h(c.sourceName)},
             {QString::fromUtf8("Układ wtórny (xy2)"), h(c.targetName)},
             {QString::fromUtf8("Operacja PROJ"), h(c.operation)},
             {QString::fromUtf8("Dokładność operacji"),
              c.accuracy >= 0 ? QString::fromStdString(fixed(c.accuracy, 0, c.accuracy == std::floor(c.accuracy) ? 0 : 3)) +
                                    " m (według PROJ)"
                              : QString::fromUtf8("nie podana przez PROJ")},
             {QString::fromUtf8("Wersja PROJ"), h(c.projVersion)}});
  if (c.ballpark)
    out.para(QString::fromUtf8("<b>Uwaga:</b> PROJ nie zna transformacji między układami odniesienia; operacja "
                               "jest przybliżeniem rzędu metrów."));
  out.para(QString::fromUtf8("Współrzędne xy1 przeliczono jedną operacją PROJ (ustaloną w środku punktów i użytą "
                             "dla wszystkich); transformacja jest empiryczną korektą przeliczonych współrzędnych. "
                             "Potok operacji:"));
  out.raw("<p style=\"font-family: 'DejaVu Sans Mono'; font-size: 7pt\">" +
          h(c.pipeline).replace(" +step", "<br>+step") + "</p>");
  const ConversionCheck& k = r.run.conversionCheck;
  const int d = metres(r);
  QString line = QString::fromUtf8("Odchyłki po samym przeliczeniu PROJ (dane w xy2 minus przeliczone): punkty "
                                   "dostosowania m = %1 m (mX = %2, mY = %3), największa %4 m")
                     .arg(num(k.m, d), num(k.mX, d), num(k.mY, d), num(k.largest, d));
  if (k.checks > 0) line += QString::fromUtf8("; punkty kontrolne m = %1 m").arg(num(k.checkM, d));
  out.para(line + ".");
}

void modelSection(Html& out, const RunReport& r) {
  const ControlAnalysis& a = r.run.analysis;
  const int d = metres(r);
  out.heading(QString::fromUtf8("3. Model i dokładność"));
  out.facts({{QString::fromUtf8("Model"), modelText(r.run.settings)},
             {QString::fromUtf8("Punkty dostosowania n"), QString::number(r.run.set.used())},
             {QString::fromUtf8("Niewiadome u"), QString::number(a.unknowns.u)},
             {QString::fromUtf8("Nadwymiarowość r = 2n − u"), QString::number(a.unknowns.r)},
             {QString::fromUtf8("Błąd średni jednostkowy m0"), num(a.figures.m0, d) + " m"},
             {QString::fromUtf8("Odchyłki średniokwadratowe"),
              QString::fromUtf8("sX = %1 m, sY = %2 m, s = %3 m").arg(num(a.figures.sx, d), num(a.figures.sy, d),
                                                                       num(a.figures.s, d))}});
}

void parametersSection(Html& out, const RunReport& r) {
  const SurveyorParameters& p = r.run.analysis.parameters;
  const int d = metres(r);
  out.heading(QString::fromUtf8("4. Parametry transformacji"));
  if (p.available) {
    out.para(p.hasScale ? QString::fromUtf8("X = tX + m·(cos α·x − sin α·y),  Y = tY + m·(sin α·x + cos α·y)")
                        : QString::fromUtf8("X = tX + cos α·x − sin α·y,  Y = tY + sin α·x + cos α·y"));
    out.tableStart({QString::fromUtf8("parametr"), QString::fromUtf8("wartość"), QString::fromUtf8("błąd średni")}, 75);
    out.row({QString::fromUtf8("przesunięcie tX [m]"), num(p.tX, d), num(p.mtX, d)});
    out.row({QString::fromUtf8("przesunięcie tY [m]"), num(p.tY, d), num(p.mtY, d)});
    out.row({QString::fromUtf8("kąt obrotu α [g]"), num(p.rotationGrad, 8), num(p.mRotationGrad, 8)});
    out.row({QString::fromUtf8("kąt obrotu α [°]"), num(p.rotationDeg, 8), num(p.mRotationDeg, 8)});
    if (p.hasScale) {
      out.row({QString::fromUtf8("skala m"), num(p.scale, 10), num(p.mScale, 10)});
      out.row({QString::fromUtf8("zmiana skali (m − 1) [ppm]"), num(p.ppm, 3), num(p.mPpm, 3)});
    }
    out.tableEnd();
    out.para(QString::fromUtf8("tX, tY – przesunięcie początku układu pierwotnego (x = 0, y = 0)."));
    return;
  }
  const SavedFit& f = r.fit;
  out.para(QString::fromUtf8("Współczynniki modelu w argumentach unormowanych u = (x − xo)·skala, v = (y − yo)·skala; "
                             "xo = %1, yo = %2, Xo = %3, Yo = %4, skala = %5.")
               .arg(num(f.xo, 4), num(f.yo, 4), num(f.Xo, 4), num(f.Yo, 4), QString::fromStdString(scientific(f.scale))));
  out.tableStart({QString::fromUtf8("współczynnik"), QString::fromUtf8("wartość"), QString::fromUtf8("błąd średni")});
  for (std::size_t k = 0; k < f.coefficients.size(); ++k)
    out.row({h(coefficientName(f.model, f.degree, static_cast<std::int32_t>(k + 1))),
             QString::fromStdString(scientific(f.coefficients[k])),
             k < f.meanErrors.size() ? QString::fromStdString(scientific(f.meanErrors[k])) : QString()});
  out.tableEnd();
}

QString verdictText(PointState s) {
  switch (s) {
    case PointState::Suspect: return QString::fromUtf8("<b>PODEJRZANY</b>");
    case PointState::NoTest: return QString::fromUtf8("bez testu");
    case PointState::Uncheckable: return QString::fromUtf8("niesprawdzalny");
    case PointState::Off: return QString::fromUtf8("wyłączony");
    default: return QString::fromUtf8("przyjęty");
  }
}

void controlSection(Html& out, const RunReport& r, const AnalysisResult& res) {
  const int d = metres(r);
  const ControlPointSet& set = r.run.set;
  const bool proj = r.run.conversion.recorded;
  out.pageHeading(QString::fromUtf8("5. Punkty dostosowania: odchyłki i testy"));
  std::vector<QString> header{QString::fromUtf8("Nr"),  QString::fromUtf8("X"),   QString::fromUtf8("Y"),
                              QString::fromUtf8("vx"),  QString::fromUtf8("vy"),  QString::fromUtf8("v"),
                              QString::fromUtf8("h"),   QString::fromUtf8("vx'"), QString::fromUtf8("vy'"),
                              QString::fromUtf8("T"),   QString::fromUtf8("ocena")};
  if (proj) header.insert(header.begin() + 3, QString::fromUtf8("d PROJ"));
  out.tableStart(header);
  for (std::size_t i = 0; i < set.size(); ++i) {
    if (set.off(i) || i >= res.rows.size()) continue;
    const ControlCandidate& c = set.candidates()[i];
    const AnalysisRow& row = res.rows[i];
    const bool loo = row.state == PointState::Used || row.state == PointState::Suspect || row.state == PointState::NoTest;
    const bool tested = row.state == PointState::Used || row.state == PointState::Suspect;
    std::vector<QString> cells{nameOf(c.name.view()), num(c.x2, 3), num(c.y2, 3),   num(row.vx, d),
                               num(row.vy, d),        num(row.v, d), num(row.h, 3), loo ? num(row.loox, d) : "–",
                               loo ? num(row.looy, d) : "–", tested ? num(row.t, 2) : "–", verdictText(row.state)};
    if (proj) cells.insert(cells.begin() + 3, num(std::hypot(c.x1 - c.x2, c.y1 - c.y2), d));
    out.row(cells, row.state == PointState::Suspect ? QString("#ffe0e0") : QString());
  }
  out.tableEnd();
  const ControlTests& t = r.run.analysis.tests;
  QString note = QString::fromUtf8("vx, vy, v – odchyłki (dane minus transformowane) [m]; h – wpływ punktu na "
                                   "wyrównanie; vx', vy' – odchyłki względem transformacji wyznaczonej bez punktu; "
                                   "T – statystyka testu punktu (rozkład F(2, r − 2))");
  if (proj) note += QString::fromUtf8("; d PROJ – odległość po samym przeliczeniu PROJ");
  note += ". ";
  if (t.computed && t.testable)
    note += QString::fromUtf8("Poziom istotności α = %1, wartość krytyczna F(2, %2) = %3, punktów podejrzanych: %4.")
                .arg(QString::fromStdString(alphaText(t.alpha)))
                .arg(t.df)
                .arg(num(t.critical, 4))
                .arg(t.suspects);
  else
    note += QString::fromUtf8("Test punktów niemożliwy (r − 2 < 1).");
  note += QString::fromUtf8(" Smax = %1 m.").arg(num(r.run.analysis.figures.smax, d));
  out.para(note);
}

void excludedSection(Html& out, const RunReport& r) {
  out.heading(QString::fromUtf8("6. Punkty wyłączone z dostosowania"));
  const CheckPoints& c = r.run.analysis.checks;
  if (r.run.exclusions.empty()) {
    out.para(QString::fromUtf8("Brak: wszystkie punkty wspólne są punktami dostosowania."));
    return;
  }
  out.tableStart({QString::fromUtf8("Nr"), QString::fromUtf8("przyczyna wyłączenia")}, 70);
  auto missing = [](const std::vector<PointName>& names, const std::string& name) {
    return std::any_of(names.begin(), names.end(), [&](const PointName& n) { return n.view() == name; });
  };
  for (const auto& [name, why] : r.run.exclusions) {
    QString reason = h(why);
    if (missing(c.notInPrimary, name)) reason += QString::fromUtf8("; brak w xy1");
    if (missing(c.invalid, name)) reason += QString::fromUtf8("; błędna współrzędna");
    if (missing(c.notFound, name)) reason += QString::fromUtf8("; brak w xy2");
    out.row({nameOf(name), reason}, {}, true);
  }
  out.tableEnd();
}

void checkSection(Html& out, const RunReport& r) {
  const CheckPoints& c = r.run.analysis.checks;
  const int d = metres(r);
  out.heading(QString::fromUtf8("7. Punkty kontrolne"));
  if (c.points.empty()) {
    out.para(QString::fromUtf8("Brak punktów kontrolnych."));
    return;
  }
  out.tableStart({QString::fromUtf8("Nr"), QString::fromUtf8("dX"), QString::fromUtf8("dY"), QString::fromUtf8("d")}, 60);
  for (const CheckPoint& p : c.points) out.row({nameOf(p.name.view()), num(p.dX, d), num(p.dY, d), num(p.d, d)});
  out.tableEnd();
  out.para(QString::fromUtf8("dX, dY – dane w xy2 minus współrzędne po transformacji z korektą [m], jak odchyłki "
                             "vx, vy. "
                             "Średnie kwadratowe: mX = %1 m, mY = %2 m, m = %3 m.")
               .arg(num(c.mX, d), num(c.mY, d), num(c.m, d)));
}

void comparisonSection(Html& out, const RunReport& r, int& section) {
  if (!r.run.compared) return;
  const ModelComparison& mc = r.run.comparison;
  const int d = metres(r);
  out.heading(QString::fromUtf8("%1. Porównanie modeli").arg(section++));
  out.tableStart({QString::fromUtf8("model"), QString::fromUtf8("u"), QString::fromUtf8("r"), QString::fromUtf8("m0"),
                  QString::fromUtf8("RMS LOO"), QString::fromUtf8("T max"), QString::fromUtf8("podejrz.")});
  for (std::size_t i = 0; i < mc.candidates.size(); ++i) {
    const ModelCandidate& c = mc.candidates[i];
    QString name = h(candidateName(c));
    if (static_cast<std::int32_t>(i) == mc.recommended) name = "<b>" + name + QString::fromUtf8(" – zalecany</b>");
    if (!c.fitted) {
      out.row({name, QString::number(c.u), "–", "–", "–", "–", "–"});
      continue;
    }
    out.row({name, QString::number(c.u), QString::number(c.r), num(c.m0, d), num(c.looRms, d),
             c.testable ? num(c.largestT, 2) : "–", c.testable ? QString::number(c.suspects) : "–"});
  }
  out.tableEnd();
  QString reasons;
  for (const std::string& s : mc.reasons) reasons += h(s) + "<br>";
  out.para(reasons);
}

void toleranceSection(Html& out, const RunReport& r, int& section) {
  out.heading(QString::fromUtf8("%1. Tolerancje i werdykt").arg(section++));
  const ToleranceVerdict& v = r.run.verdict;
  if (v.state == VerdictState::None) {
    out.para(QString::fromUtf8("Nie podano tolerancji."));
    return;
  }
  out.tableStart({QString::fromUtf8("wielkość"), QString::fromUtf8("wartość [m]"), QString::fromUtf8("tolerancja [m]"),
                  QString::fromUtf8("ocena")});
  for (const ToleranceItem& i : v.items) {
    QString what = h(i.what);
    if (!i.point.empty()) what += QString::fromUtf8(" (punkt %1)").arg(h(i.point));
    const QString state = i.state == ToleranceState::Pass   ? QString::fromUtf8("spełniona")
                          : i.state == ToleranceState::Fail ? QString::fromUtf8("<b>PRZEKROCZONA</b>")
                                                            : QString::fromUtf8("nie oceniono: ") + h(i.note);
    out.row({what, i.valueText.empty() ? "–" : h(i.valueText), h(i.limit.text), state},
            i.state == ToleranceState::Fail ? QString("#ffe0e0") : QString());
  }
  out.tableEnd();
  const QString colour = v.state == VerdictState::Pass ? "#006000" : v.state == VerdictState::Fail ? "#c00000" : "#000000";
  out.raw("<p style=\"font-size: 12pt\"><b><span style=\"color: " + colour + "\">" + h(verdictLine(v)) +
          "</span></b></p>");
}

void correctionSection(Html& out, const RunReport& r, int& section) {
  const CorrectionSummary& c = r.correction;
  const int d = metres(r);
  const bool hausbrandt = c.kind == VEXFIT_CORRECTION_HAUSBRANDT;
  out.heading(QString::fromUtf8("%1. Korekta po transformacji").arg(section++));
  QString text;
  if (hausbrandt)
    text = QString::fromUtf8("Korektę Hausbrandta zastosowano do współrzędnych wynikowych (xy_sk.tra, xy_sk1.tra): "
                             "punkty dostosowania przyjmują swoje współrzędne z xy2, a ich odchyłki są rozłożone "
                             "na pozostałe punkty z wagami odwrotnie proporcjonalnymi do kwadratów odległości.");
  else if (c.kind == VEXFIT_CORRECTION_NONE)
    text = QString::fromUtf8("Bez korekty po transformacji (opcja --correction): współrzędne wynikowe to "
                             "współrzędne modelu.");
  else
    text = QString::fromUtf8("Zamiast korekty Hausbrandta zastosowano korektę: %1 (opcja --correction; porównanie "
                             "korekt w pliku Analiza.tra).")
               .arg(h(correctionLabel(c.kind)));
  if (c.points > 0 && c.kind != VEXFIT_CORRECTION_NONE)
    text += QString::fromUtf8(" Pozostałe punkty: %1, średnia kwadratowa korekty dr = %2 m, największa dr = %3 m "
                              "(punkt %4).")
                .arg(c.points)
                .arg(num(c.rms, d), num(c.largest, d), nameOf(c.largestPoint));
  out.para(text);
}

// The page's text rectangle and the footer band below it, in device pixels.
struct PageGeometry {
  QRectF text;
  QRectF footer;
};

PageGeometry geometry(const QPdfWriter& w) {
  const QRect paint = w.pageLayout().paintRectPixels(w.resolution());
  const double footer = w.resolution() * 0.35;  // about 9 mm
  PageGeometry g;
  g.text = QRectF(0, 0, paint.width(), paint.height() - footer);
  g.footer = QRectF(0, paint.height() - footer * 0.7, paint.width(), footer * 0.7);
  return g;
}

void drawFooter(QPainter& p, const PageGeometry& g, const RunReport& r, int page, int pages) {
  p.save();
  QFont f("DejaVu Sans");
  f.setPointSizeF(7);
  p.setFont(f);
  p.setPen(QPen(Qt::black, 0));
  p.drawLine(g.footer.topLeft(), g.footer.topRight());
  const QString left = QString::fromUtf8("Raport transformacji – %1 – %2").arg(QString::fromStdString(r.object),
                                                                               QString::fromStdString(r.date));
  p.drawText(g.footer, Qt::AlignLeft | Qt::AlignVCenter, left);
  p.drawText(g.footer, Qt::AlignRight | Qt::AlignVCenter,
             QString::fromUtf8("%1 – strona %2 z %3").arg(QString::fromStdString(r.program)).arg(page).arg(pages));
  p.restore();
}

}  // namespace

QString runReportHtml(const RunReport& r) {
  Html out;
  out.raw(QString::fromUtf8("<h1>Raport z transformacji współrzędnych</h1>"));
  out.para(QString::fromUtf8("Transformacja płaska na podstawie punktów dostosowania: wyrównanie metodą "
                             "najmniejszych kwadratów, analiza dokładności, korekta Hausbrandta."));
  summary(out, r);
  jobSection(out, r);
  systemsSection(out, r);
  modelSection(out, r);
  parametersSection(out, r);
  const AnalysisResult res = resultOf(r.run.analysis, r.run.set, otherPoints(r.run), r.run.alpha);
  controlSection(out, r, res);
  excludedSection(out, r);
  checkSection(out, r);
  int section = 8;
  comparisonSection(out, r, section);
  toleranceSection(out, r, section);
  correctionSection(out, r, section);
  out.heading(QString::fromUtf8("%1. Rysunek odchyłek").arg(section));
  out.para(QString::fromUtf8("Na ostatniej stronie: odchyłki punktów dostosowania (niebieskie, podejrzane "
                             "czerwone) i odchyłki punktów kontrolnych (linie przerywane), w powiększeniu podanym "
                             "podziałką; oś X na północ, oś Y na wschód."));
  return out.text();
}

std::string writeRunReportPdf(const RunReport& r, const std::string& path) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 15, 15, 15),
                                     QPageLayout::Millimeter));
    writer.setTitle(QString::fromUtf8("Raport z transformacji współrzędnych – ") + QString::fromStdString(r.object));
    writer.setCreator(QString::fromStdString(r.program));
    const PageGeometry g = geometry(writer);

    QTextDocument doc;
    // Laid out on the writer itself: its resolution, not the screen's.
    doc.documentLayout()->setPaintDevice(&writer);
    QFont font("DejaVu Sans");
    font.setPointSizeF(8.5);
    doc.setDefaultFont(font);
    doc.setDefaultStyleSheet("h1 { font-size: 15pt; } h2 { font-size: 11pt; margin-top: 8px; } "
                             "th { font-weight: bold; } p { margin-top: 3px; margin-bottom: 3px; }");
    doc.setPageSize(g.text.size());
    doc.setHtml(runReportHtml(r));
    const int textPages = doc.pageCount();
    const int pages = textPages + 1;

    QPainter p;
    if (!p.begin(&writer)) return "nie można utworzyć dokumentu PDF";
    for (int page = 0; page < textPages; ++page) {
      if (page > 0) writer.newPage();
      p.save();
      p.translate(0, -page * g.text.height());
      const QRectF clip(0, page * g.text.height(), g.text.width(), g.text.height());
      QAbstractTextDocumentLayout::PaintContext ctx;
      ctx.clip = clip;
      p.setClipRect(clip);
      doc.documentLayout()->draw(&p, ctx);
      p.restore();
      drawFooter(p, g, r, page + 1, pages);
    }
    // The picture on a page of its own, as the analysis window draws it
    // (its export without the selection), at the writer's resolution.
    writer.newPage();
    QFont title("DejaVu Sans");
    title.setPointSizeF(11);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::black);
    const double titleHeight = writer.resolution() * 0.3;
    p.drawText(QRectF(0, 0, g.text.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromUtf8("Rysunek odchyłek punktów dostosowania"));
    ResidualPlot plot;
    plot.setData(analysisPoints(r.run.set), resultOf(r.run.analysis, r.run.set, otherPoints(r.run), r.run.alpha));
    const double ratio = writer.resolution() / 96.0;
    const QSize logical(static_cast<int>(g.text.width() / ratio),
                        static_cast<int>(std::min(g.text.width(), g.text.height() - titleHeight) / ratio));
    QImage image(logical * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    {
      QPainter ip(&image);
      plot.renderPicture(ip, logical,
                         {QString::fromStdString(r.object),
                          modelText(r.run.settings) + QString::fromUtf8("; m0 = ") + num(r.run.analysis.figures.m0, 4) +
                              QString::fromUtf8(" m; oś X na północ, oś Y na wschód")});
    }
    const QRectF target(0, titleHeight, logical.width() * ratio, logical.height() * ratio);
    p.drawImage(target, image);
    p.setPen(QPen(Qt::black, 0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(target);
    drawFooter(p, g, r, pages, pages);
    if (!p.end()) return "nie można zakończyć dokumentu PDF";
  }
  buffer.close();
  try {
    writeWholeFile(path, path, std::string_view(buffer.data().constData(), static_cast<std::size_t>(buffer.size())),
                   Naming::User);
  } catch (const FileError& e) {
    return e.message();
  }
  return {};
}

std::string writeRunReportHeadless(const RunReport& report, const std::string& path, int argc, char** argv) {
  if (QCoreApplication::instance()) return writeRunReportPdf(report, path);
  // Qt's own notes (English, on the platform and its folders) are no
  // message of the command: stderr carries only what went wrong.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtFatalMsg) std::fputs((text + "\n").toLocal8Bit().constData(), stderr);
  });
  // The offscreen platform: no display is needed, and its fonts are the
  // system's (fontconfig).
  std::vector<char*> args{argc > 0 ? argv[0] : const_cast<char*>("transformacja")};
  static char platform[] = "-platform", offscreen[] = "offscreen";
  args.push_back(platform);
  args.push_back(offscreen);
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  QApplication app(count, args.data());
  return writeRunReportPdf(report, path);
}

}  // namespace tp
