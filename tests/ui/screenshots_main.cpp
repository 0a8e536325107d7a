// Writes pictures of the five windows: the main window after a run on the
// example lists, a document window with the protocol, both help windows
// and the analysis window.  Usage: tp_screenshots EXAMPLE_FOLDER OUTPUT_FOLDER
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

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

int main(int argc, char** argv) {
  QApplication app(argc, argv);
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
