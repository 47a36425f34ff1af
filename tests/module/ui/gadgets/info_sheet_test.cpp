// The Info Sheet mounted by the Attribute Manager over the booted module: sheet heights and the
// relayout they cause, the selection's throw ratio and preference 1170 seen at change messages,
// the messages drawn without a sheet, and pictures of the sheet in both themes.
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
using cinema_test::Dialogs;
using cinema_test::Gui;
using cinema_test::GuiTheme;
using cinema_test::Host;
using cinema_test::UserAreaOp;
using cinema_test::UserAreas;

namespace {

// Projectors are given an info-sheet value directly or by evaluation, then opened in the simulated
// Attribute Manager, which mounts the sheet. The tests read what was painted by walking the
// display list in drawing order, and compare the sheet's own height with the height the manager
// gave it. Changes to a throw ratio or to the loss preference reach an open sheet through a change
// message, so a test alters the data, sends the message and only then looks again. Counters for
// relayouts and redraw requests show whether the sheet was rebuilt.
constexpr Int32 kSheetElement = 6100;

// Helpers for building projectors, mounting the sheet and reading it back. A cell is found by its
// label in the drawn texts, so the lookup depends on each value being drawn straight after its
// label.
class InfoSheet : public BootedGadgetTest {
 protected:
  // A selected projector whose info-sheet value names model, lens and frame, at a throw ratio.
  BaseObject* Projector(int model, int lens, int frame = 0, double throwRatio = 0) {
    BaseObject* op = NewProjector(model, lens);
    InfoSheetData sheet;
    sheet.projectorId = model;
    sheet.lensId = lens;
    sheet.frameKey = frame;
    // The value goes straight into the container and no evaluation follows here, so the sheet
    // shows exactly the ids a test asked for, even a model that is not in the catalogue.
    op->GetDataInstance()->SetData(kSheetElement, GeData(CUSTOMDATATYPE_INFOSHEET, sheet));
    // Parameter 2008 is the throw ratio that the sheet samples from the selected projectors.
    op->GetDataInstance()->SetFloat(2008, throwRatio);
    return op;
  }
  iCustomGui* Open(const std::vector<BaseList2D*>& nodes) {
    Am::Open(nodes);
    iCustomGui* gui = MountedGui(kSheetElement);
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded here and each caller stops on null itself.
    EXPECT_NE(gui, nullptr);
    return gui;
  }
  static GeUserArea* AreaOf(iCustomGui* gui) {
    const cinema_test::DialogLayout layout = Dialogs::Layout(*gui);
    return layout.gadgets.empty() ? nullptr : layout.gadgets[0].area;
  }
  // The texts of a fresh paint, in drawing order.
  static std::vector<std::string> Texts(iCustomGui* gui) {
    GeUserArea* area = AreaOf(gui);
    std::vector<std::string> out;
    // Painting first makes the list current. Without an area, or if painting fails, the list is
    // empty and Cell then answers "<missing>".
    if (!area || !UserAreas::Paint(*area)) return out;
    for (const UserAreaOp& op : UserAreas::DisplayList(*area))
      if (op.kind == "text") out.push_back(op.text);
    return out;
  }
  // The text drawn after a cell's label (its value), "<missing>" without that label.
  static std::string Cell(iCustomGui* gui, const std::string& label) {
    const std::vector<std::string> texts = Texts(gui);
    const auto it = std::find(texts.begin(), texts.end(), label);
    // The second condition covers a label that is the very last text, where there is no value to
    // read after it.
    return it == texts.end() || it + 1 == texts.end() ? "<missing>" : *(it + 1);
  }
  // The height the Attribute Manager gave the sheet.
  static Int32 MountedHeight() {
    // This is the height the manager laid out, which can lag behind CustomGuiHeight until a
    // relayout happens; tests therefore check both.
    for (const cinema_test::AmGui& mounted : Am::Mounted())
      if (mounted.elementId == kSheetElement) return mounted.height;
    return -1;
  }
  // The count covers the whole log since the last reset, so it is only useful as a difference
  // between two readings.
  static int Relayouts() { return static_cast<int>(Host::Log("amLayout").size()); }
  static void ChangeMessage() {
    // EventAdd only queues the change message; pumping the host delivers it before the helper
    // returns.
    EventAdd();
    Host::Pump();
  }
};

}  // namespace

