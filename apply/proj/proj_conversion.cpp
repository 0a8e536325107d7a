#include "apply/proj/proj_conversion.h"

#include <proj.h>

#include <cmath>
#include <cstdio>
#include <mutex>
#include <new>
#include <vector>

#include "apply/apply_error.h"

namespace tp::proj {

namespace {

// A context whose messages are kept (the last error's text) instead of
// printed on stderr.
class Context {
 public:
  Context() : ctx_(proj_context_create()) {
    if (!ctx_) throw std::bad_alloc();
    proj_log_func(ctx_, this, &Context::log);
    proj_log_level(ctx_, PJ_LOG_ERROR);
  }
  ~Context() { proj_context_destroy(ctx_); }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  PJ_CONTEXT* get() const { return ctx_; }
  // PROJ's own words for what went wrong last, or "".
  std::string lastError() const {
    if (!message_.empty()) return message_;
    const int e = proj_context_errno(ctx_);
    const char* s = e ? proj_context_errno_string(ctx_, e) : nullptr;
    return s ? s : "";
  }

 private:
  static void log(void* self, int, const char* text) {
    if (text) static_cast<Context*>(self)->message_ = text;
  }
  PJ_CONTEXT* ctx_;
  std::string message_;
};

struct PjRelease {
  void operator()(PJ* p) const { proj_destroy(p); }
};
using PjPtr = std::unique_ptr<PJ, PjRelease>;

std::string because(const Context& ctx) {
  const std::string why = ctx.lastError();
  return why.empty() ? std::string() : " (PROJ: " + why + ")";
}

// "EPSG:2173 (Pulkovo 1942(58) / Poland zone III)", or the name alone.
std::string label(const PJ* crs) {
  const char* name = proj_get_name(crs);
  const char* auth = proj_get_id_auth_name(crs, 0);
  const char* code = proj_get_id_code(crs, 0);
  std::string s;
  if (auth && code) s = std::string(auth) + ":" + code;
  if (name && *name) s += s.empty() ? std::string(name) : " (" + std::string(name) + ")";
  return s.empty() ? std::string("układ bez nazwy") : s;
}

// A system of the user, checked: projected, with a north and an east
// axis.  `swap` tells whether its first axis is the east.
struct System {
  PjPtr crs;
  bool swap = false;
  std::string label;
};

System system(const Context& ctx, const std::string& definition, const char* option) {
  System s;
  s.crs.reset(proj_create(ctx.get(), definition.c_str()));
  if (!s.crs)
    throw ApplyError("PROJ nie zna układu " + definition + " (opcja " + option + ")" + because(ctx), 2);
  // The horizontal part: the projected system under a bound or compound one.
  PjPtr horizontal;
  const PJ* h = s.crs.get();
  PJ_TYPE type = proj_get_type(h);
  if (type == PJ_TYPE_BOUND_CRS) {
    horizontal.reset(proj_get_source_crs(ctx.get(), h));
    h = horizontal.get();
  } else if (type == PJ_TYPE_COMPOUND_CRS) {
    horizontal.reset(proj_crs_get_sub_crs(ctx.get(), h, 0));
    h = horizontal.get();
  }
  type = h ? proj_get_type(h) : PJ_TYPE_UNKNOWN;
  if (type != PJ_TYPE_PROJECTED_CRS)
    throw ApplyError("układ " + definition + " (opcja " + option + ") nie jest układem płaskim (odwzorowaniem " +
                         "kartograficznym): współrzędne wykazów to x na północ i y na wschód w metrach",
                     2);
  PjPtr cs(proj_crs_get_coordinate_system(ctx.get(), h));
  if (!cs || proj_cs_get_axis_count(ctx.get(), cs.get()) < 2)
    throw ApplyError("układ " + definition + " (opcja " + option + ") nie ma dwóch osi" + because(ctx), 2);
  const char* first = nullptr;
  const char* second = nullptr;
  if (!proj_cs_get_axis_info(ctx.get(), cs.get(), 0, nullptr, nullptr, &first, nullptr, nullptr, nullptr, nullptr) ||
      !proj_cs_get_axis_info(ctx.get(), cs.get(), 1, nullptr, nullptr, &second, nullptr, nullptr, nullptr, nullptr) ||
      !first || !second)
    throw ApplyError("PROJ nie podaje osi układu " + definition + because(ctx), 2);
  const std::string a(first), b(second);
  if (a == "north" && b == "east")
    s.swap = false;
  else if (a == "east" && b == "north")
    s.swap = true;
  else
    throw ApplyError("układ " + definition + " (opcja " + option + ") ma osie " + a + ", " + b +
                         "; program przyjmuje tylko układy z osią na północ i osią na wschód",
                     2);
  s.label = label(s.crs.get());
  return s;
}

PjPtr operations(const Context& ctx, const System& from, const System& to, const std::string& source,
                 const std::string& target) {
  PjPtr p(proj_create_crs_to_crs_from_pj(ctx.get(), from.crs.get(), to.crs.get(), nullptr, nullptr));
  if (!p)
    throw ApplyError("PROJ nie zna przeliczenia z układu " + source + " do układu " + target + because(ctx), 2);
  return p;
}

PJ_COORD inAxes(const System& s, long double north, long double east) {
  const double n = static_cast<double>(north), e = static_cast<double>(east);
  return s.swap ? proj_coord(e, n, 0, 0) : proj_coord(n, e, 0, 0);
}

// Whether the point (in the system's axes) lies within the system's area
// of use widened by kAreaMargin degrees; true when the system names no
// area.  `where` receives the point's latitude and longitude.
constexpr double kAreaMargin = 1.0;

bool withinArea(const Context& ctx, const System& s, double northing, double easting, std::string& where) {
  double west = 0, south = 0, east = 0, north = 0;
  const char* name = nullptr;
  if (!proj_get_area_of_use(ctx.get(), s.crs.get(), &west, &south, &east, &north, &name) || west <= -1000)
    return true;
  PjPtr geodetic(proj_crs_get_geodetic_crs(ctx.get(), s.crs.get()));
  if (!geodetic) return true;
  PjPtr toGeodetic(proj_create_crs_to_crs_from_pj(ctx.get(), s.crs.get(), geodetic.get(), nullptr, nullptr));
  if (!toGeodetic) return true;
  // Easting and longitude first, whatever the authority's order.
  PjPtr normalised(proj_normalize_for_visualization(ctx.get(), toGeodetic.get()));
  if (!normalised) return true;
  const PJ_COORD g = proj_trans(normalised.get(), PJ_FWD, proj_coord(easting, northing, 0, 0));
  const double lon = g.v[0], lat = g.v[1];
  char text[96];
  std::snprintf(text, sizeof text, "%.4f°, %.4f°", lat, lon);
  where = std::isfinite(lat) && std::isfinite(lon) && lat != HUGE_VAL ? text : "poza zasięgiem odwzorowania";
  if (!(std::isfinite(lon) && std::isfinite(lat)) || lon == HUGE_VAL) return false;
  if (west > east) east += 360;  // an area across the antimeridian
  const double l = lon < west - kAreaMargin ? lon + 360 : lon;
  return lat >= south - kAreaMargin && lat <= north + kAreaMargin && l >= west - kAreaMargin &&
         l <= east + kAreaMargin;
}

// One pipeline in a context of its own, used by one thread at a time.
struct Slot {
  std::unique_ptr<Context> ctx;
  PjPtr pj;
};

Slot pipelineSlot(const std::string& pipeline) {
  Slot s;
  s.ctx = std::make_unique<Context>();
  s.pj.reset(proj_create(s.ctx->get(), pipeline.c_str()));
  if (!s.pj) throw ApplyError("PROJ nie przyjmuje potoku operacji " + pipeline + because(*s.ctx), 2);
  const PJ_TYPE type = proj_get_type(s.pj.get());
  const bool operation = type == PJ_TYPE_CONVERSION || type == PJ_TYPE_TRANSFORMATION ||
                         type == PJ_TYPE_CONCATENATED_OPERATION || type == PJ_TYPE_OTHER_COORDINATE_OPERATION;
  if (!operation) throw ApplyError("tekst " + pipeline + " nie jest operacją na współrzędnych PROJ", 2);
  return s;
}

class PinnedConversion final : public CoordinateConversion {
 public:
  PinnedConversion(ConversionRecord record, Slot first) : record_(std::move(record)) {
    free_.push_back(std::move(first));
  }

