#include "run_fixture.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace tp::testing_support {

namespace fs = std::filesystem;

WorkFolder::Outcome WorkFolder::run(RunSettings settings, int threads) const {
  std::ostringstream out, err;
  Outcome o;
  o.status = runHeadless(path().string(), settings, threads, out, err);
  o.monitor = out.str();
  o.messages = err.str();
  return o;
}

}  // namespace tp::testing_support
