#include "results/correction_comparison.h"

#include <cmath>
#include <new>

#include "results/parallel_parts.h"
#include "text/field_formats.h"

namespace tp {

struct CorrectionComparison::Handle {
  vexfit_correction* c = nullptr;
  ~Handle() { vexfit_correction_destroy(c); }
};

namespace {

void throwOnMemory(vexfit_status s) {
  if (s == VEXFIT_E_NO_MEMORY) throw std::bad_alloc();
}

}  // namespace

std::string correctionFailure(vexfit_status s, std::int32_t kind) {
  switch (static_cast<int>(s)) {
    case VEXFIT_E_TOO_MANY_POINTS:
      return "ponad " + integer(kind == VEXFIT_CORRECTION_TPS ? 3000 : 5000) + " punktów dostosowania";
    case VEXFIT_E_CORRECTION_UNDETERMINED:
      return kind == VEXFIT_CORRECTION_TPS
                 ? "wymaga co najmniej 4 punktów dostosowania nie leżących na jednej prostej"
                 : "punkty dostosowania nie wyznaczają jej";
    case VEXFIT_E_NOT_FINITE: return "odchyłki punktów dostosowania nie są liczbami skończonymi";
    // The kinds and parameters here are the library's own: only LAPACK,
    // loaded for collocation and the spline, can be missing.
    case VEXFIT_E_UNSUPPORTED: return "nie można wczytać biblioteki LAPACK (liblapack.so.3)";
    default: return vexfit_status_message(s);
  }
}

CorrectionComparison::~CorrectionComparison() = default;

CorrectionComparison::CorrectionComparison(const vexfit_fit* fit, const ControlPointSet& set,
                                           const std::vector<std::int32_t>& kinds, bool serial) {
  for (std::int32_t kind : kCorrectionKinds) {
    CorrectionFigure f;
    f.kind = kind;
    f.params.size = sizeof f.params;
    for (std::int32_t k : kinds) f.asked |= k == kind;
    figures_.push_back(f);
    handles_.push_back(std::make_unique<Handle>());
  }
  for (std::size_t k = 0; k < set.size(); ++k)
    if (set.off(k)) {
      const ControlCandidate& c = set.candidates()[k];
      checks_.push_back({k, c.x1, c.y1, c.x2, c.y2});
    }
  const std::int32_t n = static_cast<std::int32_t>(set.used());
  std::vector<int> asked;
  for (std::size_t k = 0; k < figures_.size(); ++k)
    if (figures_[k].asked) asked.push_back(static_cast<int>(k));

  // Each correction asked for on a thread of its own: its fit, its
  // cross-validation and its check points.  Serial: every fit on this
  // thread (collocation's two covariance families too).
  vexfit_options options = VEXFIT_OPTIONS_INIT;
  options.threads = serial ? 1 : 0;
  runParts(static_cast<int>(asked.size()), serial, [&](int part) {
    const std::size_t k = static_cast<std::size_t>(asked[static_cast<std::size_t>(part)]);
    CorrectionFigure& f = figures_[k];
    vexfit_correction*& c = handles_[k]->c;
    const vexfit_status created = vexfit_correction_create(fit, f.kind, &c, &options);
    throwOnMemory(created);
    f.fitted = created == VEXFIT_OK;
    if (!f.fitted) {
      f.why = correctionFailure(created, f.kind);
      return;
    }
    throwOnMemory(vexfit_correction_params_of(c, &f.params));
    if (!checks_.empty()) {
      const std::size_t m = checks_.size();
      constexpr std::ptrdiff_t S = sizeof(ComparisonCheckPoint), L = sizeof(long double);
      std::vector<long double> X(m), Y(m);
      const vexfit_status s = vexfit_correction_transform(c, m, &checks_[0].x1, S, &checks_[0].y1, S, X.data(), L,
                                                          Y.data(), L, nullptr, 0, nullptr, 0, nullptr, 0,
                                                          VEXFIT_ADD_CORRECTION, nullptr);
      throwOnMemory(s);
      if (s == VEXFIT_OK) {
        long double sum = 0;
        for (std::size_t i = 0; i < m; ++i) {
          const long double ex = checks_[i].x2 - X[i], ey = checks_[i].y2 - Y[i];
          sum += ex * ex + ey * ey;
        }
        f.checkPoints = static_cast<std::int32_t>(m);
        f.checkRms = std::sqrt(sum / static_cast<long double>(m));
      }
    }
    if (n > kLargestComparison) {
      f.why = "ponad " + integer(kLargestComparison) + " punktów dostosowania: sprawdzianu nie obliczono";
      return;
    }
    const vexfit_status s =
        vexfit_correction_cross_validate(c, &f.looRms, &f.looPoints, nullptr, 0, nullptr, 0, nullptr, 0);
    throwOnMemory(s);
    f.validated = s == VEXFIT_OK;
    if (!f.validated) f.why = "bez któregoś punktu dostosowania transformacja nie byłaby wyznaczalna";
  });
}

const CorrectionFigure& CorrectionComparison::figure(std::int32_t kind) const {
  for (const CorrectionFigure& f : figures_)
    if (f.kind == kind) return f;
  return figures_[1];
}

const vexfit_correction* CorrectionComparison::handle(std::int32_t kind) const {
  for (std::size_t k = 0; k < figures_.size(); ++k)
    if (figures_[k].kind == kind) return handles_[k]->c;
  return nullptr;
}

std::int32_t CorrectionComparison::smallestLoo() const {
  const CorrectionFigure* best = nullptr;
  for (const CorrectionFigure& f : figures_)
    if (f.validated && (best == nullptr || f.looRms < best->looRms * (1 - 1e-9L))) best = &f;
  return best ? best->kind : -1;
}

}  // namespace tp
