// A projector scene with the Attribute-Manager gadgets' values, saved by the booted module: the built
// runner opens it, and reopened it keeps the info sheet's ids, the calculation block's stored fields
// (the targets and the distance wait for the next evaluation) and the throw-ratio scale's value.
#include <gtest/gtest.h>

#include <string>

#include "booted_module.h"
#include "host_control.h"
#include "ui/gadgets/am_gadgets.h"
#include "module_ids.h"
#include "shell_command.h"

using namespace cinema;
using cinema_test::Am;
using cinema_test::Host;

namespace {

using integration_test::kProjector;
constexpr Int32 kInfoSheet = 6100;
constexpr Int32 kCalcBlock = 2015;
constexpr Int32 kThrowScale = 2017;

// The runner's exit status (-1 when it did not exit normally) on a scene, and its output.
int RunRunnerOnScene(const std::string& scene, std::string& output) {
  const std::string command = std::string(KESTROVE_RUNNER) + " --plugin-root " + KESTROVE_PLUGIN_ROOT +
                              " --wait-limit 5 --scene '" + scene + "' 2>&1";
  return integration_test::RunShellCommand(command, output);
}

class GadgetScene : public integration_test::BootedModuleTest {
 protected:
  GadgetScene() : BootedModuleTest("gadget_scene") {}
};

TEST_F(GadgetScene, SavedProjectorSceneOpensInTheRunnerAndKeepsItsGadgetValues) {
  BaseDocument* doc = BaseDocument::Alloc();
  InsertBaseDocument(doc);
  SetActiveDocument(doc);
  BaseObject* op = BaseObject::Alloc(kProjector);
  ASSERT_NE(op, nullptr);
  doc->InsertObject(op);
  // A custom projector driven by its pixel size, evaluated so it fills the block and the scale.
  Am::Set(op, 2001, GeData(static_cast<Int32>(3)));
  Host::Evaluate(doc);
  InfoSheetData sheet;
  sheet.projectorId = 12;
  sheet.lensId = 34;
  sheet.frameKey = 56;
  op->GetDataInstance()->SetData(kInfoSheet, GeData(CUSTOMDATATYPE_INFOSHEET, sheet));
  const auto* filledBlock =
      static_cast<const CalcBlockData*>(op->GetDataInstance()->GetCustomDataType(kCalcBlock, CUSTOMDATATYPE_CALCBLOCK));
  const auto* filledScale =
      static_cast<const ThrowRatioScaleData*>(op->GetDataInstance()->GetCustomDataType(kThrowScale, CUSTOMDATATYPE_TRSCALE));
  ASSERT_TRUE(filledBlock && filledScale);
  const CalcBlockData block = *filledBlock;
  const ThrowRatioScaleData scale = *filledScale;
  EXPECT_EQ(block.drivingMode, 3);
  EXPECT_GT(block.width, 0);
  EXPECT_GT(block.targetPixelSize, 0);
  EXPECT_GT(scale.value, 0);
  const std::string path = (folder_ / "gadgets.scene.json").string();
  ASSERT_TRUE(SaveDocument(doc, Filename(path)));

  std::string output;
  EXPECT_EQ(RunRunnerOnScene(path, output), 0) << output;
  EXPECT_NE(output.find("Opened scene " + path + " (1 top-level objects)\n"), std::string::npos) << output;

  BaseDocument* loaded = LoadDocument(Filename(path), 3, nullptr, nullptr);
  ASSERT_NE(loaded, nullptr);
  ASSERT_NE(loaded->GetFirstObject(), nullptr);
  const BaseContainer* data = loaded->GetFirstObject()->GetDataInstance();
  const auto* sheetBack = static_cast<const InfoSheetData*>(data->GetCustomDataType(kInfoSheet, CUSTOMDATATYPE_INFOSHEET));
  const auto* blockBack = static_cast<const CalcBlockData*>(data->GetCustomDataType(kCalcBlock, CUSTOMDATATYPE_CALCBLOCK));
  const auto* scaleBack = static_cast<const ThrowRatioScaleData*>(data->GetCustomDataType(kThrowScale, CUSTOMDATATYPE_TRSCALE));
  ASSERT_TRUE(sheetBack && blockBack && scaleBack);
  EXPECT_EQ(sheetBack->projectorId, 12);
  EXPECT_EQ(sheetBack->lensId, 34);
  EXPECT_EQ(sheetBack->frameKey, 56);
  EXPECT_EQ(blockBack->drivingMode, block.drivingMode);
  EXPECT_EQ(blockBack->width, block.width);
  EXPECT_EQ(blockBack->distanceInLensRange, block.distanceInLensRange);
  EXPECT_EQ(blockBack->pixelSize, block.pixelSize);
  EXPECT_EQ(blockBack->illuminance, block.illuminance);
  EXPECT_EQ(blockBack->targetPixelSize, 0);
  EXPECT_EQ(scaleBack->value, scale.value);
  KillDocument(loaded);
}

}  // namespace
