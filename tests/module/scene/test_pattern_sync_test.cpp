// The slide's Test Pattern kept in step with its projector: resolution and pixel shift, labels,
// the move of older card layouts, update messages only after a change, the defaults, and a huge
// custom resolution held to the card's range.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "catalogue_fixture.h"
#include "projector/projector_generator.h"
#include "projector/projector_names.h"
#include "projector/projector_params.h"
#include "projector/test_pattern_proxies.h"
#include "scene/gobo_cache.h"
#include "scene/slide_material.h"
#include "scene/test_pattern_sync.h"
#include "scene_fixture.h"
#include "shader/test_pattern_ids.h"
#include "shader/testpattern_shader.h"

namespace scene_test {
namespace {

using namespace cinema;
using cinema_test::Host;
using cinema_test::Nodes;

// Data id that OldLayoutCard uses for the older layout's label size; a newly made card is expected
// to hold nothing under it.
constexpr Int32 kOldLabelSize = 1130;

// Each test changes the projector's data container, calls Sync by hand and reads the result back
// from the card, the linked slide material or the update counters. Writing to the container
// directly bypasses the description's ranges, so values that can't be typed in can still be
// tested.
class TestPatternSyncTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // The shader has to be registered before OldLayoutCard or a sync can allocate one by its id; a
    // failure here stops the test before its body runs.
    ASSERT_TRUE(RegisterTestPatternShader());
    SetActiveDocument(doc_);
  }
  static void Sync(BaseObject* op) { ProjectorGenerator::From(op)->SyncTestPattern(op, nullptr); }
  // Returns the card's live container, not a copy, so a write through it changes the card and a
  // held reference shows what later syncs write. The slide must already hold a Test Pattern, so
  // call it after Sync.
  static BaseContainer& Card(BaseObject* op) {
    BaseShader* pattern = FindSlideTestPattern(op);
    EXPECT_NE(pattern, nullptr);
    return *pattern->GetDataInstance();
  }
  // Resolves the link in the projector's own document, so the projector must be inserted in one.
  static BaseMaterial* Slide(BaseObject* op) {
    return static_cast<BaseMaterial*>(op->GetDataInstance()->GetLink(PROJECTOR_SLIDE_MATERIAL, op->GetDocument()));
  }
  // A catalogue projector of the sample catalogue's model 1, made a 1920 x 1080 pixel-shift model
  // named "Vega 7".
  BaseObject* PixelShiftProjector() {
    InstallCatalogue();
    // The row is changed before the database is read and before the projector is made, so both see
    // the new resolution, drive flag and label.
    catalogue_test::ExecuteSql(CataloguePath(), "UPDATE Projectors SET MatrixH = 1920, MatrixV = 1080, HasQuadPixelDrive = 1, "
                                                "Label = 'Vega 7' WHERE IdProjector = 1;");
    Int32 lensId = 0;
    const std::unique_ptr<vellum_core::ProjectorDatabase> db = ReadCatalogue();
    // Takes the first lens related to model 1, so the projector gets a pairing the catalogue
    // really holds; the id stays 0 if there is none.
    for (const auto& relation : db->GetRelations()) {
      if (relation.IdProjector == 1) {
        lensId = relation.IdLens;
        break;
      }
    }
    BaseObject* op = AddProjector(NewCatalogueProjector(1, lensId));
    // With custom mode off, the resolution comes from the catalogue row and not from the custom
    // pixel fields.
    op->GetDataInstance()->SetInt32(PROJECTOR_CUSTOM_MODE, 0);
    return op;
  }
  // A projector whose slide material (unowned, linked) holds a Test Pattern of the older layout.
  BaseShader* OldLayoutCard(BaseObject* op, Float labelSize) {
    BaseMaterial* material = BaseMaterial::Alloc(Mmaterial);
    doc_->InsertMaterial(material);
    BaseShader* pattern = BaseShader::Alloc(kTestPatternShaderId);
    material->InsertShader(pattern);
    // The link is what lets Sync find this card and move it, instead of making a new material.
    op->GetDataInstance()->SetLink(PROJECTOR_SLIDE_MATERIAL, material);
    BaseContainer& bc = *pattern->GetDataInstance();
    // Version 1 marks the card as not yet moved. The positions and sizes below are the older
    // layout's own values, which a sync may replace; a test that needs a user's value overwrites
    // it afterwards.
    bc.SetInt32(TESTPATTERN_LAYOUT_VERSION, 1);
    bc.SetFloat(TESTPATTERN_LABEL_X, 0.08);
    bc.SetFloat(TESTPATTERN_LABEL_Y, 0.04);
    bc.SetFloat(kOldLabelSize, labelSize);
    bc.SetFloat(TESTPATTERN_LABEL_HEIGHT, 0.41);
    bc.SetFloat(TESTPATTERN_LINE_X, 0.96);
    bc.SetFloat(TESTPATTERN_LINE_Y, 0.06);
    bc.SetFloat(TESTPATTERN_LINE_SIZE, 0.05);
    return pattern;
  }
};

