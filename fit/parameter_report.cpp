#include "fit/parameter_report.h"

#include <string>

#include "fit/parameter_figures.h"
#include "text/cp1250.h"
#include "text/field_formats.h"

namespace tp {

namespace {

void writeGeneralParameters(const FitResult& fit, Report& ch) {
  static const Cp1250Text kHeading(" PARAMETRY OGÓLNE:");
  static const Cp1250Text kCentroids("  Srodki ciężkości zbiorów punktów dostosowania:");
  static const Cp1250Text kPrimary("  Układ pierwotny (1): ");
  static const Cp1250Text kSecondary("  Układ wtórny    (2): ");
  static const Cp1250Text kScale("  Skala numeryczna = ");
  ch.protocolLine(kHeading);
  ch.protocolLine(kCentroids);
  // The centroids always have 4 decimals.
  std::string line = kPrimary.bytes();
  appendFixed(line, fit.xo, 15, 4);
  line.push_back(' ');
  appendFixed(line, fit.yo, 15, 4);
  line.append(" (xo, yo)");
  ch.protocolLine(line);
  line = kSecondary.bytes();
  appendFixed(line, fit.Xo, 15, 4);
  line.push_back(' ');
  appendFixed(line, fit.Yo, 15, 4);
  line.append(" (Xo, Yo)");
  ch.protocolLine(line);
  line = kScale.bytes();
  appendScientific(line, fit.scale);
  ch.protocolLine(line);
}

// Completes a coefficient line after its indices: "]:= ", the value, the
// " ~0 " flag or four blanks, the mean-error text and the mean error.
void writeCoefficientLine(std::string& line, const CoefficientFigure& c, std::string_view meanErrorText,
                          Report& ch) {
  line.append("]:= ");
  appendScientific(line, c.value);
  line.append(c.flagged ? " ~0 " : "    ");
  line.append(meanErrorText);
  appendScientific(line, c.meanError);
  ch.protocolLine(line);
}

void writeConformalTable(const ParameterFigures& f, bool isometric, Report& ch) {
  static const Cp1250Text kHeading(" WSPÓŁCZYNNIKI WIELOMIANU ZESPOLONEGO I BŁEDY ŚREDNIE");
  static const Cp1250Text kMeanError("  blad śr.=");
  static const Cp1250Text kRotation("  Składowe obrotu: ");
  static const Cp1250Text kIsometric("  [przekształcenie izometryczne]");
  static const Cp1250Text kFormula[] = {
      Cp1250Text(" WZÓR TRANSFORMACJI (wielomian zespolony):"),
      Cp1250Text("  Z-Zo = c[0] + c[1]*z + c[2]*z*z + c[3]*z*z*z + ...."),
      Cp1250Text("  Z=(X,Y) - współrzędne wynikowe"),
      Cp1250Text("  Zo=(Xo,Yo) - środek ciężkości w układzie wtórnym"),
      Cp1250Text("  z=[(x-xo)*skala, (y-yo)*skala ] - argument zespolony"),
      Cp1250Text("  (x,y)- współrzędne pierwotne"),
      Cp1250Text("  (xo,yo)- środek ciężkości w układzie pierwotnym"),
      Cp1250Text("  c[0]=(a[0],b[0]), c1=(a[1],b[1]), ... ,c[n]=(a[n],b[n])"),
      Cp1250Text("  - współczynniki wielomianu"),
  };
  ch.protocolLine(kHeading);
  std::string line;
  for (const CoefficientFigure& c : f.coefficients) {
    line = c.isB ? "  b[" : "  a[";
    appendInt(line, c.i);
    writeCoefficientLine(line, c, kMeanError, ch);
  }
  if (f.hasRotation) {
    ch.protocolLine(kRotation);
    line = "  cos(alfa) = ";
    appendScientific(line, f.rotation.cosAlpha);
    ch.protocolLine(line);
    line = "  sin(alfa) = ";
    appendScientific(line, f.rotation.sinAlpha);
    ch.protocolLine(line);
    line = "  Skala obrazu = ";
    appendScientific(line, f.rotation.imageScale);
    ch.protocolLine(line);
    if (isometric) ch.protocolLine(kIsometric);
  }
  for (const Cp1250Text& t : kFormula) ch.protocolLine(t);
}

void writePolynomialTable(const ParameterFigures& f, Report& ch) {
  static const Cp1250Text kHeading(" WSPÓŁCZYNNIKI WIELOMIANÓW I BŁEDY ŚREDNIE");
  // The a lines and the b lines are spelled differently.
  static const Cp1250Text kMeanErrorA("  bląd śr. =");
  static const Cp1250Text kMeanErrorB("  błąd śr. =");
  static const Cp1250Text kFormula[] = {
      Cp1250Text("  WZORY TRANSFORMACJI (wielomiany stopnia n): "),
      Cp1250Text("    X-Xo = Suma[ a[i,j]*(u^i)*(v^j) ] po i,j=0,1,2,..,n"),
      Cp1250Text("    Y-Yo = Suma[ b[i,j]*(u^i)*(v^j) ] po i,j=0,1,2,..,n"),
      Cp1250Text("    u=(x-xo)*skala,  v=(y-yo)*skala - unormowane argumenty"),
      Cp1250Text("    xo,yo - współrzędne środka ciężkości w układzie pierwotnym"),
      Cp1250Text("    Xo,Yo - współrzędne środka ciężkości w układzie wtórnym"),
      Cp1250Text("    x,y - dane współrzędne w układzie pierwotnym"),
      Cp1250Text("    X,Y - wynikowe współrzędne w układzie wtórnym"),
  };
  ch.protocolLine(kHeading);
  std::string line;
  for (const CoefficientFigure& c : f.coefficients) {
    line = c.isB ? "  b[" : "  a[";
    appendInt(line, c.i);
    line.push_back(',');
    appendInt(line, c.j);
    writeCoefficientLine(line, c, c.isB ? kMeanErrorB : kMeanErrorA, ch);
  }
  for (const Cp1250Text& t : kFormula) ch.protocolLine(t);
}

}  // namespace

void WriteSecondDefect(Report& channels) {
  static const Cp1250Text kProtocol("*** Defekt układu dla okreslonego modelu i stopnia transformacji");
  static const Cp1250Text kErrLog(" *** Defekt układu dla określonego modelu i stopnia transformacji");
  channels.protocolLine(kProtocol);
  channels.showErrorPanel();
  channels.errLogLine(kErrLog);
}

void WriteParameterReport(const FitResult& fit, const SettledSettings& settings, const Unknowns& unknowns,
                          Report& channels) {
  writeGeneralParameters(fit, channels);
  channels.monitorLine(7, integer(unknowns.r) + " = Ilość elementów nadwymiarowych");
  const ParameterFigures f =
      ComputeParameterFigures(fit, settings, unknowns.r);
  if (settings.model == kGeneralPolynomial)
    writePolynomialTable(f, channels);
  else
    writeConformalTable(f, settings.model == kIsometric, channels);
}

bool ReportFitOutcome(const FitResult& fit, const SettledSettings& settings, const Unknowns& unknowns,
                      Report& channels) {
  if (fit.status != VEXFIT_OK) {
    WriteSecondDefect(channels);
    return false;
  }
  WriteParameterReport(fit, settings, unknowns, channels);
  return true;
}

}  // namespace tp
