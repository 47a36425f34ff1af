// The Calculation Block and the throw-ratio scale mounted by the Attribute Manager over the booted
// module: clicks, drags and typed edits post through 'bACT' into the projector, the refreshed block
// shows the projector's new state, the scale edits the throw ratio only in driving mode 2, and a
// selection whose blocks differ takes no input.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cinema/custom_gui.h"
#include "gadget_fixture.h"
#include "host_control.h"
#include "ui/gadgets/am_gadgets.h"

using namespace cinema;
using namespace gadget_test;
using cinema_test::Am;
using cinema_test::AmPost;
using cinema_test::Dialogs;
using cinema_test::Events;
using cinema_test::Host;
using cinema_test::UserAreaOp;
using cinema_test::UserAreas;

namespace {

// Each test builds an evaluated projector, opens it in the simulated Attribute Manager, and sends
// mouse or key events to the user area of a mounted gadget. The results are read from three
// places: the posts the manager recorded, the value the mounted GUI holds, and the projector's own
// container. Events reach a gadget only after Am::Open has mounted it, and a changed projector is
// seen in the gadget after an evaluation and a refresh. The pixel positions passed to the events
// are tied to the gadgets' layout, so moving a control means changing them here.
constexpr Int32 kBlockElement = 2015;
constexpr Int32 kScaleElement = 2017;
constexpr Int32 kDrivingMode = 2001;
constexpr Int32 kImageWidth = 2002;
constexpr Int32 kIlluminance = 2005;
constexpr Int32 kThrowRatio = 2008;

// The helpers turn mounted elements, display lists and GeData into plain values that tests can
// compare. Those that look something up return null, an empty list or defaults on failure, so the
// test reports a failed expectation.
class GadgetsInAm : public BootedGadgetTest {
 protected:
  // An evaluated catalogue projector (zoom lens) in the given driving mode.
  BaseObject* Projector(Int32 mode, double width = 400) {
    BaseObject* op = NewProjector(kModelFull, kLensZoom);
    if (!op) return nullptr;
    Am::Set(op, kDrivingMode, GeData(mode));
    Host::Evaluate(doc_);
    // The width as a person types it into the block (2002 itself follows the requested width).
    const GeData* stored = op->GetDataInstance()->GetData(kBlockElement);
    // Starting from the stored block keeps the fields that the first evaluation filled in; only
    // the requested width is replaced before the block is written back. The second evaluation then
    // carries that width into the projector.
    CalcBlockData block = BlockValue(stored ? *stored : GeData());
    block.targetWidth = width;
    Am::Set(op, kBlockElement, GeData(CUSTOMDATATYPE_CALCBLOCK, block));
    Host::Evaluate(doc_);
    return op;
  }
  // The user area of a mounted element's GUI, or null.
  static GeUserArea* Area(Int32 elementId) {
    iCustomGui* gui = MountedGui(elementId);
    if (!gui) return nullptr;
    const cinema_test::DialogLayout layout = Dialogs::Layout(*gui);
    return layout.gadgets.empty() ? nullptr : layout.gadgets[0].area;
  }
  static std::vector<std::string> Texts(GeUserArea* area) {
    std::vector<std::string> out;
    // The area is painted first so that the display list reflects its present state and not an
    // earlier paint.
    if (!area || !UserAreas::Paint(*area)) return out;
    for (const UserAreaOp& op : UserAreas::DisplayList(*area))
      if (op.kind == "text") out.push_back(op.text);
    return out;
  }
  static bool Has(const std::vector<std::string>& texts, const std::string& t) {
    return std::find(texts.begin(), texts.end(), t) != texts.end();
  }
  // Copies of the values a GeData holds (defaults when it holds none).
  static CalcBlockData BlockValue(const GeData& value) {
    // A value of another type yields null here. The expectation records that as a failure, and the
    // default block lets the caller carry on without dereferencing null.
    const auto* block = static_cast<const CalcBlockData*>(value.GetCustomDataType(CUSTOMDATATYPE_CALCBLOCK));
    EXPECT_NE(block, nullptr);
    return block ? *block : CalcBlockData();
  }
  static ThrowRatioScaleData ScaleValue(const GeData& value) {
    const auto* scale = static_cast<const ThrowRatioScaleData*>(value.GetCustomDataType(CUSTOMDATATYPE_TRSCALE));
    EXPECT_NE(scale, nullptr);
    return scale ? *scale : ThrowRatioScaleData();
  }
  // What a mounted GUI holds.
  static CalcBlockData ShownBlock() { return BlockValue(MountedGui(kBlockElement)->GetData().GetValue()); }
  // The scale must already be mounted, since the GUI pointer is used without a check.
  static ThrowRatioScaleData ShownScale() { return ScaleValue(MountedGui(kScaleElement)->GetData().GetValue()); }
  // Other mounted elements may post too, so tests filter by element before they count posts or
  // look at the last one.
  static std::vector<AmPost> PostsOf(Int32 elementId) {
    std::vector<AmPost> out;
    for (const AmPost& post : Am::Posts())
      if (post.elementId == elementId) out.push_back(post);
    return out;
  }
};

}  // namespace

