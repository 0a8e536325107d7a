#include "apply/ogr/gdal_messages.h"

#include <regex>

namespace tp::ogr {

GdalMessageLog::GdalMessageLog() { CPLPushErrorHandlerEx(&GdalMessageLog::collect, this); }

GdalMessageLog::~GdalMessageLog() { CPLPopErrorHandler(); }

GdalMessageLog::Join::Join(GdalMessageLog& log) { CPLPushErrorHandlerEx(&GdalMessageLog::collect, &log); }

GdalMessageLog::Join::~Join() { CPLPopErrorHandler(); }

void CPL_STDCALL GdalMessageLog::collect(CPLErr type, CPLErrorNum number, const char* text) {
  if (type == CE_Debug || type == CE_None) return;
  auto* log = static_cast<GdalMessageLog*>(CPLGetErrorHandlerUserData());
  if (!log) return;
  try {
    std::lock_guard lock(log->m_);
    // A driver that repeats one text for every feature says nothing new
    // after the first few hundred.
    if (log->messages_.size() < 1000) log->messages_.push_back({type, number, text ? text : ""});
  } catch (...) {
    // No memory for the text: the message is lost, GDAL goes on.
  }
}

std::vector<GdalMessage> GdalMessageLog::take() {
  std::lock_guard lock(m_);
  std::vector<GdalMessage> out;
  out.swap(messages_);
  return out;
}

bool GdalMessageLog::lastFailure(GdalMessage& out) const {
  std::lock_guard lock(m_);
  for (auto it = messages_.rbegin(); it != messages_.rend(); ++it)
    if (it->type == CE_Failure || it->type == CE_Fatal) {
      out = *it;
      return true;
    }
  return false;
}

namespace {

// Texts of GDAL 3.x drivers and of PROJ that the program meets, with their
// Polish form ($1, $2, ... the parts the expression captures).
struct Known {
  const char* pattern;
  const char* polish;
};

const Known kKnown[] = {
    {"One or several characters couldn't be converted correctly from (\\S+) to (\\S+)\\..*",
     "znaków, których nie ma w kodowaniu $2, nie dało się zapisać (GDAL zastępuje je znakiem ?)"},
    {"Value '(.*)' of field (.*) has been truncated to (\\d+) characters\\..*",
     "wartość pola $2 obcięta do $3 znaków"},
    {"Field (.*) create as date field, though DateTime requested\\.", "pole $1 zapisane jako data bez czasu"},
    {"Normalized/laundered field name: '(.*)' to '(.*)'", "nazwa pola $1 zmieniona na $2"},
    {"Value (.*) of field (.*) of feature (-?\\d+) not successfully written\\..*",
     "wartość $1 pola $2 obiektu $3 nie została zapisana (liczba za długa dla szerokości pola)"},
    {"Field (.*) of width (\\d+) truncated to (\\d+)\\.", "szerokość pola $1 zmniejszona z $2 do $3"},
    {"Some objects were written outside of the file's predefined bounds\\.[\\s\\S]*",
     "część obiektów wyszła poza zakres współrzędnych pliku MapInfo: ich współrzędne są w pliku błędne"},
    {"Latitude (\\S+) is invalid\\..*", "szerokość geograficzna $1 poza zakresem od -90 do 90"},
    {"Longitude (\\S+) has been modified to fit into range.*",
     "długość geograficzna $1 przesunięta do zakresu od -180 do 180"},
    {"Longitude (\\S+) is unreasonable\\..*", "długość geograficzna $1 niemożliwa: zapisano 0"},
    {"DXF layer does not support arbitrary field creation, field '(.*)' not created\\.",
     "DXF nie przyjmuje własnych pól: pole $1 pominięte"},
    {"Attempt to write non-point \\((.*)\\) geometry to point shapefile\\.",
     "geometria $1 w punktowej warstwie Shapefile"},
    {"Attempt to write non-linestring \\((.*)\\) geometry to ARC type shapefile\\.",
     "geometria $1 w liniowej warstwie Shapefile"},
    {"Attempt to write non-polygon \\((.*)\\) geometry to POLYGON type shapefile\\.",
     "geometria $1 w powierzchniowej warstwie Shapefile"},
    {".*crs not found.*", "PROJ nie zna takiego układu odniesienia"},
    {"PROJ: .*", "błąd przeliczenia między układami odniesienia (PROJ)"},
    {".*database or disk is full.*", "dysk albo baza danych SQLite jest pełna"},
    {".*disk I/O error.*", "błąd wejścia-wyjścia dysku (SQLite)"},
    {".*[Ff]ile too large.*", "plik za duży (przekroczony limit rozmiaru pliku)"},
    {".*No space left on device.*", "brak miejsca na urządzeniu"},
    {".*Permission denied.*", "brak dostępu"},
    {".*No such file or directory.*", "nie ma takiego pliku ani folderu"},
    {"Failed to create .*", "nie można utworzyć pliku"},
};

const char* className(CPLErr type, CPLErrorNum number) {
  switch (number) {
    case CPLE_OutOfMemory: return "za mało pamięci";
    case CPLE_FileIO: return "błąd wejścia-wyjścia";
    case CPLE_OpenFailed: return "nie można otworzyć";
    case CPLE_IllegalArg: return "niepoprawny argument";
    case CPLE_NotSupported: return "niedostępne w tym formacie";
    case CPLE_NoWriteAccess: return "brak prawa zapisu";
    case CPLE_UserInterrupt: return "przerwane";
    default: return type == CE_Warning ? "ostrzeżenie GDAL" : "błąd GDAL";
  }
}

}  // namespace

std::string polishGdalMessage(const GdalMessage& m) {
  for (const Known& k : kKnown) {
    // The expressions are built once, on the first message.
    static const std::vector<std::regex> compiled = [] {
      std::vector<std::regex> r;
      for (const Known& kk : kKnown) r.emplace_back(kk.pattern);
      return r;
    }();
    const std::regex& re = compiled[static_cast<std::size_t>(&k - kKnown)];
    std::smatch match;
    if (std::regex_match(m.text, match, re)) return match.format(k.polish);
  }
  std::string text = m.text;
  for (char& c : text)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  if (text.size() > 300) text = text.substr(0, 300) + "...";
  return std::string(className(m.type, m.number)) + " (tekst biblioteki: \u201e" + text + "\u201d)";
}

std::string gdalFailureReason(const GdalMessageLog& log) {
  GdalMessage m;
  if (!log.lastFailure(m)) return "";
  return " (" + polishGdalMessage(m) + ")";
}

}  // namespace tp::ogr
