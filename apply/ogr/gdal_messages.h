// What GDAL and PROJ say while the module works.  GDAL's default handler
// prints its errors and warnings to stderr in English ("ERROR 1: PROJ:
// ... crs not found"); inside the module every message is caught instead,
// kept with its class and number, and reported by the caller in Polish:
// known texts translated, others named by their class with GDAL's own text
// quoted.
//
// GDAL's handler stack is per thread: a GdalMessageLog catches what its
// own thread says, and a worker thread that calls GDAL joins the same log
// with a GdalMessageLog::Join of its own.
#pragma once

#include <cpl_error.h>

#include <mutex>
#include <string>
#include <vector>

namespace tp::ogr {

struct GdalMessage {
  CPLErr type = CE_None;  // CE_Debug is not caught
  CPLErrorNum number = CPLE_None;
  std::string text;
};

class GdalMessageLog {
 public:
  GdalMessageLog();
  ~GdalMessageLog();
  GdalMessageLog(const GdalMessageLog&) = delete;
  GdalMessageLog& operator=(const GdalMessageLog&) = delete;

  // The log on another thread, for the lifetime of the Join.
  class Join {
   public:
    explicit Join(GdalMessageLog& log);
    ~Join();
    Join(const Join&) = delete;
    Join& operator=(const Join&) = delete;
  };

  // The messages since the last take, in the order they came.
  std::vector<GdalMessage> take();
  // The last failure (CE_Failure or CE_Fatal) since the last take, if any.
  bool lastFailure(GdalMessage& out) const;

 private:
  static void CPL_STDCALL collect(CPLErr type, CPLErrorNum number, const char* text);
  mutable std::mutex m_;
  std::vector<GdalMessage> messages_;
};

// The message in Polish: known texts of the drivers the program uses and
// of PROJ translated; any other named by its class ("błąd sterownika",
// "błąd wejścia-wyjścia", ...) with GDAL's own words in quotes.
std::string polishGdalMessage(const GdalMessage& m);

// " (" + the Polish text of the last failure + ")", or "" without one;
// for the end of a Polish message that names what failed.
std::string gdalFailureReason(const GdalMessageLog& log);

}  // namespace tp::ogr
