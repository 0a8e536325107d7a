// Writes pictures of the five windows: the main window after a run on the
// example lists, a document window with the protocol, both help windows
// and the analysis window.  Usage: tp_screenshots EXAMPLE_FOLDER OUTPUT_FOLDER
//
// With --screen NAME first (on a real X server with a window manager,
// scripts/screenshots starts one), the whole screen instead: the main
// window after a run, then the analysis window over it, as NAME_glowne.png
// and NAME_analiza.png (a small screen shows how the windows fit it).
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstring>

#include "ui/analysis_window.h"
#include "ui/main_window.h"
#include "modal_answerer.h"
#include "ui/document_window.h"
#include "ui/help_windows.h"

namespace {

bool save(QWidget* w, const QString& file) {
  w->show();
  QTest::qWait(50);
  const bool ok = w->grab().save(file);
  std::printf("%s %s\n", ok ? "zapisano" : "BŁĄD", qPrintable(file));
  return ok;
}

}  // namespace

// The whole screen as the window manager shows it.
bool saveScreen(const QString& file) {
  QTest::qWait(500);
  QProcess import;
  import.start("import", {"-window", "root", file});
  const bool ok = import.waitForFinished(20000) && import.exitCode() == 0;
  std::printf("%s %s\n", ok ? "zapisano" : "BŁĄD", qPrintable(file));
  return ok;
}

int screens(const QString& name, const QString& example, const QString& out) {
  QTemporaryDir work;
  for (const char* list : {"xy1", "xy2"})
    if (!QFile::copy(example + "/" + list, work.path() + "/" + list)) return 1;
  QDir().mkpath(out);
  tp::test::ModalAnswerer answerer;
  tp::TForm2 main(work.path().toStdString());
  main.show();
  main.activateWindow();
  QTest::qWait(300);
  main.BitBtn1Click();
  bool ok = saveScreen(out + "/" + name + "_glowne.png");
  auto* analysis = new tp::AnalysisWindow(main.workFiles(), main.lastRunAnalysis());
  analysis->show();
  analysis->activateWindow();
  ok = saveScreen(out + "/" + name + "_analiza.png") && ok;
  delete analysis;
  return ok ? 0 : 1;
}

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc == 5 && std::strcmp(argv[1], "--screen") == 0)
    return screens(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
  if (argc != 3) {
    std::fprintf(stderr, "użycie: tp_screenshots FOLDER_PRZYKŁADU FOLDER_WYJŚCIOWY\n");
    return 2;
  }
  const QString example = QString::fromLocal8Bit(argv[1]), out = QString::fromLocal8Bit(argv[2]);
  QTemporaryDir work;
  for (const char* name : {"xy1", "xy2"})
    if (!QFile::copy(example + "/" + name, work.path() + "/" + name)) {
      std::fprintf(stderr, "brak pliku %s w %s\n", name, argv[1]);
      return 1;
    }
  QDir().mkpath(out);

  tp::test::ModalAnswerer answerer;
  tp::TForm2 main(work.path().toStdString());
  main.show();
  QTest::qWait(50);
  main.FormCreate();
  main.BitBtn1Click();
  bool ok = save(&main, out + "/okno_glowne.png");

  tp::TForm4* doc = tp::OpenInDocumentWindow(work.path() + "\\Protokol.tra");
  ok = doc && save(doc, out + "/okno_dokumentu.png") && ok;
  tp::TForm1* general = tp::openGeneralHelp();
  ok = save(general, out + "/pomoc_ogolna.png") && ok;
  tp::TForm3* options = tp::openOptionsHelp();
  ok = save(options, out + "/pomoc_opcje.png") && ok;
  auto* analysis = new tp::AnalysisWindow(main.workFiles(), main.lastRunAnalysis());
  analysis->resize(1100, 640);
  ok = save(analysis, out + "/okno_analizy.png") && ok;
  delete analysis;
  general->close();
  options->close();
  tp::destroyAllDocumentWindows();
  return ok ? 0 : 1;
}