  const ConversionRecord& record() const override { return record_; }

  bool convert(std::size_t count, const long double* x, const long double* y, long double* X,
               long double* Y) const noexcept override {
    try {
      Slot slot = take();
      // Blocks of double coordinates in the systems' axis order.
      constexpr std::size_t kBlock = 1024;
      double a[kBlock], b[kBlock];
      for (std::size_t start = 0; start < count; start += kBlock) {
        const std::size_t n = std::min(kBlock, count - start);
        for (std::size_t k = 0; k < n; ++k) {
          const double north = static_cast<double>(x[start + k]), east = static_cast<double>(y[start + k]);
          a[k] = record_.swapSource ? east : north;
          b[k] = record_.swapSource ? north : east;
        }
        proj_errno_reset(slot.pj.get());
        proj_trans_generic(slot.pj.get(), PJ_FWD, a, sizeof(double), n, b, sizeof(double), n, nullptr, 0, 0, nullptr,
                           0, 0);
        for (std::size_t k = 0; k < n; ++k) {
          const double north = record_.swapTarget ? b[k] : a[k], east = record_.swapTarget ? a[k] : b[k];
          // PROJ marks a point it cannot convert with HUGE_VAL.
          const bool ok = std::isfinite(north) && std::isfinite(east) && north != HUGE_VAL && east != HUGE_VAL;
          X[start + k] = ok ? static_cast<long double>(north) : NAN;
          Y[start + k] = ok ? static_cast<long double>(east) : NAN;
        }
      }
      give(std::move(slot));
      return true;
    } catch (...) {
      return false;
    }
  }

