#include "cli/command_line.h"

#include <charconv>
#include <cmath>

#include "fit/tolerance_limits.h"

namespace tp {

namespace {

// A level in (0, 0.5], written with "." whatever the locale.
bool parseAlpha(const std::string& s, long double& out) {
  double v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !(v > 0 && v <= 0.5)) return false;
  out = v;
  return true;
}

// A length in metres, at least 0, written with "." whatever the locale.
bool parseMetres(const std::string& s, double& out) {
  double v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !(v >= 0) || !std::isfinite(v)) return false;
  out = v;
  return true;
}

bool parseInt(const std::string& s, int lo, int hi, int& out) {
  int v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || v < lo || v > hi) return false;
  out = v;
  return true;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  bool run = false, runOnly = false, apply = false, exporting = false, exportOnly = false, applyOrExport = false;
  bool applyOnly = false, saveOnly = false, runOrApply = false, diagnosisOnly = false, correctionOnly = false;
  bool reportOnly = false;
  std::optional<int> decimals;
  auto fail = [&](std::string why) {
    cl.action = CommandLine::Action::UsageError;
    cl.error = std::move(why);
    return cl;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      cl.action = CommandLine::Action::Help;
      return cl;
    } else if (a == "--version") {
      cl.action = CommandLine::Action::Version;
      return cl;
    } else if (a == "--run") {
      run = true;
    } else if (a == "--folder") {
      if (!value(v)) return fail("brak wartości opcji --folder");
      cl.folder = v;
    } else if (a == "--model") {
      int m;
      if (!value(v) || !parseInt(v, 1, 3, m)) return fail("--model wymaga wartości 1, 2 lub 3");
      cl.settings.model = m;
      runOnly = true;
    } else if (a == "--degree") {
      int d;
      if (!value(v) || !parseInt(v, 1, 9, d)) return fail("--degree wymaga wartości od 1 do 9");
      cl.settings.degree = d;
      runOnly = true;
    } else if (a == "--decimals") {
      int d;
      if (!value(v) || !parseInt(v, 0, 9, d)) return fail("--decimals wymaga wartości 2, 3 lub 4 (przy --apply od 0 do 9)");
      decimals = d;
      runOrApply = true;
    } else if (a == "--threads") {
      int t;
      if (!value(v) || !parseInt(v, 0, 1024, t)) return fail("--threads wymaga liczby od 0 do 1024");
      cl.threads = t;
      runOrApply = true;
    } else if (a == "--save") {
      if (!value(v) || v.empty()) return fail("brak nazwy pliku opcji --save");
      cl.saveFile = v;
    } else if (a == "--s_srs") {
      if (!value(v) || v.empty()) return fail("brak wartości opcji --s_srs");
      cl.sourceCrs = v;
      saveOnly = true;
    } else if (a == "--t_srs") {
      if (!value(v) || v.empty()) return fail("brak wartości opcji --t_srs");
      cl.targetCrs = v;
    } else if (a == "--apply") {
      if (!value(v) || v.empty()) return fail("brak nazwy pliku transformacji opcji --apply");
      cl.applyFile = v;
      apply = true;
    } else if (a == "--in") {
      if (!value(v) || v.empty()) return fail("brak wartości opcji --in");
      cl.inPath = v;
      applyOnly = true;
    } else if (a == "--out") {
      if (!value(v) || v.empty()) return fail("brak wartości opcji --out");
      cl.outPath = v;
      applyOnly = true;
    } else if (a == "-f") {
      if (!value(v) || v.empty()) return fail("brak nazwy sterownika opcji -f");
      cl.driver = v;
      applyOnly = true;
    } else if (a == "--no-hausbrandt") {
      cl.noHausbrandt = true;
      applyOnly = true;
    } else if (a == "--a_srs") {
      if (!value(v) || v.empty()) return fail("brak wartości opcji --a_srs");
      cl.assignedCrs = v;
      applyOnly = true;
    } else if (a == "--reproject-input") {
      cl.reprojectInput = true;
      applyOnly = true;
    } else if (a == "--ignore-input-srs") {
      cl.ignoreInputCrs = true;
      applyOnly = true;
    } else if (a == "--xy-fields") {
      if (!value(v) || v.empty()) return fail("--xy-fields wymaga nazw dwóch kolumn: X,Y");
      cl.xyFields = v;
      applyOnly = true;
    } else if (a == "--margin") {
      double m = 0;
      if (!value(v) || !parseMetres(v, m)) return fail("--margin wymaga nieujemnej liczby metrów, np. 50");
      cl.margin = m;
      cl.diagnosis.margin = m;
      runOrApply = true;
    } else if (a == "--no-extrapolation") {
      cl.noExtrapolation = true;
      cl.diagnosis.extrapolationIsError = true;
      runOrApply = true;
    } else if (a == "--layer") {
      if (!value(v) || v.empty()) return fail("brak nazwy warstwy opcji --layer");
      cl.choice.layers.push_back(v);
      applyOnly = true;
    } else if (a == "-where" || a == "-sql" || a == "-dialect" || a == "-nln") {
      if (!value(v) || v.empty()) return fail("brak wartości opcji " + a);
      (a == "-where" ? cl.choice.where : a == "-sql" ? cl.choice.sql : a == "-dialect" ? cl.choice.dialect
                                                                                      : cl.choice.newName) = v;
      applyOnly = true;
    } else if (a == "--pixels") {
      cl.pixels = true;
      applyOrExport = true;
    } else if (a == "--res") {
      double m = 0;
      if (!value(v) || !parseMetres(v, m) || !(m > 0)) return fail("--res wymaga dodatniej liczby metrów na piksel, np. 0.1");
      cl.resolution = m;
      applyOnly = true;
    } else if (a == "--resampling") {
      if (!value(v) || (v != "near" && v != "bilinear" && v != "cubic" && v != "lanczos"))
        return fail("--resampling wymaga wartości near, bilinear, cubic lub lanczos");
      cl.resampling = v;
      applyOnly = true;
    } else if (a == "--et") {
      double e = 0;
      if (!value(v) || !parseMetres(v, e)) return fail("--et wymaga nieujemnej liczby pikseli, np. 0.125");
      cl.maxError = e;
      applyOnly = true;
    } else if (a == "--no-overviews") {
      cl.noOverviews = true;
      applyOnly = true;
    } else if (a == "--export") {
      if (!value(v) || v.empty()) return fail("brak nazwy pliku transformacji opcji --export");
      cl.exportFile = v;
      exporting = true;
    } else if (a == "--pipeline" || a == "--gcp" || a == "--points" || a == "--world" || a == "--source-world") {
      if (!value(v) || v.empty()) return fail("brak nazwy pliku opcji " + a);
      (a == "--pipeline" ? cl.pipelineOut
       : a == "--gcp"    ? cl.gcpOut
       : a == "--points" ? cl.pointsOut
       : a == "--world"  ? cl.worldOut
                         : cl.sourceWorld) = v;
      exportOnly = true;
    } else if (a == "--quiet") {
      cl.quiet = true;
      applyOnly = true;
    } else if (a == "--exclude") {
      if (!value(v) || v.empty()) return fail("--exclude wymaga listy numerów punktów (NR,NR,...)");
      addExclusionArgument(v, cl.diagnosis.exclude);
      diagnosisOnly = true;
    } else if (a == "--snoop") {
      cl.diagnosis.snoop = true;
      diagnosisOnly = true;
    } else if (a == "--correction") {
      if (!value(v) || !parseCorrectionChoice(v, cl.correction.choice))
        return fail("--correction wymaga wartości hausbrandt, none, collocation, tps lub auto");
      cl.correction.given = true;
      correctionOnly = true;
    } else if (a == "--mean-errors") {
      cl.correction.meanErrorFile = true;
      correctionOnly = true;
    } else if (a == "--compare-corrections") {
      cl.correction.compareAll = true;
      correctionOnly = true;
    } else if (a == "--sigma") {
      double m = 0;
      if (!value(v) || !parseMetres(v, m) || !(m > 0))
        return fail("--sigma wymaga dodatniej dokładności współrzędnej w metrach, np. 0.01");
      cl.diagnosis.sigma = m;
      diagnosisOnly = true;
    } else if (a == "--set-alpha") {
      if (!value(v) || (v != "0" && !parseAlpha(v, cl.diagnosis.setAlpha)))
        return fail("--set-alpha wymaga poziomu istotności z przedziału (0, 0.5] albo 0, np. 0.01");
      if (v == "0") cl.diagnosis.setAlpha = 0;
      diagnosisOnly = true;
    } else if (a == "--robust") {
      if (!value(v) || (v != "danish" && v != "huber")) return fail("--robust wymaga wartości danish lub huber");
      cl.diagnosis.robust = v == "danish" ? RobustMethod::Danish : RobustMethod::Huber;
      diagnosisOnly = true;
    } else if (a == "--tolerance") {
      std::string why;
      if (!value(v) || !parseTolerances(v, cl.diagnosis.tolerances, why))
        return fail(why.empty() ? "--tolerance wymaga tolerancji, np. m0=0.03,smax=0.08,check=0.10" : why);
      diagnosisOnly = true;
    } else if (a == "--compare") {
      cl.diagnosis.compare = true;
      diagnosisOnly = true;
    } else if (a == "--report") {
      if (!value(v) || v.empty()) return fail("brak nazwy pliku opcji --report");
      cl.reportFile = v;
      reportOnly = true;
    } else if (a == "--author") {
      if (!value(v)) return fail("brak wartości opcji --author");
      cl.author = v;
      reportOnly = true;
    } else if (a == "--object") {
      if (!value(v)) return fail("brak wartości opcji --object");
      cl.object = v;
      reportOnly = true;
    } else if (a == "--alpha") {
      if (!value(v) || !parseAlpha(v, cl.diagnosis.alpha))
        return fail("--alpha wymaga poziomu istotności z przedziału (0, 0.5], np. 0.001");
      diagnosisOnly = true;
    } else {
      return fail("nieznany argument: " + a);
    }
  }
  if (diagnosisOnly && !run)
    return fail("opcje --exclude, --snoop, --alpha, --set-alpha, --sigma, --robust, --tolerance i --compare "
                "działają tylko z --run");
  if (correctionOnly && !run)
    return fail("opcje --correction, --mean-errors i --compare-corrections działają tylko z --run");
  if (cl.correction.meanErrorFile && !cl.correction.given)
    return fail("--mean-errors działa tylko z --correction collocation lub auto");
  if (cl.correction.compareAll && !cl.correction.given)
    return fail("--compare-corrections działa tylko z --correction");
  if (reportOnly && !run) return fail("opcje --report, --author i --object działają tylko z --run");
  if ((cl.author || !cl.object.empty()) && !cl.reportFile)
    return fail("opcje --author i --object działają tylko razem z --report");
  if (run && apply) return fail("--run i --apply wykluczają się");
  if (exporting && (run || apply)) return fail("--export wyklucza się z --run i --apply");
  if (exportOnly && !exporting)
    return fail("opcje --pipeline, --gcp, --points, --world i --source-world działają tylko z --export");
  if (applyOrExport && !apply && !exporting) return fail("--pixels działa tylko z --apply lub --export");
  if (exporting) {
    if (runOnly || runOrApply || applyOnly || diagnosisOnly || correctionOnly || cl.saveFile || saveOnly ||
        !cl.targetCrs.empty())
      return fail("z --export działają tylko --pipeline, --gcp, --points, --world, --source-world i --pixels");
    if (cl.pipelineOut.empty() && cl.gcpOut.empty() && cl.pointsOut.empty() && cl.worldOut.empty())
      return fail("--export wymaga co najmniej jednej z opcji --pipeline, --gcp, --points, --world");
    cl.action = CommandLine::Action::Export;
    return cl;
  }
  if (apply) {
    if (runOnly || cl.saveFile || saveOnly) return fail("opcje --model, --degree, --save i --s_srs działają tylko z --run");
    if (cl.inPath.empty() || cl.outPath.empty()) return fail("--apply wymaga --in i --out");
    cl.applyDecimals = decimals;
    cl.action = CommandLine::Action::Apply;
    return cl;
  }
  if (applyOnly)
    return fail("opcje --in, --out, -f, --a_srs, --reproject-input, --ignore-input-srs, --xy-fields, "
                "--no-hausbrandt, --layer, -where, -sql, -dialect, -nln, --res, --resampling, "
                "--et, --no-overviews i --quiet działają tylko z --apply");
  if ((runOnly || runOrApply) && !run)
    return fail("opcje --model, --degree, --decimals, --threads, --margin i --no-extrapolation działają tylko z --run "
                "lub --apply");
  if (decimals) {
    if (*decimals < 2 || *decimals > 4) return fail("--decimals wymaga wartości 2, 3 lub 4");
    cl.settings.decimals = *decimals;
  }
  // Both systems: the conversion; one alone: a label of the saved file.
  cl.convert = !cl.sourceCrs.empty() && !cl.targetCrs.empty();
  if (!cl.convert && (saveOnly || !cl.targetCrs.empty()) && !cl.saveFile)
    return fail("opcja --s_srs albo --t_srs podana sama działa z --run tylko razem z --save (obie razem: "
                "przeliczenie xy1 z układu --s_srs do --t_srs)");
  if (cl.saveFile && !run) return fail("--save działa tylko z --run");
  cl.action = run ? CommandLine::Action::Run : CommandLine::Action::Windows;
  return cl;
}

