#include "run/run_driver.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "apply/apply_error.h"
#include "apply/crs_conversion.h"
#include "apply/fit_record.h"
#include "fit/accuracy_analysis.h"
#include "fit/fit_report.h"
#include "results/point_transformation.h"
#include "fit/solvability.h"
#include "points/common_points.h"
#include "points/control_points.h"
#include "points/coordinate_conversion.h"
#include "text/cp1250.h"
#include "points/duplicate_screening.h"
#include "points/list_reader.h"
#include "text/field_formats.h"
#include "run/report_channels.h"
#include "run/run_corrections.h"
#include "run/run_outputs.h"
#include "text/text_files.h"
#include "transformacja_version.h"

namespace tp {

RunWorkspace& programWorkspace() {
  static RunWorkspace workspace;
  return workspace;
}

namespace {

const char* const kApplicationTitle = "Transformacja plaska";

std::string modelCaption(std::int32_t model) {
  switch (model) {
    case kGeneralPolynomial: return " Transformacja OGÓLNOWIELOMIANOWA";
    case kIsometric: return " Transformacja IZOMETRYCZNA";
    default: return " Transformacja KONFOREMNA ";
  }
}

// The protocol head up to and including the model line, monitor lines 0
// and 1 (the degree as chosen, for every model), and the line that opens
// the input section.
void writeHead(ReportChannels& ch, const SettledSettings& settings, const std::string& folder,
               const RunOptions& options) {
  static const Cp1250Text kRule(" " + std::string(80, '_'));
  static const Cp1250Text kTitle(
      " TRANSFORMACJA PŁASKA w  systemie <KOLVEN 2006> program Transformacja plaska " TP_VERSION_SHORT " dla systemu Linux");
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
  // --s_srs/--t_srs: one line says the primary coordinates are converted.
  if (!options.convertFrom.empty()) ch.protocolLine(conversionProtocolLine(options.convertFrom, options.convertTo));
  ch.monitorLine(0, modelCaption(settings.model));
  ch.monitorLine(1, " Stopień =" + integer(settings.chosenDegree));
  static const Cp1250Text kInput(" DANE WEJŚCIOWE: ");
  ch.protocolLine(kInput);
}

// The head and the stages in their order.  Returns when the run is
// complete or a defect or a list overflow ended it; file errors propagate.
void runStages(const SettledSettings& settings, const std::string& folder, RunWorkspace& ws, ReportChannels& ch,
               InputFile& xy1, InputFile& xy2, ResultFiles results, const RunOptions& options,
               DiagnosisStage& diagnosis, RunCorrections& corrections) {
  writeHead(ch, settings, folder, options);
  PointTables& t = ws.tables;
  t.resetCounts();

  ReadResult r1 = ReadPointList(xy1, t.primary, kListXy1, ch, diagnosis.listObserver(1));
  t.primaryCount = r1.count;
  if (r1.overflow) return;
  t.primaryCount = ScreenDuplicates(t.primary, t.primaryCount, kListXy1, ch, ws.names);
  ConversionRecord conversion;
  if (!options.convertFrom.empty()) {
    // The operation PROJ chooses at the middle of the points, pinned for
    // all of them (and for the saved transformation).
    long double x = 0, y = 0;
    if (!primaryCentroid(t.primary, t.primaryCount, x, y))
      throw ApplyError("w xy1 nie ma punktu o poprawnych współrzędnych, który można by przeliczyć", 2);
    const std::shared_ptr<const CoordinateConversion> c =
        chooseConversion(options.convertFrom, options.convertTo, x, y);
    ConvertPrimaryCoordinates(t.primary, t.primaryCount, *c, ch);
    conversion = c->record();
    diagnosis.conversionDone(conversion);
  }

  ReadResult r2 = ReadPointList(xy2, t.secondary, kListXy2, ch, diagnosis.listObserver(2));
  t.secondaryCount = r2.count;
  if (r2.overflow) return;
  t.secondaryCount = ScreenDuplicates(t.secondary, t.secondaryCount, kListXy2, ch, ws.names);

  // The one set of control points: matching, the invalid texts, the
  // exclusions and the removals of data snooping.
  const ControlPointSet& set = diagnosis.controlPoints(t, ws.names, settings);
  BuildControlTables(t, set, ch);
  if (options.reachedCheck) *options.reachedCheck = true;
  Unknowns unknowns;
  FitResult fit;
  const bool solvable = CheckSolvability(t, settings, ch, unknowns);
  if (!solvable) {
    diagnosis.afterDefect(unknowns);
  } else if (FitAndReport(t, settings, unknowns, ch, fit)) {
    AnalyseResiduals(t, settings, unknowns, ch);
    corrections.afterAnalysis(t, set, settings, fit, diagnosis, options.threads);
    diagnosis.afterAnalysis(t, settings, fit, ch, options.threads);
    TransformAndWrite(t, settings, fit, ch, results, options.threads, corrections.correction());
    diagnosis.afterResults();
    if (options.fitRecord) {
      *options.fitRecord = recordFit(controlColumns(t), t.vx, t.vy, settings, fit, unknowns);
      corrections.record(*options.fitRecord);
      options.fitRecord->conversion = conversion;
    }
    if (options.verdict) *options.verdict = diagnosis.verdict();
    if (options.correctionSummary) *options.correctionSummary = summariseCorrection(t, fit, corrections.correction());
  }
  // After a defect too: the window shows why.
  if (options.analysis) *options.analysis = diagnosis.runAnalysis(t, settings, solvable ? &fit : nullptr);
}

}  // namespace

namespace {

// The run; ws is the program's workspace when null, allocated (at its first
// use) inside the run so that a lack of memory for it ends the run like
// any other.
RunOutcome run(const SettledSettings& settings, const WorkFileSet& files, Frontend& fe, RunWorkspace* ws,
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
  RunOutputs outputs;
  std::string failure;
  try {
    try {
      // The lists first: an output is checked against them before anything
      // is written.
      xy1.open(files.path[kXy1]);
      xy2.open(files.path[kXy2]);
      if (outputs.lock(files) == RunOutputs::Locked::Busy) {
        xy1.close();
        xy2.close();
        fe.showMessage(MessageKind::Error, kApplicationTitle,
                       "W katalogu roboczym " + files.folder +
                           " trwa inny przebieg transformacji.\nPrzebieg nie został wykonany; spróbuj ponownie, "
                           "gdy tamten się zakończy.");
        return RunOutcome::Busy;
      }

      // The exclusions are settled with the rest before anything is
      // written: a `wykluczone` that cannot be read stops the run here.
      DiagnosisStage diagnosis(diagnosisPaths(files.folder), options.diagnosis);
      outputs.create(files, xy1, xy2, options.diagnosis.enabled);

      ReportChannels ch(fe, outputs.protocol(), outputs.errLog());
      RunCorrections corrections(options.correction, files.folder);
      runStages(settings, files.folder, ws ? *ws : programWorkspace(), ch, xy1, xy2, outputs.results(), options,
                diagnosis, corrections);

      xy1.close();
      xy2.close();
      const bool analysis = outputs.analysis() && diagnosis.writeAnalysis(*outputs.analysis());
      outputs.commit(analysis);
      std::vector<std::string> late;
      corrections.writeFiles(late);
      if (!corrections.choiceMessage().empty())
        fe.showMessage(MessageKind::Information, kApplicationTitle, corrections.choiceMessage());
      for (const std::string& w : outputs.warnings()) fe.notice(w);
      for (const std::string& w : diagnosis.warnings()) fe.notice(w);
      if (options.extrapolation && diagnosis.extrapolation().counted) *options.extrapolation = diagnosis.extrapolation();
      for (const std::string& w : late) fe.notice(w);
    } catch (const FileError& e) {
      failure = e.message();
    } catch (const ApplyError& e) {
      failure = std::string("Przeliczenie współrzędnych xy1 (PROJ) nie powiodło się: ") + e.what() +
                ".\nPrzebieg transformacji przerwano.";
    } catch (const std::bad_alloc&) {
      failure = "Brak pamięci: przebieg transformacji przerwano.";
    } catch (const CodePageError& e) {
      failure = std::string(e.what()) + "\nPrzebieg transformacji przerwano.";
    } catch (const std::exception& e) {
      failure = std::string("Błąd wewnętrzny programu: ") + e.what() + "\nPrzebieg transformacji przerwano.";
    } catch (...) {
      failure = "Nieoczekiwany błąd programu: przebieg transformacji przerwano.";
    }
  } catch (...) {
    // Composing the message itself failed (no memory even for it).
    failure = "Brak pamięci.";
  }
  if (failure.empty()) {
    fe.markResultPanelsWritten();
    fe.showMessage(MessageKind::Information, kApplicationTitle, "Koniec");
    return RunOutcome::Completed;
  }

  // Nothing more is written; the files still open are closed and the
  // temporary ones removed.
  xy1.close();
  xy2.close();
  outputs.abandon();
  try {
    fe.showMessage(MessageKind::Error, kApplicationTitle, failure + "\n" + outputs.previousResults());
  } catch (...) {
    // A front end that cannot even show the message: the outcome says it.
  }
  return RunOutcome::FileError;
}

}  // namespace

RunOutcome runTransformation(const SettledSettings& settings, const WorkFileSet& files, Frontend& frontend,
                             RunWorkspace& workspace, const RunOptions& options) {
  return run(settings, files, frontend, &workspace, options);
}

RunOutcome runTransformation(const SettledSettings& settings, const WorkFileSet& files, Frontend& frontend,
                             const RunOptions& options) {
  return run(settings, files, frontend, nullptr, options);
}

}  // namespace tp