 private:
  Slot take() const {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!free_.empty()) {
        Slot s = std::move(free_.back());
        free_.pop_back();
        return s;
      }
    }
    return pipelineSlot(record_.pipeline);
  }
  void give(Slot s) const {
    std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(std::move(s));
  }

  ConversionRecord record_;
  mutable std::mutex mutex_;
  mutable std::vector<Slot> free_;
};

}  // namespace

std::string runningVersion() {
  const PJ_INFO info = proj_info();
  return info.version ? info.version : "";
}

namespace {

// The systems and PROJ's operations between them, as the check before a
// run found them: the search of PROJ's database for the operations takes
// some 30 to 50 ms, and the choice inside the run reuses it.
struct Operations {
  std::string source, target;
  Context ctx;
  System from, to;
  PjPtr all;
};

std::mutex cacheMutex;
std::unique_ptr<Operations> cached;

std::unique_ptr<Operations> findOperations(const std::string& source, const std::string& target) {
  {
    std::lock_guard<std::mutex> lock(cacheMutex);
    if (cached && cached->source == source && cached->target == target) return std::move(cached);
  }
  auto o = std::make_unique<Operations>();
  o->source = source;
  o->target = target;
  o->from = system(o->ctx, source, "--s_srs");
  o->to = system(o->ctx, target, "--t_srs");
  o->all = operations(o->ctx, o->from, o->to, source, target);
  return o;
}

void keep(std::unique_ptr<Operations> o) {
  std::lock_guard<std::mutex> lock(cacheMutex);
  cached = std::move(o);
}

}  // namespace

void checkSystems(const std::string& source, const std::string& target) {
  keep(findOperations(source, target));
}

