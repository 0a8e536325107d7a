#include "fit/library_status.h"

#include <new>
#include <stdexcept>

namespace tp {

std::string libraryStatusText(vexfit_status s) {
  switch (s) {
    case VEXFIT_OK: return "bez błędu";
    case VEXFIT_E_ARGUMENT: return "niepoprawny argument wywołania";
    case VEXFIT_E_TOO_FEW_POINTS: return "za mało punktów dostosowania dla modelu";
    case VEXFIT_E_RANK_DEFECT: return "punkty dostosowania nie wyznaczają modelu";
    case VEXFIT_E_NOT_FINITE: return "współrzędna lub obliczona wartość nie jest liczbą skończoną";
    case VEXFIT_E_NO_MEMORY: return "brak pamięci";
    case VEXFIT_E_INTERNAL: return "błąd wewnętrzny biblioteki";
    case VEXFIT_E_UNSUPPORTED: return "opcja nieobsługiwana przez bibliotekę lub procesor";
    default: return "kod błędu " + std::to_string(s);
  }
}

void throwLibraryFailure(vexfit_status s, const std::string& what) {
  if (s == VEXFIT_E_NO_MEMORY) throw std::bad_alloc();
  throw std::runtime_error("biblioteka vexfit: " + what + " (" + libraryStatusText(s) + ")");
}

}  // namespace tp
