#include "results/point_transformation.h"

#include "results/point_entry.h"
#include "results/point_results_writer.h"
#include "results/result_lines.h"

namespace tp {

void TransformAndWrite(const PointTables& tables, const SettledSettings& settings, const FitResult& fit,
                       Report& channels, ResultFiles files, int threads, const PostCorrection* correction) {
  const std::int32_t kind = correction ? correction->usedKind() : VEXFIT_CORRECTION_HAUSBRANDT;
  const PointTransformer transform(tables, settings, fit, correction ? correction->transformHandle() : nullptr);
  WriteListingHead(channels, kind);
  WritePointResults(transform, tables, settings.decimals, channels, files, threads);
  WriteResultsTail(channels, kind);
}

}  // namespace tp
