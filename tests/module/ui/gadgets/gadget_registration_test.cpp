// Registration of the three gadgets: what the host records, the symbols and data types of the GUI
// classes in the booted module, and a refusal at each of the nine steps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cinema/custom_gui.h"
#include "gadget_fixture.h"
#include "host_control.h"
#include "ui/gadgets/am_gadgets.h"

using namespace cinema;
using cinema_test::Faults;
using cinema_test::Host;
using cinema_test::RegistrationRecord;

namespace {

std::vector<std::string> GadgetRegistrations() {
  std::vector<std::string> out;
  for (const RegistrationRecord& r : Host::Registrations())
    if (r.kind == "customdatatype" || r.kind == "customgui")
      out.push_back(r.kind + " " + std::to_string(r.id) + " " + r.name + " info " + std::to_string(r.info) +
                    (r.kind == "customdatatype" ? " level " + std::to_string(r.diskLevel) : ""));
  return out;
}

const std::vector<std::string> kAll = {
    "customdatatype 1070179 Projector Info Sheet info 520 level 1",
    "customgui 1070180 Projector Info Sheet info 0",
    "customdatatype 1069936 Projector Calculation Block info 520 level 0",
    "customgui 1070178 Projector Calculation Block info 0",
    "customdatatype 1070177 Projector Throw Ratio Scale info 520 level 0",
    "customgui 1070175 Projector Throw Ratio Scale info 0",
};

class GadgetRegistration : public gadget_test::BootedGadgetTest {};

}  // namespace

TEST_F(GadgetRegistration, BootedModuleRegistersTheThreeGadgets) {
  EXPECT_EQ(GadgetRegistrations(), kAll);
  struct Row {
    Int32 type;
    const char* typeSymbol;
    Int32 gui;
    const char* guiSymbol;
  } rows[] = {{1070179, "QVINFOSHEET", 1070180, "QVINFOSHEETGUI"},
              {1069936, "QVCALCBLOCK", 1070178, "QVCALCBLOCKGUI"},
              {1070177, "QVTRSCALE", 1070175, "QVTRSCALEGUI"}};
  for (const Row& row : rows) {
    CustomDataTypeClass* type = FindCustomDataTypeClass(row.type);
    ASSERT_NE(type, nullptr) << row.type;
    EXPECT_STREQ(type->GetResourceSym(), row.typeSymbol);
    CustomGuiData* gui = FindCustomGuiData(row.gui);
    ASSERT_NE(gui, nullptr) << row.gui;
    EXPECT_EQ(gui->GetId(), row.gui);
    EXPECT_STREQ(gui->GetResourceSym(), row.guiSymbol);
    EXPECT_EQ(gui->GetProperties(), nullptr);
    Int32 count = 0;
    const Int32* types = gui->GetResourceDataType(count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(types[0], row.type);
  }
  // The Info Sheet's GUI is made and given back through its class.
  CustomGuiData* sheet = FindCustomGuiData(1070180);
  iCustomGui* made = sheet->Alloc(BaseContainer());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetPlugin(), sheet);
  EXPECT_EQ(made->CustomGuiWidth(), 380);
  sheet->Free(made);
}

TEST(GadgetRegistrationSteps, RefusalAtEachStepStopsThere) {
  // Library, data type and GUI of each gadget, in table order.
  const std::vector<std::string> sites = {"InstallLibrary:1070180", "Register:1070179", "Register:1070180",
                                          "InstallLibrary:1070178", "Register:1069936", "Register:1070178",
                                          "InstallLibrary:1070175", "Register:1070177", "Register:1070175"};
  // Registrations recorded before each step: two per completed gadget, one after its data type.
  const std::vector<size_t> before = {0, 0, 1, 2, 2, 3, 4, 4, 5};
  for (size_t step = 0; step < sites.size(); ++step) {
    Host::Reset();
    Faults::Arm(sites[step]);
    EXPECT_FALSE(RegisterAmGadgets()) << sites[step];
    EXPECT_EQ(GadgetRegistrations(), std::vector<std::string>(kAll.begin(), kAll.begin() + before[step]))
        << sites[step];
    Faults::Clear();
  }
  Host::Reset();
  EXPECT_TRUE(RegisterAmGadgets());
  EXPECT_EQ(GadgetRegistrations(), kAll);
}
