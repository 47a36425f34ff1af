// The catalogue quick pick: rows, search keys, the tokenizer and filter over a small catalogue with
// the row cases, and the dialog's keys, selection, status and three pick paths in scripted modal
// sessions through the command, on the host stand-in.
#include <gtest/gtest.h>

#include <filesystem>

#include "catalog/catalog_command.h"
#include "catalogue/catalogue_handle.h"
#include "catalogue/lens_prefetch.h"
#include "catalogue_fixture.h"
#include "cinema/gui_input.h"
#include "host_control.h"
#include "modal_control.h"
#include "dialog_control.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "ui/search/quick_pick_dialog.h"

using namespace cinema;
using cinema_test::ModalStep;

namespace {

// 101: default lens 51. 102: empty brand label, no relation. 103: no Label nor Ref, default
// relation naming missing lens 99 (0.8) and no other lens. 104: accented capital, only a
// non-default relation (lens 52, 2.1). 105 and 106: same brand and label. 107: series "Orbit".
const char* kQuickPickRecordsSql = R"sql(
INSERT INTO Brands VALUES (1, 'Nova'), (2, ''), (3, 'Zed');
INSERT INTO Series (IdSerie, IdBrand, Label) VALUES (11, 3, 'Orbit');
INSERT INTO Projectors (IdProjector, IdBrand, Label, Ref, Model3DName, IdSerie) VALUES
  (101, 1, 'Beam 10K', 'NB10', 'procA', 0), (102, 2, 'Solo', 'S1', '', 0), (103, 1, '', '', '', 0),
  (104, 1, 'ÉCLAT 5', 'E5', '', 0), (105, 3, 'Twin', 'T1', '', 0), (106, 3, 'Twin', 'T2', '', 0),
  (107, 3, 'Arc 9', 'A9', 'bodyNine', 11);
INSERT INTO Lenses (IdLens, Ref, Label, IdBrand) VALUES (51, 'ZL1', 'Zoom Wide', 1), (52, 'ZL2', '', 1);
INSERT INTO Relations (IdProjector, IdLens, CommercialRatioMin, CommercialRatioMax, IsDefault) VALUES
  (101, 51, 1.42, 2.0, 1), (103, 99, 0.8, 1.0, 1), (104, 52, 2.1, 3.0, 0);
)sql";

// Gives a pointer into the vector, valid while the vector lives unchanged, or null if the
// projector has no row.
const CatalogRow* RowOf(const std::vector<CatalogRow>& rows, Int32 projectorId) {
  for (const auto& row : rows) {
    if (row.projectorId == projectorId) return &row;
  }
  return nullptr;
}

// The line is brand and label. Model 102 has an empty brand and shows no leading space, and 103
// without label or Ref becomes "Projector". The lens comes from the default relation or else from
// another one, as for 104. Relation 103 names a lens that doesn't exist: the lens id becomes 0 but
// its ratio of 0.8 is kept.
TEST(QuickPickRows, TextLensAndKeyFollowTheCatalogue) {
  const auto snapshot = catalogue_test::LoadCurrentCatalogue(kQuickPickRecordsSql);
  const auto rows = BuildCatalogRowsFrom(snapshot.get());
  ASSERT_EQ(rows.size(), 7u);
  struct Case {
    Int32 model;
    const char* text;
    Int32 lens;
    double ratio;
  } cases[] = {
      {101, "Nova Beam 10K", 51, 1.42}, {102, "Solo", 0, 0},           {103, "Nova Projector", 0, 0.8},
      {104, "Nova ÉCLAT 5", 52, 2.1},   {107, "Zed Arc 9", 0, 0},
  };
  for (const Case& c : cases) {
    const CatalogRow* row = RowOf(rows, c.model);
    ASSERT_NE(row, nullptr) << c.model;
    EXPECT_EQ(row->text, c.text);
    EXPECT_EQ(row->lensId, c.lens) << c.model;
    EXPECT_DOUBLE_EQ(row->throwRatio, c.ratio) << c.model;
  }
  // The key joins line, Ref, 3D model name and series with spaces, in lower case, so typing can
  // find words the line doesn't show.
  EXPECT_EQ(RowOf(rows, 107)->searchKey, "zed arc 9 a9 bodynine orbit");
  // The space at the end belongs to the empty 3D model name; a missing series adds nothing.
  EXPECT_EQ(RowOf(rows, 104)->searchKey, "nova Éclat 5 e5 ");  // only A..Z fold
  // Neighbours may be equal, since 105 and 106 both read "Zed Twin".
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_LE(rows[i - 1].text, rows[i].text);
  EXPECT_EQ(rows.front().text, "Nova Beam 10K");
  EXPECT_EQ(rows.back().text, "Zed Twin");
  // No snapshot gives an empty list, which the dialog meets when no catalogue is installed.
  EXPECT_TRUE(BuildCatalogRowsFrom(nullptr).empty());
}

