// The number formats of the protocol, the result files and the monitor,
// as tables of values and the texts they must give.  Expected texts of
// non-tie roundings were checked against the exact binary value of the
// long double literal (rational arithmetic outside this program).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

#include "text/field_formats.h"
#include "text/monitor_figures.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace tp {
namespace {

struct FixedCase {
  long double v;
  int width;
  int decimals;
  const char* text;
};

TEST(FixedFormat, Table) {
  const long double inf = std::numeric_limits<long double>::infinity();
  const FixedCase cases[] = {
      // Width and alignment.
      {987.654L, 13, 2, "       987.65"},
      {-0.0123L, 10, 4, "   -0.0123"},
      {0.0L, 8, 4, "  0.0000"},
      {-1.0L, 10, 3, "    -1.000"},
      {5750000.0L, 13, 4, " 5750000.0000"},
      // Width exceeded: the field grows, nothing is cut.
      {123456789012.3456L, 13, 4, "123456789012.3456"},
      {-99999999.5L, 8, 2, "-99999999.50"},
      {1.0L, 0, 2, "1.00"},
      {12.0L, 2, 0, "12"},
      // A negative value keeps its sign when every digit is zero; zero
      // itself, -0.0 included, has none.
      {-0.0L, 8, 2, "    0.00"},
      {0.0L, 0, 3, "0.000"},
      {-0.00001L, 10, 4, "   -0.0000"},
      {0.00001L, 10, 4, "    0.0000"},
      {-0.00049L, 0, 3, "-0.000"},
      {-0.0005001L, 0, 3, "-0.001"},
      {-1e-300L, 0, 4, "-0.0000"},
      {-4e-4950L, 0, 2, "-0.00"},  // denormal
      {-0.4L, 0, 0, "-0"},
      {-0.004L, 8, 2, "   -0.00"},
      {-1e-30L, 0, 20, "-0.00000000000000000000"},  // more decimals than the integer method takes
      // Rounding of values that lie just off the decimal (exact value
      // below or above the literal's text).
      {0.0005L, 0, 3, "0.000"},
      {1.005L, 0, 2, "1.00"},
      {2.675L, 0, 2, "2.67"},
      {0.045L, 0, 2, "0.05"},
      {1234.56785L, 0, 4, "1234.5678"},
      {7450000.00005L, 0, 4, "7450000.0001"},
      {5750000.12345L, 0, 4, "5750000.1235"},
      // Exact ties go to the even digit.
      {0.125L, 0, 2, "0.12"},
      {0.375L, 0, 2, "0.38"},
      {-0.125L, 0, 2, "-0.12"},
      {1.0625L, 0, 3, "1.062"},
      {1.1875L, 0, 3, "1.188"},
      {2.5L, 0, 0, "2"},
      {3.5L, 0, 0, "4"},
      {0.03125L, 0, 4, "0.0312"},
      {9.99995L, 0, 4, "10.0000"},
      {999.995L, 8, 2, "  999.99"},  // 999.995 is stored below the tie
      // Decimals 2, 3, 4 of one value.
      {-12.34567L, 9, 2, "   -12.35"},
      {-12.34567L, 9, 3, "  -12.346"},
      {-12.34567L, 9, 4, " -12.3457"},
      // Beyond the integer method: huge values.
      {1e25L, 0, 2, "10000000000000000000000000.00"},  // exact in 64 bits
      {1.5e30L, 0, 2, "1500000000000000000002684354560.00"},
      {-1e20L, 24, 4, "-100000000000000000000.0000"},
      // Not finite: '*' over the field, at least d + 2 of them.
      {std::nanl(""), 8, 2, "********"},
      {inf, 13, 4, "*************"},
      {-inf, 0, 3, "*****"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fixed(c.v, c.width, c.decimals), c.text) << "v=" << static_cast<double>(c.v) << " w=" << c.width
                                                       << " d=" << c.decimals;
  }
}

TEST(FixedFormat, AppendsToWhatIsThere) {
  std::string s = "x";
  appendFixed(s, 1.5L, 6, 2);
  appendFixed(s, -2.25L, 0, 1);
  EXPECT_EQ(s, "x  1.50-2.2");
}

struct SciCase {
  long double v;
  const char* text;
};

TEST(ScientificFormat, Table) {
  const SciCase cases[] = {
      {0.0L, " 0.00000000000000E+0000"},
      {-0.0L, " 0.00000000000000E+0000"},
      {1.0L, " 1.00000000000000E+0000"},
      {-1.0L, "-1.00000000000000E+0000"},
      {-123.456L, "-1.23456000000000E+0002"},
      {0.5L, " 5.00000000000000E-0001"},
      {1e-5L, " 1.00000000000000E-0005"},
      {6.02214076e23L, " 6.02214076000000E+0023"},
      {1e1000L, " 1.00000000000000E+1000"},
      {-2.5e-4000L, "-2.50000000000000E-4000"},
      {1.18973149535723176502e+4932L, " 1.18973149535723E+4932"},
      // Rounding at the 15th significant digit, carried into the exponent.
      {9.99999999999999950L, " 1.00000000000000E+0001"},
      {-9.99999999999999950L, "-1.00000000000000E+0001"},
      {9.99999999999999449L, " 9.99999999999999E+0000"},
      {1.234567890123455e-3L, " 1.23456789012345E-0003"},  // stored below the tie
      {1.234567890123465e-3L, " 1.23456789012347E-0003"},  // stored above the tie
      {std::nanl(""), "***********************"},
      {-std::numeric_limits<long double>::infinity(), "***********************"},
  };
  for (const auto& c : cases) {
    const std::string s = scientific(c.v);
    EXPECT_EQ(s, c.text) << static_cast<double>(c.v);
    EXPECT_EQ(s.size(), 23u);
  }
}

TEST(IntegerFormat, Table) {
  EXPECT_EQ(integer(0), "0");
  EXPECT_EQ(integer(-17), "-17");
  EXPECT_EQ(integer(200000), "200000");
}

struct MonitorCase {
  long double v;
  int decimals;
  const char* sep;
  const char* grouping;
  const char* text;
};

TEST(MonitorFigure, Table) {
  const MonitorCase cases[] = {
      // No grouping (C locale).
      {0.0245L, 4, "", "", "0.0245"},
      {1234.56789L, 4, "", "", "1234.5679"},
      {0.0L, 2, "", "", "0.00"},
      {-0.00001L, 4, "", "", "0.0000"},
      {-0.0L, 3, ",", "\3", "0.000"},
      // Grouping by three.
      {1234.56789L, 4, ",", "\3", "1,234.5679"},
      {999.99999L, 4, ",", "\3", "1,000.0000"},
      {-1234.5L, 2, ",", "\3", "-1,234.50"},
      {123456.0L, 2, ",", "\3", "123,456.00"},
      {999.0L, 2, ",", "\3", "999.00"},
      {1234567.891234L, 4, " ", "\3\3", "1 234 567.8910"},
      // At most 10 significant digits; the remaining decimals are zeros.
      {12345678.12345L, 4, ",", "\3", "12,345,678.1200"},
      {123456789.987L, 2, ",", "\3", "123,456,790.00"},
      {9999999999.6L, 2, ",", "\3", "10,000,000,000.00"},
      {12345678901.7L, 2, ",", "\3", "12,345,678,900.00"},
      {-5750000.123456L, 4, "", "", "-5750000.123"
                                    "0"},
      {123456.123449L, 4, "", "", "123456.1234"},
      // Other grouping rules and a multi-byte separator.
      {12345678.0L, 0, ",", "\3\2", "1,23,45,678"},
      {1234567.0L, 0, ",", "\3\x7f", "1234,567"},
      {1234567.25L, 2, "\xe2\x80\xaf", "\3", "1\xe2\x80\xaf" "234\xe2\x80\xaf" "567.25"},
      {std::nanl(""), 4, ",", "\3", "******"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(monitorFigure(c.v, c.decimals, c.sep, c.grouping), c.text) << static_cast<double>(c.v);
  }
  // The three-argument form groups by three.
  EXPECT_EQ(monitorFigure(1234567.5L, 2, "."), "1.234.567.50");
}

// The locale's separator, read from the environment: locales are compiled
// into a private folder (LOCPATH) so the test does not depend on what the
// machine has installed.
class LocaleGrouping : public ::testing::Test {
 protected:
  static std::string dir;
  static void SetUpTestSuite() {
    dir = (std::filesystem::temp_directory_path() / ("tp_locales_" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(dir);
    const std::string q = "'" + dir + "/";
    const bool ok = std::system(("localedef -i pl_PL -f UTF-8 " + q + "pl_PL.UTF-8' >/dev/null 2>&1").c_str()) == 0 &&
                    std::system(("localedef -i de_DE -f ISO-8859-1 " + q + "de_DE.ISO-8859-1' >/dev/null 2>&1").c_str()) == 0 &&
                    std::system(("localedef -i en_US -f UTF-8 " + q + "en_US.UTF-8' >/dev/null 2>&1").c_str()) == 0;
    if (!ok) dir.clear();
  }
  static void TearDownTestSuite() {
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
  NumericGrouping under(const char* name) {
    ::setenv("LOCPATH", dir.c_str(), 1);
    ::setenv("LC_ALL", name, 1);
#if defined(__SANITIZE_ADDRESS__)
    // glibc keeps (and never frees) its copy of a LOCPATH it has seen.
    __lsan_disable();
#endif
    NumericGrouping g = numericGroupingFromEnvironment();
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
    ::unsetenv("LC_ALL");
    ::unsetenv("LOCPATH");
    return g;
  }
};
std::string LocaleGrouping::dir;

TEST_F(LocaleGrouping, SeparatorInUtf8) {
  if (dir.empty()) GTEST_SKIP() << "localedef not available";
  NumericGrouping pl = under("pl_PL.UTF-8");
  EXPECT_EQ(pl.separator, "\xe2\x80\xaf");  // U+202F narrow no-break space
  EXPECT_EQ(pl.grouping, "\3");
  EXPECT_EQ(monitorFigure(12345.678L, 2, pl.separator, pl.grouping), "12\xe2\x80\xaf" "345.68");
  NumericGrouping de = under("de_DE.ISO-8859-1");
  EXPECT_EQ(de.separator, ".");
  NumericGrouping en = under("en_US.UTF-8");
  EXPECT_EQ(en.separator, ",");
  EXPECT_EQ(monitorFigure(1234567.0L, 1, en.separator, en.grouping), "1,234,567.0");
  NumericGrouping c = under("C");
  EXPECT_EQ(c.separator, "");
  EXPECT_EQ(monitorFigure(1234567.0L, 1, c.separator, c.grouping), "1234567.0");
  // A locale that is not there groups nothing.
  NumericGrouping missing = under("xx_XX.UTF-8");
  EXPECT_EQ(missing.separator, "");
}

}  // namespace
}  // namespace tp