std::string usageText() {
  return "Użycie:\n"
         "  transformacja [--folder FOLDER]\n"
         "      okno programu; FOLDER zamiast folderu roboczego z promerix.ini\n"
         "  transformacja --run [--folder FOLDER] [--model 1|2|3] [--degree 1..9]\n"
         "                [--decimals 2|3|4] [--threads N]\n"
         "                [--exclude NR,NR,...] [--snoop] [--alpha A] [--set-alpha B]\n"
         "                [--sigma S] [--robust danish|huber]\n"
         "                [--margin M] [--no-extrapolation]\n"
         "                [--correction hausbrandt|none|collocation|tps|auto] [--mean-errors]\n"
         "                [--compare-corrections]\n"
         "      transformacja bez okna, jak przycisk WYKONAJ:\n"
         "      model 1 konforemna (domyślna), 2 ogólno-wielomianowa, 3 izometryczna;\n"
         "      stopień wielomianu (domyślnie 1); liczba miejsc po przecinku wyników\n"
         "      (domyślnie 4); N wątków obliczania punktów (0 = wszystkie rdzenie).\n"
         "      --exclude: punkty dostosowania wyłączone w tym obliczeniu (oprócz pliku\n"
         "      wykluczone); --snoop: najpierw usuwa kolejno punkty podejrzane (test\n"
         "      punktu na poziomie A, domyślnie 0.001) i liczy bez nich; wynik testów\n"
         "      w pliku Analiza.tra.  Wykrywanie błędów grubych kończy się na poziomie B\n"
         "      dla całego zbioru (domyślnie 0.01; poziom punktu Šidáka 1 - (1 - B)^(1/n)\n"
         "      dla n testowanych punktów), z --set-alpha 0 na poziomie A.\n"
         "      --sigma: dokładność a priori współrzędnej S w metrach: test globalny m0\n"
         "      (chi-kwadrat) i testy punktów ze znaną dokładnością zamiast m0.\n"
         "      --robust: także wyrównanie odporne (metoda duńska lub wagi Hubera)\n"
         "      i porównanie jego punktów odstających z wykrywaniem błędów grubych.\n"
         "      Punkty xy1 poza obszarem punktów dostosowania (ich otoczka wypukła\n"
         "      poszerzona o M metrów, domyślnie 5% jej średnicy) są wymienione w pliku\n"
         "      Analiza.tra i w ostrzeżeniu; z --no-extrapolation obliczenie kończy się\n"
         "      wtedy kodem 1 (pliki wyników zapisane jak zwykle).\n"
         "      --correction: korekta po transformacji zamiast korekty Hausbrandta\n"
         "      (domyślnej): none bez korekty, collocation kolokacja z funkcją\n"
         "      kowariancji dopasowaną do odchyłek, tps funkcja sklejana cienkiej\n"
         "      płyty z wygładzeniem z uogólnionej kroswalidacji, auto ta z\n"
         "      najmniejszym błędem sprawdzianu krzyżowego (każdy punkt dostosowania\n"
         "      pomijany kolejno); porównanie w pliku Analiza.tra: wskazanej korekty\n"
         "      z brakiem korekty i korektą Hausbrandta, przy auto i\n"
         "      --compare-corrections wszystkich korekt.\n"
         "      --mean-errors: z kolokacją także plik xy_sk1m.tra (jak xy_sk1.tra, z\n"
         "      błędem średnim położenia korekty mp w ostatniej kolumnie; bez tej\n"
         "      opcji błędy średnie tylko punktów dostosowania i kontrolnych w\n"
         "      Analiza.tra).\n"
         "      Wypisuje wiersze 0-13 monitora; komunikaty o błędach i ostrzeżenia idą\n"
         "      na stderr.\n"
         "      Kod wyjścia: 0 koniec bez błędów (także gdy err.tra zawiera tylko\n"
         "      powtórzenia numerów punktów), 1 koniec z błędną współrzędną,\n"
         "      defektem układu albo wynikiem poza zakresem (okno pokazałoby panel\n"
         "      Err.tra) albo z punktami poza obszarem przy --no-extrapolation,\n"
         "      3 brak zbioru, błąd pliku, folder zajęty przez inne obliczenie\n"
         "      albo nieudane przeliczenie PROJ lub raport, 2 błędne wywołanie,\n"
         "      4 koniec bez błędów, ale z przekroczoną tolerancją (--tolerance).\n"
         "      Ctrl-C, SIGTERM i SIGHUP przerywają obliczenie od razu: pliki\n"
         "      tymczasowe są usuwane, poprzednie wyniki zostają (sygnał w trakcie\n"
         "      zamiany zestawu plików czeka na jej koniec, komunikat mówi, który\n"
         "      zestaw jest w folderze), kod 128 + numer\n"
         "      sygnału (130 po Ctrl-C).\n"
         "  transformacja --run ... --s_srs UKŁAD1 --t_srs UKŁAD2\n"
         "      współrzędne xy1 są najpierw przeliczane z UKŁAD1 do UKŁAD2 przez PROJ\n"
         "      (jedna operacja PROJ, wybrana w środku punktów xy1 i ustalona dla\n"
         "      wszystkich), a transformacja jest empiryczną korektą przeliczonych\n"
         "      współrzędnych (np. PL-1965 strefa III -> PL-2000: --s_srs EPSG:2173\n"
         "      --t_srs EPSG:2177).  Operacja, jej dokładność, wersja PROJ i odchyłki\n"
         "      po samym przeliczeniu: w Analiza.tra; protokół mówi o przeliczeniu.\n"
         "  transformacja --run ... --tolerance m0=M,smax=S,check=K\n"
         "      tolerancje w metrach (dowolne z trzech): m0, największa odchyłka\n"
         "      punktu dostosowania Smax, największa odchyłka punktu kontrolnego;\n"
         "      werdykt SPEŁNIONE/PRZEKROCZONE w Analiza.tra (kod wyjścia 4, gdy\n"
         "      przekroczone).\n"
         "  transformacja --run ... --compare\n"
         "      porównanie modeli (izometryczny, konforemne 1-3, ogólno-wielomianowe\n"
         "      1-3) na tych samych punktach: u, r, m0, RMS odchyłek bez punktu\n"
         "      (leave-one-out), T max, punkty podejrzane, testy F; zalecany model\n"
         "      z uzasadnieniem.  Tabela w Analiza.tra i na stdout po monitorze.\n"
         "  transformacja --run ... --report RAPORT.pdf [--author TEKST] [--object TEKST]\n"
         "      raport PDF obliczenia do dokumentacji technicznej (A4, po polsku);\n"
         "      wykonawca domyślnie z promerix.ini (klucz wykonawca).\n"
         "  transformacja --run ... --save PLIK.json [--s_srs UKŁAD] [--t_srs UKŁAD]\n"
         "      po udanym obliczeniu (kod 0 lub 4) zapisuje transformację do pliku\n"
         "      JSON (model, współczynniki, punkty dostosowania z odchyłkami, skróty\n"
         "      SHA-256 xy1 i xy2, układy odniesienia: kody EPSG lub definicje PROJ,\n"
         "      operacja PROJ przeliczenia, tolerancje i werdykt).\n"
         "  transformacja --apply PLIK.json --in WEJŚCIE --out WYJŚCIE [-f STEROWNIK]\n"
         "                [--a_srs UKŁAD] [--t_srs UKŁAD] [--reproject-input |\n"
         "                --ignore-input-srs] [--xy-fields X,Y] [--margin M]\n"
         "                [--no-extrapolation] [--no-hausbrandt] [--threads N]\n"
         "                [--decimals 0..9] [--layer WARSTWA]... [-where WARUNEK]\n"
         "                [-sql ZAPYTANIE [-dialect OGRSQL|SQLITE]] [-nln NAZWA] [--quiet]\n"
         "      zapisaną transformację (z zapisaną korektą, domyślnie Hausbrandta,\n"
         "      chyba że --no-hausbrandt) stosuje do wykazu współrzędnych dowolnej\n"
         "      długości albo do zbioru wektorowego GDAL (DXF, Shapefile, GeoPackage,\n"
         "      GeoJSON, GML, FlatGeobuf, CSV, ... rozpoznawanego po nazwie i\n"
         "      treści lub z -f).  --a_srs: układ wyniku transformacji zamiast\n"
         "      zapisanego; --t_srs: wynik przeliczony (PROJ) do tego układu.\n"
         "      Warstwa w innym układzie niż pierwotny transformacji jest odrzucana,\n"
         "      chyba że --reproject-input (najpierw przeliczona do niego) albo\n"
         "      --ignore-input-srs (potraktowana jak on).  --xy-fields: kolumny\n"
         "      współrzędnych CSV (x na północ, y na wschód; domyślnie x i y).\n"
         "      Punkty poza obszarem punktów dostosowania (otoczka wypukła\n"
         "      poszerzona o M metrów, domyślnie 5% jej średnicy) są liczone;\n"
         "      z --no-extrapolation są błędem.  Jak w ogr2ogr: --layer wybiera\n"
         "      warstwy (kolejno podane), -where obiekty (warunek OGR SQL), -sql\n"
         "      zapisuje wynik zapytania, -nln nadaje jedynej warstwie nową nazwę.\n"
         "      Wejście nigdy nie jest zmieniane;\n"
         "      wynik powstaje pod nazwą tymczasową i jest sprawdzany po zapisie.\n"
         "      Kod wyjścia: 0 bez błędów, 1 z błędnymi wierszami lub obiektami\n"
         "      albo z utratą czegokolwiek z wejścia (wymienioną), 2 błędne\n"
         "      wywołanie, odrzucone dane lub plik transformacji, 3 błąd pliku.\n"
         "  transformacja --apply PLIK.json --in SKAN --out WYNIK.tif [--pixels]\n"
         "                [--res M] [--resampling near|bilinear|cubic|lanczos] [--et PX]\n"
         "                [--no-overviews] [--a_srs UKŁAD] [--no-hausbrandt]\n"
         "      skan mapy (GeoTIFF, TIFF, PNG, JPEG, ...) przeliczony przez zapisaną\n"
         "      transformację z korektą do GeoTIFF w układzie wtórnym (kafle,\n"
         "      kompresja, podglądy, punkty dostosowania w metadanych).  --pixels:\n"
         "      xy1 podaje kolumnę i wiersz pikseli skanu (od lewego górnego rogu\n"
         "      obrazu), bez niej punkty leżą w georeferencji skanu (układ arkusza).\n"
         "      --res: metry na piksel (siatka wyrównana do nich); --et: dopuszczalny\n"
         "      błąd przybliżenia położeń w pikselach (domyślnie 0.125, 0: dokładnie).\n"
         "  transformacja --export PLIK.json [--pipeline PLIK] [--gcp PLIK]\n"
         "                [--points PLIK] [--world PLIK [--source-world PLIK]] [--pixels]\n"
         "      transformacja dla innych programów: --pipeline potok PROJ modelu (bez\n"
         "      korekty Hausbrandta; cct @PLIK, osie x północ, y wschód), --gcp lista\n"
         "      punktów dostosowania dla gdal_translate/gdaltransform --optfile PLIK,\n"
         "      --points plik .points georeferencera QGIS, --world plik georeferencji\n"
         "      (world file) modelu afinicznego: dla skanu w pikselach (--pixels) albo\n"
         "      dla rastra, którego plik georeferencji w układzie pierwotnym podaje\n"
         "      --source-world.\n"
         "  transformacja --help | --version\n";
}

}  // namespace tp