TEST(QuickPickRows, TokenizerAndFilter) {
  // Spaces and tabs separate terms, and runs of them leave no empty terms behind.
  EXPECT_EQ(TokenizeCatalogQuery("  Arena   17\t"), (std::vector<std::string>{"arena", "17"}));
  EXPECT_TRUE(TokenizeCatalogQuery(" \t  ").empty());
  EXPECT_EQ(TokenizeCatalogQuery("ÉCLAT"), (std::vector<std::string>{"Éclat"}));
  // Quotes and bars have no special meaning and stay part of the term.
  EXPECT_EQ(TokenizeCatalogQuery("a\"b|c"), (std::vector<std::string>{"a\"b|c"}));

  struct Case {
    const char* query;
    bool passes;
  } cases[] = {{"", true}, {"zed orbit", true}, {"BODYNINE", true}, {"orbit nova", false},
               {"zed arc 9 a9 bodynine orbit!", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(CatalogKeyMatches("zed arc 9 a9 bodynine orbit", TokenizeCatalogQuery(c.query)), c.passes) << c.query;
  }
  // The arguments are the total, the number shown and whether the list is unfiltered. A total of 0
  // gives the hint to update the database instead of a count.
  EXPECT_EQ(CatalogStatusText(0, 0, true).find("\"Force Database Update\"") != std::string::npos, true);
  EXPECT_EQ(CatalogStatusText(48, 48, true), "48 projectors");
  EXPECT_EQ(CatalogStatusText(48, 0, false), "0 of 48 projectors");
}

// The sample catalogue (48 models): lines, order and what typing finds.
TEST(QuickPickRows, SampleCatalogueLinesAndFilters) {
  catalogue_test::TempFolder folder;
  const auto path = folder.Path() / "sample.db";
  catalogue_test::MakeSampleCatalogue(path, catalogue_maker::CatalogueFileForm::Plain, nullptr);
  const auto snapshot = catalogue_test::LoadSnapshot(path);
  ASSERT_NE(snapshot, nullptr);
  const auto rows = BuildCatalogRowsFrom(snapshot.get());
  ASSERT_EQ(rows.size(), 48u);
  EXPECT_EQ(rows.front().text, "Aurelis Aurelis Arena 14.0K");
  // Runs the same steps as typing in the dialog: split the query once, then test the key of each
  // row. Rows keep their sorted order, so the results can be compared as lists.
  auto lines = [&](const std::string& query) {
    std::vector<std::string> found;
    const auto terms = TokenizeCatalogQuery(query);
    for (const auto& row : rows) {
      if (CatalogKeyMatches(row.searchKey, terms)) found.push_back(row.text);
    }
    return found;
  };
  EXPECT_EQ(lines("  arena   17\t"),
            (std::vector<std::string>{"Aurelis Aurelis Arena 17.5K", "Farrowlight Farrowlight Arena 17.3K"}));
  EXPECT_EQ(lines("AUR").size(), 6u);
  EXPECT_EQ(lines("procbody").size(), 14u);
  EXPECT_EQ(lines("aurelis compact").size(), 2u);
  EXPECT_TRUE(lines("zzz").empty());
  EXPECT_EQ(lines(" \t ").size(), 48u);
  // Byte order: "1" (0x31) sorts before "9".
  const auto studio = lines("studio");
  // Keeps the positions within the result, so the check below compares where the lines stand and
  // not what they say. Sorting by number would put 9.4K first.
  std::vector<std::string> studio11, studio9;
  for (size_t i = 0; i < studio.size(); ++i) {
    if (studio[i].find("Studio 11.8K") != std::string::npos) studio11.push_back(std::to_string(i));
    if (studio[i].find("Studio 9.4K") != std::string::npos) studio9.push_back(std::to_string(i));
  }
  // The lists must hold something before `front()` is called on them.
  ASSERT_FALSE(studio11.empty());
  ASSERT_FALSE(studio9.empty());
  EXPECT_LT(std::stoi(studio11.front()), std::stoi(studio9.front()));
  const CatalogRow* farrow = nullptr;
  for (const auto& row : rows) {
    if (row.text == "Farrowlight Farrowlight Arena 17.3K") farrow = &row;
  }
  ASSERT_NE(farrow, nullptr);
  EXPECT_EQ(farrow->projectorId, 14);
  EXPECT_EQ(farrow->brandId, 6);
  EXPECT_EQ(farrow->lensId, 66);
  EXPECT_DOUBLE_EQ(farrow->throwRatio, 1.42);
}

class QuickPickTest : public ::testing::Test {
 protected:
  // Builds a host with both plugins registered and a catalogue at the installed path below a
  // temporary root, then makes a new document active, as the command adds its projector to the
  // active one. The fixed advance of 7 keeps the layout the same on each machine.
  void SetUp() override {
    cinema_test::Host::Reset();
    ASSERT_TRUE(RegisterProjectorGenerator());
    ASSERT_TRUE(RegisterCatalogCommand());
    catalogue_test::WriteCurrentCatalogue(folder_.Path() / vellum_core::kInstalledCatalogueRelativePath,
                                          kQuickPickRecordsSql);
    vellum_core::SetPluginRootFolder(folder_.Path().string());
    cinema_test::Fonts::SetMode(cinema_test::FontMode::FixedMetrics);
    cinema_test::Fonts::SetFixedAdvance(7);
    doc_ = BaseDocument::Alloc();
    // Inserting hands the document to the host, so the fixture keeps a plain pointer and doesn't
    // free it.
    InsertBaseDocument(doc_);
    SetActiveDocument(doc_);
  }
  void TearDown() override {
    // Stopped first, so that no prefetch is still at work when the root folder is cleared and the
    // host is reset.
    vellum_core::StopLensPrefetch();
    vellum_core::SetPluginRootFolder("");
    cinema_test::Host::Reset();
  }
  // Runs the command with a scripted session; the dialog's rows in view at its end are not kept,
  // so the steps that matter save nothing and the test reads the document.
  bool Run(const std::vector<ModalStep>& steps) {
    // The steps have to be queued before the command runs, because the modal dialog doesn't return
    // until it is closed. The result tells whether the command succeeded, not whether something
    // was picked: closing the dialog gives true as well.
    cinema_test::ModalScripts::Script(steps, kCatalogCommandId);
    return CallCommand(kCatalogCommandId);
  }
  // 0 means an empty document; the catalogue's own ids start at 101, so the two can't be confused.
  Int32 AddedModel() const {
    BaseObject* op = doc_->GetFirstObject();
    return op ? op->GetDataInstance()->GetInt32(PROJECTOR_CATALOGUE_ID) : 0;
  }

  catalogue_test::TempFolder folder_;
  BaseDocument* doc_ = nullptr;
};

TEST_F(QuickPickTest, OpensModalAtDefaultPositionAndAddsNothingWhenClosed) {
  EXPECT_TRUE(Run({ModalStep::UserClose()}));
  const auto opens = cinema_test::Host::Log("dialogOpen");
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0].id, kCatalogCommandId);
  // `rfind` from position 0 finds the text only at the very start, which makes this a prefix test.
  EXPECT_EQ(opens[0].text.rfind("11 ", 0), 0u);
  EXPECT_EQ(doc_->GetFirstObject(), nullptr);
}

