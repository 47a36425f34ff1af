// ApplyDeltaChanges: dispatch by table name, JSON readings of rows and fields with nlohmann json (its
// exceptions become "JSON: " details), and the single transaction around all changes.
#include "update/delta_apply.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <nlohmann/json.hpp>

#include "update/delta_document_reader.h"

namespace vellum_core {
namespace {

using json = nlohmann::json;

std::mutex g_hookMutex;
DeltaApplyHook g_hook;

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// A change that cannot be applied for a reason of its own (not SQLite's, not the JSON library's).
struct ChangeFault {
  std::string text;
};

// Readings of a JSON value. Integers must be integral numbers within int32 (or booleans).
int32_t ReadInteger(const json& value) {
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  if (!value.is_number()) throw json::type_error::create(302, std::string("type must be number, but is ") + value.type_name(), &value);
  const double number = value.get<double>();
  if (value.is_number_float() && std::trunc(number) != number)
    throw json::type_error::create(302, "integer expected, got " + value.dump(), &value);
  if (value.is_number_unsigned() ? value.get<uint64_t>() > INT32_MAX
                                 : (number < INT32_MIN || number > INT32_MAX))
    throw json::out_of_range::create(406, "integer out of range: " + value.dump(), &value);
  return static_cast<int32_t>(number);
}
double ReadReal(const json& value) { return value.get<double>(); }
double ReadLenientReal(const json& value) { return value.is_number() ? value.get<double>() : -1; }

// Reads `key` of `object` with `read` into `target` when the key is present.
template <typename T, typename Read>
void Take(const json& object, const char* key, T& target, Read read) {
  auto it = object.find(key);
  if (it != object.end()) target = static_cast<T>(read(*it));
}
void TakeText(const json& object, const char* key, std::string& target) {
  Take(object, key, target, [](const json& v) { return v.get<std::string>(); });
}
void TakeInteger(const json& object, const char* key, int32_t& target) { Take(object, key, target, ReadInteger); }
void TakeReal(const json& object, const char* key, double& target) { Take(object, key, target, ReadReal); }
void TakeLenient(const json& object, const char* key, double& target) { Take(object, key, target, ReadLenientReal); }
// Read only when present and not null.
void TakeOptionalInteger(const json& object, const char* key, int32_t& target) {
  auto it = object.find(key);
  if (it != object.end() && !it->is_null()) target = ReadInteger(*it);
}
// Read only when the value is a number.
void TakeNumericInteger(const json& object, const char* key, int32_t& target) {
  auto it = object.find(key);
  if (it != object.end() && it->is_number()) target = ReadInteger(*it);
}
void TakeNumericReal(const json& object, const char* key, double& target) {
  auto it = object.find(key);
  if (it != object.end() && it->is_number()) target = it->get<double>();
}

int32_t KeyValue(const DeltaChange& change) {
  if (change.pk <= 0) throw ChangeFault{"the change has no key value"};
  return change.pk;
}

int32_t KeyColumn(const DeltaChange& change, const char* column) {
  const int32_t value = change.PkValue(column);
  if (!change.HasPkColumn(column) || value <= 0) throw ChangeFault{std::string("the key has no column ") + column};
  return value;
}

// The row's own id, when it carries one, must be the key: otherwise relations of the package would
// attach to another row than the one it meant.
void CheckRowId(const json& object, const char* column, int32_t key) {
  auto it = object.find(column);
  if (it == object.end() || it->is_null()) return;
  const int32_t id = ReadInteger(*it);
  if (id != key) throw ChangeFault{std::string(column) + " " + std::to_string(id) + " differs from the key " +
                                   std::to_string(key)};
}

void ReadProjector(const json& o, ProjectorRecord& r) {
  TakeInteger(o, "IdBrand", r.IdBrand);
  TakeText(o, "Label", r.Label);
  TakeText(o, "Ref", r.Ref);
  TakeText(o, "Model3DName", r.Model3DName);
  TakeInteger(o, "MatrixH", r.MatrixH);
  TakeInteger(o, "MatrixV", r.MatrixV);
  TakeReal(o, "Width", r.Width);
  TakeReal(o, "Height", r.Height);
  TakeReal(o, "Depth", r.Depth);
  TakeInteger(o, "StackMaxWNF", r.StackMaxWNF);
  TakeReal(o, "StackHeightWNF", r.StackHeightWNF);
  TakeText(o, "IdChipTechnology", r.IdChipTechnology);
  TakeReal(o, "ChipSizeD", r.ChipSizeD);
  TakeReal(o, "ChipSizeL", r.ChipSizeL);
  TakeText(o, "IdLampType", r.IdLampType);
  TakeReal(o, "LumensNormalISO", r.LumensNormalISO);
  TakeReal(o, "LumensNormalANSI", r.LumensNormalANSI);
  TakeReal(o, "LumensEcoISO", r.LumensEcoISO);
  TakeReal(o, "LumensEcoANSI", r.LumensEcoANSI);
  TakeReal(o, "ImageRatioH", r.ImageRatioH);
  TakeReal(o, "ImageRatioV", r.ImageRatioV);
  TakeLenient(o, "Weight", r.Weight);
  int32_t quad = r.HasQuadPixelDrive ? 1 : 0;
  TakeInteger(o, "HasQuadPixelDrive", quad);
  r.HasQuadPixelDrive = quad != 0;
  TakeOptionalInteger(o, "IdChassisColor", r.IdChassisColor);
  TakeOptionalInteger(o, "IdLensMounting", r.IdLensMounting);
  // Every column the writer writes is read, so that none is lost on the way.
  TakeLenient(o, "PowerNormal220", r.PowerNormal220);
  TakeLenient(o, "PowerEco220", r.PowerEco220);
  TakeLenient(o, "RefreshRate", r.RefreshRate);
  TakeLenient(o, "VInclination", r.VInclination);
  TakeLenient(o, "HInclination", r.HInclination);
  TakeLenient(o, "PowerStrike220", r.PowerStrike220);
  auto contrast = o.find("ContrastRatio");
  if (contrast != o.end()) r.ContrastRatio = contrast->is_null() ? -1 : ReadInteger(*contrast);
  TakeOptionalInteger(o, "IdPbrMaterial", r.IdPbrMaterial);
  TakeOptionalInteger(o, "IdSerie", r.IdSerie);
}

// The projector ids that ReadProjector reads only when not null.
bool IsOptionalId(const std::string& column) {
  return column == "IdChassisColor" || column == "IdLensMounting" || column == "IdPbrMaterial" || column == "IdSerie";
}

void ReadLens(const json& o, LensRecord& r) {
  TakeText(o, "Ref", r.Ref);
  TakeText(o, "Label", r.Label);
  TakeText(o, "Model3DName", r.Model3DName);
  TakeInteger(o, "IdBrand", r.IdBrand);
  TakeLenient(o, "Weight", r.Weight);
  TakeOptionalInteger(o, "IdPbrMaterial", r.IdPbrMaterial);
  TakeOptionalInteger(o, "IdLensType", r.IdLensType);
  TakeReal(o, "MinFValue", r.MinFValue);
  TakeReal(o, "MaxFValue", r.MaxFValue);
}

void ReadRelation(const json& o, RelationRecord& r) {
  TakeReal(o, "CommercialRatioMin", r.CommercialRatioMin);
  TakeReal(o, "CommercialRatioMax", r.CommercialRatioMax);
  TakeText(o, "FormulaRatioLWSW", r.FormulaRatioLWSW);
  TakeText(o, "FormulaRatioLTSW", r.FormulaRatioLTSW);
  TakeText(o, "FormulaRatioLWL", r.FormulaRatioLWL);
  TakeText(o, "FormulaRatioLTL", r.FormulaRatioLTL);
  TakeText(o, "ImageCirclePolygon", r.ImageCirclePolygon);
  int32_t isDefault = r.IsDefault ? 1 : 0;
  TakeInteger(o, "IsDefault", isDefault);
  r.IsDefault = isDefault != 0;
  TakeReal(o, "CenterLensX", r.CenterLensX);
  TakeReal(o, "CenterLensY", r.CenterLensY);
  TakeInteger(o, "PriorityLensesRange", r.PriorityLensesRange);
  TakeLenient(o, "LuminosityLossW", r.LuminosityLossW);
  TakeLenient(o, "LuminosityLossT", r.LuminosityLossT);
}

void ReadAccessory(const json& o, AccessoryRecord& r) {
  TakeText(o, "Label", r.Label);
  TakeText(o, "Ref", r.Ref);
  TakeInteger(o, "IdAccessoryType", r.IdAccessoryType);
  TakeInteger(o, "IdBrand", r.IdBrand);
  TakeText(o, "Model3DName", r.Model3DName);
  TakeInteger(o, "IdPbrMaterial", r.IdPbrMaterial);
  TakeLenient(o, "Weight", r.Weight);
}

void ReadAccessoryFrame(const json& o, AccessoryFrameRecord& r) {
  TakeNumericInteger(o, "IdFrameType", r.IdFrameType);
  int32_t both = 0;
  auto stack = o.find("StackMax");
  if (stack != o.end() && stack->is_number()) {
    both = ReadInteger(*stack);
    r.StackMaxTableMount = both;
    r.StackMaxCeilingMount = both;
  }
  TakeNumericInteger(o, "StackMaxTableMount", r.StackMaxTableMount);
  TakeNumericInteger(o, "StackMaxCeilingMount", r.StackMaxCeilingMount);
  TakeNumericReal(o, "StackHeight", r.StackHeight);
}

// The tables a change may name, with the columns an update's fields may name: those its reading
// takes, each written to the table (or, for the ids, checked against the key).
struct ChangeTable {
  const char* name;
  std::vector<const char*> fields;
};
const std::vector<ChangeTable>& ChangeTables() {
  static const std::vector<ChangeTable> tables = {
      {"brands", {"Label"}},
      {"lenses",
       {"IdLens", "Ref", "Label", "Model3DName", "IdBrand", "Weight", "IdPbrMaterial", "IdLensType", "MinFValue",
        "MaxFValue"}},
      {"projectors",
       {"IdProjector", "IdBrand", "Label", "Ref", "Model3DName", "MatrixH", "MatrixV", "Width", "Height", "Depth",
        "StackMaxWNF", "StackHeightWNF", "IdChipTechnology", "ChipSizeD", "ChipSizeL", "IdLampType",
        "LumensNormalISO", "LumensNormalANSI", "LumensEcoISO", "LumensEcoANSI", "ImageRatioH", "ImageRatioV",
        "Weight", "HasQuadPixelDrive", "IdChassisColor", "IdLensMounting", "PowerNormal220", "PowerEco220",
        "RefreshRate", "VInclination", "HInclination", "PowerStrike220", "ContrastRatio", "IdPbrMaterial",
        "IdSerie"}},
      {"relations",
       {"CommercialRatioMin", "CommercialRatioMax", "FormulaRatioLWSW", "FormulaRatioLTSW", "FormulaRatioLWL",
        "FormulaRatioLTL", "ImageCirclePolygon", "IsDefault", "CenterLensX", "CenterLensY", "PriorityLensesRange",
        "LuminosityLossW", "LuminosityLossT"}},
      {"accessories", {"Label", "Ref", "IdAccessoryType", "IdBrand", "Model3DName", "IdPbrMaterial", "Weight"}},
      {"accessory_frames", {"IdFrameType", "StackMax", "StackMaxTableMount", "StackMaxCeilingMount", "StackHeight"}},
      {"relation_accessories", {}},
      {"projector_accessories", {}},
      {"relation_accessory_conflicts", {"ConflictType"}},
  };
  return tables;
}

// An update must say what it changes: its fields are an object whose every member is a column the
// table's update writes. Anything else would leave the row as it was while the catalogue's version
// moves on.
void CheckUpdateFields(const ChangeTable& table, const json& fields) {
  if (!fields.is_object()) throw ChangeFault{std::string("fields must be an object, not ") + fields.type_name()};
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    const auto& names = table.fields;
    if (std::none_of(names.begin(), names.end(), [&](const char* name) { return it.key() == name; }))
      throw ChangeFault{"fields name " + it.key() + ", which an update of " + table.name + " cannot write"};
  }
}

// Applies one change; false with the operation's text in `detail`. Throws json exceptions and
// ChangeFault for values and keys that do not read.
bool ApplyChange(DatabaseWriter& writer, const DeltaChange& change, std::string& detail) {
  const std::string& table = change.table;
  const bool remove = change.action == "delete";
  const bool insert = change.action == "insert";
  std::string* out = &detail;
  const auto& tables = ChangeTables();
  const auto known = std::find_if(tables.begin(), tables.end(), [&](const ChangeTable& t) { return table == t.name; });
  if (known == tables.end()) throw ChangeFault{"unknown table"};
  // An insert reads its "row", an update its "fields", as the document reader kept them; one that
  // lacks it fails. A body that is no object carries no columns.
  const json* object = nullptr;
  json bodyRead;  // a body kept as text, read for this change only
  if (!remove) {
    const json* body = insert ? change.row.get() : change.fields.get();
    if (!body && !change.bodyText.empty()) {
      if (!ReadPlainDeltaBody(change.bodyText, bodyRead)) throw ChangeFault{"the change's body does not read"};
      body = &bodyRead;
    }
    if (!body) throw json::out_of_range::create(403, std::string("key '") + (insert ? "row" : "fields") + "' not found", nullptr);
    if (!insert) CheckUpdateFields(*known, *body);
    if (body->is_object()) object = body;
  }
  static const json kEmpty = json::object();
  const json& o = object ? *object : kEmpty;
  // An update of a row that is not there reads its fields all the same (a malformed change fails
  // either way) and then writes nothing: its UPDATE matches no row.

  if (table == "brands") {
    const int32_t id = KeyValue(change);
    if (remove) return writer.DeleteBrand(id, out);
    std::string label;
    bool found = false;
    if (!insert && !writer.LoadBrandLabel(id, label, found, out)) return false;
    TakeText(o, "Label", label);
    return insert ? writer.UpsertBrand(id, label, out) : writer.UpdateBrand(id, label, out);
  }
  if (table == "lenses") {
    const int32_t id = KeyValue(change);
    if (remove) return writer.DeleteLens(id, out);
    CheckRowId(o, "IdLens", id);
    LensRecord record;
    bool found = false;
    if (!insert && !writer.LoadLens(id, record, found, out)) return false;
    ReadLens(o, record);
    record.IdLens = id;
    return insert ? writer.AddLens(record, out) >= 0 : writer.UpdateLens(id, record, out);
  }
  if (table == "projectors") {
    const int32_t id = KeyValue(change);
    if (remove) return writer.DeleteProjector(id, out);
    CheckRowId(o, "IdProjector", id);
    ProjectorRecord record;
    ReadProjector(o, record);
    record.IdProjector = id;
    if (insert) return writer.AddProjector(record, out) >= 0;
    // An update writes the columns it carries and nothing else, without reading the stored row; a
    // null id that ReadProjector skips keeps the stored one.
    std::vector<std::string> columns;
    for (auto it = o.begin(); it != o.end(); ++it) {
      if (!(it->is_null() && IsOptionalId(it.key()))) columns.push_back(it.key());
    }
    return writer.UpdateProjectorColumns(id, record, columns, out);
  }
  if (table == "relations") {
    const int32_t projector = KeyColumn(change, "IdProjector");
    const int32_t lens = KeyColumn(change, "IdLens");
    if (remove) return writer.DeleteRelation(projector, lens, out);
    RelationRecord record;
    bool found = false;
    if (!insert && !writer.LoadRelation(projector, lens, record, found, out)) return false;
    ReadRelation(o, record);
    record.IdProjector = projector;
    record.IdLens = lens;
    return insert ? writer.UpsertRelation(record, out) : writer.UpdateRelation(projector, lens, record, out);
  }
  if (table == "accessories") {
    const int32_t id = KeyValue(change);
    if (remove) return writer.DeleteAccessory(id, out);
    AccessoryRecord record;
    bool found = false;
    if (!insert && !writer.LoadAccessory(id, record, found, out)) return false;
    ReadAccessory(o, record);
    return insert ? writer.UpsertAccessory(id, record, out) : writer.UpdateAccessory(id, record, out);
  }
  if (table == "accessory_frames") {
    const int32_t id = KeyValue(change);
    if (remove) return writer.DeleteAccessoryFrame(id, out);
    AccessoryFrameRecord record;
    record.IdFrameType = 1;
    bool found = false;
    if (!insert && !writer.LoadAccessoryFrame(id, record, found, out)) return false;
    ReadAccessoryFrame(o, record);
    record.IdAccessory = id;
    return writer.UpsertAccessoryFrame(record, out);
  }
  if (table == "relation_accessories") {
    RelationAccessoryRecord record;
    record.IdProjector = KeyColumn(change, "IdProjector");
    record.IdLens = KeyColumn(change, "IdLens");
    record.IdAccessory = KeyColumn(change, "IdAccessory");
    if (remove) return writer.DeleteRelationAccessory(record.IdProjector, record.IdLens, record.IdAccessory, out);
    return writer.UpsertRelationAccessory(record, out);
  }
  if (table == "projector_accessories") {
    ProjectorAccessoryRecord record;
    record.IdProjector = KeyColumn(change, "IdProjector");
    record.IdAccessory = KeyColumn(change, "IdAccessory");
    if (remove) return writer.DeleteProjectorAccessory(record.IdProjector, record.IdAccessory, out);
    return writer.UpsertProjectorAccessory(record, out);
  }
  if (table == "relation_accessory_conflicts") {
    AccessoryConflictRecord record;
    record.IdProjector = KeyColumn(change, "IdProjector");
    record.IdLens = KeyColumn(change, "IdLens");
    record.IdAccessory = KeyColumn(change, "IdAccessory");
    if (remove) return writer.DeleteAccessoryConflict(record.IdProjector, record.IdLens, record.IdAccessory, out);
    record.ConflictType = 1;
    TakeInteger(o, "ConflictType", record.ConflictType);
    return writer.UpsertAccessoryConflict(record, out);
  }
  return false;  // not reached: every table of ChangeTables is handled above
}

}  // namespace

