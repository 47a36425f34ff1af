// The projector tests' shared set-up.
#include "projector_fixture.h"

#include "catalogue/catalogue_handle.h"
#include "host_control.h"
#include "catalogue/lens_prefetch.h"
#include "projector/projector_params.h"
#include "projector/test_pattern_proxies.h"

namespace projector_test {

using namespace cinema;

void ProjectorTest::SetUp() {
  // The reset comes before the registration, which would otherwise be made in a host that is then
  // reset.
  cinema_test::Host::Reset();
  // The Test Pattern defaults are built once per process from whatever shader was registered then.
  ReleaseTestPatternDefaults();
  ASSERT_TRUE(RegisterProjectorGenerator());
  catalogue_ = folder_.Path() / vellum_core::kInstalledCatalogueRelativePath;
  // Only the folder is created. A test has no catalogue file until it calls InstallCatalogue or
  // InstallTwoLensCatalogue.
  std::filesystem::create_directories(catalogue_.parent_path());
  vellum_core::SetPluginRootFolder(folder_.Path().string());
}

void ProjectorTest::TearDown() {
  // Projectors are freed while the host they were registered with is still set up.
  for (BaseObject* op : objects_) BaseObject::Free(op);
  objects_.clear();
  // Prefetching ends before the plugin root is cleared and before the temporary folder is
  // destroyed with the fixture.
  vellum_core::StopLensPrefetch();
  vellum_core::SetPluginRootFolder("");
  cinema_test::Host::Reset();
}

BaseObject* ProjectorTest::NewProjector() {
  BaseObject* op = BaseObject::Alloc(kProjectorId);
  EXPECT_NE(op, nullptr);
  // A projector without its generator attached would make the later checks meaningless, so this is
  // reported at once.
  EXPECT_NE(ProjectorGenerator::From(op), nullptr);
  objects_.push_back(op);
  return op;
}

BaseObject* ProjectorTest::NewCatalogueProjector(Int32 projectorId, Int32 lensId) {
  BaseObject* op = NewProjector();
  op->GetDataInstance()->SetInt32(PROJECTOR_CUSTOM_MODE, 0);  // a catalogue pick leaves custom mode
  op->GetDataInstance()->SetInt32(PROJECTOR_CATALOGUE_ID, projectorId);
  op->GetDataInstance()->SetInt32(PROJECTOR_LENS_ID, lensId);
  return op;
}

BaseObject* ProjectorTest::NewCustomProjector() {
  BaseObject* op = NewProjector();
  BaseContainer* data = op->GetDataInstance();
  data->FlushAll();  // not the object's defaults: each test states the values it relies on
  data->SetInt32(PROJECTOR_CUSTOM_MODE, 1);
  data->SetInt32(PROJECTOR_CUSTOM_PIXELS_H, 1920);
  data->SetInt32(PROJECTOR_CUSTOM_PIXELS_V, 1080);
  return op;
}

void ProjectorTest::InstallTwoLensCatalogue(const std::string& lensBFormulas) {
  InstallCatalogue();
  {
    // The inner scope releases the snapshot before the SQL below edits the same file.
    auto db = ReadCatalogue();
    // The first lens found becomes A and the second B; each further one replaces A. Lenses 4, 7
    // and 9 would give A = 9 and B = 7.
    for (const auto& r : db->GetRelations()) {
      if (r.IdProjector != 1) continue;
      (lensA_ == 0 ? lensA_ : lensB_ == 0 ? lensB_ : lensA_) = r.IdLens;
    }
  }
  // B is filled only after A, so this one check covers both. It fails when projector 1 has fewer
  // than two lens relations.
  ASSERT_NE(lensB_, 0);
  const std::string a = std::to_string(lensA_), b = std::to_string(lensB_);
  // `lensBFormulas` is pasted into the statement as it is. It must hold exactly four
  // comma-separated SQL values, with quotes around texts, in the order of the columns named in the
  // last UPDATE.
  catalogue_test::ExecuteSql(
      CataloguePath(),
      "DELETE FROM Relations WHERE IdProjector = 1 AND IdLens NOT IN (" + a + ", " + b + ");"
      "UPDATE Relations SET CommercialRatioMin = 0.8, CommercialRatioMax = 1.5, FormulaRatioLWSW = '', "
      "FormulaRatioLTSW = '', FormulaRatioLWL = '', FormulaRatioLTL = '', IsDefault = 1, PriorityLensesRange = 1, "
      "LuminosityLossW = 2, LuminosityLossT = 10 WHERE IdProjector = 1 AND IdLens = " + a + ";"
      "UPDATE Relations SET CommercialRatioMin = 2.0, CommercialRatioMax = 3.0, IsDefault = 0, "
      "PriorityLensesRange = 2 WHERE IdProjector = 1 AND IdLens = " + b + ";"
      "UPDATE Relations SET (FormulaRatioLWSW, FormulaRatioLTSW, FormulaRatioLWL, FormulaRatioLTL) = (" +
          lensBFormulas + ") WHERE IdProjector = 1 AND IdLens = " + b + ";");
}

void ProjectorTest::InstallCatalogue() {
  catalogue_test::MakeSampleCatalogue(catalogue_, catalogue_maker::CatalogueFileForm::Plain, nullptr);
}

std::unique_ptr<vellum_core::ProjectorDatabase> ProjectorTest::ReadCatalogue() const {
  return catalogue_test::LoadSnapshot(catalogue_);
}

bool FindProjectorLens(const vellum_core::ProjectorDatabase& db,
                       const std::function<bool(const vellum_core::ProjectorRecord&, const vellum_core::RelationRecord&)>& accept,
                       Int32& projectorId, Int32& lensId) {
  // Relations are tried in the snapshot's order, and one whose projector is not found is skipped.
  // The output ids are written only on a match, so they keep their values when the result is
  // false.
  for (const vellum_core::RelationRecord& relation : db.GetRelations()) {
    const vellum_core::ProjectorRecord* projector = db.FindProjector(relation.IdProjector);
    if (projector && accept(*projector, relation)) {
      projectorId = relation.IdProjector;
      lensId = relation.IdLens;
      return true;
    }
  }
  return false;
}

}  // namespace projector_test
