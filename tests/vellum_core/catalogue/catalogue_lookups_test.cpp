// Lookups of a loaded snapshot: finders, pair lists, default relations, conflicts, lenses in
// priority order and material slots.
#include <gtest/gtest.h>

#include "catalogue_fixture.h"
#include "catalogue/projector_database.h"

namespace {

using namespace vellum_core;
using catalogue_test::TempFolder;

// Writes a small SQLite database from the SQL script below, loads a fresh snapshot of it for each
// fixture test and compares what the lookups return. The rows are inserted out of order on purpose
// for the checks: ties, a relation to an absent lens and two material names that differ in case,
// so insertion order or a loose match would give other results. The last test leaves the script
// aside and follows the ids of a generated sample catalogue through the finders. Lookups hand out
// pointers to records, so the snapshot must stay alive while they are used.
const char* const kFixture = R"sql(
CREATE TABLE Brands (IdBrand INTEGER, Label TEXT);
INSERT INTO Brands VALUES (1, 'Zeta'), (2, 'Alpha');
CREATE TABLE Lenses (IdLens INTEGER, Ref TEXT, Label TEXT, Model3DName TEXT, IdBrand INTEGER, Weight REAL,
  IdPbrMaterial INTEGER, IdLensType INTEGER, MinFValue REAL, MaxFValue REAL);
INSERT INTO Lenses (IdLens, Ref) VALUES (10, 'L10'), (11, 'L11'), (12, 'L12'), (13, 'L13'), (21, 'L21'), (22, 'L22');
CREATE TABLE Relations (IdProjector INTEGER, IdLens INTEGER, CommercialRatioMin REAL, CommercialRatioMax REAL,
  FormulaRatioLWSW TEXT, FormulaRatioLTSW TEXT, FormulaRatioLWL TEXT, FormulaRatioLTL TEXT, ImageCirclePolygon TEXT,
  IsDefault INTEGER, CenterLensX REAL, CenterLensY REAL, PriorityLensesRange INTEGER, LuminosityLossW REAL,
  LuminosityLossT REAL);
INSERT INTO Relations (IdProjector, IdLens, PriorityLensesRange, IsDefault) VALUES
  (1, 10, 2, 0), (1, 11, 0, 0), (1, 12, 1, 0), (1, 13, 0, 0), (1, 99, 0, 0),
  (2, 22, 0, 1), (2, 21, 0, 1),
  (3, 10, 0, 0);
CREATE TABLE RelationAccessoryConflict (IdProjector INTEGER, IdLens INTEGER, IdAccessory INTEGER, ConflictType INTEGER);
INSERT INTO RelationAccessoryConflict VALUES (1, 10, 7, 2), (1, 10, 5, 1), (1, 11, 5, 1);
CREATE TABLE RelationAccessories (IdProjector INTEGER, IdLens INTEGER, IdAccessory INTEGER);
INSERT INTO RelationAccessories VALUES (1, 10, 9), (1, 10, 4), (1, 12, 4);
CREATE TABLE ProjectorAccessories (IdProjector INTEGER, IdAccessory INTEGER);
INSERT INTO ProjectorAccessories VALUES (1, 8), (1, 3), (2, 3);
CREATE TABLE Model3DMaterial (Model3DName TEXT, SlotIndex INTEGER, SlotName TEXT, IdPbrMaterial INTEGER,
  IdPbrMaterialOn INTEGER);
INSERT INTO Model3DMaterial VALUES ('lens_a', 1, 'LensOn', 2, 3), ('lens_a', 0, 'LensOff', 1, NULL),
  ('Lens_A', 0, 'Other', 5, NULL);
)sql";

class LookupTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes googletest skip the test body, so the tests can use db_ without
  // checking it again.
  void SetUp() override {
    catalogue_test::WriteDatabaseFromSql(folder_ / "c.db", kFixture);
    bool loaded = false;
    db_ = catalogue_test::LoadSnapshot(folder_ / "c.db", &loaded);
    ASSERT_TRUE(loaded);
  }
  // Members are destroyed in reverse order: the snapshot goes first, then the folder that holds
  // its file.
  TempFolder folder_;
  std::unique_ptr<ProjectorDatabase> db_;
};

std::vector<int32_t> LensIds(const std::vector<const LensRecord*>& lenses) {
  std::vector<int32_t> ids;
  for (const LensRecord* lens : lenses) ids.push_back(lens->IdLens);
  return ids;
}

TEST_F(LookupTest, UnknownIdsGiveNullOrEmpty) {
  for (int32_t id : {0, -1, 12345}) {
    EXPECT_EQ(db_->FindBrand(id), nullptr);
    // The script creates no Projectors table, yet SetUp requires the load to succeed, so this
    // finder has no row to meet.
    EXPECT_EQ(db_->FindProjector(id), nullptr);
    EXPECT_EQ(db_->FindLens(id), nullptr);
    // Lens 10 exists, so the null result is due to the projector id alone.
    EXPECT_EQ(db_->FindRelation(id, 10), nullptr);
    EXPECT_EQ(db_->GetDefaultRelation(id), nullptr);
    EXPECT_TRUE(db_->GetLensesForProjector(id).empty());
    EXPECT_TRUE(db_->GetProjectorAccessories(id).empty());
    EXPECT_TRUE(db_->GetConflicts(id, 10).empty());
  }
  EXPECT_EQ(db_->FindBrand(2)->Label, "Alpha");
  EXPECT_EQ(db_->GetBrands()[0].Label, "Alpha");  // ordered by label
}

