// transformacja: planar coordinate transformation between two grid systems
// from control points.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "cli/apply_command.h"
#include "cli/command_line.h"
#include "cli/headless_run.h"
#include "fit/blas_threads.h"
#include "run/settings_file.h"
#include "text/cp1250.h"
#include "transformacja_version.h"
#ifdef TP_WITH_WINDOWS
#include "ui/run_report_pdf.h"
#include "ui/windows_start.h"
#endif

int main(int argc, char** argv) {
  // A file-size limit (ulimit -f) makes a write fail with EFBIG instead of
  // killing the process without a word: the failure is then reported as
  // any other, and the file being written is given up whole.
  std::signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  tp::CommandLine cl = tp::parseCommandLine(args);
  // Before any thread of the program (the windows' included).
  tp::setBlasThreads(cl.threads);
  if (cl.action == tp::CommandLine::Action::Run || cl.action == tp::CommandLine::Action::Apply ||
      cl.action == tp::CommandLine::Action::Windows) {
    // The code page of the files first, while the process has descriptors
    // to spare: read later, it could take the one a file needs (ulimit -n)
    // and the run would fail for the table instead of the file.
    try {
      tp::loadCp1250();
    } catch (const tp::CodePageError& e) {
      std::cerr << "transformacja: " << e.what() << "\n";
      return 3;
    }
  }
  switch (cl.action) {
    case tp::CommandLine::Action::Help:
      std::cout << tp::usageText();
      return 0;
    case tp::CommandLine::Action::Version:
      std::cout << "transformacja " TP_VERSION "\n";
      return 0;
    case tp::CommandLine::Action::UsageError:
      std::cerr << "transformacja: " << cl.error << "\n\n" << tp::usageText();
      return 2;
    case tp::CommandLine::Action::Run: {
      std::string folder = cl.folder ? *cl.folder : tp::readWorkingFolder();
      tp::HeadlessOptions o;
      if (cl.saveFile) o.save = {*cl.saveFile, cl.sourceCrs, cl.targetCrs};
      o.diagnosis = cl.diagnosis;
      o.correction = cl.correction;
      if (cl.convert) {
        o.convertFrom = cl.sourceCrs;
        o.convertTo = cl.targetCrs;
      }
      if (cl.reportFile) {
        o.reportPath = *cl.reportFile;
        o.author = cl.author ? *cl.author : tp::readGeneralSetting("wykonawca").value_or("");
        o.object = cl.object;
#ifdef TP_WITH_WINDOWS
        // The report is painted by Qt: an application on the offscreen
        // platform, made only now.
        o.reportWriter = [argc, argv](const tp::RunReport& r, const std::string& path) {
          return tp::writeRunReportHeadless(r, path, argc, argv);
        };
#endif
      }
      return tp::runHeadless(folder, cl.settings, cl.threads, std::cout, std::cerr, o);
    }
    case tp::CommandLine::Action::Apply:
      return tp::runApply(cl, std::cout, std::cerr);
    case tp::CommandLine::Action::Export:
      return tp::runExport(cl, std::cout, std::cerr);
    case tp::CommandLine::Action::Windows:
      break;
  }
#ifdef TP_WITH_WINDOWS
  return tp::startWindows(argc, argv, cl.folder);
#else
  (void)argc;
  (void)argv;
  std::cerr << "transformacja: ten program zbudowano bez okien; użyj --run\n";
  return 2;
#endif
}
