// The program's own texts of reals, for the tests of the Python package's
// exact texts:
//   text_reference fixed D   long doubles (16 bytes each) on stdin, one
//                            line each on stdout: the result files' field
//                            text with D decimals and no filling
//   text_reference parse     coordinate texts on stdin, one a line: "-"
//                            when the program refuses the text, else the
//                            10 bytes of its 80-bit value in hexadecimal
//   text_reference exact     long doubles on stdin, one line each: the
//                            exact text of a saved transformation's real
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "apply/saved_fit_json.h"
#include "text/coordinate_text.h"
#include "text/field_formats.h"

int main(int argc, char** argv) {
  const bool fixed = argc == 3 && std::strcmp(argv[1], "fixed") == 0;
  if (fixed || (argc == 2 && std::strcmp(argv[1], "exact") == 0)) {
    const int decimals = fixed ? std::atoi(argv[2]) : 0;
    long double v;
    unsigned char raw[16];
    while (std::fread(raw, sizeof raw, 1, stdin) == 1) {
      std::memcpy(&v, raw, sizeof v);
      std::cout << (fixed ? tp::fixed(v, 0, decimals) : tp::exactText(v)) << '\n';
    }
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "parse") == 0) {
    std::string line;
    while (std::getline(std::cin, line)) {
      long double v = 0;
      if (!tp::ParseCoordinate(line, v)) {
        std::cout << "-\n";
        continue;
      }
      unsigned char raw[sizeof v];
      std::memcpy(raw, &v, sizeof v);
      char hex[21];
      for (int k = 0; k < 10; ++k) std::snprintf(hex + 2 * k, 3, "%02x", raw[k]);
      std::cout << hex << '\n';
    }
    return 0;
  }
  std::fprintf(stderr, "usage: text_reference fixed D | parse | exact\n");
  return 2;
}