// Each script's pick by model id (0: nothing added).
TEST_F(QuickPickTest, KeysAndPickPaths) {
  struct Case {
    const char* name;
    std::vector<ModalStep> steps;
    Int32 added;
  } cases[] = {
      {"enter on first", {ModalStep::Key(KEY_ENTER)}, 101},
      {"down then enter", {ModalStep::Key(KEY_DOWN), ModalStep::Key(KEY_ENTER)}, 103},
      {"up on first stays", {ModalStep::Key(KEY_UP), ModalStep::Key(KEY_ENTER)}, 101},
      {"typing reselects first", {ModalStep::Key(KEY_DOWN), ModalStep::Type("zed"), ModalStep::Key(KEY_ENTER)}, 107},
      {"series finds", {ModalStep::Type("orbit"), ModalStep::Key(KEY_ENTER)}, 107},
      {"no match", {ModalStep::Type("zzz"), ModalStep::Key(KEY_ENTER)}, 0},
      {"ok command", {ModalStep::Type("solo"), ModalStep::Ok()}, 102},
      {"left click", {ModalStep::TreeClick(2)}, 104},
      {"right click does nothing", {ModalStep::TreeClick(2, true), ModalStep::UserClose()}, 0},
      {"below rows deselects, up takes last", {ModalStep::Type("nova"), ModalStep::TreeClickBelowRows(),
                                               ModalStep::Key(KEY_UP), ModalStep::Key(KEY_ENTER)}, 104},
      {"below rows, down takes first", {ModalStep::TreeClickBelowRows(), ModalStep::Key(KEY_DOWN),
                                        ModalStep::Key(KEY_ENTER)}, 101},
  };
  for (auto& c : cases) {
    // Called by hand for each case, on top of the calls the test framework makes itself, so that
    // each script starts with a new document. Both methods must therefore bear being run
    // repeatedly.
    SetUp();
    EXPECT_TRUE(Run(c.steps)) << c.name;
    EXPECT_EQ(AddedModel(), c.added) << c.name;
    // Counting the objects shows that a pick adds exactly one projector, which the id of the first
    // object alone wouldn't reveal.
    int count = 0;
    for (BaseObject* op = doc_->GetFirstObject(); op; op = op->GetNext()) ++count;
    EXPECT_EQ(count, c.added ? 1 : 0) << c.name;
    TearDown();
  }
}

