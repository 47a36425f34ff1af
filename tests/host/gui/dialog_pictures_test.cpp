// Dialog pictures: every gadget kind drawn in the light and the dark theme from the dialog's gadget
// tree, areas showing their latest paint, scroll groups clipping their content, layout boxes with
// ids on request, and a record-only mode that draws nothing. The pictures people look at are
// written to <build>/test-output/dialogs/.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "area_control.h"
#include "filtered_list_dialog.h"
#include "host_control.h"
#include "modal_control.h"
#include "panel_shaped_dialogs.h"

using namespace cinema;
using cinema_test::DialogPictures;
using cinema_test::Dialogs;
using cinema_test::GadgetNode;
using cinema_test::Gui;
using cinema_test::GuiTheme;
using cinema_test::Host;
using cinema_test::UserAreas;

namespace {

// Creates the folder when needed, so callers can write at once. Files from earlier runs stay
// there, so a test that checks whether a file exists removes it first.
std::string OutputPath(const std::string& name) {
  const std::filesystem::path dir = std::filesystem::path(KESTROVE_TEST_OUTPUT_DIR) / "dialogs";
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

// An area painting a red square with a blue disc in it.
class SwatchArea : public GeUserArea {
 public:
  // Fills from the area's own origin to x2, y2 and centres the disc, so the corner pixel is red
  // and the middle one blue. The picture test samples both, which exposes a shifted or stale copy.
  void DrawMsg(Int32, Int32, Int32 x2, Int32 y2, const BaseContainer&) override {
    DrawSetPen(Vector(0.8, 0.1, 0.1));
    DrawRectangle(0, 0, x2, y2);
    DrawSetPen(Vector(0.1, 0.2, 0.9));
    DrawEllipseFill(x2 / 2.0, y2 / 2.0, 20, 20);
  }
};

// A flat list of named rows for the tree view; row 1 selected.
class NameRows : public TreeViewFunctions {
 public:
  explicit NameRows(std::vector<std::string> names) : names_(std::move(names)) {}
  // A row's handle is the address of its string in names_. An empty list gives null, so the walk
  // ends before it starts.
  void* GetFirst(void*, void*) override { return names_.empty() ? nullptr : &names_[0]; }
  void* GetDown(void*, void*, void*) override { return nullptr; }
  // Turns the handle back into an index by pointer subtraction and adds one. With six names, the
  // last row has index 5, so i is 6 and null ends the list.
  void* GetNext(void*, void*, void* obj) override {
    const size_t i = static_cast<std::string*>(obj) - names_.data() + 1;
    return i < names_.size() ? &names_[i] : nullptr;
  }
  // The index is unchecked, so the list needs at least two names.
  Bool IsSelected(void*, void*, void* obj) override { return obj == &names_[1]; }
  String GetName(void*, void*, void* obj) override { return String(*static_cast<std::string*>(obj)); }
  Int64 GetId(void*, void*, void* obj) override { return static_cast<std::string*>(obj) - names_.data(); }

 private:
  // Must not grow or shrink once the tree view has handles, because moving the strings would leave
  // those pointers dangling.
  std::vector<std::string> names_;
};

// Ids count up from each base: kButton is 110, kTree 202, kScrolled 301. The scrolled lines use
// kScrolled + 1 to kScrolled + 8 (302 to 309), so an enumerator added after kScrolled would
// collide with them.
enum : Int32 {
  kGadgets = 100, kLeftText, kRightText, kCombo, kEdit, kNumber, kArrows, kSlider, kChecked, kDisabledCheck,
  kButton, kDisabledText,
  kViews = 200, kSwatch, kTree,
  kScroll = 300, kScrolled,
};

// One dialog holding every gadget kind the layout knows.
class GalleryDialog : public GeDialog {
 public:
  GalleryDialog() : rows_({"Alpha", "Beta (selected)", "Gamma", "Delta", "Epsilon", "Zeta"}) {}
  Bool CreateLayout() override {
    SetTitle(String("Gallery"));
    // Set before the first GroupBegin, so it is the margin of the dialog itself. The background
    // check at pixel (2, 2) relies on this margin staying empty.
    GroupBorderSpace(10, 10, 10, 10);
    GroupBegin(kGadgets, BFH_SCALEFIT, 2, 0, String("Gadgets"));
    GroupBorder(BORDER_GROUP_IN);
    GroupBorderSpace(8, 4, 8, 8);
    AddStaticText(kLeftText, BFH_LEFT, 0, 0, String("Left text"));
    AddStaticText(kRightText, BFH_RIGHT | BFH_SCALE, 0, 0, String("Right text"));
    AddComboBox(kCombo, BFH_SCALEFIT);
    AddChild(kCombo, 1, String("First child"));
    AddChild(kCombo, 2, String("Second child"));
    AddEditText(kEdit, BFH_SCALEFIT);
    AddEditNumber(kNumber, BFH_SCALEFIT);
    AddEditNumberArrows(kArrows, BFH_SCALEFIT);
    AddSlider(kSlider, BFH_SCALEFIT);
    AddCheckbox(kChecked, BFH_LEFT, 0, 0, String("Checked"));
    AddCheckbox(kDisabledCheck, BFH_LEFT, 0, 0, String("Disabled box"));
    AddButton(kButton, BFH_SCALEFIT, 0, 0, String("Button"));
    AddStaticText(kDisabledText, BFH_LEFT, 0, 0, String("Disabled text"));
    GroupEnd();
    AddSeparatorH(0, BFH_SCALEFIT);
    GroupBegin(kViews, BFH_SCALEFIT | BFV_SCALEFIT, 2, 0);
    AddUserArea(kSwatch, BFH_SCALEFIT | BFV_SCALEFIT, 120, 90);
    // The gadget must already exist, as the area is attached to it by id.
    AttachUserArea(swatch, kSwatch);
    BaseContainer settings;
    settings.SetInt32(TREEVIEW_BORDER, 1);
    settings.SetBool(TREEVIEW_ALTERNATE_BG, true);
    // The dialog keeps a plain pointer and does not free it. It may be null, which is why
    // InitValues and PaintAreas test it first.
    tree = static_cast<TreeViewCustomGui*>(
        AddCustomGui(kTree, CUSTOMGUI_TREEVIEW, String(), BFH_SCALEFIT | BFV_SCALEFIT, 160, 90, settings));
    GroupEnd();
    // Only 60 pixels high and not scaling vertically, so the eight lines overflow it; the clipping
    // test needs that overflow.
    ScrollGroupBegin(kScroll, BFH_SCALEFIT, 0, 0, 60);
    GroupBegin(kScrolled, BFH_SCALEFIT, 1, 0);
    for (Int32 i = 1; i <= 8; ++i) AddStaticText(kScrolled + i, BFH_LEFT, 0, 0, String("Scrolled line " + std::to_string(i)));
    GroupEnd();
    GroupEnd();
    return true;
  }
  // Runs after CreateLayout, since values can only be set on gadgets that exist. The drawing tests
  // depend on this state: kEdit has the focus, kNumber does not, and kDisabledText is disabled.
  Bool InitValues() override {
    if (!GeDialog::InitValues()) return false;
    SetInt32(kCombo, 2);
    SetString(kEdit, String("Edit me"));
    SetInt32(kNumber, 42);
    // Arguments after the value are minimum, maximum and step: 3.5 in the range 0 to 10, moving by
    // 0.5.
    SetFloat(kArrows, 3.5, 0, 10, 0.5);
    SetInt32(kSlider, 30, 0, 100);
    SetBool(kChecked, true);
    Enable(kDisabledCheck, false);
    Enable(kDisabledText, false);
    Activate(kEdit);
    // One column with id 1 shows the tree. The root and user data are null because NameRows
    // ignores both, while rows_ is passed by address and has to outlive the tree's use of it.
    if (tree) {
      BaseContainer layout;
      layout.SetInt32(1, LV_TREE);
      tree->SetLayout(1, layout);
      tree->SetRoot(nullptr, &rows_, nullptr);
    }
    return true;
  }
  SwatchArea swatch;
  // Null until CreateLayout has run.
  TreeViewCustomGui* tree = nullptr;

 private:
  NameRows rows_;
};

// Wider than the UInt16 values GetPixel writes, so bitmap, theme and area colours compare as one
// type. Only equality is defined, so tests write inequality as EXPECT_FALSE(a == b).
struct Pixel {
  Int32 r = 0, g = 0, b = 0;
  bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b; }
};

// x and y are picture coordinates, which are also the dialog's layout coordinates.
Pixel At(const BaseBitmap* picture, Int32 x, Int32 y) {
  UInt16 r = 0, g = 0, b = 0;
  picture->GetPixel(x, y, &r, &g, &b);
  return {r, g, b};
}

// Rounds each channel from 0..1 to 0..255, so 0.5 gives 128 where truncation would give 127. Tests
// compare exactly, so one step off would fail them.
Pixel ThemeColour(Int32 id) {
  const Vector c = GetGuiWorldColor(id);
  return {static_cast<Int32>(std::lround(c.x * 255)), static_cast<Int32>(std::lround(c.y * 255)),
          static_cast<Int32>(std::lround(c.z * 255))};
}

// Every pixel of the rectangle has the colour, or (any = true) at least one has it.
bool RectHas(const BaseBitmap* picture, const GadgetNode& node, Pixel colour, bool any) {
  // One loop serves both questions: with any true it stops at the first match and returns true;
  // with any false it stops at the first mismatch and returns false.
  for (Int32 y = node.y; y < node.y + node.h; ++y)
    for (Int32 x = node.x; x < node.x + node.w; ++x)
      if ((At(picture, x, y) == colour) == any) return any;
  // No pixel decided it: no match means false for any, no mismatch means true for all. An empty
  // rectangle lands here too, so callers check the size where that matters.
  return !any;
}

const char* ThemeName(GuiTheme theme) { return theme == GuiTheme::Light ? "light" : "dark"; }

class DialogPicturesTest : public ::testing::Test {
 protected:
  void SetUp() override { Host::Reset(); }
  // Resets again so that host settings a test changed, such as record-only pictures, do not reach
  // tests of other fixtures.
  void TearDown() override { Host::Reset(); }
  // Paints the dialog's areas as the host's pump would.
  static void PaintAreas(GalleryDialog& dialog) {
    // Pictures show an area's latest paint, and no pump runs in these tests, so areas are painted
    // here before drawing. The tree view paints through an area of its own.
    UserAreas::Paint(dialog.swatch);
    if (dialog.tree) UserAreas::Paint(cinema_test::TreeViews::Area(*dialog.tree));
  }
};

TEST_F(DialogPicturesTest, EveryGadgetKindIsDrawnInBothThemesWithAndWithoutBoxes) {
  for (GuiTheme theme : {GuiTheme::Light, GuiTheme::Dark}) {
    SCOPED_TRACE(ThemeName(theme));
    Host::Reset();
    // Set after the reset and before the dialog opens, so that layout, area paint and picture all
    // use the same theme.
    Gui::SetTheme(theme);
    GalleryDialog dialog;
    ASSERT_TRUE(dialog.Open(DLG_TYPE_ASYNC, 1001, -1, -1, 520, 460));
    PaintAreas(dialog);
    for (bool boxes : {false, true}) {
      const std::string name = std::string("gadget_kinds_") + ThemeName(theme) + (boxes ? "_boxes" : "") + ".png";
      EXPECT_TRUE(Dialogs::SavePng(dialog, OutputPath(name), boxes)) << name;
    }
    // Drawn afresh without asking for boxes, because an outline would cover the swatch's corner
    // pixel compared below.
    const BaseBitmap* picture = DialogPictures::Draw(dialog);
    ASSERT_NE(picture, nullptr);
    const GadgetNode root = Dialogs::Tree(dialog);
    EXPECT_EQ(picture->GetBw(), root.w);
    EXPECT_EQ(At(picture, 2, 2), ThemeColour(COLOR_BG));
    // The area's latest paint sits in its rectangle, pixel for pixel.
    const auto swatch = Dialogs::Gadget(dialog, kSwatch);
    ASSERT_TRUE(swatch && swatch->w > 0);
    Int32 r = 0, g = 0, b = 0;
    // UserAreas::Pixel counts from the area's corner, so the gadget's x and y are added on the
    // picture side.
    ASSERT_TRUE(UserAreas::Pixel(dialog.swatch, swatch->w / 2, swatch->h / 2, r, g, b));
    EXPECT_EQ(At(picture, swatch->x + swatch->w / 2, swatch->y + swatch->h / 2), (Pixel{r, g, b}));
    ASSERT_TRUE(UserAreas::Pixel(dialog.swatch, 0, 0, r, g, b));
    EXPECT_EQ(At(picture, swatch->x, swatch->y), (Pixel{r, g, b}));
  }
}

TEST_F(DialogPicturesTest, DisabledTextsAreDimmedAndFocusFramesTheField) {
  cinema_test::Fonts::SetMode(cinema_test::FontMode::FixedMetrics);  // solid glyphs: exact colours
  GalleryDialog dialog;
  ASSERT_TRUE(dialog.Open(DLG_TYPE_ASYNC, 1001, -1, -1, 520, 460));
  const BaseBitmap* picture = DialogPictures::Draw(dialog);
  ASSERT_NE(picture, nullptr);
  const auto left = Dialogs::Gadget(dialog, kLeftText), disabled = Dialogs::Gadget(dialog, kDisabledText);
  const auto edit = Dialogs::Gadget(dialog, kEdit), number = Dialogs::Gadget(dialog, kNumber);
  ASSERT_TRUE(left && disabled && edit && number);
  EXPECT_TRUE(RectHas(picture, *left, ThemeColour(COLOR_TEXT), true));
  // Read with the checks around it: the enabled text has a pixel in the text colour, the disabled
  // one has none, yet its cell is not all background. So it is drawn, in another colour.
  EXPECT_FALSE(RectHas(picture, *disabled, ThemeColour(COLOR_TEXT), true));
  EXPECT_FALSE(RectHas(picture, *disabled, ThemeColour(COLOR_BG), false));  // yet something is drawn
  // The leftmost column at half height lies on the field's frame. The number field, which lacks
  // the focus, is the counterexample.
  EXPECT_EQ(At(picture, edit->x, edit->y + edit->h / 2), ThemeColour(COLOR_FOCUS));
  EXPECT_FALSE(At(picture, number->x, number->y + number->h / 2) == ThemeColour(COLOR_FOCUS));
}

TEST_F(DialogPicturesTest, BoxesOutlineEveryGadgetWithItsIdTag) {
  GalleryDialog dialog;
  ASSERT_TRUE(dialog.Open(DLG_TYPE_ASYNC, 1001, -1, -1, 520, 460));
  PaintAreas(dialog);
  const auto button = Dialogs::Gadget(dialog, kButton), group = Dialogs::Gadget(dialog, kGadgets);
  ASSERT_TRUE(button && group);
  // Compared exactly, so these must change together with the box colours the picture code uses.
  const Pixel gadgetBox{40, 200, 90}, groupBox{230, 60, 200};
  // The last pixels inside the rectangle: a button at x 10 and 50 wide ends at 59, not 60.
  const Int32 right = button->x + button->w - 1, bottom = button->y + button->h - 1;
  // The same pixel without boxes, so the match below can only come from the outline.
  EXPECT_FALSE(At(DialogPictures::Draw(dialog, false), right, bottom) == gadgetBox);
  const BaseBitmap* boxed = DialogPictures::Draw(dialog, true);
  ASSERT_NE(boxed, nullptr);
  EXPECT_EQ(At(boxed, right, bottom), gadgetBox);
  EXPECT_EQ(At(boxed, right - 1, button->y + 1), gadgetBox);  // the id tag's ground, top-right
  EXPECT_EQ(At(boxed, group->x + group->w - 1, group->y + group->h / 2), groupBox);
}

TEST_F(DialogPicturesTest, AScrollGroupShowsItsContentInsideItsFrameOnly) {
  GalleryDialog dialog;
  ASSERT_TRUE(dialog.Open(DLG_TYPE_ASYNC, 1001, -1, -1, 520, 460));
  const auto scroll = Dialogs::Gadget(dialog, kScroll), last = Dialogs::Gadget(dialog, kScrolled + 8);
  ASSERT_TRUE(scroll && last);
  // The layout rectangle of the last line is not clipped. Without this overflow, nothing could
  // spill and the test would prove nothing.
  ASSERT_GT(last->y + last->h, scroll->y + scroll->h);  // the content is taller than the view
  const BaseBitmap* picture = DialogPictures::Draw(dialog);
  ASSERT_NE(picture, nullptr);
  // Below the scroll group only the background shows, though its last lines lie there.
  GadgetNode below = *scroll;
  below.y = scroll->y + scroll->h;
  // Cut at the picture's bottom edge. For example, a group ending at 450, content down to 600 and
  // a picture 460 high leave a strip of 10 rows, 450 to 459.
  below.h = std::min(last->y + last->h, picture->GetBh()) - below.y;
  // An empty strip would let the check below pass without reading a pixel.
  ASSERT_GT(below.h, 0);
  EXPECT_FALSE(RectHas(picture, below, ThemeColour(COLOR_TEXT), true));
}

TEST_F(DialogPicturesTest, RecordOnlyWalksTheDialogWithoutPixelsOrAFile) {
  GalleryDialog dialog;
  ASSERT_TRUE(dialog.Open(DLG_TYPE_ASYNC, 1001, -1, -1, 520, 460));
  const std::string path = OutputPath("record_only_never_written.png");
  // A leftover from an earlier run would otherwise look like a file written now.
  std::filesystem::remove(path);
  Dialogs::SetPictureRecordOnly(true);
  // Saving still reports success in this mode, so only the missing file and the null picture show
  // that nothing was drawn.
  EXPECT_TRUE(Dialogs::SavePng(dialog, path, true));
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(DialogPictures::Draw(dialog), nullptr);
  Host::Reset();  // record-only off again
  GalleryDialog other;
  ASSERT_TRUE(other.Open(DLG_TYPE_ASYNC, 1001, -1, -1, 520, 460));
  EXPECT_NE(DialogPictures::Draw(other), nullptr);
}

TEST_F(DialogPicturesTest, TheModalTreeViewDialogIsPicturedFromItsScript) {
  for (GuiTheme theme : {GuiTheme::Light, GuiTheme::Dark}) {
    SCOPED_TRACE(ThemeName(theme));
    Host::Reset();
    Gui::SetTheme(theme);
    host_test::FilteredListDialog dialog(host_test::NumberedNames(5000));
    const std::string plain = OutputPath(std::string("modal_tree_view_") + ThemeName(theme) + ".png");
    const std::string boxed = OutputPath(std::string("modal_tree_view_") + ThemeName(theme) + "_boxes.png");
    std::filesystem::remove(plain);
    std::filesystem::remove(boxed);
    using cinema_test::ModalStep;
    // A modal Open returns only after the dialog has closed, so the steps are queued beforehand.
    // The final UserClose is what ends it, and both pictures must come before it.
    cinema_test::ModalScripts::Script({ModalStep::Type("00"), ModalStep::Key(KEY_DOWN), ModalStep::SavePicture(plain),
                                       ModalStep::SavePicture(boxed, true), ModalStep::UserClose()});
    dialog.Open(DLG_TYPE_MODAL_RESIZEABLE, 1002, -1, -1, 380, 460);
    EXPECT_TRUE(std::filesystem::exists(plain));
    EXPECT_TRUE(std::filesystem::exists(boxed));
    // Reads the file back to check the saved size against the window. The bitmap belongs to the
    // test, which frees it.
    BaseBitmap* picture = BaseBitmap::Alloc();
    ASSERT_EQ(picture->Init(Filename(plain)), IMAGERESULT_OK);
    EXPECT_EQ(picture->GetBw(), Dialogs::Window(dialog).w);
    EXPECT_EQ(picture->GetBh(), Dialogs::Window(dialog).h);
    BaseBitmap::Free(picture);
  }
}

TEST_F(DialogPicturesTest, TheSearchLayoutIsPicturedWithItsPlaceholderAreas) {
  for (GuiTheme theme : {GuiTheme::Light, GuiTheme::Dark}) {
    SCOPED_TRACE(ThemeName(theme));
    Host::Reset();
    Gui::SetTheme(theme);
    dialog_shapes::SearchLayoutDialog dialog(200);
    ASSERT_TRUE(dialog.Open(DLG_TYPE_ASYNC, dialog_shapes::SearchLayoutDialog::kPluginId, -1, -1, 1240, 860));
    for (bool boxes : {false, true}) {
      const std::string name = std::string("search_layout_") + ThemeName(theme) + (boxes ? "_boxes" : "") + ".png";
      EXPECT_TRUE(Dialogs::SavePng(dialog, OutputPath(name), boxes)) << name;
    }
    const BaseBitmap* picture = DialogPictures::Draw(dialog);
    ASSERT_NE(picture, nullptr);
    // Each shown placeholder shows its latest paint; the hidden compare page shows nothing of its own.
    int shown = 0;
    for (const auto& area : dialog.areas) {
      const auto gadget = Dialogs::Gadget(dialog, area->GetId());
      ASSERT_TRUE(gadget);
      // Skips hidden areas, whose rectangles are empty, and the one-pixel divider.
      if (gadget->w < 2 || gadget->h < 2) continue;
      ++shown;
      Int32 r = 0, g = 0, b = 0;
      // The far corner, at w - 1 and h - 1, shows that the paint fills the whole gadget.
      ASSERT_TRUE(UserAreas::Pixel(*area, gadget->w - 1, gadget->h - 1, r, g, b)) << area->GetId();
      EXPECT_EQ(At(picture, gadget->x + gadget->w - 1, gadget->y + gadget->h - 1), (Pixel{r, g, b})) << area->GetId();
    }
    // Guards the skip above: if layout trouble emptied the areas, the loop alone would still pass.
    EXPECT_EQ(shown, 10);  // thirteen areas: the compare page's two are hidden, the divider is one pixel high
  }
}

}  // namespace
