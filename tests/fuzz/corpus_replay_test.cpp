// Every committed seed and every input that once made a harness fail, run
// through the same harness functions as the fuzzers use, in the ordinary
// build of the tests.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fuzz_check.h"
#include "harnesses.h"

namespace tp::fuzz {
namespace {

namespace fs = std::filesystem;

struct Entry {
  const char* name;
  Harness harness;
};

const Entry kHarnesses[] = {
    {"coordinate_line", coordinateLine},
    {"point_list", pointList},
    {"settings_file", settingsFile},
    {"settings_read", settingsRead},
    {"code_page", codePage},
    {"whole_run", wholeRun},
    {"fixed_format", fixedFormat},
    {"screen_and_match", screenAndMatch},
    {"saved_fit", savedFit},
    {"list_block", listBlock},
    {"exclusions", exclusions},
    {"set_journal", setJournal},
    {"input_kind", inputKind},
    {"world_file", worldFile},
#ifdef TP_HAVE_DOCUMENT_CODEC
    {"document_codec", documentCodec},
#endif
};

std::vector<fs::path> inputsOf(const char* harness) {
  std::vector<fs::path> files;
  for (const char* kind : {"corpus", "regressions"}) {
    const fs::path dir = fs::path(TP_FUZZ_DIR) / kind / harness;
    if (!fs::is_directory(dir)) continue;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.is_regular_file()) files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

void PrintTo(const Entry& e, std::ostream* os) { *os << e.name; }

class CorpusReplay : public testing::TestWithParam<Entry> {};

TEST_P(CorpusReplay, EveryInputPasses) {
  const Entry& e = GetParam();
  const std::vector<fs::path> files = inputsOf(e.name);
  ASSERT_FALSE(files.empty()) << "no seed inputs for " << e.name;
  for (const fs::path& f : files) {
    std::ifstream in(f, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
      e.harness(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    } catch (const FuzzFailure& failure) {
      ADD_FAILURE() << f << ": " << failure.what();
    } catch (const std::exception& other) {
      ADD_FAILURE() << f << ": unexpected exception: " << other.what();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Harnesses, CorpusReplay, testing::ValuesIn(kHarnesses),
                         [](const testing::TestParamInfo<Entry>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tp::fuzz