TEST_F(QuickPickTest, AddsTheRowsLensAndRatio) {
  ASSERT_TRUE(Run({ModalStep::Type("nova projector"), ModalStep::Key(KEY_ENTER)}));
  const BaseContainer* data = doc_->GetFirstObject()->GetDataInstance();
  EXPECT_EQ(data->GetInt32(PROJECTOR_CATALOGUE_ID), 103);
  // The ratio comes from the relation even though the lens it names is missing.
  EXPECT_DOUBLE_EQ(data->GetFloat(PROJECTOR_THROW_RATIO), 0.8);
  // The new object is named after the line of the picked row.
  EXPECT_EQ(doc_->GetFirstObject()->GetName().ToUtf8(), "Nova Projector");
}

TEST_F(QuickPickTest, DialogFiltersAndReportsStatus) {
  ProjectorCatalogDialog dialog;
  // Opened without a modal loop, so the test can call the dialog's methods and look at its state
  // between them.
  ASSERT_TRUE(dialog.Open(DLG_TYPE_ASYNC, kCatalogCommandId, -1, -1, 380, 460));
  String status;
  ASSERT_TRUE(dialog.GetString(kQuickPickStatusId, status));
  EXPECT_EQ(status.ToUtf8(), "7 projectors");
  EXPECT_EQ(dialog.selectedPos, 0);
  dialog.ApplyCatalogFilter("twin");
  dialog.GetString(kQuickPickStatusId, status);
  EXPECT_EQ(status.ToUtf8(), "2 of 7 projectors");
  dialog.MoveCatalogSelection(+1);
  EXPECT_EQ(dialog.selectedPos, 1);
  // Unchanged text keeps the selection.
  BaseContainer msg(BFM_ACTION);
  dialog.SetString(kQuickPickQueryId, String("twin"));
  // Acting on the query field would filter again and select the first row if the text had changed;
  // position 1 shows that the filter was skipped.
  dialog.Command(kQuickPickQueryId, msg);
  EXPECT_EQ(dialog.selectedPos, 1);
  ASSERT_EQ(dialog.entries.size(), 2u);
  // The entries are linked by pointers into this vector, so the links must be set anew whenever it
  // is rebuilt.
  EXPECT_EQ(dialog.entries[0].next, &dialog.entries[1]);
  EXPECT_EQ(dialog.entries[1].prev, &dialog.entries[0]);
  EXPECT_TRUE(dialog.entries[1].selected);
  EXPECT_FALSE(dialog.entries[0].selected);
  // A pick happens once.
  EXPECT_TRUE(dialog.PickSelected());
  EXPECT_EQ(dialog.pickedRow, dialog.entries[1].rowIndex);
  // Refused because a row is already picked, and the first pick stays in place.
  EXPECT_FALSE(dialog.PickEntry(&dialog.entries[0]));
  EXPECT_EQ(dialog.pickedRow, dialog.entries[1].rowIndex);
  CatalogListEntry stray;
  stray.rowIndex = 99;
  // Cleared so that the refusal below is due to the row index 99, which lies outside the seven
  // rows, and not to the earlier pick.
  dialog.pickedRow = -1;
  EXPECT_FALSE(dialog.PickEntry(&stray));
  EXPECT_EQ(dialog.pickedRow, -1);
}

