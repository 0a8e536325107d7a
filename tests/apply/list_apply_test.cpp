// Lists through a saved transformation: every byte but the two coordinates
// of a point line is kept, skipped and invalid lines are copied (the
// invalid ones reported with their numbers), the output does not depend on
// the number of threads, a long list goes through, the input is never
// written and a failed write leaves nothing; the fast correction prints
// as the 80-bit one also at the rounding boundaries of the text.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "apply/apply_error.h"
#include "apply/file_digest.h"
#include "apply/list_apply.h"
#include "apply/list_line.h"
#include "apply_fixtures.h"
#include "text/field_formats.h"
#include "text/field_splitter.h"
#include "vexfit2.h"

namespace tp {
namespace {

using testsupport::TempFolder;

struct Silent : Progress {
  void update(std::uint64_t, std::uint64_t, std::uint64_t) override {}
};

ListApplySummary apply(const Transformation& t, const TempFolder& f, const std::string& in, const std::string& out,
                       int threads = 0, int decimals = 3) {
  ListApplyOptions o;
  o.threads = threads;
  o.decimals = decimals;
  Silent s;
  return applyToList(t, f.file(in), f.file(out), o, s);
}

TEST(ListApply, KeepsEveryByteButTheTwoCoordinates) {
  const Transformation shift(testsupport::shiftFit());
  TempFolder f("apply-list");
  f.write("in",
          "  P1\t1.5, 2.25;;  120.00 KOD\r\n"  // separators, height and code kept, CR LF kept
          "0 5 6\n"                           // first field "0": skipped
          "tylko 2\n"                         // two fields: skipped
          "\n"
          "ABC 1e1 -5 x y z\n"
          "Q 100,5 200,5\n"                   // decimal commas: x 100, y 5
          "BAD 12a 7 h\n"                     // invalid x
          "BAD2 7 -\n"                        // invalid y
          "R 1\r0 2\n"                        // a CR inside a field is dropped from it: x 10
          "LAST 3 4");                        // no line end
  const ListApplySummary s = apply(shift, f, "in", "out");
  EXPECT_EQ(f.read("out"),
            "  P1\t1001.500, 2002.250;;  120.00 KOD\r\n"
            "0 5 6\n"
            "tylko 2\n"
            "\n"
            "ABC 1010.000 1995.000 x y z\n"
            "Q 1100.000,2005.000 200,5\n"
            "BAD 12a 7 h\n"
            "BAD2 7 -\n"
            "R 1010.000 2002.000\n"
            "LAST 1003.000 2004.000");
  EXPECT_EQ(s.points, 5u);
  EXPECT_EQ(s.invalid, 2u);
  EXPECT_EQ(s.lines, 10u);
  ASSERT_EQ(s.firstInvalid.size(), 2u);
  EXPECT_EQ(s.firstInvalid[0].line, 7u);
  EXPECT_EQ(s.firstInvalid[0].number, "BAD");
  EXPECT_EQ(s.firstInvalid[1].line, 8u);
  EXPECT_EQ(s.firstInvalid[1].number, "BAD2");
}

// Lines longer than the 1 MiB blocks the list is read in, with and
// without a line end, between ordinary lines (old-Mac CR line ends make a
// whole list one such line).
TEST(ListApply, LinesLongerThanManyBlocksGoThroughWhole) {
  const Transformation shift(testsupport::shiftFit());
  TempFolder f("apply-long-line");
  const std::string tail(5 << 20, 'x');
  f.write("in", "A 1 2 " + tail + "\nB 3 4\nC 5 6 " + tail);
  const ListApplySummary s = apply(shift, f, "in", "out");
  EXPECT_EQ(f.read("out"), "A 1001.000 2002.000 " + tail + "\nB 1003.000 2004.000\nC 1005.000 2006.000 " + tail);
  EXPECT_EQ(s.points, 3u);
  EXPECT_EQ(s.lines, 3u);
}

TEST(ListApply, EverythingFromACtrlZOnIsCopied) {
  const Transformation shift(testsupport::shiftFit());
  TempFolder f("apply-ctrlz");
  f.write("in", std::string("A 1 2\nB 3 4\x1a" "C 5 6\n"));
  const ListApplySummary s = apply(shift, f, "in", "out");
  EXPECT_EQ(f.read("out"), std::string("A 1001.000 2002.000\nB 1003.000 2004.000\x1a" "C 5 6\n"));
  EXPECT_EQ(s.points, 2u);
}

TEST(ListApply, FieldSpansSplitAsTheListReader) {
  std::mt19937 rng(7);
  const char alphabet[] = {'a', '1', '.', '-', ' ', '\t', ',', ';', '\0', '\r', 'E', '0'};
  std::string scratch;
  for (int n = 0; n < 20000; ++n) {
    std::string line(rng() % 24, ' ');
    for (char& c : line) c = alphabet[rng() % sizeof alphabet];
    LineFields reference;
    reference.feed(line);
    const LineFieldSpans s = findFieldSpans(line);
    ASSERT_EQ(std::min(s.count, 4), reference.count()) << testing::PrintToString(line);
    for (int k = 1; k <= std::min(3, s.count); ++k)
      ASSERT_EQ(fieldText(line, s, k, scratch), reference.field(k)) << testing::PrintToString(line) << " field " << k;
  }
}

TEST(ListApply, LongListIsTheSameForEveryThreadCountAndTheInputStays) {
  // A real fit (with its Hausbrandt correction) on 250 000 points, more
  // than a run's table holds, with invalid lines spread through it.
  RunWorkspace ws;
  TempFolder f("apply-long");
  const SavedFit fit = testsupport::runExample("powiat", f, {1, 2, 4}, ws);
  ASSERT_GE(fit.unknowns, 0);
  const Transformation t(fit);
  std::string list;
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> u(0, 7000);
  for (int i = 1; i <= 250000; ++i) {
    char line[96];
    if (i % 50000 == 7)
      std::snprintf(line, sizeof line, "Z%d 12x3 5 kod\n", i);
    else
      std::snprintf(line, sizeof line, "%d %.3f %.3f %d\n", i, u(rng), u(rng), i % 97);
    list += line;
  }
  f.write("in", list);
  const std::string before = fileSha256(f.file("in"));
  const ListApplySummary one = apply(t, f, "in", "out1", 1, 4);
  EXPECT_EQ(one.points, 249995u);
  EXPECT_EQ(one.invalid, 5u);
  EXPECT_EQ(one.firstInvalid[4].line, 200007u);
  const std::string reference = f.read("out1");
  for (int threads : {2, 5, 16}) {
    apply(t, f, "in", "out", threads, 4);
    ASSERT_EQ(f.read("out"), reference) << threads << " threads";
  }
  EXPECT_EQ(fileSha256(f.file("in")), before);
  // The output is the block transformation of the whole list at once.
  std::string whole;
  std::vector<InvalidLine> invalid;
  ListApplyOptions o;
  o.decimals = 4;
  applyToBlock(t, list, 1, o, whole, invalid);
  EXPECT_EQ(whole, reference);
}

// The saved transformation of the library's fit (conformal, degree 2) of
// control points in a local system of a few hundred metres, with 2 cm of
// noise: there the last bit of a final coordinate is about 1e-17 m, so
// that the double sums of the fast correction change it often.
SavedFit localFit(vexfit_fit*& handle) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> u(0, 800);
  std::normal_distribution<double> noise(0, 0.02);
  const std::int32_t n = 60;
  std::vector<long double> c(4 * n);
  for (std::int32_t i = 0; i < n; ++i) {
    const long double a = u(rng), b = u(rng);
    c[i] = a, c[n + i] = b;
    c[2 * n + i] = 120 + 0.9998L * a - 0.0211L * b + noise(rng);
    c[3 * n + i] = 80 + 0.0211L * a + 0.9998L * b + noise(rng);
  }
  constexpr std::ptrdiff_t s = sizeof(long double);
  EXPECT_EQ(vexfit_fit_create(1, 2, n, &c[0], s, &c[n], s, &c[2 * n], s, &c[3 * n], s, 0, &handle, nullptr, nullptr),
            VEXFIT_OK);
  SavedFit f;
  f.model = 1;
  f.degree = 2;
  f.unknowns = 6;
  f.coefficients.resize(6);
  f.cofactors.resize(6);
  std::vector<long double> vx(n), vy(n);
  EXPECT_EQ(vexfit_fit_centring(handle, &f.scale, &f.xo, &f.yo, &f.Xo, &f.Yo), VEXFIT_OK);
  EXPECT_EQ(vexfit_fit_coefficients(handle, f.coefficients.data(), 6), VEXFIT_OK);
  EXPECT_EQ(vexfit_fit_cofactors(handle, f.cofactors.data(), 6), VEXFIT_OK);
  EXPECT_EQ(vexfit_fit_sum_of_squares(handle, &f.sumOfSquares), VEXFIT_OK);
  EXPECT_EQ(vexfit_fit_residuals(handle, vx.data(), s, vy.data(), s), VEXFIT_OK);
  for (std::int32_t i = 0; i < n; ++i)
    f.points.push_back({"P" + std::to_string(i), c[i], c[n + i], c[2 * n + i], c[3 * n + i], vx[i], vy[i]});
  return f;
}

// Points moved so that their exact final X lies at a half-way point of
// its text with d decimals (to the last bits), where the double sums of
// the fast correction (within 1e-9 m) print the other way for some of
// them: transformForText must print every one as the 80-bit computation
// does, with each number of decimals it takes in 80 bits.
TEST(ListApply, FastCorrectionPrintsAsThe80BitOneAtRoundingBoundaries) {
  vexfit_fit* h = nullptr;
  const Transformation t(localFit(h));
  ASSERT_NE(h, nullptr);
  std::mt19937_64 rng(21);
  std::uniform_real_distribution<double> u(10, 790);
  constexpr std::ptrdiff_t s = sizeof(long double);
  int crossing = 0;
  for (int d : {0, 2, 4, 6, 8}) {
    const long double scale = std::pow(10.0L, d);
    std::vector<long double> x, y;
    for (int k = 0; k < 2000; ++k) {
      long double px = u(rng), py = u(rng), X = 0, Y = 0;
      // Newton's steps on x towards the half-way point below X (the model
      // is close to a rotation there).
      for (int step = 0; step < 4; ++step) {
        long double Xh = 0, Yh = 0;
        const long double dh = 1e-3L, xh = px + dh;
        t.transform(1, &px, &py, &X, &Y, nullptr, nullptr, true);
        t.transform(1, &xh, &py, &Xh, &Yh, nullptr, nullptr, true);
        const long double target = (std::floor(X * scale) + 0.5L) / scale;
        px += (target - X) * dh / (Xh - X);
      }
      x.push_back(px);
      y.push_back(py);
    }
    const std::size_t m = x.size();
    std::vector<long double> exactX(m), exactY(m), X(m), Y(m), fX(m), fY(m), fdx(m), fdy(m);
    t.transform(m, x.data(), y.data(), exactX.data(), exactY.data(), nullptr, nullptr, true);
    t.transformForText(m, x.data(), y.data(), X.data(), Y.data(), d, true);
    ASSERT_EQ(vexfit_transform(h, m, x.data(), s, y.data(), s, fX.data(), s, fY.data(), s, fdx.data(), s, fdy.data(),
                               s, VEXFIT_FAST_CORRECTION, nullptr),
              VEXFIT_OK);
    for (std::size_t i = 0; i < m; ++i) {
      ASSERT_EQ(fixed(X[i], 0, d), fixed(exactX[i], 0, d)) << d << " decimals, point " << i;
      ASSERT_EQ(fixed(Y[i], 0, d), fixed(exactY[i], 0, d)) << d << " decimals, point " << i;
      if (fixed(fX[i] + fdx[i], 0, d) != fixed(exactX[i], 0, d)) ++crossing;
    }
  }
  vexfit_fit_destroy(h);
  // The fast sums alone would print some of them differently.
  EXPECT_GT(crossing, 10);
}

TEST(ListApply, RefusesToWriteOverTheInputByAnyName) {
  const Transformation shift(testsupport::shiftFit());
  TempFolder f("apply-same");
  f.write("in", "A 1 2\n");
  std::filesystem::create_symlink(f.file("in"), f / "link");
  std::filesystem::create_hard_link(f.file("in"), f / "hard");
  for (const char* out : {"in", "link", "hard"}) {
    try {
      apply(shift, f, "in", out);
      ADD_FAILURE() << out;
    } catch (const ApplyError& e) {
      EXPECT_EQ(e.exitStatus(), 2) << e.what();
    }
    EXPECT_EQ(f.read("in"), "A 1 2\n");
  }
  EXPECT_EQ(f.names(), (std::vector<std::string>{"hard", "in", "link"}));
}

// A read-only output is the user's to keep (a run refuses it too), and a
// link at --out is replaced, never written through.
TEST(ListApply, ReadOnlyOutputIsRefusedAndALinkIsNotFollowed) {
  const Transformation shift(testsupport::shiftFit());
  TempFolder f("apply-out");
  f.write("in", "A 1 2\n");
  f.write("out", "moje\n");
  std::filesystem::permissions(f / "out", std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  try {
    apply(shift, f, "in", "out");
    ADD_FAILURE() << "a read-only output replaced";
  } catch (const ApplyError& e) {
    EXPECT_EQ(e.exitStatus(), 3) << e.what();
  }
  EXPECT_EQ(f.read("out"), "moje\n");
  f.write("cel", "cudzy\n");
  std::filesystem::create_symlink("cel", f / "link");
  apply(shift, f, "in", "link");
  EXPECT_EQ(f.read("cel"), "cudzy\n");
  EXPECT_FALSE(std::filesystem::is_symlink(f / "link"));
  EXPECT_EQ(f.read("link"), "A 1001.000 2002.000\n");
  EXPECT_EQ(f.names(), (std::vector<std::string>{"cel", "in", "link", "out"}));
}

TEST(ListApply, FailedWriteLeavesNoPartialOutput) {
  // A file size limit makes the writes fail half way (EFBIG) in a child
  // process; the earlier output and the folder must be as they were.
  const Transformation shift(testsupport::shiftFit());
  TempFolder f("apply-fail");
  std::string list;
  for (int i = 0; i < 200000; ++i) list += "P" + std::to_string(i) + " 1.5 2.5\n";
  f.write("in", list);
  f.write("out", "previous\n");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1 << 20, 1 << 20};
    setrlimit(RLIMIT_FSIZE, &limit);
    int code = 0;
    try {
      apply(shift, f, "in", "out");
    } catch (const ApplyError& e) {
      code = e.exitStatus() == 3 ? 42 : 1;
    } catch (...) {
      code = 2;
    }
    _exit(code);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 42);
  EXPECT_EQ(f.read("out"), "previous\n");
  EXPECT_EQ(f.names(), (std::vector<std::string>{"in", "out"}));
}

}  // namespace
}  // namespace tp
