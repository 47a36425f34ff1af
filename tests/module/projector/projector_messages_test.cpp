// The projector's messages, scripted as the host sends them: Attribute-Manager edits (set, then
// message 19), button presses, creation, document messages, drag start and end, the camera query
// and the configuration panel's "applied" message.
#include <gtest/gtest.h>

#include <clocale>

#include "comma_locale.h"
#include "host_control.h"
#include "projector/pivot_handles.h"
#include "projector/projector_generator.h"
#include "projector/projector_messages.h"
#include "projector/projector_params.h"
#include "projector/test_pattern_proxies.h"
#include "projector_fixture.h"
#include "ui/panel/config_panel.h"
#include "shader/test_pattern_ids.h"
#include "shader/testpattern_shader.h"
#include "ui/gadgets/am_gadgets.h"

using namespace cinema;
using cinema_test::Am;
using cinema_test::Host;

namespace {

// Scripts one projector object through host-style edits, button presses and messages, then checks
// what its handlers leave in the parameter container, the generator and the slide's shader. Many
// tests first write values straight into the container, which sends no message, and then send one
// edit or message so that its effect stands alone. SetUp registers the gadgets and the pattern
// shader and makes doc_ the active document before a projector is built. Timers, input state and
// object caches come from the simulated host, so time passes when a test advances it.
constexpr Int32 kOwnSwitches[] = {4001, 4006, 4003, 4005, 4002, 4009, 4004, 4011};

class ProjectorMessagesTest : public projector_test::ProjectorTest {
 protected:
  // The base fixture comes first, then the registrations, because shaders of the pattern type are
  // allocated later by id. A failed ASSERT here ends SetUp and the test body does not run.
  void SetUp() override {
    ProjectorTest::SetUp();
    ASSERT_TRUE(RegisterAmGadgets());
    ASSERT_TRUE(RegisterTestPatternShader());
    doc_ = BaseDocument::Alloc();
    InsertBaseDocument(doc_);
    SetActiveDocument(doc_);
  }
  // The projector goes into doc_, the active document, so the slide materials it links to and the
  // object itself share one document.
  BaseObject* DocumentProjector() {
    BaseObject* op = BaseObject::Alloc(kProjectorId);
    doc_->InsertObject(op);
    return op;
  }
  // A slide material whose first shader is a Test Pattern.
  BaseShader* AddSlidePattern(BaseObject* op) {
    // The link is written straight into the container, with no edit message, so the slide is in
    // place before the handlers under test run. The returned shader lets a test read pattern
    // values directly, past the projector's proxy parameters.
    BaseMaterial* material = BaseMaterial::Alloc(Mmaterial);
    doc_->InsertMaterial(material);
    BaseShader* pattern = BaseShader::Alloc(kTestPatternShaderId);
    material->InsertShader(pattern);
    op->GetDataInstance()->SetLink(PROJECTOR_SLIDE_MATERIAL, material);
    return pattern;
  }
  // The total is checked on each call as well: 16 switches, however many of them are on. A wrong
  // total is reported but the count is still returned, so the caller's own check also runs.
  static Int32 Drawn(BaseObject* op) {
    Int32 count = 0, total = 0;
    CountDrawnOverlays(op, count, total);
    EXPECT_EQ(total, 16);
    return count;
  }
  // A catalogue projector of the sample catalogue with a second model to change to.
  bool TwoCatalogueModels(Int32& first, Int32& firstLens, Int32& second) {
    // The catalogue has to be installed before it is read. The predicate accepts any lens, so the
    // first model is simply the first one found that has a lens.
    InstallCatalogue();
    const auto db = ReadCatalogue();
    if (!projector_test::FindProjectorLens(*db, [](const auto&, const auto&) { return true; }, first, firstLens)) return false;
    for (const auto& relation : db->GetRelations()) {
      // The second model needs a relation with a positive minimum ratio, so a change to it has a
      // lens with a throw range to take. If no other model qualifies, the result is false and the
      // caller's ASSERT stops the test.
      if (relation.IdProjector != first && relation.CommercialRatioMin > 0) {
        second = relation.IdProjector;
        return true;
      }
    }
    return false;
  }
  BaseDocument* doc_ = nullptr;
};

// Input mode 1 makes the image width the driving value. A throw distance typed in that mode must
// stay as typed, 777, and must not send a recalculation back into the width or other derived
// values.
TEST_F(ProjectorMessagesTest, EditOfAValueThatDoesNotDriveChangesOnlyItself) {
  BaseObject* op = DocumentProjector();
  BaseContainer* data = op->GetDataInstance();
  data->SetInt32(PROJECTOR_INPUT_MODE, 1);
  Am::Set(op, PROJECTOR_IMAGE_WIDTH, GeData(400.0));  // the width drives: derived values follow
  // This has to be a copy, since data points at the live container. It is taken after the width
  // edit, so the derived values have settled and are not mistaken for effects of the distance
  // edit.
  const BaseContainer before = *data;
  ASSERT_TRUE(Am::Set(op, PROJECTOR_THROW_DISTANCE, GeData(777.0)));
  EXPECT_DOUBLE_EQ(data->GetFloat(PROJECTOR_THROW_DISTANCE), 777);
  // Comparing whole containers catches a stray write to any key, not just to the ones this test
  // thinks of.
  BaseContainer expected = before;
  expected.SetFloat(PROJECTOR_THROW_DISTANCE, 777.0);
  EXPECT_TRUE(*data == expected);
}

// The button shows everything only when nothing is drawn; otherwise it hides everything. From 0 it
// gives 16, and from 15, after one switch is turned off, it gives 0 rather than 16.
TEST_F(ProjectorMessagesTest, ShowOrHideAllSwitchesAllSixteen) {
  BaseObject* op = DocumentProjector();
  AddSlidePattern(op);
  BaseContainer* data = op->GetDataInstance();
  // The projector's own switches are plain container values. The second list goes through
  // SetParameter, so that ids standing for pattern switches reach the slide's shader instead of
  // staying in the projector's container.
  for (Int32 id : kOwnSwitches) data->SetBool(id, false);
  for (Int32 id : OverlayToggleIds) op->SetParameter(DescID(id), GeData(false));
  ASSERT_EQ(Drawn(op), 0);
  Am::Press(op, PROJECTOR_TOGGLE_OVERLAYS);
  EXPECT_EQ(Drawn(op), 16);
  op->SetParameter(DescID(OverlayToggleIds[3]), GeData(false));  // any one off is not "none on"
  Am::Press(op, PROJECTOR_TOGGLE_OVERLAYS);
  EXPECT_EQ(Drawn(op), 0);
}

// Reset has to undo the colour, the image plane and the pattern values, yet leave the lens lock
// on, because the lock belongs to the lens choice and not to the overlays.
TEST_F(ProjectorMessagesTest, ResetOverlaysKeepsTheLensLockAndRestoresThePatternDefaults) {
  BaseObject* op = DocumentProjector();
  BaseShader* pattern = AddSlidePattern(op);
  BaseContainer* data = op->GetDataInstance();
  data->SetBool(PROJECTOR_LENS_LOCKED, true);
  data->SetVector(PROJECTOR_COLOUR, Vector(1, 0, 0));
  data->SetBool(PROJECTOR_SHOW_IMAGE_PLANE, true);
  // Integer values are moved one away from their default, so the reset has something to undo.
  // Values of other types stay as they are and are just compared afterwards.
  for (Int32 id : OverlayResetIds) {
    const GeData* value = TestPatternDefaults().GetData(id - kTestPatternProxyOffset);
    if (value && value->GetType() == DA_LONG) op->SetParameter(DescID(id), GeData(Int32(value->GetInt32() + 1)));
  }
  Am::Press(op, PROJECTOR_RESET_OVERLAYS);
  EXPECT_TRUE(data->GetBool(PROJECTOR_LENS_LOCKED));
  EXPECT_EQ(data->GetVector(PROJECTOR_COLOUR), Vector(1, 1, 1));
  EXPECT_FALSE(data->GetBool(PROJECTOR_SHOW_IMAGE_PLANE));
  // The colour is white again after the reset, so the display colour mode must have gone back to 0
  // with it.
  EXPECT_EQ(data->GetInt32(kDisplayColourMode), 0);
  for (Int32 id : OverlayResetIds) {
    const GeData* value = TestPatternDefaults().GetData(id - kTestPatternProxyOffset);
    // A proxy id minus the offset is the shader's own id. The value is read from the shader
    // itself, so a reset that changed only the projector's side would fail here. Ids without a
    // default are skipped.
    const GeData* now = pattern->GetDataInstance()->GetData(id - kTestPatternProxyOffset);
    if (value) {
      EXPECT_TRUE(now && *now == *value) << id;
    }
  }
}

// Blue at 0.998 is already enough to count as a colour: the mode becomes 1 and the exact vector is
// stored. Pure white sets the mode back to 0.
TEST_F(ProjectorMessagesTest, AColourOtherThanWhiteBecomesTheDisplayColour) {
  BaseObject* op = DocumentProjector();
  BaseContainer* data = op->GetDataInstance();
  Am::Set(op, PROJECTOR_COLOUR, GeData(Vector(1, 1, 0.998)));
  EXPECT_EQ(data->GetInt32(kDisplayColourMode), 1);
  EXPECT_EQ(data->GetVector(kDisplayColour), Vector(1, 1, 0.998));
  // The colour change must also clear the ready flag of the body materials, or the body would keep
  // its previous look.
  EXPECT_FALSE(ProjectorGenerator::From(op)->AreBodyMaterialsReady());
  const BaseShader* pattern = FindSlideTestPattern(op);  // the slide follows the colour
  ASSERT_NE(pattern, nullptr);
  EXPECT_EQ(pattern->GetDataInstance()->GetVector(TESTPATTERN_BACKGROUND), Vector(1, 1, 0.998));
  Am::Set(op, PROJECTOR_COLOUR, GeData(Vector(1, 1, 1)));
  EXPECT_EQ(data->GetInt32(kDisplayColourMode), 0);
  // The pointer was taken before the second edit, so that edit has to update the existing shader
  // in place rather than replace it.
  EXPECT_EQ(pattern->GetDataInstance()->GetVector(TESTPATTERN_BACKGROUND), Vector(1, 1, 1));
}

// The old model's lens, frame choice 1005 and pixel shift are written directly, and then only the
// model id is sent as an edit. What changes afterwards therefore comes from the handler for that
// one id.
TEST_F(ProjectorMessagesTest, ChoosingAnotherModelTakesItsLensAndDropsTheOldFrameAndPixelShift) {
  Int32 first = 0, firstLens = 0, second = 0;
  ASSERT_TRUE(TwoCatalogueModels(first, firstLens, second));
  BaseObject* op = DocumentProjector();
  BaseContainer* data = op->GetDataInstance();
  data->SetInt32(PROJECTOR_CUSTOM_MODE, 0);
  data->SetInt32(PROJECTOR_CATALOGUE_ID, first);
  data->SetInt32(PROJECTOR_LENS_ID, firstLens);
  data->SetInt32(PROJECTOR_FRAME_CHOICE, 1005);
  data->SetBool(PROJECTOR_USE_XPR, true);
  ASSERT_TRUE(Am::Set(op, PROJECTOR_CATALOGUE_ID, GeData(second)));
  // The record is fetched after the edit, so it describes the second model. The stored lens id
  // must equal the lens the record resolved to, or the object would keep a lens of the first
  // model.
  const std::shared_ptr<const ModelRecord> modelData = ProjectorGenerator::From(op)->GetModelRecord(op);
  ASSERT_TRUE(modelData && modelData->valid && modelData->lensValid);
  EXPECT_EQ(data->GetInt32(PROJECTOR_FRAME_CHOICE), 0);
  EXPECT_FALSE(data->GetBool(PROJECTOR_USE_XPR));
  EXPECT_EQ(data->GetInt32(PROJECTOR_LENS_ID), modelData->lensId);
  EXPECT_NE(op->GetName().ToUtf8(), "");  // named after the new choice
}

// Unlike an edit, the container already holds the new model when this message arrives. The handler
// learns of the change by comparing it with the previous container passed as message data, so the
// stale firstLens is replaced.
TEST_F(ProjectorMessagesTest, ConfigurationAppliedWithANewModelTakesItsLens) {
  Int32 first = 0, firstLens = 0, second = 0;
  ASSERT_TRUE(TwoCatalogueModels(first, firstLens, second));
  BaseObject* op = DocumentProjector();
  BaseContainer* data = op->GetDataInstance();
  data->SetInt32(PROJECTOR_CUSTOM_MODE, 0);
  data->SetInt32(PROJECTOR_CATALOGUE_ID, second);
  data->SetInt32(PROJECTOR_LENS_ID, firstLens);
  BaseContainer previous;
  previous.SetInt32(PROJECTOR_CATALOGUE_ID, first);
  // The dirty count is read before the message, because the test needs proof that the message
  // itself asks for a rebuild of the generated geometry.
  const UInt32 cacheDirty = op->GetDirty(DIRTYFLAGS_CACHE);
  EXPECT_TRUE(op->Message(MSG_PROJECTOR_CONFIG_APPLIED, &previous));
  const std::shared_ptr<const ModelRecord> modelData = ProjectorGenerator::From(op)->GetModelRecord(op);
  ASSERT_TRUE(modelData && modelData->valid);
  EXPECT_EQ(data->GetInt32(PROJECTOR_LENS_ID), modelData->lensId);
  EXPECT_NE(op->GetDirty(DIRTYFLAGS_CACHE), cacheDirty);
}

// Thirty edits come 100 ms apart, and the casing may not be taken over in between, because a new
// edit restarts the wait. The last width is 80 + 29 = 109, the value that must be stored in the
// end.
TEST_F(ProjectorMessagesTest, CasingEditsSettleOnceAfterTheyPause) {
  BaseObject* op = DocumentProjector();
  for (int i = 0; i < 30; ++i) {
    Am::Set(op, PROJECTOR_CUSTOM_BODY_WIDTH, GeData(80.0 + i));
    Host::Advance(100);
  }
  const BaseContainer* data = op->GetDataInstance();
  EXPECT_FALSE(data->GetBool(PROJECTOR_CASING_ASSIGNED));  // still editing 100 ms ago
  // The loop has already let 100 ms pass since the last edit, so this reaches 514 ms, which is
  // still too early. The next 2 ms are enough.
  Host::Advance(414);
  EXPECT_FALSE(data->GetBool(PROJECTOR_CASING_ASSIGNED));
  Host::Advance(2);  // 515 ms after the last edit
  EXPECT_TRUE(data->GetBool(PROJECTOR_CASING_ASSIGNED));
  EXPECT_DOUBLE_EQ(data->GetVector(PROJECTOR_CASING_BODY).x, 109);
  // No timer may be left over: one left by an earlier edit would fire later and settle the casing
  // a second time.
  EXPECT_EQ(Host::PendingTimers(), 0);
}

// The default body is 80 wide and 40 high, so a requested diameter of 100 is cut to min(80, 40) =
// 40.
TEST_F(ProjectorMessagesTest, TheLensNeverOutgrowsTheSmallerBodySide) {
  BaseObject* op = DocumentProjector();
  Am::Set(op, PROJECTOR_CUSTOM_LENS_DIAMETER, GeData(100.0));
  EXPECT_DOUBLE_EQ(op->GetDataInstance()->GetFloat(PROJECTOR_CUSTOM_LENS_DIAMETER), 40);
}

// The frame width is 1.2 times the body width: 80 gives 96, and 160 gives 192. The fitted box
// remembers the body's width, height and depth that the frame was sized from.
TEST_F(ProjectorMessagesTest, ACustomFrameIsSizedFromTheBodyAndFollowsIt) {
  BaseObject* op = DocumentProjector();
  BaseContainer* data = op->GetDataInstance();
  Am::Set(op, PROJECTOR_FRAME_CHOICE, GeData(Int32(1)));
  EXPECT_DOUBLE_EQ(data->GetFloat(PROJECTOR_CUSTOM_FRAME_WIDTH), 96);
  EXPECT_EQ(data->GetVector(PROJECTOR_FRAME_FITTED_BOX), Vector(80, 40, 110));
  Am::Set(op, PROJECTOR_CUSTOM_BODY_WIDTH, GeData(160.0));
  EXPECT_DOUBLE_EQ(data->GetFloat(PROJECTOR_CUSTOM_FRAME_WIDTH), 192);
}

TEST_F(ProjectorMessagesTest, GapWarningWritesMetresInTheCLocale) {
  std::string text;
  {
    // The text is built while the comma locale is active, where plain number formatting would
    // write 0,125. The scope ends before the checks, so the locale is restored even if they fail.
    locale_test::ScopedCommaLocale comma;
    ASSERT_TRUE(comma.Active()) << comma.Why();
    text = GapWarningText(12.5).ToUtf8();
  }
  // The gap goes in as 12.5 and comes out divided by 100, as 0.125 m. An rfind from position 0
  // that returns 0 means the text starts with this phrase.
  EXPECT_EQ(text.rfind("Horizontal gap limited to 0.125 m: with a wider gap", 0), 0u) << text;
  EXPECT_NE(text.find("\n\nThe projectors stay parallel"), std::string::npos);
}

TEST_F(ProjectorMessagesTest, DragStartRecordsShiftAndItsStartValues) {
  BaseObject* op = DocumentProjector();
  ProjectorGenerator* generator = ProjectorGenerator::From(op);
  op->GetDataInstance()->SetFloat(PROJECTOR_IMAGE_WIDTH, 300);
  op->GetDataInstance()->SetFloat(PROJECTOR_THROW_RATIO, 1.5);
  cinema_test::Input::SetQualifiers(QSHIFT);
  op->Message(MSG_EDIT_HANDLE_START);
  EXPECT_TRUE(generator->HandleDrag().shiftHeld);
  EXPECT_DOUBLE_EQ(generator->HandleDrag().startWidth, 300);
  // The start distance is worked out as width times throw ratio, 300 * 1.5 = 450, and does not
  // come from the stored throw distance.
  EXPECT_DOUBLE_EQ(generator->HandleDrag().startDistance, 450);
  // The previous start left shiftHeld true, so a failed read has to write false and not merely
  // leave the old value.
  cinema_test::Faults::Arm("Input.Read");
  op->Message(MSG_EDIT_HANDLE_START);
  EXPECT_FALSE(generator->HandleDrag().shiftHeld);  // a failing read counts as not held
}

// Handles 8 and 9 are dropped without storing, 3 and 5 are dropped and stored, and 1 stays active.
// A dropped handle falls back to 2 when the pivot is anchored and to 0 when it is not.
TEST_F(ProjectorMessagesTest, DragEndReturnsTransientHandlesAndStoresThePivot) {
  BaseObject* op = DocumentProjector();
  ProjectorGenerator* generator = ProjectorGenerator::From(op);
  struct Case { Int32 handle; Bool anchored; Int32 after; Bool stored; };
  const Case cases[] = {{8, false, 0, false}, {9, true, 2, false}, {3, false, 0, true}, {5, true, 2, true}, {1, false, 1, false}};
  for (const Case& c : cases) {
    // The cases share one projector, so the stored container is removed first. Otherwise the pivot
    // stored for handle 3 would still be found in the later case that must not store it.
    op->GetDataInstance()->RemoveData(kPivotStateContainerId);
    generator->StorePivot(Vector(), c.anchored, Vector());
    generator->StoreActiveHandle(c.handle);
    op->Message(MSG_DESCRIPTION_USERINTERACTION_END);
    EXPECT_EQ(generator->GetActiveHandle(), c.after) << c.handle;
    EXPECT_EQ(op->GetDataInstance()->GetData(kPivotStateContainerId) != nullptr, c.stored) << c.handle;
  }
}

// The label text is copied from the object's name when a message arrives, not when the name
// changes. The rename to "Stage left" therefore shows up only after a document message about this
// object.
TEST_F(ProjectorMessagesTest, CreationAndDocumentMessagesGiveTheProtectionTag) {
  BaseObject* op = DocumentProjector();
  op->SetName(String("Left"));
  op->Message(MSG_MENUPREPARE, doc_);
  ASSERT_NE(op->GetTag(Tprotection), nullptr);
  const BaseShader* pattern = FindSlideTestPattern(op);  // the slide is made and labelled
  ASSERT_NE(pattern, nullptr);
  EXPECT_EQ(pattern->GetDataInstance()->GetString(TESTPATTERN_LABEL_TEXT), String("Left"));
  op->SetName(String("Stage left"));
  BaseObject* other = DocumentProjector();
  DocumentInfoData info{MSG_DOCUMENTINFO_TYPE_RESET, doc_, other};
  op->Message(MSG_DOCUMENTINFO, &info);
  EXPECT_EQ(pattern->GetDataInstance()->GetString(TESTPATTERN_LABEL_TEXT), String("Left"));  // about another object
  info.object = op;
  const UInt32 dirty = op->GetDirty(DIRTYFLAGS_DATA);
  op->Message(MSG_DOCUMENTINFO, &info);
  EXPECT_EQ(pattern->GetDataInstance()->GetString(TESTPATTERN_LABEL_TEXT), String("Stage left"));
  EXPECT_NE(op->GetDirty(DIRTYFLAGS_DATA), dirty);
  // Index 1 asks for a second tag. Creation and two document messages have run by now, so the
  // handlers must look for an existing tag before adding one.
  EXPECT_EQ(op->GetTag(Tprotection, 1), nullptr);
}

// Without a built cache there is no camera to give, and the slot stays null. Afterwards the camera
// sits one level below the cache root, so the handler has to search the hierarchy and may not
// answer with the root.
TEST_F(ProjectorMessagesTest, CameraQueryAnswersTheGeneratedProjectorCamera) {
  BaseObject* op = DocumentProjector();
  CameraObjectSlot slot;
  op->Message(MSG_GET_CAMERA_OBJECT, &slot);
  EXPECT_EQ(slot.camera, nullptr);
  BaseObject* root = BaseObject::Alloc(5140);
  BaseObject* camera = BaseObject::Alloc(5103);
  camera->SetName(String("ProjectorCamera"));
  camera->InsertUnder(root);
  cinema_test::Nodes::SetCache(op, root);
  op->Message(MSG_GET_CAMERA_OBJECT, &slot);
  EXPECT_EQ(slot.camera, camera);
}

TEST_F(ProjectorMessagesTest, ConfigButtonOpensThePanel) {
  BaseObject* op = DocumentProjector();
  Am::Press(op, PROJECTOR_OPEN_CONFIG);
  EXPECT_TRUE(ConfigPanel().IsOpen());
  EXPECT_EQ(ConfigPanel().BoundProjector(), op);
  // The panel outlives this test, so it is closed and unbound here. Otherwise it would keep a
  // pointer to a projector that belongs to this test alone.
  ConfigPanel().Close();
  ConfigPanel().BindProjector(nullptr);
}

}  // namespace