void SetDeltaApplyHookForTesting(DeltaApplyHook hook) {
  std::lock_guard lock(g_hookMutex);
  g_hook = std::move(hook);
}

int ApplyDeltaChanges(const DeltaDocument& delta, const std::filesystem::path& databasePath, std::string* error,
                      DatabaseWriterOptions options) {
  DatabaseWriter writer(databasePath, options);
  std::string text;
  if (!writer.Open(&text)) {
    SetError(error, "Cannot open DB for writing: " + text);
    return -1;
  }
  if (!writer.BeginTransaction(&text)) {
    SetError(error, "BeginTransaction failed: " + text);
    return -1;
  }
  // The order of application, as SortDeltaChanges gives it, without copying the changes; each
  // change's priority is worked out once.
  std::vector<size_t> order(delta.changes.size());
  std::vector<int32_t> priority(delta.changes.size());
  for (size_t i = 0; i < order.size(); ++i) {
    order[i] = i;
    priority[i] = DeltaChangePriority(delta.changes[i]);
  }
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return priority[a] < priority[b]; });
  DeltaApplyHook hook;
  {
    std::lock_guard lock(g_hookMutex);
    hook = g_hook;
  }
  int count = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    const DeltaChange& change = delta.changes[order[i]];
    if (hook) hook(i, order.size());
    std::string detail;
    bool applied = false;
    try {
      applied = ApplyChange(writer, change, detail);
    } catch (const json::exception& e) {
      detail = std::string("JSON: ") + e.what();
    } catch (const ChangeFault& fault) {
      detail = fault.text;
    } catch (const std::exception& e) {
      detail = e.what();
    }
    if (!applied) {
      writer.RollbackTransaction(nullptr);
      SetError(error, "Failed to apply change [" + change.table + "/" + change.action + "]: " + detail);
      return -1;
    }
    ++count;
  }
  if (!writer.CommitTransaction(&text)) {
    SetError(error, "CommitTransaction failed: " + text);
    return -1;
  }
  return count;
}

}  // namespace vellum_core