TEST_F(TestPatternSyncTest, ACustomProjectorWithoutResolutionWritesOnePixelAndNoCatalogueLabels) {
  BaseObject* op = AddCustomProjector();
  op->SetName(String("Booth"));
  // Zeros set straight in the container stand for a missing resolution. The sync raises each side
  // to 1 pixel and writes the aspect as 0:0, not as 1:1.
  op->GetDataInstance()->SetInt32(PROJECTOR_CUSTOM_PIXELS_H, 0);
  op->GetDataInstance()->SetInt32(PROJECTOR_CUSTOM_PIXELS_V, 0);
  op->GetDataInstance()->SetVector(PROJECTOR_COLOUR, Vector(0.2, 0.4, 0.6));
  Sync(op);
  const BaseContainer& card = Card(op);
  EXPECT_EQ(card.GetInt32(TESTPATTERN_WIDTH), 1);
  EXPECT_EQ(card.GetInt32(TESTPATTERN_HEIGHT), 1);
  EXPECT_EQ(card.GetInt32(TESTPATTERN_SCALE), 1);
  EXPECT_EQ(card.GetInt32(TESTPATTERN_ASPECT_A), 0);
  EXPECT_EQ(card.GetInt32(TESTPATTERN_ASPECT_B), 0);
  EXPECT_EQ(card.GetString(TESTPATTERN_LABEL_TEXT), String("Booth"));
  // A custom projector has no catalogue model or lens to name, so both texts are empty and only
  // the object's own name is shown.
  EXPECT_EQ(card.GetString(TESTPATTERN_TITLE_TEXT), String());
  EXPECT_EQ(card.GetString(TESTPATTERN_LINE_TEXT), String());
  EXPECT_EQ(card.GetVector(TESTPATTERN_BACKGROUND), Vector(0.2, 0.4, 0.6));
  EXPECT_EQ(Slide(op)->GetName(), String("Diapositive_Booth"));
}

