#include "cli/apply_command.h"

#include <cstdio>
#include <ostream>

#include "apply/apply_error.h"
#include "apply/crs.h"
#include "apply/list_apply.h"
#include "apply/replacing_file.h"
#include "apply/saved_fit_json.h"
#include "apply/transformation.h"
#include "apply/vector_apply.h"
#include "text/cp1250.h"

namespace tp {

namespace {

std::string seconds(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", s);
  std::string t(buf);
  for (char& c : t)
    if (c == ',') c = '.';
  return t + " s";
}

}  // namespace

int runApply(const CommandLine& cl, std::ostream& out, std::ostream& err) {
  try {
    const SavedFit fit = loadSavedFit(cl.applyFile);
    const Transformation t(fit);
    std::vector<FileIdentity> keep;
    FileIdentity self;
    if (identityOf(cl.applyFile, self)) keep.push_back(self);

    if (!cl.driver.empty() || looksLikeVectorDataset(cl.inPath)) {
      VectorApplyOptions o;
      o.threads = cl.threads;
      o.hausbrandt = !cl.noHausbrandt;
      o.driver = cl.driver;
      o.targetCrs = cl.targetCrs.empty() ? fit.targetCrs : cl.targetCrs;
      o.keep = keep;
      checkCrs(o.targetCrs, cl.targetCrs.empty() ? "crs.target pliku transformacji" : "--t_srs");
      TerminalProgress progress("wierzch.", cl.quiet);
      const VectorApplySummary s = applyToDataset(t, cl.inPath, cl.outPath, o, progress);
      progress.finish();
      if (s.failed > 0)
        err << "transformacja: " << groupedNumber(s.failed)
            << " geometrii nie dało się przeliczyć; zapisano te obiekty bez geometrii\n";
      if (!cl.quiet)
        out << "Zapisano " << cl.outPath << " (" << s.driver << "): warstwy " << s.layers << ", obiekty "
            << groupedNumber(s.features) << ", wierzchołki " << groupedNumber(s.vertices) << ", błędne "
            << groupedNumber(s.failed) << ", czas " << seconds(s.seconds) << '\n';
      return s.failed > 0 ? 1 : 0;
    }

    if (!cl.targetCrs.empty()) err << "transformacja: --t_srs dotyczy tylko zbiorów wektorowych; pomijam\n";
    ListApplyOptions o;
    o.threads = cl.threads;
    o.hausbrandt = !cl.noHausbrandt;
    o.decimals = cl.applyDecimals ? *cl.applyDecimals : fit.decimals;
    o.keep = keep;
    TerminalProgress progress("pkt", cl.quiet);
    const ListApplySummary s = applyToList(t, cl.inPath, cl.outPath, o, progress);
    progress.finish();
    for (const InvalidLine& l : s.firstInvalid)
      err << "wiersz " << l.line << ": błąd współrzędnej punktu " << cp1250ToUtf8(l.number)
          << " (wiersz przepisany bez zmian)\n";
    if (s.invalid > s.firstInvalid.size())
      err << "... i " << groupedNumber(s.invalid - s.firstInvalid.size()) << " dalszych błędnych wierszy\n";
    if (!cl.quiet)
      out << "Zapisano " << cl.outPath << ": punkty " << groupedNumber(s.points) << ", błędne wiersze "
          << groupedNumber(s.invalid) << ", wiersze " << groupedNumber(s.lines) << ", czas " << seconds(s.seconds)
          << '\n';
    return s.invalid > 0 ? 1 : 0;
  } catch (const ApplyError& e) {
    err << "transformacja: " << e.what() << '\n';
    return e.exitStatus();
  } catch (const std::bad_alloc&) {
    err << "transformacja: za mało pamięci\n";
    return 3;
  } catch (const std::exception& e) {
    err << "transformacja: błąd: " << e.what() << '\n';
    return 3;
  }
}

}  // namespace tp
