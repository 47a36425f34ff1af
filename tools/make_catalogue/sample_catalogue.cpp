// The sample catalogue's content, generated from a seeded random source and written through one
// SQLite transaction with prepared inserts.
#include "sample_catalogue.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <variant>
#include <vector>

#include "catalogue_schema.h"
#include "model_documents.h"
#include "png_encoder.h"

namespace catalogue_maker {
namespace {

using Value = std::variant<std::monostate, int64_t, double, std::string, std::vector<uint8_t>>;

// Fills a new SQLite database with made-up brands, series, lenses, accessories and projectors,
// drawn from one seeded generator. Writer owns the connection, caches its prepared inserts and
// keeps the text of the last failure. Lookups, textures and materials go in first, then series,
// lenses and accessories, whose ids stay in memory for the projectors that join them at the end.
// Series and lens ids start at 1 in insertion order, so id minus one indexes their vectors. The
// first failed statement ends the run.
class Writer {
 public:
  ~Writer() {
    // Statements go before the connection, because sqlite3_close refuses to close while prepared
    // statements remain. An entry left null by a failed prepare does no harm here, as finalizing
    // null does nothing.
    for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
    if (db_) sqlite3_close(db_);
  }

  // Starts from an empty file: an earlier catalogue at the path is removed first, and the error
  // code keeps a missing file from throwing. After a failed open SQLite normally still hands back
  // a handle, which Fail reads for its message and the destructor closes.
  bool Open(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) return Fail();
    return true;
  }

  bool Exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      // The message is copied before it is released, since SQLite allocated it and it has to go
      // back through sqlite3_free.
      error_ = message ? message : "sqlite error";
      sqlite3_free(message);
      return false;
    }
    return true;
  }

  // Runs one insert, with the SQL text itself as the cache key, so a statement is prepared once
  // and reused for each later row with the same text. Values bind by position, the first to
  // parameter 1. Row data belongs in the values; building it into the SQL would add a cache entry
  // per row.
  bool Insert(const std::string& sql, const std::vector<Value>& values) {
    // A reference into the map, so the handle prepared on the next line is stored in the cache
    // directly.
    sqlite3_stmt*& statement = statements_[sql];
    if (statement == nullptr && sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      return Fail();
    }
    // A statement that has been stepped must be reset before it takes new bindings. The reset
    // keeps the old bindings, so each call has to pass a value for every parameter, Null()
    // included, or the previous row's value would stay.
    sqlite3_reset(statement);
    for (size_t i = 0; i < values.size(); ++i) {
      const int index = static_cast<int>(i) + 1;
      const Value& v = values[i];
      if (std::holds_alternative<int64_t>(v)) sqlite3_bind_int64(statement, index, std::get<int64_t>(v));
      else if (std::holds_alternative<double>(v)) sqlite3_bind_double(statement, index, std::get<double>(v));
      else if (std::holds_alternative<std::string>(v)) {
        const std::string& text = std::get<std::string>(v);
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the bound text need not outlive this
        // call. The explicit length means no terminator is searched for.
        sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      } else if (std::holds_alternative<std::vector<uint8_t>>(v)) {
        const auto& bytes = std::get<std::vector<uint8_t>>(v);
        sqlite3_bind_blob(statement, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
      } else {
        sqlite3_bind_null(statement, index);
      }
    }
    // An insert returns no rows, so SQLITE_DONE is the one good result; a broken constraint also
    // shows up here.
    if (sqlite3_step(statement) != SQLITE_DONE) return Fail();
    return true;
  }

  const std::string& Error() const { return error_; }

 private:
  bool Fail() {
    // Must run right after the failing call, because the next SQLite call on the connection
    // replaces the message.
    error_ = db_ ? sqlite3_errmsg(db_) : "cannot open the database";
    return false;
  }

  sqlite3* db_ = nullptr;
  std::map<std::string, sqlite3_stmt*> statements_;
  std::string error_;
};

// These helpers fix the variant's alternative at the call site: Int(7) widens to int64_t and binds
// as an integer, Real(8.0) binds as a double.
Value Int(int64_t v) { return Value(v); }
Value Real(double v) { return Value(v); }
Value Text(std::string v) { return Value(std::move(v)); }
Value Null() { return Value(); }
// An empty string here means that there is no value, so it is stored as NULL and not as empty
// text.
Value TextOrNull(const std::string& v) { return v.empty() ? Null() : Text(v); }

// Decimal text with a comma, as the catalogue's formulas are written.
std::string CommaNumber(double value, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), "%.*f", decimals, value);
  std::string text = buffer;
  std::replace(text.begin(), text.end(), '.', ',');
  return text;
}

