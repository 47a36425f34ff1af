// Adding a catalogue projector: the automatic name over a small catalogue with the naming cases, and
// the inserted object (parameters, protection tag, selection, undo, passes, redraw, allocation
// failure) through the module's code on the host stand-in.
#include <gtest/gtest.h>

#include <filesystem>

#include "catalog/catalogue_projector.h"
#include "catalogue/catalogue_handle.h"
#include "catalogue/lens_prefetch.h"
#include "catalogue_fixture.h"
#include "host_control.h"
#include "modal_control.h"
#include "projector/pivot_handles.h"
#include "projector/projector_generator.h"
#include "projector/projector_names.h"
#include "projector/projector_params.h"
#include "scene/cache_lookups.h"

using namespace cinema;

namespace {

constexpr Int32 kNullObjectType = 5140;

// Brand 2 has an empty label; lens 52 has no Label; model 103 has neither Label nor Ref.
const char* kNamingRecordsSql = R"sql(
INSERT INTO Brands VALUES (1, 'Nova'), (2, '');
INSERT INTO Projectors (IdProjector, IdBrand, Label, Ref) VALUES
  (101, 1, 'Beam 10K', 'NB10'), (102, 2, 'Solo', 'S1'), (103, 1, '', '');
INSERT INTO Lenses (IdLens, Ref, Label, IdBrand) VALUES (51, 'ZL1', 'Zoom Wide', 1), (52, 'ZL2', '', 1);
INSERT INTO Relations (IdProjector, IdLens, CommercialRatioMin, CommercialRatioMax, IsDefault) VALUES
  (101, 51, 1.42, 2.0, 1), (102, 52, 0.8, 1.0, 1);
)sql";

// The table walks the lookups and their fallbacks. In the first case brand 1 gives "Nova", model
// 101 gives "Beam 10K", and lens 51 adds an en dash and "Zoom Wide". A lens id that is zero,
// negative or not in the catalogue leaves out the dash together with the lens name.
TEST(CatalogueProjectorName, FollowsTheNamingRules) {
  const auto snapshot = catalogue_test::LoadCurrentCatalogue(kNamingRecordsSql);
  struct Case {
    Int32 brand, model, lens;
    // UTF-8 text, with the en dash spelled as its three bytes. A hex escape takes in as many hex
    // digits as follow it, so the space after the last byte also ends the escape.
    const char* expected;
  } cases[] = {
      {1, 101, 51, "Nova Beam 10K \xE2\x80\x93 Zoom Wide"},
      {1, 101, 0, "Nova Beam 10K"},
      {1, 101, 52, "Nova Beam 10K \xE2\x80\x93 ZL2"},   // empty lens Label: its Ref
      {2, 102, 0, " Solo"},                              // empty brand label: leading space
      {1, 103, 0, "Nova Projector"},                     // neither Label nor Ref
      {9, 101, 0, "Beam 10K"},                           // unknown brand: nothing
      {1, 999, 0, "Nova Projector"},                     // unknown model
      {1, 101, 999, "Nova Beam 10K"},                    // unknown lens: no suffix
      {1, 101, -3, "Nova Beam 10K"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakeProjectorObjectName(snapshot.get(), c.brand, c.model, c.lens).ToUtf8(), c.expected)
        << c.brand << " " << c.model << " " << c.lens;
  }
  // Without a snapshot the ids cannot be looked up, so the result is the bare fallback with no
  // brand in front of it.
  EXPECT_EQ(MakeProjectorObjectName(nullptr, 1, 101, 51).ToUtf8(), "Projector");
}

class CatalogueProjectorTest : public ::testing::Test {
 protected:
  // A failed registration ends SetUp at the ASSERT, and the test body is then skipped. The
  // catalogue file is written before the root folder points at it, so the first lookup finds it in
  // place.
  void SetUp() override {
    cinema_test::Host::Reset();
    ASSERT_TRUE(RegisterProjectorGenerator());
    catalogue_test::WriteCurrentCatalogue(folder_.Path() / vellum_core::kInstalledCatalogueRelativePath,
                                          kNamingRecordsSql);
    vellum_core::SetPluginRootFolder(folder_.Path().string());
    doc_ = BaseDocument::Alloc();
    InsertBaseDocument(doc_);
    SetActiveDocument(doc_);
  }
  // The prefetch is stopped first, while the root folder is still set and its files still exist:
  // folder_ is destroyed after TearDown has returned.
  void TearDown() override {
    vellum_core::StopLensPrefetch();
    vellum_core::SetPluginRootFolder("");
    cinema_test::Host::Reset();
  }
  // Follows the sibling chain from the first object, so children of an object are not counted.
  static int CountTopLevel(BaseDocument* doc) {
    int n = 0;
    for (BaseObject* op = doc->GetFirstObject(); op; op = op->GetNext()) ++n;
    return n;
  }

