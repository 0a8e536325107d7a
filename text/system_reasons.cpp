// The reasons of the system's errors in Polish, whatever the locale: a
// process started in the C locale (a service, a script, a test) would
// otherwise show the C library's English texts in Polish messages.  Every
// message of the program that names a system error takes its reason from
// here (text/text_files.h, systemReason).
#include "text/system_reasons.h"

#include <cerrno>

namespace tp {

const char* polishSystemReason(int e) {
  switch (e) {
    case EPERM: return "operacja niedozwolona";
    case ENOENT: return "nie ma takiego pliku ani folderu";
    case EIO: return "błąd wejścia-wyjścia";
    case ENXIO: return "nie ma takiego urządzenia ani adresu";
    case EBADF: return "niewłaściwy deskryptor pliku";
    case EAGAIN: return "zasoby chwilowo niedostępne";
    case ENOMEM: return "za mało pamięci";
    case EACCES: return "brak dostępu";
    case EBUSY: return "urządzenie lub zasób zajęty";
    case EEXIST: return "plik już istnieje";
    case EXDEV: return "dowiązanie między różnymi systemami plików";
    case ENODEV: return "nie ma takiego urządzenia";
    case ENOTDIR: return "to nie jest folder";
    case EISDIR: return "to jest folder";
    case EINVAL: return "niepoprawny argument";
    case ENFILE: return "za dużo otwartych plików w systemie";
    case EMFILE: return "za dużo otwartych plików";
    case ETXTBSY: return "plik wykonywalny jest w użyciu";
    case EFBIG:
      // A file-size limit (ulimit -f) is the user's own setting; the
      // system's "File too large" would not say so.
      return "plik przekroczyłby największy dozwolony rozmiar (limit rozmiaru plików procesu, ulimit -f, albo "
             "systemu plików)";
    case ENOSPC: return "brak miejsca na urządzeniu";
    case ESPIPE: return "niedozwolone przesunięcie w pliku";
    case EROFS: return "system plików tylko do odczytu";
    case EMLINK: return "za dużo dowiązań";
    case EPIPE: return "przerwany potok";
    case ENAMETOOLONG: return "nazwa pliku za długa";
    case ENOLCK: return "brak dostępnych blokad";
    case ENOSYS: return "funkcja niedostępna w tym systemie";
    case ENOTEMPTY: return "folder nie jest pusty";
    case ELOOP: return "za dużo poziomów dowiązań symbolicznych";
    case EOVERFLOW: return "wartość za duża dla typu danych";
    case EDQUOT: return "przekroczony przydział miejsca na dysku";
    case ESTALE: return "nieaktualny uchwyt pliku sieciowego";
    case EINTR: return "przerwane wywołanie systemowe";
    case ETIMEDOUT: return "przekroczony czas oczekiwania";
    case ENOTSUP: return "operacja nieobsługiwana";
    case EDEADLK: return "uniknięto zakleszczenia przy blokadzie";
    case ENOMEDIUM: return "brak nośnika w urządzeniu";
    case ECANCELED: return "operację anulowano";
    default: return nullptr;
  }
}

}  // namespace tp
