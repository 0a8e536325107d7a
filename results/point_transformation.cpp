#include "results/point_transformation.h"

#include "results/point_entry.h"
#include "results/point_results_writer.h"
#include "results/result_lines.h"

namespace tp {

void TransformAndWrite(const PointTables& tables, const SettledSettings& settings, const FitResult& fit,
                       Report& channels, ResultFiles files, int threads) {
  const PointTransformer transform(tables, settings, fit);
  WriteListingHead(channels);
  WritePointResults(transform, tables, settings.decimals, channels, files, threads);
  WriteResultsTail(channels);
}

}  // namespace tp