TEST_F(TestPatternSyncTest, AHugeCustomResolutionIsHeldToTheCardsRangeAndTheBuildAndRenderGoOn) {
  Host::SetPluginPath(KESTROVE_PLUGIN_ROOT);  // the descriptions and the Test Pattern's font
  SetCameraMapping(false);
  SetRedshift(true);  // the build bakes the card into the light's gobo
  BaseObject* op = AddCustomProjector();
  // Typed in the Attribute Manager, the resolution is held to the description's range.
  cinema_test::Am::Set(op, PROJECTOR_CUSTOM_PIXELS_H, GeData(Int32(1000000)));
  cinema_test::Am::Set(op, PROJECTOR_CUSTOM_PIXELS_V, GeData(Int32(-3)));
  // Both ends of the range are checked: 1000000 comes down to kMaxCardSide and -3 comes up to 1.
  EXPECT_EQ(op->GetDataInstance()->GetInt32(PROJECTOR_CUSTOM_PIXELS_H), kMaxCardSide);
  EXPECT_EQ(op->GetDataInstance()->GetInt32(PROJECTOR_CUSTOM_PIXELS_V), 1);

  // A preset or a scene file may hold a million pixels per side: the card is written with them
  // and reads them as the largest panel. (Its label is off: the label's mask grows with the area.)
  op->GetDataInstance()->SetInt32(PROJECTOR_CUSTOM_PIXELS_H, 1000000);
  op->GetDataInstance()->SetInt32(PROJECTOR_CUSTOM_PIXELS_V, 1000000);
  Sync(op);
  // This follows Sync because the card must exist first, and precedes Evaluate because the build
  // bakes the card.
  Card(op).SetBool(TESTPATTERN_LABEL_SHOW, false);
  // The sync stores the raw number; the limit is applied only when the shader reads its render
  // state, as the width and height checks further down show.
  EXPECT_EQ(Card(op).GetInt32(TESTPATTERN_WIDTH), 1000000);
  Evaluate();
  EXPECT_NE(op->GetCache(), nullptr);
  // A counter of at least 1 shows that the gobo was really baked from the oversized card, not
  // skipped.
  EXPECT_GE(GoboCache::FileCounter(), 1);
  BaseShader* pattern = FindSlideTestPattern(op);
  ASSERT_NE(pattern, nullptr);
  const cinema_test::SampledGrid grid = cinema_test::Shaders::SampleGrid(pattern, 4, 4);
  EXPECT_EQ(grid.initResult, INITRENDERRESULT_OK);
  BaseBitmap* preview = BaseBitmap::Alloc();
  ASSERT_EQ(preview->Init(32, 32, 24), IMAGERESULT_OK);
  EXPECT_TRUE(cinema_test::Shaders::ShaderToBitmap(pattern, doc_, nullptr, preview, true));
  BaseBitmap::Free(preview);
  auto* card = dynamic_cast<TestPatternShader*>(pattern->GetNodeData());
  ASSERT_NE(card, nullptr);
  // Fills the render state from the container, which still holds 1000000 per side, so the two
  // checks below see the limited values.
  card->ReadRenderState(*pattern->GetDataInstance(), doc_, true);
  EXPECT_EQ(card->RenderState().params.width, kMaxCardSide);
  EXPECT_EQ(card->RenderState().params.height, kMaxCardSide);
  EXPECT_TRUE(Host::Log("fatal").empty());
}

TEST_F(TestPatternSyncTest, PixelShiftDoublesTheResolutionOnlyWhileSwitchedOn) {
  BaseObject* op = PixelShiftProjector();
  struct Case {
    bool pixelShift;
    Int32 width, height, factor;
  };
  // The doubled case runs first, so the second also proves the way back: 1920 x 2 = 3840 and 1080
  // x 2 = 2160, then 1920 x 1080 with factor 1 on the same card.
  for (const Case& c : {Case{true, 3840, 2160, 2}, Case{false, 1920, 1080, 1}}) {
    op->GetDataInstance()->SetBool(PROJECTOR_USE_XPR, c.pixelShift);
    Sync(op);
    const BaseContainer& card = Card(op);
    EXPECT_EQ(card.GetInt32(TESTPATTERN_WIDTH), c.width) << c.pixelShift;
    EXPECT_EQ(card.GetInt32(TESTPATTERN_HEIGHT), c.height) << c.pixelShift;
    EXPECT_EQ(card.GetInt32(TESTPATTERN_SCALE), c.factor) << c.pixelShift;
  }
}

TEST_F(TestPatternSyncTest, TheModelLabelGoesWhileTheNameHoldsItAndComesBackAfterARename) {
  BaseObject* op = PixelShiftProjector();
  const CatalogueNames names = GetCatalogueNames(op);
  // If the catalogue label had not arrived, the checks on the title text below would prove
  // nothing.
  ASSERT_EQ(names.modelName, "Vega 7");
  // The model name may stand anywhere in the object's name. It then empties the title text, while
  // the lens name stays in the line text.
  op->SetName(String("Hall Vega 7 left"));
  Sync(op);
  EXPECT_EQ(Card(op).GetString(TESTPATTERN_TITLE_TEXT), String());
  EXPECT_EQ(Card(op).GetString(TESTPATTERN_LINE_TEXT), String(names.lensName));
  op->SetName(String("Hall vega 7"));  // case-sensitive: no longer holds the model name
  Sync(op);
  EXPECT_EQ(Card(op).GetString(TESTPATTERN_TITLE_TEXT), String("Vega 7"));
  EXPECT_EQ(Card(op).GetString(TESTPATTERN_LABEL_TEXT), String("Hall vega 7"));
  EXPECT_EQ(Slide(op)->GetName(), String("Diapositive_Hall vega 7"));
}

