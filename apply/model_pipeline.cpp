#include "apply/model_pipeline.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "apply/affine_form.h"
#include "apply/apply_error.h"
#include "apply/conversion_steps.h"

namespace tp {

namespace {

const char* modelWords(std::int32_t model) {
  switch (model) {
    case 2: return "ogólnowielomianowa";
    case 3: return "izometryczna";
    default: return "konforemna";
  }
}

std::string list(const std::vector<long double>& values) {
  std::string s;
  for (long double v : values) s += (s.empty() ? "" : ",") + doubleText(v);
  return s;
}

// s^k in long double.
long double power(long double s, int k) {
  long double p = 1;
  for (int i = 0; i < k; ++i) p *= s;
  return p;
}

void requireFinite(const std::vector<long double>& values) {
  for (long double v : values)
    if (!std::isfinite(static_cast<double>(v)))
      throw ApplyError("współczynnik transformacji wykracza poza zakres liczb podwójnej precyzji; potoku PROJ nie zapisano", 2);
}

}  // namespace

std::string doubleText(long double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v));
  return std::string(buf, r.ptr);
}

std::string correctionLeftOut(const SavedFit& fit) {
  const SavedCorrection& c = fit.correction;
  if (!c.recorded) return "bez korekty Hausbrandta";
  switch (c.kind) {
    case 0: return "bez korekty (przebieg jej nie stosował)";
    case 2: return "bez korekty kolokacji";
    case 3: return "bez korekty TPS";
    default: return "bez korekty Hausbrandta";
  }
}

std::string projPipeline(const SavedFit& f) {
  const int d = f.model == 3 ? 1 : f.degree;
  // A run that converted its primary coordinates (--s_srs/--t_srs) fitted
  // the converted ones: the pinned operation's steps come first.
  const std::string conversion =
      f.conversion.recorded ? "; po przeliczeniu PROJ " + f.conversion.source + " -> " + f.conversion.target : "";
  const std::string title = std::string("+proj=pipeline +title=\"transformacja płaska: ") + modelWords(f.model) +
                            " stopnia " + std::to_string(d) + conversion + "; osie x (północ) y (wschód); " +
                            correctionLeftOut(f) + "\"\n" + conversionSteps(f.conversion);
  // Wherever the program transforms: the default radius of PROJ's
  // polynomials (500 km from the origin) would refuse distant points the
  // program still computes.
  const std::string range = " +range=1e12";
  if (d == 1) {
    const AffineForm a = *affineForm(f);
    requireFinite({a.xoff, a.s11, a.s12, a.yoff, a.s21, a.s22});
    return title + "  +step +proj=affine +xoff=" + doubleText(a.xoff) + " +yoff=" + doubleText(a.yoff) +
           " +s11=" + doubleText(a.s11) + " +s12=" + doubleText(a.s12) + " +s21=" + doubleText(a.s21) +
           " +s22=" + doubleText(a.s22) + "\n";
  }
  const long double s = f.scale;
  const std::vector<long double>& c = f.coefficients;
  if (f.model == 1) {
    // fwd_c = (Re C0, Im C0, Re C1, Im C1, ...), C[m] = c[m] s^m, with the
    // secondary centroid in C0; the input (u, v) = (y, x).
    std::vector<long double> fc(static_cast<std::size_t>(2 * d + 2));
    for (int m = 0; m <= d; ++m) {
      const long double p = power(s, m);
      fc[static_cast<std::size_t>(2 * m)] = c[static_cast<std::size_t>(2 * m)] * p;
      fc[static_cast<std::size_t>(2 * m + 1)] = c[static_cast<std::size_t>(2 * m + 1)] * p;
    }
    fc[0] += f.Xo;
    fc[1] += f.Yo;
    requireFinite(fc);
    requireFinite({f.xo, f.yo});
    return title + "  +step +proj=axisswap +order=2,1\n  +step +proj=horner +deg=" + std::to_string(d) +
           " +fwd_origin=" + doubleText(f.yo) + "," + doubleText(f.xo) + range + "\n    +fwd_c=" + list(fc) +
           "\n  +step +proj=axisswap +order=2,1\n";
  }
  // General polynomial.  The saved pairs run i = 0..d outside, j = 0..d-i
  // inside, for xi^i eta^j; pairIndex gives the position of (i, j).
  const int h = (d + 1) * (d + 2) / 2;
  auto pairIndex = [d](int i, int j) {
    int k = 0;
    for (int r = 0; r < i; ++r) k += d - r + 1;
    return k + j;
  };
  std::vector<long double> u, v;
  // fwd_u (X): powers of y (eta) outside, of x (xi) inside.
  for (int p = 0; p <= d; ++p)
    for (int q = 0; q <= d - p; ++q) u.push_back(c[static_cast<std::size_t>(pairIndex(q, p))] * power(s, p + q));
  // fwd_v (Y): powers of x outside, of y inside.
  for (int p = 0; p <= d; ++p)
    for (int q = 0; q <= d - p; ++q) v.push_back(c[static_cast<std::size_t>(h + pairIndex(p, q))] * power(s, p + q));
  u[0] += f.Xo;
  v[0] += f.Yo;
  requireFinite(u);
  requireFinite(v);
  requireFinite({f.xo, f.yo});
  return title + "  +step +proj=horner +deg=" + std::to_string(d) + " +fwd_origin=" + doubleText(f.xo) + "," +
         doubleText(f.yo) + range + "\n    +fwd_u=" + list(u) + "\n    +fwd_v=" + list(v) + "\n";
}

}  // namespace tp
