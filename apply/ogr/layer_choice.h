// The layers a LayerChoice (apply/layer_choice.h) takes from an open
// source, with their filters set: the layers named must exist (ApplyError
// 2 naming the dataset's layers otherwise), the WHERE clause and the SQL
// statement must be taken by GDAL (ApplyError 2 with GDAL's reason in
// Polish), -nln needs exactly one layer, -sql goes without --layer and
// -where (its own WHERE does that).  The SQL result set is released with
// the object; the layers stay the source's, which must outlive it.
#pragma once

#include <string>
#include <vector>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "apply/layer_choice.h"
#include "apply/ogr/gdal_messages.h"

namespace tp::ogr {

class ChosenLayers {
 public:
  ChosenLayers(GDALDataset& source, const LayerChoice& choice, GdalMessageLog& log);
  ~ChosenLayers();
  ChosenLayers(const ChosenLayers&) = delete;
  ChosenLayers& operator=(const ChosenLayers&) = delete;

  const std::vector<OGRLayer*>& layers() const { return layers_; }
  // The name the layer gets in the output.
  std::string outputName(OGRLayer* layer) const;
  // True when a filter or a statement chose the features: their FIDs are
  // then no row numbers of the output.
  bool featuresChosen() const { return featuresChosen_; }
  // True for the result of a statement (no layer of the source itself).
  bool statement() const { return result_ != nullptr; }

 private:
  GDALDataset& source_;
  OGRLayer* result_ = nullptr;
  std::vector<OGRLayer*> layers_;
  std::string newName_;
  bool featuresChosen_ = false;
};

}  // namespace tp::ogr