// Negative decimals round to the left of the point: with -2 the scale is 0.01, so 15060 becomes
// 150.6, then 151, then 15100. Halves round away from zero.
double Round(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}

// Brands and codes are matched by index. The upper limit of eight on brandCount follows from the
// length of these two tables, so they grow or shrink together with it.
const char* const kBrands[] = {"Aurelis", "Brightmoor", "Castellan", "Dunmere", "Elvanto", "Farrowlight", "Glenvar",
                               "Halcyra"};
const char* const kBrandCodes[] = {"AUR", "BRM", "CST", "DNM", "ELV", "FRL", "GLV", "HLC"};
const char* const kSeriesNames[] = {"Studio", "Arena", "Compact", "Venue", "Cinema", "Pro", "Ultra", "Edge",
                                    "Prime", "Nova", "Vista", "Atlas", "Summit", "Horizon", "Zenith", "Pulse"};

struct Resolution {
  int h, v;
  double ratioH, ratioV;
};
// The series loop draws its index with pick(5), so a row added here is not used until that number
// changes too. The last ratio is 4096:2160 reduced by 16.
const Resolution kResolutions[] = {{1920, 1080, 16, 9}, {1920, 1200, 16, 10}, {2560, 1600, 16, 10},
                                   {3840, 2160, 16, 9}, {4096, 2160, 256, 135}};

// Lens archetypes: type, throw-ratio range, f-numbers, barrel size, priority and procedural shape.
struct LensArchetype {
  const char* name;
  const char* code;
  int lensType;  // LensType: 1 zoom, 2 fixed, 3 ultra short throw, 4 periscope
  double ratioMin, ratioMax;
  double fMin, fMax;
  double diameter, length;
  int priority;
  int proceduralType;  // -1: mesh model, else the procedural lens type
};
// Positions matter in this table. Index 0 and index 9 are named in the code below as the preferred
// default lenses, index 9 also shapes each integrated lens, and the index goes into the formula
// offsets. Append new rows at the end; inserting one earlier changes which lenses those numbers
// select.
const LensArchetype kLensArchetypes[] = {
    {"Standard Zoom", "SZ", 1, 1.38, 2.22, 1.85, 2.5, 0.11, 0.16, 1, -1},
    {"Wide Zoom", "WZ", 1, 0.90, 1.38, 1.85, 2.3, 0.13, 0.18, 2, -1},
    {"Short Zoom", "SH", 1, 0.75, 0.95, 2.0, 2.3, 0.14, 0.16, 2, -1},
    {"Long Zoom", "LZ", 1, 2.17, 3.67, 1.86, 2.48, 0.11, 0.24, 3, -1},
    {"Extra Long Zoom", "XL", 1, 3.60, 5.40, 1.85, 2.35, 0.12, 0.30, 4, -1},
    {"Super Long Zoom", "SL", 1, 5.34, 8.26, 2.0, 2.9, 0.12, 0.34, 4, -1},
    {"Fixed Short", "FS", 2, 0.67, 0.67, 2.0, 2.0, 0.15, 0.14, 0, -1},
    {"Ultra Short Throw", "UST", 3, 0.36, 0.36, 1.9, 1.9, 0.16, 0.22, 5, 2},
    {"Periscope", "PS", 4, 0.31, 0.33, 2.0, 2.0, 0.12, 0.30, 5, 1},
    {"Medium Zoom", "MZ", 1, 1.25, 1.85, 1.85, 2.3, 0.12, 0.18, 1, -1},
    {"Telephoto Zoom", "TZ", 1, 2.90, 4.50, 1.9, 2.5, 0.11, 0.26, 3, -1},
    {"Fixed Wide", "FW", 2, 0.80, 0.80, 2.0, 2.0, 0.15, 0.12, 0, -1},
};
constexpr int kArchetypeCount = sizeof(kLensArchetypes) / sizeof(kLensArchetypes[0]);

// An image-circle polygon (octagon with cut corners) in image widths around the lens axis.
std::string ImageCircleJson(double hx, double vy) {
  const double cx = hx * 0.7;
  const double cy = vy * 0.7;
  const double points[8][2] = {{-cx, -vy}, {cx, -vy}, {hx, -cy}, {hx, cy}, {cx, vy}, {-cx, vy}, {-hx, cy}, {-hx, -cy}};
  std::string json = "[";
  for (int i = 0; i < 8; ++i) {
    char buffer[96];
    // The separator is written before each point except the first, which leaves no trailing comma
    // in the array.
    std::snprintf(buffer, sizeof(buffer), "%s{\"x\":%.4f,\"y\":%.4f}", i ? "," : "", points[i][0], points[i][1]);
    json += buffer;
  }
  return json + "]";
}