TEST_F(GadgetsInAm, BlockAndScaleAreMountedWithTheProjectorsValues) {
  BaseObject* op = Projector(1);
  ASSERT_NE(op, nullptr);
  Am::Open({op}, 300);
  iCustomGui* block = MountedGui(kBlockElement);
  iCustomGui* scale = MountedGui(kScaleElement);
  ASSERT_NE(block, nullptr);
  ASSERT_NE(scale, nullptr);
  const CalcBlockData shown = ShownBlock();
  EXPECT_EQ(shown.drivingMode, 1);
  EXPECT_DOUBLE_EQ(shown.targetWidth, 400);
  EXPECT_FALSE(block->GetData().GetTri());
  const ThrowRatioScaleData ruler = ShownScale();
  EXPECT_DOUBLE_EQ(ruler.value, op->GetDataInstance()->GetFloat(kThrowRatio));
  EXPECT_EQ(ruler.editable, 0);
  // The stored width of 400 is drawn in metres with two decimals, hence "4.00 m".
  EXPECT_TRUE(Has(Texts(Area(kBlockElement)), "4.00 m"));
}

TEST_F(GadgetsInAm, ModeClickPostsTheModeIntoTheProjector) {
  BaseObject* op = Projector(1);
  ASSERT_NE(op, nullptr);
  Am::Open({op}, 300);
  GeUserArea* area = Area(kBlockElement);
  ASSERT_NE(area, nullptr);
  // This position hits the control for mode 2. A click is a finished edit, so exactly one post is
  // expected and it is not live.
  EXPECT_TRUE(Events::Click(*area, 188, 10));
  const std::vector<AmPost> posts = PostsOf(kBlockElement);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].nodesSet, 1);
  EXPECT_FALSE(posts[0].live);
  EXPECT_EQ(BlockValue(posts[0].value).drivingMode, 2);
  EXPECT_EQ(op->GetDataInstance()->GetInt32(kDrivingMode), 2);
}

TEST_F(GadgetsInAm, DragPostsLiveValuesThenOneFinalPost) {
  BaseObject* op = Projector(4);
  ASSERT_NE(op, nullptr);
  Am::Open({op}, 300);
  GeUserArea* area = Area(kBlockElement);
  ASSERT_NE(area, nullptr);
  // The starting value is read before the drag, because the posts change the block and the
  // projector.
  const double before = ShownBlock().targetIlluminance;
  // The pointer moves 20 pixels in total, from 250 to 270, and the value rises by 100, which is 5
  // per pixel. In mode 4 this row edits the illuminance, while in mode 1 the same position edits
  // the width.
  EXPECT_TRUE(Events::Drag(*area, 250, 40, {{260, 40}, {270, 40}}));
  const std::vector<AmPost> posts = PostsOf(kBlockElement);
  ASSERT_GE(posts.size(), 2u);
  // Writing the bound as i + 1 < size leaves out the last post, which is the final one, and cannot
  // wrap below zero on an unsigned size.
  for (size_t i = 0; i + 1 < posts.size(); ++i) EXPECT_TRUE(posts[i].live) << i;
  EXPECT_FALSE(posts.back().live);
  for (const AmPost& post : posts) EXPECT_EQ(post.nodesSet, 1);
  const double dragged = BlockValue(posts.back().value).targetIlluminance;
  EXPECT_DOUBLE_EQ(dragged, before + 100);
  EXPECT_DOUBLE_EQ(op->GetDataInstance()->GetFloat(kIlluminance), dragged);
}

