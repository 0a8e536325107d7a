#include "apply/raster_job.h"

#include <cstdio>

#include "apply/apply_error.h"
#include "apply/crs.h"
#include "apply/raster_apply.h"

namespace tp {

namespace {

std::string number(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  std::string t(buf);
  for (char& c : t)
    if (c == ',') c = '.';
  return t;
}

}  // namespace

void applyRasterRequest(const ApplyRequest& r, const Transformation& t, const std::vector<FileIdentity>& keep,
                        Progress& progress, ApplyOutcome& o) {
  if (!r.targetCrs.empty())
    throw ApplyError("--t_srs nie dotyczy rastrów: raster wynikowy jest w układzie wtórnym transformacji (--a_srs "
                     "nadaje mu inny opis)",
                     2);
  if (!r.xyFields.empty()) throw ApplyError("--xy-fields dotyczy plików CSV, a wejście jest rastrem", 2);
  if (r.decimals) throw ApplyError("--decimals nie dotyczy rastrów", 2);
  if (r.reprojectInput || r.ignoreInputCrs)
    throw ApplyError("--reproject-input i --ignore-input-srs nie dotyczą rastrów", 2);
  const SavedFit& fit = t.fit();
  RasterApplyOptions v;
  v.correction = r.hausbrandt;
  v.axes = r.pixels ? PrimaryAxes::Pixels : PrimaryAxes::Survey;
  v.resultCrs = r.assignedCrs.empty() ? fit.targetCrs : r.assignedCrs;
  v.resolution = r.resolution;
  v.resampling = r.resampling;
  if (r.maxError) v.maxError = *r.maxError;
  v.threads = r.threads;
  v.overviews = r.overviews;
  v.keep = keep;
  checkCrs(v.resultCrs, r.assignedCrs.empty() ? "crs.target pliku transformacji" : "--a_srs");
  progress.begin("px");
  const RasterApplySummary s = applyToRaster(t, r.in, r.out, v, progress);
  o.problems.insert(o.problems.end(), s.warnings.begin(), s.warnings.end());
  if (v.resultCrs.empty())
    o.problems.push_back("transformacja nie zapisała układu wtórnego: raster wynikowy jest bez układu odniesienia "
                         "(podaj --a_srs)");
  o.summary = "Zapisano " + r.out + " (GeoTIFF): " + std::to_string(s.width) + " x " + std::to_string(s.height) +
              " pikseli, kanały " + std::to_string(s.bands) + ", piksel " + number(s.resolution, 4) +
              " m, podglądy " + std::to_string(s.overviews) + ", korekta " +
              (r.hausbrandt ? "tak" : "nie (--no-hausbrandt)") + ", czas " + number(s.seconds, 2) + " s";
  o.status = s.warnings.empty() ? 0 : 1;
}

}  // namespace tp
