// The configuration panel through the module loaded with dlopen on the sample catalogue: the
// command opens one panel on the active projector, button 5010 of another projector rebinds it, the
// brand combobox lists the catalogue, and Apply writes a custom edit into the projector.
#include <gtest/gtest.h>

#include "catalogue_booted_module.h"
#include "host_control.h"

using namespace cinema;
using cinema_test::Am;
using cinema_test::Dialogs;
using cinema_test::Host;

namespace {

constexpr Int32 kProjector = 1067157;
constexpr Int32 kPanel = 1069549;

class ConfigPanelThroughModule : public CatalogueBootedModule {
 protected:
  ConfigPanelThroughModule() : CatalogueBootedModule("config_panel") {}
  void SetUp() override {
    CatalogueBootedModule::SetUp();
    doc_ = BaseDocument::Alloc();
    InsertBaseDocument(doc_);
    SetActiveDocument(doc_);
  }
  void TearDown() override {
    if (GeDialog* panel = Dialogs::Find(kPanel)) panel->Close();
    CatalogueBootedModule::TearDown();
  }
  BaseObject* AddProjector(const std::string& name, Int32 mode) {
    BaseObject* op = BaseObject::Alloc(kProjector);
    op->SetName(String(name));
    op->GetDataInstance()->SetInt32(5000, mode);
    doc_->InsertObject(op);
    return op;
  }
  BaseDocument* doc_ = nullptr;
};

TEST_F(ConfigPanelThroughModule, CommandOpensOnePanelAndTheButtonRebindsIt) {
  BaseObject* a = AddProjector("A", 1);
  BaseObject* b = AddProjector("B", 0);
  doc_->SetActiveObject(a, SELECTION_NEW);
  ASSERT_TRUE(CallCommand(kPanel));
  ASSERT_TRUE(CallCommand(kPanel));
  GeDialog* panel = Dialogs::Find(kPanel);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(Dialogs::Open().size(), 1u);
  EXPECT_EQ(Dialogs::Window(*panel).title, "Projector Configuration");
  EXPECT_FALSE(Dialogs::Gadget(*panel, 1002)->hidden);  // custom mode: the field grid
  Dialogs::Edit(*panel, 1112, GeData(Float(32.5)));
  EXPECT_EQ(Dialogs::Gadget(*panel, 1200)->text, "Apply (1)");

  // Button 5010 of B: the panel follows B in database mode and A's edit is dropped.
  ASSERT_TRUE(Am::Press(b, 5010));
  EXPECT_EQ(Dialogs::Open().size(), 1u);
  EXPECT_TRUE(Dialogs::Gadget(*panel, 1002)->hidden);
  EXPECT_FALSE(Dialogs::Gadget(*panel, 1010)->items.empty());  // the sample catalogue's brands
  EXPECT_EQ(Dialogs::Gadget(*panel, 1200)->text, "Apply");
  EXPECT_EQ(Host::CountOf("gadgetError"), 0);
}

TEST_F(ConfigPanelThroughModule, ApplyWritesTheEditIntoTheProjector) {
  BaseObject* a = AddProjector("A", 1);
  doc_->SetActiveObject(a, SELECTION_NEW);
  ASSERT_TRUE(CallCommand(kPanel));
  GeDialog* panel = Dialogs::Find(kPanel);
  ASSERT_NE(panel, nullptr);
  Dialogs::Edit(*panel, 1112, GeData(Float(32.5)));
  ASSERT_TRUE(Dialogs::Click(*panel, 1200));
  EXPECT_DOUBLE_EQ(a->GetDataInstance()->GetFloat(5102), 32.5);
  EXPECT_EQ(Dialogs::Gadget(*panel, 1200)->text, "Apply");
}

}  // namespace
