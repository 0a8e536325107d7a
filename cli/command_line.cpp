#include "cli/command_line.h"

#include <charconv>

namespace tp {

namespace {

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
  bool run = false, runOnly = false;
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
      if (!value(v) || !parseInt(v, 2, 4, d)) return fail("--decimals wymaga wartości 2, 3 lub 4");
      cl.settings.decimals = d;
      runOnly = true;
    } else if (a == "--threads") {
      int t;
      if (!value(v) || !parseInt(v, 0, 1024, t)) return fail("--threads wymaga liczby od 0 do 1024");
      cl.threads = t;
      runOnly = true;
    } else {
      return fail("nieznany argument: " + a);
    }
  }
  if (runOnly && !run) return fail("opcje --model, --degree, --decimals i --threads działają tylko z --run");
  cl.action = run ? CommandLine::Action::Run : CommandLine::Action::Windows;
  return cl;
}

std::string usageText() {
  return "Użycie:\n"
         "  transformacja [--folder FOLDER]\n"
         "      okno programu; FOLDER zamiast folderu roboczego z promerix.ini\n"
         "  transformacja --run [--folder FOLDER] [--model 1|2|3] [--degree 1..9]\n"
         "                [--decimals 2|3|4] [--threads N]\n"
         "      transformacja bez okna, jak przycisk WYKONAJ:\n"
         "      model 1 konforemna (domyślna), 2 ogólno-wielomianowa, 3 izometryczna;\n"
         "      stopień wielomianu (domyślnie 1); liczba miejsc po przecinku wyników\n"
         "      (domyślnie 4); N wątków obliczania punktów (0 = wszystkie rdzenie).\n"
         "      Wypisuje wiersze 0-13 monitora; komunikaty o błędach idą na stderr.\n"
         "      Kod wyjścia: 0 koniec bez błędów (także gdy err.tra zawiera tylko\n"
         "      powtórzenia numerów punktów), 1 koniec z błędną współrzędną albo\n"
         "      defektem układu (okno pokazałoby panel Err.tra), 3 brak zbioru\n"
         "      lub błąd pliku, 2 błędne wywołanie.\n"
         "  transformacja --help | --version\n";
}

}  // namespace tp