std::vector<uint8_t> ChassisPicture(uint8_t base, uint8_t vent) {
  const int size = 64;
  std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Rows 0 and 1 of every eight are dark between x = 9 and x = 55, which draws eight
      // horizontal slots, two pixels high, with a plain margin on both sides.
      const bool slot = (y % 8) < 2 && x > 8 && x < 56;
      uint8_t* p = &rgba[(static_cast<size_t>(y) * size + x) * 4];
      p[0] = p[1] = p[2] = slot ? vent : base;
      p[3] = 255;
    }
  }
  return EncodePng(size, size, rgba);
}

// The colour (128, 128, 255) decodes to a normal of about (0, 0, 1), pointing straight out, so the
// map adds no relief to the surface.
std::vector<uint8_t> FlatNormalPicture() {
  const int size = 16;
  std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
  for (size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = 128;
    rgba[i + 1] = 128;
    rgba[i + 2] = 255;
    rgba[i + 3] = 255;
  }
  return EncodePng(size, size, rgba);
}

// Holds what the projector loop needs again after the series row is written. The brand is a
// zero-based index into the brand tables, while the database id is that index plus one; resolution
// is an index into kResolutions.
struct SeriesPlan {
  int id;
  int brand;
  std::string name;
  bool builtInLens;
  int resolution;
  double baseLumens;
  double width, height, depth;
  std::string bodyModel;
  int chassisColor;  // 1 black, 2 white
  int chip;
  int lamp;
};

// Links a lens id to its row in kLensArchetypes, so that relations can be worked out without
// reading the database back.
struct LensPlan {
  int id;
  int brand;
  int archetype;
  bool integrated;
};

}  // namespace

SampleCatalogueOptions ScaledCatalogueOptions(int projectors) {
  SampleCatalogueOptions options;
  // Zero or a negative count is raised to one.
  options.projectorCount = std::max(projectors, 1);
  // Eleven lenses on the interchangeable models keep the relations above ten per model on average,
  // with the built-in models' single lens counted in.
  options.relationsPerProjector = 11;
  return options;
}

