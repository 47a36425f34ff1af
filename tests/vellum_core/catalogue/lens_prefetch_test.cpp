// The lens prefetch: once per projector and snapshot, the other lenses' geometry read in the
// background, and a clean stop while a prefetch runs.
#include "catalogue/lens_prefetch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "catalogue_fixture.h"
#include "catalogue/catalogue_handle.h"

namespace {

using namespace vellum_core;
using catalogue_maker::CatalogueFileForm;
using catalogue_test::TempFolder;

using PrefetchTest = catalogue_test::InstalledCatalogueTest;

// A projector of the snapshot with at least three lenses that have models.
const ProjectorRecord* ProjectorWithLensModels(const ProjectorDatabase& db) {
  for (const ProjectorRecord& projector : db.GetProjectors()) {
    int withModel = 0;
    for (const LensRecord* lens : db.GetLensesForProjector(projector.IdProjector)) {
      if (!lens->Model3DName.empty()) ++withModel;
    }
    // Three leave at least two to prefetch once one is taken as the lens in use. The pointer
    // refers to a record inside the snapshot, so it is valid while the caller keeps that alive.
    if (withModel >= 3) return &projector;
  }
  return nullptr;
}

TEST_F(PrefetchTest, ProjectorsAreMarkedOncePerSnapshot) {
  catalogue_test::MakeSampleCatalogue(Catalogue(), CatalogueFileForm::Plain, nullptr);
  ASSERT_NE(GetDatabase(), nullptr);
  EXPECT_TRUE(MarkProjectorForPrefetch(5));
  // The first call takes the mark, so a repeated request for the same projector is turned down.
  EXPECT_FALSE(MarkProjectorForPrefetch(5));
  catalogue_test::MakeSampleCatalogue(Catalogue(), CatalogueFileForm::Plain, nullptr);
  // The catalogue is made again by the same call, so its write time is moved to make the change
  // visible. The next GetDatabase must then bring a new snapshot, where projector 5 is unmarked
  // again.
  catalogue_test::BumpWriteTime(Catalogue());
  ASSERT_NE(GetDatabase(), nullptr);
  EXPECT_TRUE(MarkProjectorForPrefetch(5));
}

TEST_F(PrefetchTest, OtherLensesAreReadIntoTheSnapshotsCache) {
  catalogue_test::MakeSampleCatalogue(Catalogue(), CatalogueFileForm::PackedEnciphered, &key_.Keys());
  auto db = GetDatabase();
  ASSERT_NE(db, nullptr);
  const ProjectorRecord* projector = ProjectorWithLensModels(*db);
  ASSERT_NE(projector, nullptr);
  const auto lenses = db->GetLensesForProjector(projector->IdProjector);
  const LensRecord* inUse = nullptr;
  for (const LensRecord* lens : lenses) {
    // Ends on the last lens with a model. It cannot stay null, as the projector was chosen for
    // having at least three.
    if (!lens->Model3DName.empty()) inUse = lens;
  }
  PrefetchProjectorAssets(projector->IdProjector, inUse->IdLens);

  // The reading happens in the background, so the test polls. The 20 seconds bound a failing run;
  // a good one leaves the loop as soon as the models are cached.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool allCached = false;
  while (!allCached && std::chrono::steady_clock::now() < deadline) {
    // Each round starts from true, and one uncached model is enough to clear it.
    allCached = true;
    for (const LensRecord* lens : lenses) {
      if (lens != inUse && !lens->Model3DName.empty() && !db->IsModel3DGeometryCached(lens->Model3DName)) {
        allCached = false;
      }
    }
    if (!allCached) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(allCached);
  // Stopped before the check below, so that no background read can alter the cache meanwhile.
  StopLensPrefetch();
  // The lens already in use is read by its caller, not by the prefetch (unless it shares a model).
  bool shared = false;
  // The cache is asked by model name, so another lens with the same model would rightly have
  // brought it in, and the check is then skipped.
  for (const LensRecord* lens : lenses) shared = shared || (lens != inUse && lens->Model3DName == inUse->Model3DName);
  if (!shared) {
    EXPECT_FALSE(db->IsModel3DGeometryCached(inUse->Model3DName));
  }
}

TEST_F(PrefetchTest, ProjectorIdZeroDoesNothing) {
  catalogue_test::MakeSampleCatalogue(Catalogue(), CatalogueFileForm::Plain, nullptr);
  ASSERT_NE(GetDatabase(), nullptr);
  // A snapshot is loaded at this point, so doing nothing must follow from the id and not from a
  // missing catalogue.
  PrefetchProjectorAssets(0, 0);
  PrefetchProjectorAssets(-3, 0);
  EXPECT_TRUE(MarkProjectorForPrefetch(0));  // not marked by the calls above
}

// One projector with forty lenses whose models are slow to read (300,000 points each).
void WriteSlowLensCatalogue(const std::filesystem::path& path) {
  std::string zeros;
  // Gives 599,999 characters: one "0" and then 299,999 times ",0". Elements that are no arrays
  // keep the text short for so many points.
  for (int i = 0; i < 300000; ++i) zeros += i ? ",0" : "0";
  // The large document is put into Doc once and copied by SQL to each model, so the script carries
  // it a single time. Lenses must be filled first, because Relations and Model3D are filled by
  // selecting from it.
  catalogue_test::WriteDatabaseFromSql(
      path, catalogue_test::ProjectorsTableSql("") +
                "INSERT INTO Projectors (IdProjector, Ref) VALUES (1, 'P');"
                "CREATE TABLE Lenses (IdLens INTEGER, Ref TEXT, Label TEXT, Model3DName TEXT, IdBrand INTEGER,"
                " Weight REAL, IdPbrMaterial INTEGER);"
                "CREATE TABLE Relations (IdProjector INTEGER, IdLens INTEGER, CommercialRatioMin REAL,"
                " CommercialRatioMax REAL, FormulaRatioLWSW TEXT, FormulaRatioLTSW TEXT, FormulaRatioLWL TEXT,"
                " FormulaRatioLTL TEXT, ImageCirclePolygon TEXT, IsDefault INTEGER, CenterLensX REAL,"
                " CenterLensY REAL);"
                "CREATE TABLE Model3D (Model3DName TEXT, FileFormat TEXT, ModelFile BLOB);"
                "CREATE TABLE Doc (Text TEXT); INSERT INTO Doc VALUES ('{\"meshes\": [{\"vertices\": [" +
                zeros +
                "]}]}');"
                "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 40)"
                " INSERT INTO Lenses (IdLens, Ref, Model3DName) SELECT x, 'L' || x, 'm' || x FROM n;"
                "INSERT INTO Relations (IdProjector, IdLens) SELECT 1, IdLens FROM Lenses;"
                "INSERT INTO Model3D SELECT Model3DName, 'json', (SELECT Text FROM Doc) FROM Lenses;");
}

size_t CachedLensModels(const ProjectorDatabase& db) {
  size_t cached = 0;
  // In the catalogue above each lens has a model name of its own, m1 to m40, so this count equals
  // the number of models read.
  for (const LensRecord& lens : db.GetLenses()) cached += db.IsModel3DGeometryCached(lens.Model3DName) ? 1 : 0;
  return cached;
}

TEST_F(PrefetchTest, StoppingWhileAPrefetchRunsJoinsAndReleasesTheSnapshot) {
  WriteSlowLensCatalogue(Catalogue());
  // Watches the snapshot without owning it, so it expires once the last real share is gone.
  std::weak_ptr<const ProjectorDatabase> watched;
  {
    auto db = GetDatabase();
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(db->GetLenses().size(), 40u);
    watched = db;
    // Lens ids run from 1 to 40, so 0 excludes none of them from the prefetch.
    PrefetchProjectorAssets(1, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (CachedLensModels(*db) == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // At least one model must have been read, or the stop below would not be tested on a prefetch
    // in progress.
    ASSERT_GT(CachedLensModels(*db), 0u);

    const auto start = std::chrono::steady_clock::now();
    StopLensPrefetch();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // Stopped part-way: the rest of the lenses were never read.
    const size_t cached = CachedLensModels(*db);
    EXPECT_LT(cached, 40u);
    // Gives a worker that was still running time to add another model; an unchanged count shows
    // that the reading has ended.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(CachedLensModels(*db), cached);
  }
  SetPluginRootFolder("");  // the handle lets go of its share too
  // The test's own share ended with the block above, so a share still held by the worker would
  // show here.
  EXPECT_TRUE(watched.expired());

  // A later request, for the next snapshot, starts a new worker.
  SetPluginRootFolder(folder_.Path().string());
  auto db = GetDatabase();
  ASSERT_NE(db, nullptr);
  // Projector 1 was already requested, but for the earlier snapshot; the new one starts with its
  // own marks and an empty cache.
  PrefetchProjectorAssets(1, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (CachedLensModels(*db) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_GT(CachedLensModels(*db), 0u);
}

}  // namespace
