// The catalogue quick pick through the module loaded with dlopen on the sample catalogue: the
// "Projector Catalog..." command with scripted typing, keys and clicks adds the picked model with
// its lens as the first, only selected projector, named from the catalogue, in one undo step (after
// the undo the document's material purge frees the projector's own lit lens copy); a
// query without matches, a right click and closing add nothing. Pictures of the list typed
// "arena 17" go to <build>/test-output/search/.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "catalogue_booted_module.h"
#include "host_control.h"
#include "modal_control.h"

using namespace cinema;
using cinema_test::Host;
using cinema_test::ModalStep;
namespace fs = std::filesystem;

namespace {

constexpr Int32 kCatalogCommand = 1068745;
constexpr Int32 kProtectionTag = 5629;
constexpr Int32 kPluginMaterialMarker = 1070099;
const std::string kEnDash = "\xE2\x80\x93";

class QuickPickThroughModule : public DocumentBootedModule {
 protected:
  QuickPickThroughModule() : DocumentBootedModule("quick_pick", kCatalogCommand) {}
  bool Run(const std::vector<ModalStep>& steps) {
    cinema_test::ModalScripts::Script(steps, kCatalogCommand);
    return CallCommand(kCatalogCommand);
  }
  // "name (kind)" of every material of the document, kind = the module's marker (0 = none).
  std::vector<std::string> Materials() const {
    std::vector<std::string> names;
    for (BaseMaterial* m = doc_->GetFirstMaterial(); m; m = m->GetNext())
      names.push_back(m->GetName().ToUtf8() + " (" +
                      std::to_string(m->GetDataInstance()->GetInt32(kPluginMaterialMarker)) + ")");
    return names;
  }
  int TopLevelCount() const {
    int n = 0;
    for (BaseObject* op = doc_->GetFirstObject(); op; op = op->GetNext()) ++n;
    return n;
  }
};

TEST_F(QuickPickThroughModule, TypedArena17DownEnterAddsTheSecondLine) {
  BaseObject* existing = AddProjector("Existing", 1);
  doc_->SetActiveObject(existing, SELECTION_NEW);
  Host::ClearLog();

  ASSERT_TRUE(Run({ModalStep::Type("  arena   17\t"), ModalStep::Key(KEY_DOWN), ModalStep::Key(KEY_ENTER)}));

  BaseObject* op = doc_->GetFirstObject();
  ASSERT_NE(op, nullptr);
  ASSERT_NE(op, existing);
  EXPECT_EQ(op->GetType(), 1067157);
  const std::string name = "Farrowlight Farrowlight Arena 17.3K " + kEnDash + " Farrowlight Standard Zoom";
  EXPECT_EQ(op->GetName().ToUtf8(), name);
  const BaseContainer* data = op->GetDataInstance();
  EXPECT_EQ(data->GetInt32(5000, -1), 0);
  EXPECT_EQ(data->GetInt32(1010), 1);
  EXPECT_EQ(data->GetInt32(1001), 6);
  EXPECT_EQ(data->GetInt32(1002), 14);
  EXPECT_EQ(data->GetInt32(1003), 66);
  // The projector fits the ratio to its lens range when it runs; it starts from the written 1.42.
  EXPECT_NEAR(data->GetFloat(2008), 1.42, 5e-3);
  EXPECT_EQ(data->GetInt32(5011), 2147483647);
  EXPECT_EQ(data->GetString(1005).ToUtf8(), name);

  BaseTag* tag = op->GetTag(kProtectionTag);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->GetDataInstance()->GetInt32(1000, -1), 0);
  EXPECT_EQ(tag->GetDataInstance()->GetInt32(1001, -1), 1);
  EXPECT_EQ(tag->GetDataInstance()->GetInt32(1002, -1), 0);

  EXPECT_TRUE(op->GetBit(BIT_ACTIVE));
  EXPECT_FALSE(existing->GetBit(BIT_ACTIVE));
  EXPECT_EQ(Host::CountOf("executePasses"), 1);
  EXPECT_EQ(Host::CountOf("eventAdd"), 1);

  // The projector's own naming keeps the name and records its key (projector << 32 | lens).
  Host::Evaluate(doc_);
  EXPECT_EQ(op->GetName().ToUtf8(), name);
  EXPECT_EQ(data->GetInt64(1006), (Int64(14) << 32) + 66);

