// catalogue_load_bench: how much a snapshot load of a large packed and enciphered catalogue costs
// above its floor, measured in the same run: the floor decrypts, inflates, attaches the image and
// steps the loader's statements (the image-circle statement included) without building records.
// Goal: a ratio of at most 1.5.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_catalogue.h"
#include "bench_options.h"
#include "catalogue/catalogue_cipher.h"
#include "catalogue_file_forms.h"
#include "catalogue_key_file.h"
#include "figure_report.h"
#include "catalogue/packed_container.h"
#include "catalogue/projector_database.h"
#include "sample_catalogue.h"

namespace {

using Clock = std::chrono::steady_clock;

// The statements the loader runs on a catalogue of the current generation, in its order.
const char* const kStatements[] = {
    "PRAGMA user_version;",
    "SELECT IdBrand, Label FROM Brands ORDER BY Label",
    "SELECT IdChassisColor, Label FROM ChassisColor ORDER BY Label",
    "SELECT IdLensMounting, Label FROM LensMounting ORDER BY Label",
    "SELECT IdSerie, IdBrand, Label FROM Series ORDER BY Label",
    "SELECT IdChipTechnology, Label FROM ChipTechnology ORDER BY Label",
    "SELECT IdLampType, Label FROM LampType ORDER BY Label",
    "SELECT IdLensType, Label FROM LensType ORDER BY Label",
    "SELECT IdAccessoryType, Label FROM AccessoryType ORDER BY Label",
    "SELECT IdProjector, IdBrand, Label, Ref, MatrixH, MatrixV, Width, Height, Depth, Model3DName, StackMaxWNF, "
    "IdChipTechnology, ChipSizeD, IdLampType, LumensNormalISO, LumensNormalANSI, LumensEcoISO, LumensEcoANSI, "
    "ImageRatioH, ImageRatioV, Weight, PowerNormal220, PowerEco220, HasQuadPixelDrive, IdPbrMaterial, RefreshRate, "
    "ContrastRatio, VInclination, HInclination, PowerStrike220, ChipSizeL, StackHeightWNF, IdChassisColor, "
    "IdLensMounting, IdSerie FROM Projectors ORDER BY Ref",
    // The loader's first Lenses attempt names the older loss columns and does not prepare here.
    "SELECT IdLens, Ref, Label, Model3DName, IdBrand, Weight, IdPbrMaterial, IdLensType, MinFValue, MaxFValue "
    "FROM Lenses ORDER BY COALESCE(Ref, Label)",
    "SELECT IdProjector, IdLens, CommercialRatioMin, CommercialRatioMax, FormulaRatioLWSW, FormulaRatioLTSW, "
    "FormulaRatioLWL, FormulaRatioLTL, ImageCirclePolygon, IsDefault, CenterLensX, CenterLensY, "
    "PriorityLensesRange, LuminosityLossW, LuminosityLossT FROM Relations ORDER BY IdProjector, IdLens",
    "SELECT IdAccessory, Label, Ref, IdAccessoryType, IdBrand, Model3DName, IdPbrMaterial, Weight FROM Accessories "
    "ORDER BY Label",
    "SELECT IdProjector, IdLens, IdAccessory FROM RelationAccessories ORDER BY IdProjector, IdLens, IdAccessory",
    "SELECT IdProjector, IdAccessory FROM ProjectorAccessories ORDER BY IdProjector, IdAccessory",
    "SELECT IdFrameType, Label FROM FrameType ORDER BY IdFrameType",
    "SELECT IdAccessory, IdFrameType, StackMaxTableMount, StackMaxCeilingMount, StackHeight FROM AccessoryFrame "
    "ORDER BY IdAccessory",
    "SELECT IdProjector, IdLens, IdAccessory, ConflictType FROM RelationAccessoryConflict ORDER BY IdProjector, "
    "IdLens, IdAccessory",
    "SELECT IdPbrMaterial, Label, AlbedoTextureId, AlbedoColor, NormalTextureId, RoughnessTextureId, RoughnessValue, "
    "MetalnessTextureId, MetalnessValue, OcclusionTextureId, EmissiveTextureId, EmissiveColor, EmissiveIntensity "
    "FROM PbrMaterial ORDER BY IdPbrMaterial",
    "SELECT Model3DName, SlotIndex, SlotName, IdPbrMaterial, IdPbrMaterialOn FROM Model3DMaterial ORDER BY "
    "Model3DName, SlotIndex",
};
constexpr size_t kRelationsStatement = 11;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Takes its values by copy, so sorting leaves the caller's order alone. The vector must not be
// empty; main ensures that by raising the number of runs to at least 1. With an even count it
// returns the upper of the two middle values: for 4 values, index 2.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The floor: everything the load must do at least, without records. Returns the rows stepped.
size_t RunFloor(const std::filesystem::path& path, const vellum_core::CatalogueKeyMaterial& keys) {
  // The image buffer is declared here because the in-memory database reads straight from it; it
  // has to stay alive and unresized until sqlite3_close.
  std::vector<uint8_t> plain, image;
  // The order follows the packing in reverse: the file is decrypted first, and the resulting
  // container is then unpacked into the raw database image.
  if (!vellum_core::DecryptFileToMemory(path, keys.key, keys.iv, &plain, nullptr) ||
      !vellum_core::UnpackContainer(plain, &image, nullptr)) {
    std::exit(ReportFailure("floor: cannot decrypt or unpack"));
  }
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  // The bytes are attached in place. Without SQLITE_DESERIALIZE_FREEONCLOSE the vector keeps
  // ownership, and the read-only flag stops SQLite from writing to or growing the buffer. Database
  // size and buffer size are equal because there is no spare room.
  sqlite3_deserialize(db, "main", image.data(), static_cast<sqlite3_int64>(image.size()),
                      static_cast<sqlite3_int64>(image.size()), SQLITE_DESERIALIZE_READONLY);
  size_t rows = 0;
  std::vector<std::string> polygons;
  for (size_t i = 0; i < std::size(kStatements); ++i) {
    sqlite3_stmt* statement = nullptr;
    // A statement that no longer fits the schema ends the program with SQLite's message, since a
    // floor that skipped it would be too cheap and the ratio meaningless.
    if (sqlite3_prepare_v2(db, kStatements[i], -1, &statement, nullptr) != SQLITE_OK) {
      std::exit(ReportFailure(std::string("floor: ") + sqlite3_errmsg(db)));
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
      ++rows;
      // Column 8, counted from 0, is ImageCirclePolygon in the Relations statement. Relations
      // without a polygon hold NULL and give nothing to parse.
      if (i == kRelationsStatement && sqlite3_column_type(statement, 8) != SQLITE_NULL) {
        // The text is copied because SQLite's pointer is only valid until the next step or
        // finalize of this statement.
        polygons.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 8)));
      }
    }
    sqlite3_finalize(statement);
  }
  // Prepared once and reused for every polygon, so the floor pays for parsing this SQL a single
  // time. json_each gives one row per array element, so a polygon of 4 points adds 4 to the row
  // count.
  sqlite3_stmt* points = nullptr;
  sqlite3_prepare_v2(db, "SELECT json_extract(value, '$.x'), json_extract(value, '$.y') FROM json_each(?)", -1,
                     &points, nullptr);
  for (const std::string& polygon : polygons) {
    // A statement that has been stepped must be reset before a new value can be bound; on the
    // first pass this has no effect.
    sqlite3_reset(points);
    sqlite3_bind_text(points, 1, polygon.data(), static_cast<int>(polygon.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(points) == SQLITE_ROW) ++rows;
  }
  // Statements are finalized before the close, because sqlite3_close refuses to close a connection
  // that still has open ones.
  sqlite3_finalize(points);
  sqlite3_close(db);
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  int scale = 5000;
  int runs = 3;
  if (!ParseIntOptions(argc, argv, "catalogue_load_bench",
                       {{"--scale", "PROJECTORS", 1, &scale}, {"--runs", "N", 1, &runs}}))
    return 2;

  const std::filesystem::path folder = MakeRunFolder("catalogue_load_bench");
  const std::filesystem::path keyFile = folder / "catalogue.key";
  const std::filesystem::path plain = folder / "projectors.db";
  const std::filesystem::path packed = folder / "projectors.db.enc";
  vellum_core::CatalogueKeyMaterial keys;
  std::string error;
  // The steps run left to right and stop at the first failure: the keys must exist before the
  // enciphered file can be written, and the plain catalogue is the input of the packed one. All
  // three share one error text.
  if (!catalogue_maker::LoadOrCreateKeyFile(keyFile, true, keys, &error) ||
      !catalogue_maker::WriteSampleCatalogue(plain, catalogue_maker::ScaledCatalogueOptions(scale), &error) ||
      !catalogue_maker::WriteCatalogueFile(plain, catalogue_maker::CatalogueFileForm::PackedEnciphered, &keys, packed,
                                           &error)) {
    return ReportFailure(error);
  }
  // The database below is given only the file's path, so the key file is named through the
  // environment before the first load. The last argument replaces a value already set. RunFloor
  // receives the same keys directly.
  setenv(vellum_core::kCatalogueKeyFileVariable, keyFile.c_str(), 1);

  std::vector<double> loads, floors;
  size_t projectors = 0, relations = 0, floorRows = 0;
  // Load and floor alternate within each run, so a slow spell of the machine tends to touch both
  // sides of the ratio.
  for (int run = 0; run < runs; ++run) {
    // A new write time makes every load decrypt again, as after an update.
    std::filesystem::last_write_time(packed, std::filesystem::last_write_time(packed) + std::chrono::seconds(1));
    // The clock starts after the write time has been changed and covers both construction and
    // Load.
    const auto loadStart = Clock::now();
    vellum_core::ProjectorDatabase database(packed);
    const bool loaded = database.Load();
    loads.push_back(Seconds(Clock::now() - loadStart));
    if (!loaded) return ReportFailure("load failed with status " + std::to_string(database.GetStatus()));
    // Read after the load's time is stored, so the counts cost nothing in the figure. The database
    // lives to the end of the iteration, which leaves its destruction outside both timings.
    projectors = database.GetProjectors().size();
    relations = database.GetRelations().size();

    const auto floorStart = Clock::now();
    floorRows = RunFloor(packed, keys);
    floors.push_back(Seconds(Clock::now() - floorStart));
  }
  std::error_code ec;
  // Sizes are taken before the folder is removed, for the summary printed below.
  const auto imageBytes = std::filesystem::file_size(plain, ec);
  const auto fileBytes = std::filesystem::file_size(packed, ec);
  std::filesystem::remove_all(folder, ec);

  const double load = Median(loads);
  const double floor = Median(floors);
  // A ratio of two medians, not a median of each run's ratios. A load of 90 ms over a floor of 60
  // ms gives 1.50, which still meets the goal because the bound itself counts.
  const double ratio = load / floor;
  std::printf("catalogue: %zu projectors, %zu relations, image %.1f MiB, file %.1f MiB, %zu floor rows\n", projectors,
              relations, imageBytes / 1048576.0, fileBytes / 1048576.0, floorRows);
  std::printf("snapshot load: %.1f ms (median of %d)\n", load * 1000, runs);
  std::printf("floor (decrypt, inflate, step): %.1f ms\n", floor * 1000);
  ReportFigure("ratio load/floor", ratio, GoalAtMost(1.5), "ratio load/floor: %.2f", ratio);
  return FigureExitStatus();
}