bool WriteSampleCatalogue(const std::filesystem::path& path, const SampleCatalogueOptions& options,
                          std::string* error) {
  Writer w;
  // Copies the Writer's last message, so it is only for use straight after a failed Writer call.
  const auto fail = [&]() {
    if (error) *error = w.Error();
    return false;
  };
  if (!w.Open(path)) return fail();
  // Without journal and syncs the bulk load is fast, but there is no rollback. After a false
  // return the file may hold part of the data and has to be thrown away. The schema must exist
  // before any insert is prepared.
  if (!w.Exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;") || !w.Exec(CurrentCatalogueSchemaSql()) ||
      !w.Exec("BEGIN TRANSACTION;")) {
    return fail();
  }
  // Every draw below advances this one generator, so adding, removing or moving a draw changes all
  // values after it for the same seed. The standard fixes the generator's sequence but not the
  // distributions, so another standard library may give other content.
  std::mt19937 random(options.seed);
  const auto uniform = [&random](double low, double high) {
    // A new distribution object per call means that no state is held between calls, only in the
    // generator.
    return std::uniform_real_distribution<double>(low, high)(random);
  };
  const auto pick = [&random](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };

  const int projectorCount = std::max(options.projectorCount, 1);
  // One brand for six projectors, held between 3 and 8: 30 projectors give 5 brands, 1000 give 8.
  const int brandCount = std::clamp(projectorCount / 6, 3, 8);
  // Rounds up so that a series gets at most 20 projectors: 1000 projectors over 8 brands need 7
  // series each. The minimum of three makes sure each brand reaches "Compact", the third name and
  // the one with a built-in lens.
  const int seriesPerBrand = std::max(3, (projectorCount + brandCount * 20 - 1) / (brandCount * 20));
  const int wantedRelations = options.relationsPerProjector;
  // At least 12, so each brand has every archetype once, and two more than a projector asks for,
  // so the shuffled choice differs between projectors: 11 relations give 13 lenses.
  const int lensesPerBrand = std::max(12, wantedRelations + 2);

  // Lookup tables.
  for (int b = 0; b < brandCount; ++b) {
    if (!w.Insert("INSERT INTO Brands VALUES (?, ?)", {Int(b + 1), Text(kBrands[b])})) return fail();
  }
  // The ids 1 to 4 given here are the ones that the plans store for chip, lamp and lens type, so
  // the lists and the code that draws or compares those numbers have to stay in step.
  if (!w.Exec("INSERT INTO ChassisColor (Label) VALUES ('Black'), ('White');"
              "INSERT INTO LensMounting (Label) VALUES ('Interchangeable'), ('Built-In');"
              "INSERT INTO ChipTechnology VALUES (1, '3LCD'), (2, '1-chip DLP'), (3, '3-chip DLP'), (4, 'LCoS');"
              "INSERT INTO LampType VALUES (1, 'Laser phosphor'), (2, 'RGB laser'), (3, 'LED'), (4, 'UHP lamp');"
              "INSERT INTO LensType VALUES (1, 'Zoom'), (2, 'Fixed'), (3, 'Ultra short throw'), (4, 'Periscope');"
              "INSERT INTO AccessoryType VALUES (1, 'Frame'), (2, 'Ceiling mount'), (3, 'Lens hood');"
              "INSERT INTO FrameType (IdFrameType, Label) VALUES (1, 'Full frame'), (2, 'Half frame');"
              "INSERT INTO SchemaMetadata VALUES ('relations', 'LuminosityLossW', 'Light loss at the wide end'),"
              " ('relations', 'LuminosityLossT', 'Light loss at the tele end'),"
              " ('relations', 'PriorityLensesRange', 'Ordering of the lenses of a projector');")) {
    return fail();
  }

  // Textures and materials.
  if (!w.Insert("INSERT INTO Texture VALUES (?, ?, ?, ?)",
                {Int(1), Text("chassis_black_albedo.png"), Text("image/png"), Value(ChassisPicture(38, 12))}) ||
      !w.Insert("INSERT INTO Texture VALUES (?, ?, ?, ?)",
                {Int(2), Text("chassis_normal.png"), Text("image/png"), Value(FlatNormalPicture())}) ||
      !w.Insert("INSERT INTO Texture VALUES (?, ?, ?, ?)",
                {Int(3), Text("chassis_white_albedo.png"), Text("image/png"), Value(ChassisPicture(226, 170))})) {
    return fail();
  }
  const std::string materialSql = "INSERT INTO PbrMaterial VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
  // The ids are used as literals further down: 1 to 3 for lenses, 4 and 5 for the chassis, 6 for
  // frames, 7 for vents and some lens bodies. Renumbering a row means changing those places as
  // well.
  const std::vector<std::vector<Value>> materials = {
      {Int(1), Text("LensBody"), Null(), Text("#1a1a1c"), Null(), Null(), Real(0.4), Null(), Real(0.2), Null(), Null(),
       Null(), Null()},
      {Int(2), Text("LensOff"), Null(), Text("#0b0d12"), Null(), Null(), Real(0.05), Null(), Real(0.0), Null(), Null(),
       Null(), Null()},
      {Int(3), Text("LensOn"), Null(), Text("#fff6e0"), Null(), Null(), Real(0.05), Null(), Real(0.0), Null(), Null(),
       Text("#fff6e0"), Real(8.0)},
      {Int(4), Text("Chassis Black"), Int(1), Text("#262626"), Int(2), Null(), Real(0.55), Null(), Real(0.1), Null(),
       Null(), Null(), Null()},
      {Int(5), Text("Chassis White"), Int(3), Text("#e2e2e2"), Int(2), Null(), Real(0.5), Null(), Real(0.05), Null(),
       Null(), Null(), Null()},
      {Int(6), Text("Frame Steel"), Null(), Text("#5a5e63"), Null(), Null(), Real(0.35), Null(), Real(0.9), Null(),
       Null(), Null(), Null()},
      {Int(7), Text("Anodised Grey"), Null(), Text("#44474c"), Null(), Null(), Real(0.3), Null(), Real(0.6), Null(),
       Null(), Null(), Null()},
  };
  for (const auto& row : materials) {
    if (!w.Insert(materialSql, row)) return fail();
  }

  // Series, each with a body model: mesh documents, every third one procedural.
  std::vector<SeriesPlan> series;
  for (int b = 0; b < brandCount; ++b) {
    for (int s = 0; s < seriesPerBrand; ++s) {
      SeriesPlan plan;
      // Series of one brand lie next to each other in the vector, which lets the projector loop
      // find one as brand index times seriesPerBrand plus its place in the brand.
      plan.id = static_cast<int>(series.size()) + 1;
      plan.brand = b;
      plan.name = kSeriesNames[s % 16];
      // Past the sixteen names the list starts over with a number, so s = 16 is "Studio 2".
      if (s >= 16) plan.name += " " + std::to_string(s / 16 + 1);
      // Tests the start of the name, so "Compact 2" counts as built-in too.
      plan.builtInLens = plan.name.rfind("Compact", 0) == 0;
      plan.resolution = pick(5);
      plan.baseLumens = plan.builtInLens ? uniform(3000, 7000) : uniform(6000, 22000);
      plan.width = Round(uniform(0.42, 0.78), 3);
      plan.height = Round(uniform(0.17, 0.32), 3);
      plan.depth = Round(uniform(0.45, 0.92), 3);
      plan.chassisColor = 1 + pick(2);
      plan.chip = 1 + pick(4);
      plan.lamp = 1 + pick(4);
      const std::string stem = std::string(kBrandCodes[b]) + "_" + std::to_string(s + 1);
      const double lensX = Round(uniform(-0.12, 0.12), 3);
      const double lensY = Round(uniform(-0.04, 0.04), 3);
      // Bodies of both kinds get the same size and lens position; only the form of the document
      // differs. The position is drawn before the branch, so both paths use up the same number of
      // draws.
      if (plan.id % 3 == 0) {
        plan.bodyModel = "procbody_" + stem;
        vellum_core::Procedural3DPreset preset;
        preset.kind = vellum_core::kPresetKindProjector;
        preset.name = std::string(kBrands[b]) + " " + plan.name + " body";
        preset.model.width = plan.width;
        preset.model.height = plan.height;
        preset.model.depth = plan.depth;
        preset.model.mountX = lensX;
        preset.model.mountY = lensY;
        if (!w.Insert("INSERT INTO Model3D VALUES (?, 'procedural', ?)",
                      {Text(plan.bodyModel), Text(MakeProceduralDocument(preset))})) {
          return fail();
        }
      } else {
        plan.bodyModel = "body_" + stem;
        if (!w.Insert("INSERT INTO Model3D VALUES (?, 'json', ?)",
                      {Text(plan.bodyModel),
                       Text(MakeBodyMeshDocument(plan.width, plan.height, plan.depth, lensX, lensY))}) ||
            !w.Insert("INSERT INTO Model3DMaterial VALUES (?, 0, 'Chassis', ?, NULL)",
                      {Text(plan.bodyModel), Int(plan.chassisColor == 1 ? 4 : 5)}) ||
            !w.Insert("INSERT INTO Model3DMaterial VALUES (?, 1, 'Vents', 7, NULL)", {Text(plan.bodyModel)})) {
          return fail();
        }
      }
      if (!w.Insert("INSERT INTO Series (IdSerie, IdBrand, Label) VALUES (?, ?, ?)",
                    {Int(plan.id), Int(b + 1), Text(std::string(kBrands[b]) + " " + plan.name)})) {
        return fail();
      }
      series.push_back(plan);
    }
  }

  // Lenses per brand, plus one integrated lens for the brand's built-in series.
  std::vector<LensPlan> lenses;
  std::vector<std::vector<int>> brandLenses(brandCount);
  std::vector<int> integratedLens(brandCount, 0);
  for (int b = 0; b < brandCount; ++b) {
    // One pass more than lensesPerBrand: the extra one makes the integrated lens, which goes into
    // integratedLens and stays out of the pool that interchangeable models choose from.
    for (int k = 0; k <= lensesPerBrand; ++k) {
      const bool integrated = k == lensesPerBrand;
      const int archetypeIndex = integrated ? 9 : k % kArchetypeCount;
      const LensArchetype& a = kLensArchetypes[archetypeIndex];
      LensPlan plan{static_cast<int>(lenses.size()) + 1, b, archetypeIndex, integrated};
      // Counts how often the archetype list has been used up, so the thirteenth lens, k = 12, is a
      // Standard Zoom again and its label gets "II".
      const int generation = k / kArchetypeCount;
      std::string label = std::string(kBrands[b]) + " " + (integrated ? "Integrated Zoom" : a.name);
      if (generation > 0) label += " " + std::string(generation == 1 ? "II" : "III");
      if (generation > 2) label += " " + std::to_string(generation);
      const std::string ref = std::string(kBrandCodes[b]) + "-" + (integrated ? "IZ" : a.code) + "-" +
                              std::to_string(100 + plan.id);
      std::string model;
      // Each ninth lens has no model and its model column becomes NULL, which gives readers of the
      // catalogue that case to handle.
      if (plan.id % 9 != 0) {
        const std::string stem = std::string(kBrandCodes[b]) + "_" + std::to_string(k + 1);
        if (a.proceduralType >= 0) {
          model = "proclens_" + stem;
          vellum_core::Procedural3DPreset preset;
          preset.kind = vellum_core::kPresetKindLens;
          preset.name = label;
          preset.model.lensType = a.proceduralType;
          preset.model.diameter = a.diameter;
          preset.model.l1 = 0.04;
          // The archetype's length is split 60 to 40 between l2 and l3, and type 2 adds its
          // diameter to l2: 0.22 * 0.6 + 0.16 = 0.292.
          preset.model.l2 = a.length * 0.6 + (a.proceduralType == 2 ? a.diameter : 0);
          preset.model.l3 = a.length * 0.4;
          preset.model.rotationDeg = a.proceduralType == 1 ? 0 : 180;
          if (!w.Insert("INSERT INTO Model3D VALUES (?, 'procedural', ?)",
                        {Text(model), Text(MakeProceduralDocument(preset))})) {
            return fail();
          }
        } else {
          model = "lens_" + stem;
          if (!w.Insert("INSERT INTO Model3D VALUES (?, 'json', ?)",
                        {Text(model), Text(MakeLensMeshDocument(a.diameter, a.length, 24))}) ||
              !w.Insert("INSERT INTO Model3DMaterial VALUES (?, 0, 'LensOff', 1, NULL)", {Text(model)}) ||
              !w.Insert("INSERT INTO Model3DMaterial VALUES (?, 1, 'LensOn', 2, 3)", {Text(model)})) {
            return fail();
          }
        }
      }
      if (!w.Insert("INSERT INTO Lenses VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    {Int(plan.id), Text(ref), Text(label), TextOrNull(model), Int(b + 1),
                     Real(Round(uniform(1.2, 6.5), 2)), Int(plan.id % 4 == 0 ? 7 : 1), Int(a.lensType), Real(a.fMin),
                     Real(a.fMax)})) {
        return fail();
      }
      lenses.push_back(plan);
      if (integrated) integratedLens[b] = plan.id;
      else brandLenses[b].push_back(plan.id);
    }
  }

  // Accessories: per brand a full frame, a half frame, a ceiling mount and a lens hood.
  struct BrandAccessories {
    int fullFrame, halfFrame, ceilingMount, lensHood;
  };
  std::vector<BrandAccessories> accessories(brandCount);
  // Accessory ids run on across brands: 1 to 4 belong to the first brand, 5 to 8 to the second.
  int nextAccessory = 1;
  for (int b = 0; b < brandCount; ++b) {
    BrandAccessories& set = accessories[b];
    const std::string brand = kBrands[b];
    const std::string code = kBrandCodes[b];
    for (int k = 0; k < 4; ++k) {
      const int id = nextAccessory++;
      const char* names[] = {"Rigging Frame", "Half Frame", "Ceiling Mount", "Lens Hood"};
      const int types[] = {1, 1, 2, 3};
      std::string model;
      // Only the two frames have a model and an AccessoryFrame row. The height goes both into the
      // mesh and into that row, so the two agree.
      if (k < 2) {
        model = "frame_" + code + "_" + std::to_string(k + 1);
        const double height = k == 0 ? 0.42 : 0.24;
        if (!w.Insert("INSERT INTO Model3D VALUES (?, 'json', ?)",
                      {Text(model), Text(MakeFrameMeshDocument(0.82, height, 0.95, 0.035))}) ||
            !w.Insert("INSERT INTO Model3DMaterial VALUES (?, 0, 'Steel', 6, NULL)", {Text(model)}) ||
            !w.Insert("INSERT INTO AccessoryFrame VALUES (?, ?, ?, ?, ?)",
                      {Int(id), Int(k + 1), Int(k == 0 ? 3 : 2), Int(2), Real(height)})) {
          return fail();
        }
      }
      if (!w.Insert("INSERT INTO Accessories VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                    {Int(id), Text(brand + " " + names[k]), Text(code + "-A" + std::to_string(10 + id)), Int(types[k]),
                     Int(b + 1), TextOrNull(model), k < 2 ? Int(6) : Int(7),
                     Real(Round(k == 0 ? 28.0 : k == 1 ? 16.5 : k == 2 ? 9.0 : 0.8, 1))})) {
        return fail();
      }
      (k == 0 ? set.fullFrame : k == 1 ? set.halfFrame : k == 2 ? set.ceilingMount : set.lensHood) = id;
    }
  }

  // Projectors with their relations and accessories.
  for (int i = 0; i < projectorCount; ++i) {
    // Projectors are dealt out by brand first, then by series, then by variant. With 5 brands of 3
    // series, i = 17 falls to brand 2, series 0 of that brand and variant 1, since the first 15
    // projectors have used each series once.
    const int b = i % brandCount;
    const SeriesPlan& plan = series[static_cast<size_t>(b * seriesPerBrand + (i / brandCount) % seriesPerBrand)];
    const Resolution& resolution = kResolutions[plan.resolution];
    const int variant = (i / (brandCount * seriesPerBrand)) % 6;
    const int id = i + 1;
    // Revision 2 is a later release of the same models: brighter, drawing more power, relabelled.
    const bool revised = options.revision >= 2;
    // Each variant step adds a quarter of the base: 10040 lumens at variant 2 give 15060, rounded
    // to 15100 and shown as "15.1K" in the label.
    const double lumens = Round(plan.baseLumens * (1 + 0.25 * variant) * (revised ? 1.1 : 1.0), -2);
    char lumensText[32];
    std::snprintf(lumensText, sizeof(lumensText), "%.1fK", lumens / 1000);
    const std::string label =
        std::string(kBrands[b]) + " " + plan.name + " " + lumensText + (revised ? " II" : "");
    // The id makes the reference unique even where two projectors share brand, series and variant.
    const std::string ref = std::string(kBrandCodes[b]) + "-" + plan.name.substr(0, 2) + std::to_string(1000 + id);
    const bool laser = plan.lamp <= 2;
    // The values follow the table's column order, as no columns are named, so a change of the
    // table's columns has to be repeated here. The tests on id leave some optional columns NULL at
    // fixed intervals, the body model for every eleventh projector for example, independent of the
    // seed.
    if (!w.Insert("INSERT INTO Projectors VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                  "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  {Int(id), Int(b + 1), Text(label), Text(ref), Int(resolution.h), Int(resolution.v),
                   Real(plan.width), Real(plan.height), Real(plan.depth),
                   id % 11 == 0 ? Null() : Text(plan.bodyModel), Int(plan.builtInLens ? 1 : 2),
                   Text(std::to_string(plan.chip)), Real(plan.chip == 1 ? 0.76 : plan.chip == 4 ? 0.74 : 0.67),
                   Text(std::to_string(plan.lamp)), Real(lumens), Real(Round(lumens * 0.97, 0)),
                   Real(Round(lumens * 0.7, 0)), id % 5 == 0 ? Null() : Real(Round(lumens * 0.68, 0)),
                   Real(resolution.ratioH), Real(resolution.ratioV), Real(Round(uniform(9, 65), 1)),
                   Real(Round(lumens / 22 + 180, 0)), Real(Round(lumens / 31 + 120, 0)),
                   Int(resolution.h == 1920 && id % 4 == 0 ? 1 : 0), Int(plan.chassisColor == 1 ? 4 : 5),
                   Real(id % 3 == 0 ? 240 : 120), Int(laser ? 3000000 : 2500), Real(laser ? 360 : 30),
                   Real(laser ? 360 : 15), id % 7 == 0 ? Real(Round(lumens / 18 + 220, 0)) : Null(),
                   plan.chip == 3 ? Real(0.98) : Null(), Real(Round(plan.height + 0.012, 3)), Int(plan.chassisColor),
                   Int(plan.builtInLens ? 2 : 1), Int(plan.id)})) {
      return fail();
    }

    // Lens choice for this projector.
    std::vector<int> chosen;
    if (plan.builtInLens) {
      chosen.push_back(integratedLens[b]);
    } else {
      // A copy, because the shuffle must leave the brand's own list in order for the next
      // projector.
      std::vector<int> pool = brandLenses[b];
      std::shuffle(pool.begin(), pool.end(), random);
      // Zero or a negative wish means a random count from 3 to 7. The pool holds at least 12
      // lenses, so the range never runs past its end.
      const int count = wantedRelations > 0 ? std::min<int>(wantedRelations, static_cast<int>(pool.size()))
                                            : 3 + pick(5);
      chosen.assign(pool.begin(), pool.begin() + count);
      // Back in id order after the shuffle, so the default below is the matching lens with the
      // lowest id and the rows are written in a steady order.
      std::sort(chosen.begin(), chosen.end());
    }
    int defaultLens = 0;
    // Every thirteenth projector keeps 0, which matches no lens id, so none of its relations is
    // marked as default.
    if (id % 13 != 0) {
      for (int lensId : chosen) {
        const int archetype = lenses[static_cast<size_t>(lensId - 1)].archetype;
        // A Standard Zoom or Medium Zoom is preferred, the latter also covering the integrated
        // lens. If neither was chosen, the first lens in id order is taken.
        if (archetype == 0 || archetype == 9) {
          defaultLens = lensId;
          break;
        }
      }
      if (defaultLens == 0) defaultLens = chosen.front();
    }
    for (int lensId : chosen) {
      const LensPlan& lens = lenses[static_cast<size_t>(lensId - 1)];
      const LensArchetype& a = kLensArchetypes[lens.archetype];
      // Throw ratios shift a little with the chip's resolution.
      const double scale = resolution.h >= 3840 ? 1.03 : 1.0;
      // At 3840 or more pixels across, 1.38 to 2.22 becomes 1.42 to 2.29.
      const double low = Round(a.ratioMin * scale, 2);
      const double high = Round(a.ratioMax * scale, 2);
      // An exact comparison works here, because equal archetype ratios pass through the same
      // arithmetic and rounding.
      const bool fixed = low == high;
      // For a Standard Zoom at scale 1 the four texts are "1,380 + 0,004 / SW", "2,220 + 0,006 /
      // SW", "1,380 + 0,011 / L" and "2,220 - 0,015 / L". A fixed lens repeats its wide text for
      // the tele end.
      const std::string wideAtWidth = CommaNumber(low, 3) + " + " + CommaNumber(0.004 + 0.002 * lens.archetype, 3) + " / SW";
      const std::string teleAtWidth =
          fixed ? wideAtWidth : CommaNumber(high, 3) + " + " + CommaNumber(0.006 + 0.002 * lens.archetype, 3) + " / SW";
      const std::string wideAtDistance = CommaNumber(low, 3) + " + " + CommaNumber(0.011, 3) + " / L";
      const std::string teleAtDistance =
          fixed ? wideAtDistance : CommaNumber(high, 3) + " - " + CommaNumber(0.015, 3) + " / L";
      // A few zooms get the wide formula in another form, with a function call and a product, so
      // formula readers meet both. For low = 1.38 the factor is 1.38 / 1.44, written "0,9583".
      const bool useRoot = lensId % 17 == 0 && !fixed;
      // Fixed lenses take no draws here or in the light loss columns, so the choice of lenses
      // decides how far the generator moves on.
      const double shiftH = fixed ? 0 : Round(uniform(0.15, 0.35), 2);
      const double shiftV = fixed ? 0 : Round(uniform(0.35, 0.65), 2);
      if (!w.Insert("INSERT INTO Relations VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    {Int(id), Int(lensId), Real(low), Real(high),
                     Text(useRoot ? "RACINE(RMH * RMV) / 1000 * " + CommaNumber(low / 1.44, 4) : wideAtWidth),
                     Text(teleAtWidth), Text(wideAtDistance), Text(teleAtDistance),
                     fixed && id % 2 == 0 ? Null() : Text(ImageCircleJson(std::max(shiftH, 0.02), std::max(shiftV, 0.05))),
                     Int(lensId == defaultLens ? 1 : 0), Real(0.0), Real(Round(-0.02 * (lens.archetype % 3), 3)),
                     Int(lens.integrated ? 1 : a.priority), fixed ? Null() : Real(Round(uniform(0.0, 0.08), 3)),
                     fixed ? Null() : Real(Round(uniform(0.08, 0.22), 3))})) {
        return fail();
      }
      const BrandAccessories& set = accessories[b];
      if (!w.Insert("INSERT INTO RelationAccessories VALUES (?, ?, ?)", {Int(id), Int(lensId), Int(set.fullFrame)})) {
        return fail();
      }
      // The hood goes with long zooms only, judged by the archetype's own ratio before scaling:
      // Long, Extra Long, Super Long and Telephoto Zoom pass the limit of 3.
      if (a.lensType == 1 && a.ratioMax > 3 &&
          !w.Insert("INSERT INTO RelationAccessories VALUES (?, ?, ?)", {Int(id), Int(lensId), Int(set.lensHood)})) {
        return fail();
      }
      if (a.lensType >= 3) {
        // Short-throw optics reach past the frame: the full frame blocks them, the half frame shades them.
        if (!w.Insert("INSERT INTO RelationAccessoryConflict VALUES (?, ?, ?, 2)",
                      {Int(id), Int(lensId), Int(set.fullFrame)}) ||
            !w.Insert("INSERT INTO RelationAccessoryConflict VALUES (?, ?, ?, 1)",
                      {Int(id), Int(lensId), Int(set.halfFrame)})) {
          return fail();
        }
      }
    }
    const BrandAccessories& set = accessories[b];
    // Accessories of the projector itself, whatever the lens. The hood is left out because it is
    // tied to single relations above, and built-in models go without the full frame.
    for (int accessory : {set.fullFrame, set.halfFrame, set.ceilingMount}) {
      if (plan.builtInLens && accessory == set.fullFrame) continue;
      if (!w.Insert("INSERT INTO ProjectorAccessories VALUES (?, ?)", {Int(id), Int(accessory)})) return fail();
    }
  }

  // The version number is written last, after the commit, so it is only set once all rows are in.
  if (!w.Exec("COMMIT;") || !w.Exec("PRAGMA user_version = " + std::to_string(kCurrentUserVersion) + ";")) {
    return fail();
  }
  return true;
}

}  // namespace catalogue_maker