TEST_F(LookupTest, LensesComeInStablePriorityOrderWithoutMissingLenses) {
  // Lenses 11 and 13 share range 0, 12 has range 1 and 10 has range 2. Lens 99 has a relation but
  // no row in Lenses, so it is left out instead of appearing as a null pointer.
  EXPECT_EQ(LensIds(db_->GetLensesForProjector(1)), (std::vector<int32_t>{11, 13, 12, 10}));
  // Both have range 0 and 22 was inserted first: a tie is settled by lens id, not by insertion
  // order.
  EXPECT_EQ(LensIds(db_->GetLensesForProjector(2)), (std::vector<int32_t>{21, 22}));
}

TEST_F(LookupTest, DefaultRelationIsTheFirstMarkedByLensId) {
  ASSERT_NE(db_->GetDefaultRelation(2), nullptr);
  // Both relations of projector 2 are marked as default, so the smaller lens id decides.
  EXPECT_EQ(db_->GetDefaultRelation(2)->IdLens, 21);
  // None of projector 1's relations is marked, and the lookup gives null instead of falling back
  // to the first lens.
  EXPECT_EQ(db_->GetDefaultRelation(1), nullptr);
  EXPECT_EQ(db_->FindRelation(1, 12)->PriorityLensesRange, 1);
}

TEST_F(LookupTest, PairListsComeInAccessoryOrder) {
  const auto accessories = db_->GetRelationAccessories(1, 10);
  // The size is asserted first because indexing past the end would be undefined behaviour.
  // Accessory 4 of lens 12 must not be counted here.
  ASSERT_EQ(accessories.size(), 2u);
  EXPECT_EQ(accessories[0]->IdAccessory, 4);
  EXPECT_EQ(accessories[1]->IdAccessory, 9);
  const auto perProjector = db_->GetProjectorAccessories(1);
  ASSERT_EQ(perProjector.size(), 2u);
  EXPECT_EQ(perProjector[0]->IdAccessory, 3);
  const auto conflicts = db_->GetConflicts(1, 10);
  ASSERT_EQ(conflicts.size(), 2u);
  EXPECT_EQ(conflicts[0]->IdAccessory, 5);
}

TEST_F(LookupTest, AccessoryConflictCodes) {
  EXPECT_EQ(db_->GetAccessoryConflict(1, 10, 7), 2);
  EXPECT_EQ(db_->GetAccessoryConflict(1, 10, 5), 1);
  EXPECT_EQ(db_->GetAccessoryConflict(1, 10, 6), 0);
  // Accessory 5 conflicts with lenses 10 and 11 of this projector but has no row for 12. The whole
  // triple must match, and no row means code 0.
  EXPECT_EQ(db_->GetAccessoryConflict(1, 12, 5), 0);
}

TEST_F(LookupTest, MaterialSlotsMatchTheNameExactly) {
  const auto slots = db_->GetMaterialSlots("lens_a");
  ASSERT_EQ(slots.size(), 2u);
  // Slot 1 was inserted before slot 0, so this order comes from SlotIndex.
  EXPECT_EQ(slots[0]->SlotName, "LensOff");
  EXPECT_EQ(slots[1]->IdPbrMaterialOn, 3);
  EXPECT_EQ(db_->GetMaterialSlots("LENS_A").size(), 0u);
  EXPECT_EQ(db_->GetMaterialSlots("Lens_A").size(), 1u);
}

TEST(SampleLookups, EveryRelationResolvesThroughTheIndices) {
  TempFolder folder;
  catalogue_test::MakeSampleCatalogue(folder / "c.db", catalogue_maker::CatalogueFileForm::Plain, nullptr);
  auto db = catalogue_test::LoadSnapshot(folder / "c.db");
  size_t defaults = 0;
  for (const ProjectorRecord& projector : db->GetProjectors()) {
    // Compares addresses: the finder must return the very element of the list, not an equal copy.
    EXPECT_EQ(db->FindProjector(projector.IdProjector), &projector);
    EXPECT_NE(db->FindBrand(projector.IdBrand), nullptr);
    EXPECT_NE(db->FindSeries(projector.IdSerie), nullptr);
    EXPECT_NE(db->FindChassisColor(projector.IdChassisColor), nullptr);
    EXPECT_NE(db->FindLensMounting(projector.IdLensMounting), nullptr);
    // These two ids are held as text, and std::stoi throws, failing the test, if one does not
    // begin with a number.
    EXPECT_NE(db->FindChipTechnology(std::stoi(projector.IdChipTechnology)), nullptr);
    EXPECT_NE(db->FindLampType(std::stoi(projector.IdLampType)), nullptr);
    const auto lenses = db->GetLensesForProjector(projector.IdProjector);
    // Without this check an empty list would let the inner loop pass with nothing tested.
    EXPECT_FALSE(lenses.empty());
    for (const LensRecord* lens : lenses) {
      const RelationRecord* relation = db->FindRelation(projector.IdProjector, lens->IdLens);
      ASSERT_NE(relation, nullptr);
      EXPECT_LE(relation->CommercialRatioMin, relation->CommercialRatioMax);
      EXPECT_NE(db->FindLensType(lens->IdLensType), nullptr);
    }
    if (db->GetDefaultRelation(projector.IdProjector)) ++defaults;
  }
  // Strictly more than half, with integer division: 48 projectors would need at least 25 defaults.
  EXPECT_GT(defaults, db->GetProjectors().size() / 2);
  for (const AccessoryFrameRecord& frame : db->GetAccessoryFrames()) {
    // Asserted, not expected, because the accessory is dereferenced two lines below.
    ASSERT_NE(db->FindAccessory(frame.IdAccessory), nullptr);
    EXPECT_NE(db->FindFrameType(frame.IdFrameType), nullptr);
    EXPECT_NE(db->FindAccessoryType(db->FindAccessory(frame.IdAccessory)->IdAccessoryType), nullptr);
    EXPECT_GE(frame.StackMaxTableMount, 2);
  }
}

}  // namespace
