#include "apply/ogr/output_fields.h"

#include <cstring>
#include <set>

#include <cpl_string.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "apply/apply_error.h"

namespace tp::ogr {

namespace {

std::set<std::string> storedTypes(GDALDriver* driver) {
  std::set<std::string> types;
  if (const char* list = driver->GetMetadataItem(GDAL_DMD_CREATIONFIELDDATATYPES)) {
    const CPLStringList words(CSLTokenizeString(list));
    for (int i = 0; i < words.size(); ++i) types.insert(words[i]);
  }
  return types;
}

// The Polish name of a field type.
const char* typeName(OGRFieldType t) {
  switch (t) {
    case OFTInteger: return "liczba całkowita";
    case OFTInteger64: return "liczba całkowita 64-bitowa";
    case OFTReal: return "liczba rzeczywista";
    case OFTString: return "tekst";
    case OFTDate: return "data";
    case OFTTime: return "czas";
    case OFTDateTime: return "data z czasem";
    case OFTBinary: return "dane binarne";
    case OFTIntegerList: return "lista liczb całkowitych";
    case OFTInteger64List: return "lista liczb całkowitych 64-bitowych";
    case OFTRealList: return "lista liczb rzeczywistych";
    case OFTStringList: return "lista tekstów";
    default: return "typ nieznany";
  }
}

bool hasField(OGRFeatureDefn* defn, const std::string& name) {
  for (int i = 0; i < defn->GetFieldCount(); ++i)
    if (EQUAL(defn->GetFieldDefn(i)->GetNameRef(), name.c_str())) return true;
  return false;
}

bool storesFidsWithoutColumn(const std::string& driver) {
  return driver == "GeoJSON" || driver == "GeoJSONSeq" || driver == "GML";
}

// A new text field in front of the source's, for the geometry of a CSV.
int createTextField(OGRLayer* output, const std::string& name) {
  OGRFieldDefn d(name.c_str(), OFTString);
  const int before = output->GetLayerDefn()->GetFieldCount();
  if (output->CreateField(&d, FALSE) != OGRERR_NONE || output->GetLayerDefn()->GetFieldCount() <= before)
    throw ApplyError("nie można utworzyć kolumny " + name + " w pliku CSV", 3);
  return before;
}

}  // namespace

std::string fidColumnOption(OGRLayer* source, GDALDriver* driver) {
  const char* fid = source->GetFIDColumn();
  if (!fid || !*fid) return "";
  const char* list = driver->GetMetadataItem(GDAL_DS_LAYER_CREATIONOPTIONLIST);
  if (!list || !(std::strstr(list, "name='FID'") || std::strstr(list, "name=\"FID\""))) return "";
  return std::string("FID=") + fid;
}

bool fidsAreRowNumbers(GDALDataset* source, OGRLayer* layer) {
  const std::string driver = source->GetDriver()->GetDescription();
  const char* fid = layer->GetFIDColumn();
  if ((driver != "GPKG" && driver != "SQLite") || !fid || !*fid) return false;
  const auto quoted = [](const std::string& n) {
    std::string q = "\"";
    for (char c : n) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
  };
  const std::string sql = "SELECT COUNT(*), MIN(" + quoted(fid) + "), MAX(" + quoted(fid) + ") FROM " +
                          quoted(layer->GetName());
  OGRLayer* r = source->ExecuteSQL(sql.c_str(), nullptr, nullptr);
  if (!r) return false;
  bool rows = false;
  if (OGRFeature* f = r->GetNextFeature()) {
    const GIntBig n = f->GetFieldAsInteger64(0);
    rows = n == 0 || (f->GetFieldAsInteger64(1) == 1 && f->GetFieldAsInteger64(2) == n);
    OGRFeature::DestroyFeature(f);
  }
  source->ReleaseResultSet(r);
  return rows;
}

FieldPlan createOutputFields(OGRLayer* source, OGRLayer* output, GDALDriver* driver, const CsvTarget& csvTarget,
                             bool rowNumbers) {
  FieldPlan plan;
  OGRFeatureDefn* defn = source->GetLayerDefn();
  const std::string layer = source->GetName();
  const std::string driverName = driver->GetDescription();
  const std::set<std::string> types = storedTypes(driver);
  const auto where = [&](const std::string& field) { return "warstwa " + layer + ", pole " + field + ": "; };

  if (csvTarget.kind == CsvTarget::Kind::Wkt) {
    const std::string name = hasField(defn, csvTarget.wktColumn) ? "geometria_wkt" : csvTarget.wktColumn;
    plan.wktField = createTextField(output, name);
  } else if (csvTarget.kind == CsvTarget::Kind::Xy) {
    for (const std::string& n : {csvTarget.xColumn, csvTarget.yColumn})
      if (hasField(defn, n))
        throw ApplyError("warstwa " + layer + " ma już pole " + n + "; podaj w --xy-fields inne nazwy kolumn", 2);
    plan.xField = createTextField(output, csvTarget.xColumn);
    plan.yField = createTextField(output, csvTarget.yColumn);
  }

  plan.map.assign(static_cast<std::size_t>(defn->GetFieldCount()), -1);
  for (int i = 0; i < defn->GetFieldCount(); ++i) {
    OGRFieldDefn* fd = defn->GetFieldDefn(i);
    const std::string name = fd->GetNameRef();
    OGRFieldDefn wanted(fd);
    const OGRFieldType type = fd->GetType();
    if (!types.empty() && !types.count(OGRFieldDefn::GetFieldTypeName(type)) && types.count("String")) {
      wanted.SetType(OFTString);
      wanted.SetSubType(OFSTNone);
      wanted.SetWidth(0);
      wanted.SetPrecision(0);
      plan.notes.push_back(where(name) + typeName(type) + " zapisana jako tekst (format " + driverName +
                           " nie ma tego typu; wartości bez zmian)");
    }
    const int before = output->GetLayerDefn()->GetFieldCount();
    int j = -1;
    if (output->CreateField(&wanted, TRUE) == OGRERR_NONE && output->GetLayerDefn()->GetFieldCount() > before)
      j = before;
    else
      j = output->GetLayerDefn()->GetFieldIndex(name.c_str());  // a field the format has of its own (DXF)
    plan.map[static_cast<std::size_t>(i)] = j;
    if (j < 0) {
      plan.losses.push_back(where(name) + "nie zapisane: format " + driverName + " nie przyjmuje takiego pola");
      continue;
    }
    OGRFieldDefn* got = output->GetLayerDefn()->GetFieldDefn(j);
    if (name != got->GetNameRef())
      plan.losses.push_back(where(name) + "zapisane pod nazwą " + got->GetNameRef() + " (format " + driverName +
                            " nie przyjmuje tej nazwy)");
    if (got->GetType() != wanted.GetType())
      plan.notes.push_back(where(name) + typeName(wanted.GetType()) + " zapisana jako " + typeName(got->GetType()));
  }

  const char* fid = source->GetFIDColumn();
  if (fid && *fid) {
    const char* outFid = output->GetFIDColumn();
    if (outFid && *outFid) {
      plan.keepFid = true;
      if (!EQUAL(outFid, fid))
        plan.losses.push_back("warstwa " + layer + ": kolumna numerów obiektów (FID) nazywa się " + outFid +
                              " zamiast " + fid);
    } else if (storesFidsWithoutColumn(driverName)) {
      plan.keepFid = true;
    } else if (rowNumbers) {
      // Nothing to keep: the output numbers its rows too.
    } else if (!hasField(defn, fid)) {
      OGRFieldDefn d(fid, types.empty() || types.count("Integer64") ? OFTInteger64 : OFTString);
      const int before = output->GetLayerDefn()->GetFieldCount();
      if (output->CreateField(&d, FALSE) == OGRERR_NONE && output->GetLayerDefn()->GetFieldCount() > before) {
        plan.fidField = before;
        plan.notes.push_back("warstwa " + layer + ": numery obiektów (FID) zapisane w polu " +
                             output->GetLayerDefn()->GetFieldDefn(before)->GetNameRef() + " (format " + driverName +
                             " nie przechowuje FID)");
      } else {
        plan.losses.push_back("warstwa " + layer + ": numery obiektów (FID, kolumna " + fid +
                              ") nie zapisane: format " + driverName + " ich nie przechowuje");
      }
    } else {
      plan.losses.push_back("warstwa " + layer + ": numery obiektów (FID, kolumna " + fid +
                            ") nie zapisane: format " + driverName + " ich nie przechowuje, a pole " + fid +
                            " już jest");
    }
  }
  return plan;
}

}  // namespace tp::ogr