TEST_F(QuickPickTest, WithoutCatalogueNamesTheUpdateCommandAndAddsNothing) {
  // Replaces the root folder chosen in `SetUp` with one that doesn't exist, so there is no
  // catalogue to load.
  vellum_core::SetPluginRootFolder((folder_.Path() / "nothing-here").string());
  ProjectorCatalogDialog dialog;
  ASSERT_TRUE(dialog.Open(DLG_TYPE_ASYNC, kCatalogCommandId, -1, -1, 380, 460));
  String status;
  dialog.GetString(kQuickPickStatusId, status);
  EXPECT_NE(status.ToUtf8().find("Force Database Update"), std::string::npos);
  EXPECT_FALSE(dialog.PickSelected());
  dialog.Close();
  // With no rows, Enter and OK pick nothing and the dialog stays open, which is why the script has
  // to close it. The command still reports success.
  EXPECT_TRUE(Run({ModalStep::Key(KEY_ENTER), ModalStep::Ok(), ModalStep::UserClose()}));
  EXPECT_EQ(doc_->GetFirstObject(), nullptr);
}

TEST_F(QuickPickTest, AllocationFailureAnswersFalse) {
  // Armed after `SetUp`, so registration is unaffected and the failure hits the allocation that
  // follows the pick.
  cinema_test::Faults::Arm("BaseObject.Alloc:1067157");
  // Supplies an OK for a message box, as no user is there to answer one.
  cinema_test::Modals::ScriptAnswers({MESSAGE_ANSWER_OK});
  EXPECT_FALSE(Run({ModalStep::Key(KEY_ENTER)}));
  EXPECT_EQ(doc_->GetFirstObject(), nullptr);
}

}  // namespace
