#include "run/run_driver.h"

#include <array>
#include <string>

#include "fit/accuracy_analysis.h"
#include "fit/fit_report.h"
#include "results/point_transformation.h"
#include "fit/solvability.h"
#include "points/common_points.h"
#include "text/cp1250.h"
#include "points/duplicate_screening.h"
#include "points/list_reader.h"
#include "text/field_formats.h"
#include "run/report_channels.h"
#include "text/text_files.h"

namespace tp {

RunWorkspace& programWorkspace() {
  static RunWorkspace workspace;
  return workspace;
}

namespace {

const char* const kApplicationTitle = "Transformacja plaska";

// The protocol head up to and including the model line.
void writeProtocolHead(ReportChannels& ch, const RunSettings& settings, const std::string& folder) {
  static const Cp1250Text kRule(" " + std::string(80, '_'));
  static const Cp1250Text kTitle(
      " TRANSFORMACJA PŁASKA w  systemie <KOLVEN 2006> program Transformacja plaska 5.0 dla systemu Linux");
  static const Cp1250Text kDate(" DATA: ");
  static const Cp1250Text kObject(" OBIEKT ROBOCZY: ");
  static const Cp1250Text kAuthor(" WYKONAWCA: ");
  static const Cp1250Text kBlank2("  ");
  static const Cp1250Text kModel1(" MODEL: TRANSFORMACJA KONFOREMNA stopnia ");
  static const Cp1250Text kModel2(" MODEL: TRANSFORMACJA OGÓLNOWIELOMIANOWA(lokalnie afiniczna) stopnia ");
  static const Cp1250Text kModel3(" MODEL: TRANSFORMACJA IZOMETRYCZNA ");

  ch.protocolLine(kRule);
  ch.protocolLine(kTitle);
  ch.protocolLine(kRule);
  ch.protocolLine(kDate);
  ch.protocolLine(kObject.bytes() + utf8ToCp1250(folder));
  ch.protocolLine(kAuthor);
  ch.protocolLine(kBlank2);
  ch.protocolLine(kBlank2);
  switch (settings.model) {
    case kGeneralPolynomial: ch.protocolLine(kModel2.bytes() + integer(settings.degree)); break;
    case kIsometric: ch.protocolLine(kModel3); break;
    default: ch.protocolLine(kModel1.bytes() + integer(settings.degree)); break;
  }
}

std::string modelCaption(std::int32_t model) {
  switch (model) {
    case kGeneralPolynomial: return " Transformacja OGÓLNOWIELOMIANOWA";
    case kIsometric: return " Transformacja IZOMETRYCZNA";
    default: return " Transformacja KONFOREMNA ";
  }
}

// The stages in their order.  Returns when the run is complete or a
// defect or a list overflow ended it; file errors propagate.
void runStages(RunSettings& settings, RunWorkspace& ws, ReportChannels& ch, InputFile& xy1, InputFile& xy2,
               ResultFiles results, int threads) {
  PointTables& t = ws.tables;
  t.resetCounts();

  ReadResult r1 = ReadPointList(xy1, t.primary, kListXy1, ch);
  t.primaryCount = r1.count;
  if (r1.overflow) return;
  t.primaryCount = ScreenDuplicates(t.primary, t.primaryCount, kListXy1, ch, ws.names);

  ReadResult r2 = ReadPointList(xy2, t.secondary, kListXy2, ch);
  t.secondaryCount = r2.count;
  if (r2.overflow) return;
  t.secondaryCount = ScreenDuplicates(t.secondary, t.secondaryCount, kListXy2, ch, ws.names);

  MatchCommonPoints(t, ch, ws.names);
  Unknowns unknowns;
  if (!CheckSolvability(t, settings, ch, unknowns)) return;

  FitResult fit;
  if (!FitAndReport(t, settings, unknowns, ch, fit)) return;
  AnalyseResiduals(t, settings, unknowns, ch);
  TransformAndWrite(t, settings, fit, ch, results, threads);
}

}  // namespace

RunOutcome runTransformation(RunSettings& settings, const WorkFileSet& files, Frontend& fe, RunWorkspace& ws,
                             const RunOptions& options) {
  // Nothing of the previous run may look like a result of this one.
  fe.setErrorPanelVisible(false);
  for (int i = 0; i <= 13; ++i) fe.setMonitorLine(i, " ");

  // The record of the main window decides, not a fresh look: the user saw
  // the panels as they were at the last activation.
  if (files.exists[kXy1] != 1) {
    fe.showMessage(MessageKind::Information, "Information", " *** BRAK PLIKU XY1 ");
    return RunOutcome::Refused;
  }
  if (files.exists[kXy2] != 1) {
    fe.showMessage(MessageKind::Information, "Information", " *** BRAK PLIKU XY2 ");
    return RunOutcome::Refused;
  }

  InputFile xy1, xy2;
  OutputFile protocol, xyTra, xySk, xySk1, errTra;
  // The outputs in the order they are opened and closed.
  std::array<OutputFile*, 5> outputs{&protocol, &xyTra, &xySk, &xySk1, &errTra};
  static constexpr WorkFile kOutputNames[] = {kProtokol, kXyTra, kXySkTra, kXySk1Tra, kErrTra};
  try {
    // The lists first: an output is checked against them before it is
    // emptied.
    xy1.open(files.path[kXy1]);
    xy2.open(files.path[kXy2]);
    // An output that is another name of a list is refused before it is
    // emptied: the run never changes xy1 or xy2.
    const OutputFile::Protected list1{xy1.identity(), "xy1"}, list2{xy2.identity(), "xy2"};
    for (std::size_t k = 0; k < outputs.size(); ++k) outputs[k]->open(files.path[kOutputNames[k]], {list1, list2});

    ReportChannels ch(fe, protocol, errTra);
    writeProtocolHead(ch, settings, files.folder);
    fe.setMonitorLine(0, modelCaption(settings.model));
    fe.setMonitorLine(1, " Stopień =" + integer(settings.degree));
    static const Cp1250Text kInput(" DANE WEJŚCIOWE: ");
    ch.protocolLine(kInput);

    runStages(settings, ws, ch, xy1, xy2, ResultFiles{xyTra, xySk, xySk1}, options.threads);

    // Closed in the order they were opened; a close can fail (a full disk
    // shows at the last write-back) and is a file error like any other.
    xy1.close();
    xy2.close();
    for (OutputFile* f : outputs) f->close();
  } catch (const FileError& e) {
    // Nothing more is written; the files still open are closed.
    xy1.close();
    xy2.close();
    for (OutputFile* f : outputs) f->abandon();
    fe.showMessage(MessageKind::Error, kApplicationTitle, e.message());
    return RunOutcome::FileError;
  }

  fe.markResultPanelsWritten();
  fe.showMessage(MessageKind::Information, kApplicationTitle, "Koniec");
  return RunOutcome::Completed;
}

}  // namespace tp
