// The PROJ module lies beside the program, not beside the tests: its path
// for the whole test program, before any test runs (a list of two
// variables does not pass through gtest_discover_tests' properties).
#include <cstdlib>

namespace {

const bool kSet = [] { return ::setenv("TRANSFORMACJA_PROJ_MODULE", TP_PROJ_MODULE, 0) == 0; }();

}  // namespace
