#include "apply/ogr/layer_choice.h"

#include "apply/apply_error.h"

namespace tp::ogr {

namespace {

std::string layerNames(GDALDataset& source) {
  std::string names;
  for (OGRLayer* l : source.GetLayers()) names += (names.empty() ? "" : ", ") + std::string(l->GetName());
  return names.empty() ? "(brak warstw)" : names;
}

}  // namespace

ChosenLayers::ChosenLayers(GDALDataset& source, const LayerChoice& c, GdalMessageLog& log)
    : source_(source), newName_(c.newName) {
  if (!c.sql.empty()) {
    if (!c.layers.empty()) throw ApplyError("-sql wybiera obiekty sam: nie łączy się z --layer", 2);
    if (!c.where.empty()) throw ApplyError("-sql wybiera obiekty sam: warunek umieść w jego WHERE zamiast -where", 2);
    log.take();
    result_ = source.ExecuteSQL(c.sql.c_str(), nullptr, c.dialect.empty() ? nullptr : c.dialect.c_str());
    if (!result_)
      throw ApplyError("GDAL nie wykonał zapytania -sql \"" + c.sql + "\"" + gdalFailureReason(log), 2);
    log.take();
    layers_.push_back(result_);
    featuresChosen_ = true;
  } else {
    if (!c.dialect.empty()) throw ApplyError("-dialect dotyczy zapytania -sql", 2);
    if (c.layers.empty()) {
      for (OGRLayer* l : source.GetLayers()) layers_.push_back(l);
    } else {
      for (const std::string& name : c.layers) {
        OGRLayer* l = source.GetLayerByName(name.c_str());
        if (!l)
          throw ApplyError("zbiór nie ma warstwy \"" + name + "\" (--layer); ma: " + layerNames(source), 2);
        for (OGRLayer* chosen : layers_)
          if (chosen == l) throw ApplyError("warstwa \"" + name + "\" podana dwa razy (--layer)", 2);
        layers_.push_back(l);
      }
    }
    if (!c.where.empty()) {
      for (OGRLayer* l : layers_) {
        log.take();
        bool taken = l->SetAttributeFilter(c.where.c_str()) == OGRERR_NONE;
        // Some drivers (GeoPackage, SQLite) take any text and fail at the
        // first read: the first feature is read here.
        if (taken) {
          l->ResetReading();
          OGRFeature::DestroyFeature(l->GetNextFeature());
          GdalMessage failure;
          taken = !log.lastFailure(failure);
          l->ResetReading();
        }
        if (!taken)
          throw ApplyError("warunek -where \"" + c.where + "\" nie pasuje do warstwy " + l->GetName() +
                               gdalFailureReason(log),
                           2);
      }
      log.take();
      featuresChosen_ = true;
    }
  }
  if (!newName_.empty() && layers_.size() != 1)
    throw ApplyError("-nln nadaje nazwę jednej warstwie, a wybrano ich " + std::to_string(layers_.size()) +
                         " (wybierz jedną: --layer NAZWA)",
                     2);
}

ChosenLayers::~ChosenLayers() {
  if (result_) source_.ReleaseResultSet(result_);
}

std::string ChosenLayers::outputName(OGRLayer* layer) const {
  return newName_.empty() ? std::string(layer->GetName()) : newName_;
}

}  // namespace tp::ogr