  ASSERT_TRUE(doc_->DoUndo());
  EXPECT_EQ(TopLevelCount(), 1);
  EXPECT_EQ(doc_->GetFirstObject(), existing);
  ASSERT_TRUE(doc_->DoRedo());
  EXPECT_EQ(TopLevelCount(), 2);
  EXPECT_EQ(doc_->GetFirstObject()->GetName().ToUtf8(), name);
}

TEST_F(QuickPickThroughModule, AfterUndoTheDocumentsPurgeTakesTheLensOnCopyTheAddMade) {
  ASSERT_TRUE(Run({ModalStep::Type("arena 17.3"), ModalStep::Key(KEY_ENTER)}));
  const std::string name = "Farrowlight Farrowlight Arena 17.3K " + kEnDash + " Farrowlight Standard Zoom";
  ASSERT_EQ(TopLevelCount(), 1);
  // Adding made the slide, the model's body and lens materials and the projector's own lit copy.
  const std::vector<std::string> made = {"LensOn_" + name + " (3)", "LensOn (2)",          "LensOff (2)",
                                         "LensBody (2)",               "Chassis Black (1)", "Diapositive_" + name + " (0)"};
  EXPECT_EQ(Materials(), made);

  // One undo removes the projector; the purge of the next evaluation then frees its lit copy. The
  // catalogue's shared body and lens materials stay, as does the slide (no module marker: the
  // user's to keep).
  ASSERT_TRUE(doc_->DoUndo());
  EXPECT_EQ(TopLevelCount(), 0);
  EXPECT_EQ(Materials(), made);
  Host::Evaluate(doc_);
  EXPECT_EQ(Materials(), std::vector<std::string>(made.begin() + 1, made.end()));

  // Redo brings the projector back, and its evaluation makes its lit copy again.
  ASSERT_TRUE(doc_->DoRedo());
  ASSERT_EQ(TopLevelCount(), 1);
  EXPECT_EQ(doc_->GetFirstObject()->GetName().ToUtf8(), name);
  Host::Evaluate(doc_);
  EXPECT_EQ(Materials(), made);
}

TEST_F(QuickPickThroughModule, OneLeftClickPicksAModelWithoutDefaultRelation) {
  ASSERT_TRUE(Run({ModalStep::Type("ar1013"), ModalStep::TreeClick(0)}));
  ASSERT_EQ(TopLevelCount(), 1);
  const BaseContainer* data = doc_->GetFirstObject()->GetDataInstance();
  EXPECT_EQ(data->GetInt32(1003), 64);
  EXPECT_NEAR(data->GetFloat(2008), 0.8, 5e-3);
  const auto sessions = cinema_test::ModalScripts::Sessions();
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0].endedBy, "dialog");
}

TEST_F(QuickPickThroughModule, NothingIsAddedWithoutAPick) {
  const std::vector<std::vector<ModalStep>> scripts = {
      {ModalStep::Type("zzz"), ModalStep::Key(KEY_ENTER), ModalStep::UserClose()},
      {ModalStep::TreeClick(0, true), ModalStep::UserClose()},
      {ModalStep::UserClose()},
  };
  for (const auto& steps : scripts) {
    EXPECT_TRUE(Run(steps));
    EXPECT_EQ(TopLevelCount(), 0);
  }
}

TEST_F(QuickPickThroughModule, PicturesOfTheFilteredList) {
  const fs::path folder = fs::path(KESTROVE_TEST_OUTPUT_DIR) / "search";
  fs::create_directories(folder);
  for (const auto& [theme, file] : {std::pair{cinema_test::GuiTheme::Dark, "quick_pick_arena17_dark.png"},
                                    std::pair{cinema_test::GuiTheme::Light, "quick_pick_arena17_light.png"}}) {
    cinema_test::Gui::SetTheme(theme);
    ASSERT_TRUE(Run({ModalStep::Type("arena 17"), ModalStep::SavePicture((folder / file).string()),
                     ModalStep::UserClose()}));
    EXPECT_GT(fs::file_size(folder / file), 1000u);
  }
  EXPECT_EQ(TopLevelCount(), 0);
}

}  // namespace