TEST_F(TestPatternSyncTest, OlderLayoutsMoveToTheCurrentOneOnce) {
  const BaseContainer& defaults = EnsureTestPatternDefaults();
  struct Case {
    Float labelSize;
    Float labelX;  // 0.08 is the older layout's own position
    Float wantX, wantHeight;
  };
  // The first row keeps the stored height of 0.41 because its label size is the older default. The
  // others derive it from the size: 0.2 x 0.63 = 0.126, and 0.126 x 1920 / 1080 = 0.224.
  const Case cases[] = {
      {0.12, 0.08, defaults.GetFloat(TESTPATTERN_LABEL_X), 0.41},  // default size: 1188 kept
      {0.2, 0.08, defaults.GetFloat(TESTPATTERN_LABEL_X), 0.224},  // 0.2 x 0.63 x 1920 / 1080
      {0.2, 0.3, 0.3, 0.224},                                      // a position of the user's stays
  };
  for (const Case& c : cases) {
    BaseObject* op = AddCustomProjector();
    BaseShader* pattern = OldLayoutCard(op, c.labelSize);
    // Overwrites the position set by OldLayoutCard, so that the last case holds 0.3, a value which
    // the move must not replace with the default.
    pattern->GetDataInstance()->SetFloat(TESTPATTERN_LABEL_X, c.labelX);
    Sync(op);
    const BaseContainer& card = *pattern->GetDataInstance();
    EXPECT_EQ(card.GetInt32(TESTPATTERN_LAYOUT_VERSION), 2);
    EXPECT_NEAR(card.GetFloat(TESTPATTERN_LABEL_X), c.wantX, 1e-9) << c.labelSize << " " << c.labelX;
    EXPECT_NEAR(card.GetFloat(TESTPATTERN_LABEL_HEIGHT), c.wantHeight, 1e-9) << c.labelSize << " " << c.labelX;
    // The line's position and size still hold the older layout's values in every case, so all
    // three are expected to become the defaults.
    for (Int32 id : {TESTPATTERN_LINE_X, TESTPATTERN_LINE_Y, TESTPATTERN_LINE_SIZE}) {
      EXPECT_DOUBLE_EQ(card.GetFloat(id), defaults.GetFloat(id)) << id;
    }
    // Once moved, a card is not moved again, even when it holds the older layout's values.
    pattern->GetDataInstance()->SetFloat(TESTPATTERN_LINE_X, 0.96);
    pattern->GetDataInstance()->SetFloat(TESTPATTERN_LINE_Y, 0.06);
    pattern->GetDataInstance()->SetFloat(TESTPATTERN_LINE_SIZE, 0.05);
    // The version is now 2, so this sync must leave the older numbers alone; judging by the values
    // alone would move the card a second time.
    Sync(op);
    EXPECT_DOUBLE_EQ(card.GetFloat(TESTPATTERN_LINE_X), 0.96);
    EXPECT_DOUBLE_EQ(card.GetFloat(TESTPATTERN_LINE_SIZE), 0.05);
  }
}