  catalogue_test::TempFolder folder_;
  BaseDocument* doc_ = nullptr;
};

TEST_F(CatalogueProjectorTest, InsertsTheNamedProjectorSelectedAloneAsOneUndoStep) {
  BaseObject* other = BaseObject::Alloc(kNullObjectType);
  doc_->InsertObject(other);
  // The other object starts out selected, so the later check on its active bit shows that the add
  // took the selection away from it.
  doc_->SetActiveObject(other, SELECTION_NEW);
  // Drops what the preparation above logged, so the passes and events counted below come from the
  // add alone.
  cinema_test::Host::ClearLog();

  ASSERT_TRUE(AddProjectorToScene(doc_, 1, 101, 51, 1.42));

  BaseObject* op = doc_->GetFirstObject();
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(op->GetType(), kProjectorId);
  const std::string name = "Nova Beam 10K \xE2\x80\x93 Zoom Wide";
  EXPECT_EQ(op->GetName().ToUtf8(), name);
  const BaseContainer* data = op->GetDataInstance();
  // The fallback of -1 differs from the expected 0, so a parameter that was not written fails here
  // instead of passing as 0.
  EXPECT_EQ(data->GetInt32(PROJECTOR_CUSTOM_MODE, -1), 0);
  EXPECT_EQ(data->GetInt32(PROJECTOR_KEEP_IMAGE_ON_LENS), 1);
  EXPECT_EQ(data->GetInt32(PROJECTOR_BRAND_FILTER), 1);
  EXPECT_EQ(data->GetInt32(PROJECTOR_CATALOGUE_ID), 101);
  EXPECT_EQ(data->GetInt32(PROJECTOR_LENS_ID), 51);
  EXPECT_DOUBLE_EQ(data->GetFloat(PROJECTOR_THROW_RATIO), 1.42);
  // The largest Int32, with its 31 value bits all set.
  EXPECT_EQ(data->GetInt32(PROJECTOR_VISIBILITY_MASK), 2147483647);
  EXPECT_EQ(data->GetString(PROJECTOR_AUTO_NAME).ToUtf8(), name);

  BaseTag* tag = op->GetTag(kProtectionTagId);
  ASSERT_NE(tag, nullptr);
  // As above, -1 as the fallback tells an absent value from a written 0.
  EXPECT_EQ(tag->GetDataInstance()->GetInt32(1000, -1), 0);
  EXPECT_EQ(tag->GetDataInstance()->GetInt32(1002, -1), 0);
  EXPECT_EQ(tag->GetDataInstance()->GetInt32(1001, -1), 1);

  EXPECT_TRUE(op->GetBit(BIT_ACTIVE));
  EXPECT_FALSE(other->GetBit(BIT_ACTIVE));

  const auto passes = cinema_test::Host::Log("executePasses");
  // Exactly one entry is accepted: a second pass, or a second event further down, fails the test
  // as surely as a missing one.
  ASSERT_EQ(passes.size(), 1u);
  EXPECT_EQ(passes[0].text, "thread=0 animation=0 expressions=1 caches=1");
  EXPECT_EQ(passes[0].id, 0);
  const auto events = cinema_test::Host::Log("eventAdd");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].id, 0);

  // A single undo has to take the projector away and leave the other object alone, so the whole
  // add must sit in one undo step.
  ASSERT_TRUE(doc_->DoUndo());
  EXPECT_EQ(CountTopLevel(doc_), 1);
  EXPECT_EQ(doc_->GetFirstObject(), other);
  ASSERT_TRUE(doc_->DoRedo());
  EXPECT_EQ(CountTopLevel(doc_), 2);
  EXPECT_EQ(doc_->GetFirstObject()->GetName().ToUtf8(), name);
}