TEST_F(InfoSheet, LayoutIsOneFillingAreaThatTakesChangeMessages) {
  iCustomGui* gui = Open({Projector(kModelFull, kLensZoom)});
  ASSERT_NE(gui, nullptr);
  const cinema_test::DialogLayout layout = Dialogs::Layout(*gui);
  EXPECT_TRUE(layout.borderSet);
  EXPECT_EQ(layout.borderLeft + layout.borderTop + layout.borderRight + layout.borderBottom, 0);
  ASSERT_EQ(layout.gadgets.size(), 1u);
  EXPECT_EQ(layout.gadgets[0].id, 1000);
  EXPECT_EQ(layout.gadgets[0].flags, 63);
  EXPECT_EQ(layout.gadgets[0].userAreaFlags, 4);
  EXPECT_EQ(gui->CustomGuiWidth(), 380);
  const TriState<GeData> value = gui->GetData();
  const auto* data = static_cast<const InfoSheetData*>(value.GetValue().GetCustomDataType(CUSTOMDATATYPE_INFOSHEET));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->projectorId, kModelFull);
  EXPECT_FALSE(value.GetTri());
  // Unmounting tears the dialog down before its area goes.
  Am::Close();
  // Any error the simulated host noted about the gadget during unmounting would be in this log.
  EXPECT_TRUE(Host::Log("gadgetError").empty());
}

// Unlike the tests that store a sheet value themselves, this one lets the projector's own
// evaluation write it, which ties the model and lens parameters to what the sheet draws.
TEST_F(InfoSheet, ShowsWhatTheEvaluatedProjectorFilledIn) {
  BaseObject* op = NewProjector(kModelFull, kLensFixed);
  ASSERT_NE(op, nullptr);
  Host::Evaluate(doc_);
  iCustomGui* gui = Open({op});
  ASSERT_NE(gui, nullptr);
  const std::vector<std::string> texts = Texts(gui);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0], "Lumen One");
  EXPECT_EQ(Cell(gui, "MODEL"), "Fixed");
  EXPECT_EQ(Cell(gui, "THROW RATIO"), "1.20");
}

TEST_F(InfoSheet, HeightsFollowTheSheet) {
  struct Case {
    int lens;
    bool loss;
    Int32 height;
  } cases[] = {{0, false, 544}, {kLensZoom, false, 620}, {kLensZoom, true, 658}};
  for (const Case& c : cases) {
    // The preference is set before opening, so the first layout already has the right height and
    // no change message is needed.
    SetLossPreference(c.loss);
    iCustomGui* gui = Open({Projector(kModelFull, c.lens)});
    ASSERT_NE(gui, nullptr);
    EXPECT_EQ(gui->CustomGuiHeight(), c.height) << c.lens << " " << c.loss;
    EXPECT_EQ(MountedHeight(), c.height);
    Int32 w = 0, h = 0;
    // The area reports the same height as the dialog, but its minimum width is 320, less than the
    // 380 the GUI asks for.
    ASSERT_TRUE(AreaOf(gui)->GetMinSize(w, h));
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, c.height);
  }
}

TEST_F(InfoSheet, DifferentModelsShowOnlyTheMultipleNote) {
  // Different models make the stored values differ, so the GUI is in the mixed state and falls
  // back to the short height of 90.
  iCustomGui* gui = Open({Projector(kModelFull, kLensZoom), Projector(kModelWide, 0)});
  ASSERT_NE(gui, nullptr);
  EXPECT_EQ(gui->CustomGuiHeight(), 90);
  EXPECT_TRUE(gui->GetData().GetTri());
  EXPECT_EQ(Texts(gui), (std::vector<std::string>{"Multiple projectors selected",
                                                  "They are different models, so there is no one datasheet to show."}));
}

TEST_F(InfoSheet, MessagesWithoutASheet) {
  struct Case {
    int model;
    std::string message;
  } cases[] = {{0, "No model selected -- this projector is not from the database."},
               {kModelMissing, "Model 999 is not in this database."}};
  for (const Case& c : cases) {
    iCustomGui* gui = Open({Projector(c.model, 0)});
    ASSERT_NE(gui, nullptr);
    EXPECT_EQ(gui->CustomGuiHeight(), 90);
    // Comparing the whole list also proves that no header or cell is drawn beside the message.
    EXPECT_EQ(Texts(gui), std::vector<std::string>{c.message});
  }
}

TEST_F(InfoSheet, HeaderAndCellsAsDrawn) {
  SetLossPreference(true);
  // Two projectors with equal sheet values count as one datasheet and not as a mixed selection.
  // Their common throw ratio of 1.5 lies halfway between 1.00 and 2.00, so the loss lies halfway
  // between 10 % and 20 %, at 15.0 %.
  iCustomGui* gui = Open({Projector(kModelFull, kLensZoom, kFrame, 1.5), Projector(kModelFull, kLensZoom, kFrame, 1.5)});
  ASSERT_NE(gui, nullptr);
  const std::vector<std::string> texts = Texts(gui);
  ASSERT_GE(texts.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 5),
            (std::vector<std::string>{"Lumen One", "Frame", "Acme - Pro", "RF-1", "IMAGING"}));
  EXPECT_EQ(Cell(gui, "IMAGE RATIO"), "16/10");
  EXPECT_EQ(Cell(gui, "CENTER LUMENS"), "N.C");
  EXPECT_EQ(Cell(gui, "THROW RATIO"), "1.00 - 2.00");
  EXPECT_EQ(Cell(gui, "AT CURRENT THROW"), "15.0 %");
}

