// The installation report dialog through the module loaded with dlopen: command 1070268 opens it
// on the active document, demo content asked through the editor's host interface is stored into
// the document after the quiet time, and the report comes back from the saved and reloaded scene.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "catalogue_booted_module.h"
#include "host_control.h"
#include "report/editor/report_builder_dialog.h"
#include "module_ids.h"

using namespace cinema;
using namespace cinema_test;
namespace fs = std::filesystem;

namespace {

using integration_test::kReportCommand;

class ReportEditorThroughModule : public DocumentBootedModule {
 protected:
  ReportEditorThroughModule() : DocumentBootedModule("report_editor", kReportCommand) {}
  ReportBuilderDialog* Open() {
    EXPECT_TRUE(CallCommand(kReportCommand));
    GeDialog* dialog = Dialogs::Find(kReportCommand);
    EXPECT_NE(dialog, nullptr);
    return dialog ? static_cast<ReportBuilderDialog*>(dialog) : nullptr;
  }
};

}  // namespace

TEST_F(ReportEditorThroughModule, DemoContentIsStoredAndComesBackFromTheSavedScene) {
  ReportBuilderDialog* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  const DialogWindow window = Dialogs::Window(*dialog);
  EXPECT_EQ(window.type, 20);
  EXPECT_EQ(window.title, "Installation Report");
  EXPECT_TRUE(dialog->report.sections.empty());

  RbEditorHost& host = *dialog;
  host.Command(0, 0);  // no sections yet: no question
  EXPECT_TRUE(Modals::Records().empty());
  const size_t sections = dialog->report.sections.size();
  const std::string title = dialog->report.title;
  ASSERT_GT(sections, 1u);
  Host::Advance(800);
  const BaseContainer* stored = doc_->GetDataInstance()->GetContainerInstance(kReportCommand);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->GetInt32(1), 1);

  const fs::path file = root_ / "stage.scene.json";
  ASSERT_TRUE(SaveDocument(doc_, Filename(file.string())));
  ASSERT_TRUE(Dialogs::UserClose(*dialog));
  KillDocument(doc_);
  String error;
  doc_ = LoadDocument(Filename(file.string()), 3, nullptr, &error);
  ASSERT_NE(doc_, nullptr) << error.ToUtf8();
  InsertBaseDocument(doc_);
  SetActiveDocument(doc_);
  EXPECT_EQ(doc_->GetDocumentName().GetPath(), "stage.scene.json");

  dialog = Open();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->boundDocument, doc_);
  EXPECT_EQ(dialog->report.sections.size(), sections);
  EXPECT_EQ(dialog->report.title, title);
  EXPECT_FALSE(dialog->reportDirty);
}
