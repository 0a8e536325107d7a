// Placeholder until the windows land.
#include <iostream>

#include "app/windows_start.h"

namespace tp {
int startWindows(int, char**, const std::optional<std::string>&) {
  std::cerr << "transformacja: okna programu nie są jeszcze dostępne; użyj --run\n";
  return 2;
}
}  // namespace tp