TEST_F(TestPatternSyncTest, UpdatesAreSentOnlyAfterAChange) {
  BaseObject* op = AddCustomProjector();
  Sync(op);  // new material: its card holds no version yet and gets 2 without copying anything
  BaseShader* pattern = FindSlideTestPattern(op);
  ASSERT_NE(pattern, nullptr);
  const BaseContainer& card = *pattern->GetDataInstance();
  EXPECT_EQ(card.GetInt32(TESTPATTERN_LAYOUT_VERSION), 2);
  EXPECT_EQ(card.GetData(kOldLabelSize), nullptr);
  EXPECT_DOUBLE_EQ(card.GetFloat(TESTPATTERN_LABEL_X), 0.5);
  // The counts are taken after the first sync, so its own messages don't blur the comparisons that
  // follow.
  const unsigned patternUpdates = Nodes::UpdateMessages(pattern);
  const unsigned materialUpdates = Nodes::UpdateMessages(Slide(op));
  // Guards the equality checks below: a counter that never counted would pass them too.
  EXPECT_GT(patternUpdates, 0u);
  Sync(op);
  // Three separate routes to the card run with nothing changed, and none of them may send a
  // message to the pattern or its material.
  RefreshAllTestPatterns(doc_);
  SyncTestPatternLabel(op);
  EXPECT_EQ(Nodes::UpdateMessages(pattern), patternUpdates);
  EXPECT_EQ(Nodes::UpdateMessages(Slide(op)), materialUpdates);
  op->SetName(String("Renamed"));
  SyncTestPatternLabel(op);  // the label no longer shows the name
  EXPECT_EQ(card.GetString(TESTPATTERN_LABEL_TEXT), String("Renamed"));
  // Exactly one message for the rename: the label text is the only value that differs.
  EXPECT_EQ(Nodes::UpdateMessages(pattern), patternUpdates + 1);
}

TEST_F(TestPatternSyncTest, ASlideWithoutTestPatternIsNamedAndSetUpOnly) {
  BaseObject* op = AddCustomProjector();
  op->SetName(String("Wall"));
  // With a slide file set, the sync puts an image shader in the material instead of a Test
  // Pattern.
  op->GetDataInstance()->SetFilename(PROJECTOR_SLIDE_FILE, Filename("/slides/logo.png"));
  BaseMaterial* material = BaseMaterial::Alloc(Mmaterial);
  material->SetName(String("Diapositive_Matrice_RS"));
  doc_->InsertMaterial(material);
  Sync(op);  // adopts the unowned template material
  ASSERT_EQ(Slide(op), material);
  EXPECT_EQ(material->GetName(), String("Diapositive_Wall"));
  ASSERT_NE(material->GetFirstShader(), nullptr);
  EXPECT_EQ(material->GetFirstShader()->GetName(), String("Slide image"));
  // Walks the whole shader list, since a Test Pattern could also sit behind the image shader.
  for (BaseShader* s = material->GetFirstShader(); s; s = s->GetNext()) EXPECT_FALSE(s->IsInstanceOf(kTestPatternShaderId));
}

TEST_F(TestPatternSyncTest, OffTheMainThreadNothingIsMadeOrWritten) {
  BaseObject* op = AddCustomProjector();
  // Makes the host answer that this is not the main thread, so no real second thread is needed;
  // std::nullopt below takes the forced answer away again.
  Host::SetMainThreadAnswer(false);
  Sync(op);
  RefreshProjectorMaterials(op);
  Host::SetMainThreadAnswer(std::nullopt);
  // The document had no material to begin with, so an empty list shows that neither call made one.
  EXPECT_EQ(doc_->GetFirstMaterial(), nullptr);
}

TEST_F(TestPatternSyncTest, TheDefaultsAreBuiltOnceForConcurrentCallers) {
  // Drops defaults that an earlier test may have built; otherwise the threads would find them
  // ready and no allocation would be counted.
  ReleaseTestPatternDefaults();
  const int before = cinema_test::Faults::Hits("BaseShader.Alloc");
  std::vector<const BaseContainer*> seen(8, nullptr);
  std::vector<std::thread> threads;
  // The vector has its full size beforehand and each thread writes only its own element, so the
  // results need no lock; they are read only after the joins.
  for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = &EnsureTestPatternDefaults(); });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(cinema_test::Faults::Hits("BaseShader.Alloc") - before, 1);
  // A set drops equal pointers, so a size of 1 means that all eight callers got the same
  // container.
  EXPECT_EQ(std::set<const BaseContainer*>(seen.begin(), seen.end()).size(), 1u);
  EXPECT_EQ(seen[0]->GetInt32(TESTPATTERN_WIDTH), 1920);
  EXPECT_EQ(&TestPatternDefaults(), seen[0]);
}

}  // namespace
}  // namespace scene_test