std::unique_ptr<CoordinateConversion> chooseOperation(const std::string& source, const std::string& target,
                                                      long double north, long double east) {
  std::unique_ptr<Operations> found = findOperations(source, target);
  const Context& ctx = found->ctx;
  const System& from = found->from;
  const System& to = found->to;
  PjPtr& all = found->all;
  const PJ_COORD at = inAxes(from, north, east);
  // Coordinates of another system convert all the same, to figures of
  // no use: the middle of the points must lie where the system is used.
  std::string where;
  if (!withinArea(ctx, from, static_cast<double>(north), static_cast<double>(east), where))
    throw ApplyError("środek punktów xy1 (x = " + std::to_string(static_cast<double>(north)) + ", y = " +
                         std::to_string(static_cast<double>(east)) + "; " + where +
                         ") leży poza obszarem stosowania układu " + from.label + "; czy xy1 jest w układzie " +
                         source + "?",
                     2);
  const PJ_COORD converted = proj_trans(all.get(), PJ_FWD, at);
  if (!std::isfinite(converted.v[0]) || !std::isfinite(converted.v[1]) || converted.v[0] == HUGE_VAL)
    throw ApplyError("PROJ nie przelicza środka punktów xy1 (x = " + std::to_string(static_cast<double>(north)) +
                         ", y = " + std::to_string(static_cast<double>(east)) + ") z układu " + source +
                         " do układu " + target + because(ctx) + "; czy xy1 jest w układzie " + source + "?",
                     2);
  if (!withinArea(ctx, to, to.swap ? converted.v[1] : converted.v[0], to.swap ? converted.v[0] : converted.v[1], where))
    throw ApplyError("środek punktów xy1 przeliczony do układu " + to.label + " (" + where +
                         ") leży poza obszarem stosowania tego układu; czy to właściwy układ (strefa) dla tych punktów?",
                     2);
  // The operation used there; a single operation is its own.
  PjPtr used(proj_trans_get_last_used_operation(all.get()));
  const PJ* op = used ? used.get() : all.get();
  const char* const options[] = {"MULTILINE=NO", nullptr};
  const char* pipeline = proj_as_proj_string(ctx.get(), op, PJ_PROJ_5, options);
  if (!pipeline || !*pipeline)
    throw ApplyError("operacji PROJ z układu " + source + " do układu " + target +
                         " nie da się zapisać jako potoku PROJ" + because(ctx),
                     2);
  ConversionRecord r;
  r.recorded = true;
  r.source = source;
  r.target = target;
  r.sourceName = from.label;
  r.targetName = to.label;
  const char* name = proj_get_name(op);
  r.operation = name ? name : "";
  r.pipeline = pipeline;
  r.accuracy = proj_coordoperation_get_accuracy(ctx.get(), op);
  if (!(r.accuracy >= 0)) r.accuracy = -1;
  r.ballpark = proj_coordoperation_has_ballpark_transformation(ctx.get(), op) != 0;
  r.swapSource = from.swap;
  r.swapTarget = to.swap;
  r.projVersion = runningVersion();

  // The pinned pipeline must give what the chosen operation gave.
  Slot slot = pipelineSlot(r.pipeline);
  const PJ_COORD again = proj_trans(slot.pj.get(), PJ_FWD, at);
  if (!(std::fabs(again.v[0] - converted.v[0]) <= 1e-6 && std::fabs(again.v[1] - converted.v[1]) <= 1e-6))
    throw ApplyError("potok operacji PROJ daje inny wynik niż operacja, którą PROJ wybrał (" + r.operation + ")", 3);
  auto pinned = std::make_unique<PinnedConversion>(std::move(r), std::move(slot));
  keep(std::move(found));  // for the next run with the same systems
  return pinned;
}

std::unique_ptr<CoordinateConversion> restoreOperation(const ConversionRecord& record) {
  Slot slot = pipelineSlot(record.pipeline);
  return std::make_unique<PinnedConversion>(record, std::move(slot));
}

}  // namespace tp::proj