TEST_F(CatalogueProjectorTest, InsertMakesTheProjectorsSlideMaterial) {
  ASSERT_TRUE(AddProjectorToScene(doc_, 1, 101, 51, 1.42));
  std::string names;
  // Each name is followed by a semicolon, so one comparison of the joined text covers both the
  // number of materials and their names.
  for (BaseMaterial* m = doc_->GetFirstMaterial(); m; m = m->GetNext()) names += m->GetName().ToUtf8() + ";";
  EXPECT_EQ(names, "Diapositive_Nova Beam 10K \xE2\x80\x93 Zoom Wide;");
}

TEST_F(CatalogueProjectorTest, LeavesLensAndThrowRatioUnwrittenWithoutThem) {
  ASSERT_TRUE(AddProjectorToScene(doc_, 2, 102, 0, 0));
  const BaseContainer* data = doc_->GetFirstObject()->GetDataInstance();
  EXPECT_EQ(doc_->GetFirstObject()->GetName().ToUtf8(), " Solo");
  // A newly allocated projector supplies the defaults to compare with, so the test holds whatever
  // those defaults are. It is not inserted in a document and is therefore freed by hand below.
  BaseObject* fresh = BaseObject::Alloc(kProjectorId);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(data->GetInt32(PROJECTOR_LENS_ID), fresh->GetDataInstance()->GetInt32(PROJECTOR_LENS_ID));
  EXPECT_EQ(data->GetFloat(PROJECTOR_THROW_RATIO), fresh->GetDataInstance()->GetFloat(PROJECTOR_THROW_RATIO));
  BaseObject::Free(fresh);
  EXPECT_EQ(data->GetInt32(PROJECTOR_CATALOGUE_ID), 102);
}

TEST_F(CatalogueProjectorTest, WithoutSnapshotIsNamedProjectorWithTheGivenIds) {
  // The folder does not exist, so there is no catalogue to load. The ids are still stored as
  // given, without a check that they exist.
  vellum_core::SetPluginRootFolder((folder_.Path() / "nothing-here").string());
  ASSERT_TRUE(AddProjectorToScene(doc_, 1, 101, 51, 1.42));
  BaseObject* op = doc_->GetFirstObject();
  EXPECT_EQ(op->GetName().ToUtf8(), "Projector");
  EXPECT_EQ(op->GetDataInstance()->GetInt32(PROJECTOR_CATALOGUE_ID), 101);
  EXPECT_EQ(op->GetDataInstance()->GetInt32(PROJECTOR_LENS_ID), 51);
}

TEST_F(CatalogueProjectorTest, AllocationFailureInsertsNothingAndSaysSo) {
  cinema_test::Faults::Arm("BaseObject.Alloc:1067157");
  // The failed add opens a message box, so its answer is queued beforehand.
  cinema_test::Modals::ScriptAnswers({MESSAGE_ANSWER_OK});
  cinema_test::Host::ClearLog();
  EXPECT_FALSE(AddProjectorToScene(doc_, 1, 101, 51, 1.42));
  EXPECT_EQ(doc_->GetFirstObject(), nullptr);
  // There is nothing to undo: a failed add must not leave an empty step behind.
  EXPECT_FALSE(doc_->DoUndo());
  EXPECT_TRUE(cinema_test::Host::Log("executePasses").empty());
  const auto boxes = cinema_test::Modals::Records();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "The projector could not be created.");
}

TEST_F(CatalogueProjectorTest, NullDocumentDoesNothing) {
  cinema_test::Host::ClearLog();
  // Unlike a failed allocation, a null document is refused without a message box.
  EXPECT_FALSE(AddProjectorToScene(nullptr, 1, 101, 51, 1.42));
  EXPECT_TRUE(cinema_test::Modals::Records().empty());
  EXPECT_EQ(cinema_test::Host::CountOf("eventAdd"), 0);
}

TEST_F(CatalogueProjectorTest, NameFromInvalidUtf8EqualsItsAutomaticName) {
  // C3 opens a two-byte UTF-8 sequence, but the bracket after it (28 hex) is not a continuation
  // byte. The two stored names are compared with each other and not with a fixed text, so the test
  // does not depend on how the bad byte is converted.
  ASSERT_TRUE(CreateCatalogueProjector(doc_, String(std::string("Bad \xC3( name")), 1, 101, 0, 0));
  BaseObject* op = doc_->GetFirstObject();
  EXPECT_EQ(op->GetName(), op->GetDataInstance()->GetString(PROJECTOR_AUTO_NAME));
}

}  // namespace