TEST_F(InfoSheet, ChangeMessagesRebuildOnlyWhenTheSampleChanged) {
  BaseObject* a = Projector(kModelFull, kLensZoom, 0, 1.5);
  BaseObject* b = Projector(kModelFull, kLensZoom, 0, 1.5);
  iCustomGui* gui = Open({a, b});
  ASSERT_NE(gui, nullptr);
  GeUserArea* area = AreaOf(gui);
  // The loss lines are off at first, so the cell is absent although both projectors have a throw
  // ratio.
  EXPECT_EQ(Cell(gui, "AT CURRENT THROW"), "<missing>");

  // An idle change message rebuilds nothing: no relayout, no redraw.
  const int redraws = UserAreas::RedrawRequests(*area);
  // Both counters are read before the message, since mounting has already caused layouts of its
  // own.
  const int relayouts = Relayouts();
  ChangeMessage();
  EXPECT_EQ(UserAreas::RedrawRequests(*area), redraws);
  EXPECT_EQ(Relayouts(), relayouts);

  // Preference 1170 on: the two loss lines come with one relayout.
  SetLossPreference(true);
  ChangeMessage();
  // Exactly one relayout is expected: the rebuild changes the height from 620 to 658 once, and the
  // message must not set off another.
  EXPECT_EQ(Relayouts(), relayouts + 1);
  EXPECT_EQ(gui->CustomGuiHeight(), 658);
  EXPECT_EQ(MountedHeight(), 658);
  EXPECT_EQ(Cell(gui, "LIGHT LOSS (WIDE / TELE)"), "10.0 % / 20.0 %");
  EXPECT_EQ(Cell(gui, "AT CURRENT THROW"), "15.0 %");

  // The selection's throw ratios part: "Multiple".
  b->GetDataInstance()->SetFloat(2008, 1.6);
  // The ratios are now 1.5 and 1.6. The sheet keeps its lines, and only the cell that needs a
  // single throw ratio changes.
  ChangeMessage();
  EXPECT_EQ(Cell(gui, "AT CURRENT THROW"), "Multiple");

  // A non-finite throw ratio reads 0 and settles: the next idle message rebuilds nothing.
  a->GetDataInstance()->SetFloat(2008, std::numeric_limits<double>::quiet_NaN());
  // NaN never compares equal to itself, so a raw sample would look changed at every message and
  // the sheet would be rebuilt each time. Reading it as 0 makes the next comparison equal.
  b->GetDataInstance()->SetFloat(2008, std::numeric_limits<double>::quiet_NaN());
  ChangeMessage();
  // The count is taken after the first message, which may still rebuild because the ratio went
  // from a real number to 0.
  const int settled = Relayouts();
  ChangeMessage();
  EXPECT_EQ(Relayouts(), settled);

  // Turning the preference off again must remove both lines and return the height to 620, so the
  // change works in both directions.
  SetLossPreference(false);
  ChangeMessage();
  EXPECT_EQ(gui->CustomGuiHeight(), 620);
  EXPECT_EQ(Cell(gui, "AT CURRENT THROW"), "<missing>");
}

// Three selections in two themes give six pictures. The test checks that each one paints and is
// saved; the pixels are not compared with anything, so judging their look is left to a person.
TEST_F(InfoSheet, PicturesInBothThemes) {
  struct Shot {
    const char* name;
    std::vector<int> models;
  } shots[] = {{"catalogue", {kModelFull}}, {"multiple", {kModelFull, kModelWide}}, {"no_model", {0}}};
  SetLossPreference(true);
  cinema_test::Fonts::SetMode(cinema_test::FontMode::Normal);  // readable glyphs for people
  for (GuiTheme theme : {GuiTheme::Dark, GuiTheme::Light}) {
    Gui::SetTheme(theme);
    for (const Shot& shot : shots) {
      std::vector<BaseList2D*> nodes;
      // Only the full model gets the zoom lens; the others are opened with lens 0. All of them
      // share one throw ratio.
      for (int model : shot.models) nodes.push_back(Projector(model, model == kModelFull ? kLensZoom : 0, kFrame, 1.4));
      iCustomGui* gui = Open(nodes);
      ASSERT_NE(gui, nullptr);
      GeUserArea* area = AreaOf(gui);
      ASSERT_TRUE(UserAreas::Paint(*area));
      const std::string name = std::string("info_sheet_") + shot.name + (theme == GuiTheme::Dark ? "_dark" : "_light");
      EXPECT_TRUE(UserAreas::SavePng(*area, OutputPath(name + ".png")));
      for (BaseList2D* node : nodes) {
        BaseObject* op = static_cast<BaseObject*>(node);
        // A projector has to be taken out of the document before it is freed, or the document
        // would keep a link to a deleted object. Freeing it here also keeps projectors from piling
        // up across the six pictures.
        op->Remove();
        BaseObject::Free(op);
      }
      Am::Close();
    }
  }
}