TEST_F(GadgetsInAm, TypedWidthReaches2002AndTheRefreshedBlockShowsIt) {
  BaseObject* op = Projector(1);
  ASSERT_NE(op, nullptr);
  Am::Open({op}, 300);
  GeUserArea* area = Area(kBlockElement);
  ASSERT_NE(area, nullptr);
  EXPECT_TRUE(Events::Click(*area, 250, 40, {.doubleClick = true}));
  // Ctrl+A selects the text already in the field, so the typed digits replace it. Without it they
  // could be added to the old width.
  Events::Key(*area, 'a', QCTRL, "a");
  Events::Type(*area, "4.5");
  EXPECT_TRUE(Events::Key(*area, KEY_ENTER));
  const std::vector<AmPost> posts = PostsOf(kBlockElement);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].nodesSet, 1);
  // The field takes metres and the parameter holds hundredths of them: 4.5 becomes 450.
  EXPECT_DOUBLE_EQ(op->GetDataInstance()->GetFloat(kImageWidth), 450);
  // The projector must be evaluated before the refresh, otherwise the block would be reloaded from
  // values that do not yet include the edit. Afterwards both the requested and the resulting width
  // read 450.
  Host::Evaluate(doc_);
  EXPECT_EQ(Am::Refresh(), static_cast<int>(Am::Mounted().size()));
  const CalcBlockData shown = ShownBlock();
  EXPECT_DOUBLE_EQ(shown.targetWidth, 450);
  EXPECT_DOUBLE_EQ(shown.width, 450);
  EXPECT_TRUE(Has(Texts(area), "4.50 m"));
}

TEST_F(GadgetsInAm, ScaleDragChangesTheThrowRatioOnlyInModeTwo) {
  for (Int32 mode : {1, 2, 3, 4}) {
    BaseObject* op = Projector(mode);
    ASSERT_NE(op, nullptr);
    Am::Open({op});
    GeUserArea* area = Area(kScaleElement);
    ASSERT_NE(area, nullptr);
    const double before = op->GetDataInstance()->GetFloat(kThrowRatio);
    const ThrowRatioScaleData ruler = ShownScale();
    EXPECT_EQ(ruler.editable, mode == 2 ? 1 : 0);
    // The return value tells whether the gadget took the drag, so modes 1, 3 and 4 must refuse it
    // outright and not merely leave the value alone.
    EXPECT_EQ(Events::Drag(*area, 10, 40, {{75, 40}, {140, 40}}), mode == 2) << mode;
    const std::vector<AmPost> posts = PostsOf(kScaleElement);
    if (mode == 2) {
      ASSERT_FALSE(posts.empty());
      EXPECT_FALSE(posts.back().live);
      const double picked = ScaleValue(posts.back().value).value;
      EXPECT_NEAR(picked, ruler.scaleMax, 1e-9);
      // This guards against an empty pass: had the ratio already been at the ruler's maximum, the
      // equality below would prove nothing.
      EXPECT_NE(picked, before);
      EXPECT_DOUBLE_EQ(op->GetDataInstance()->GetFloat(kThrowRatio), picked);
    } else {
      EXPECT_TRUE(posts.empty()) << mode;
      EXPECT_DOUBLE_EQ(op->GetDataInstance()->GetFloat(kThrowRatio), before) << mode;
    }
    Am::Close();
    // Clearing the selection keeps this mode's projector from still being active when the next one
    // is built.
    doc_->SetActiveObject(nullptr, SELECTION_NEW);
  }
}

TEST_F(GadgetsInAm, DifferingBlocksShowOneLineAndTakeNoInput) {
  // Both projectors share mode 1 and differ only in width, which is enough to make the block's
  // value mixed.
  BaseObject* narrow = Projector(1, 300);
  BaseObject* wide = Projector(1, 500);
  ASSERT_TRUE(narrow && wide);
  Am::Open({narrow, wide}, 300);
  iCustomGui* block = MountedGui(kBlockElement);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(block->GetData().GetTri());
  GeUserArea* area = Area(kBlockElement);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(Texts(area), std::vector<std::string>{"Selection differs"});
  // These are the same positions that switch the mode, open the text field and drag a value in the
  // other tests, so a refusal here comes from the mixed selection and not from missing a control.
  EXPECT_FALSE(Events::Click(*area, 188, 10));
  EXPECT_FALSE(Events::Click(*area, 250, 40, {.doubleClick = true}));
  EXPECT_FALSE(Events::Drag(*area, 250, 40, {{270, 40}}));
  EXPECT_TRUE(PostsOf(kBlockElement).empty());
  EXPECT_DOUBLE_EQ(narrow->GetDataInstance()->GetFloat(kImageWidth), 300);
  EXPECT_DOUBLE_EQ(wide->GetDataInstance()->GetFloat(kImageWidth), 500);
}
