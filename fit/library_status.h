// The statuses of the transformation library (vexfit2.h) as the program
// reports them: a Polish text for each, and the exception a failed call
// becomes when the run cannot go on without its result.
#pragma once

#include <string>

#include "vexfit2.h"

namespace tp {

// "brak pamięci", "punkty dostosowania nie wyznaczają modelu", ...; the
// code itself for one the library may add later.
std::string libraryStatusText(vexfit_status s);

// A failed call of the library whose result the run needs: std::bad_alloc
// for VEXFIT_E_NO_MEMORY (the run reports a lack of memory), otherwise
// std::runtime_error("biblioteka vexfit: <what> (<status text>)").
[[noreturn]] void throwLibraryFailure(vexfit_status s, const std::string& what);

inline void checkLibrary(vexfit_status s, const char* what) {
  if (s != VEXFIT_OK) throwLibraryFailure(s, what);
}

}  // namespace tp
