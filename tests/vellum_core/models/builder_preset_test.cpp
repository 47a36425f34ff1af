// The Projector Builder's saved record (metres, degrees, the clamped mount, the name as typed) and
// its unbranded chassis picture.
#include "models/builder_preset.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

using namespace vellum_core;

// A body of 80 x 40 x 110 cm with a 16 cm lens. The sideways mount of 300 lies far off the face on
// purpose, so that the tests see the clamped value and not the one asked for.
ProceduralModel Design() {
  ProceduralModel model{80, 40, 110, 300, -5, kLensTypeBent90, 16, 15, 20, 15, 90};
  NormaliseProceduralModel(model);
  return model;
}

TEST(BuilderPreset, ProjectorKeepsTheBodyAndTheClampedMountInMetres) {
  const ProceduralModel model = Design();
  const LensPlacement placement = ComputeLensPlacement(model);
  // With `false` the body is saved and the lens values are not. The name has blanks, a colon and
  // dots to show that it is stored without trimming or cleaning.
  const Procedural3DPreset preset = MakeBuilderPreset(model, placement, false, "  My:Proj.. ");
  EXPECT_EQ(preset.kind, kPresetKindProjector);
  EXPECT_EQ(preset.name, "  My:Proj.. ");
  EXPECT_DOUBLE_EQ(preset.model.width, 0.8);
  EXPECT_DOUBLE_EQ(preset.model.height, 0.4);
  EXPECT_DOUBLE_EQ(preset.model.depth, 1.1);
  EXPECT_DOUBLE_EQ(preset.model.mountX, 0.32);  // (80 - 16) / 2 cm: the lens disc stays on the face
  EXPECT_DOUBLE_EQ(preset.model.mountY, -0.05);
  EXPECT_EQ(preset.model.lensType, Procedural3DPreset{}.model.lensType);  // lens values keep the defaults
  EXPECT_EQ(preset.model.diameter, Procedural3DPreset{}.model.diameter);
}

TEST(BuilderPreset, LensKeepsItsShapeInMetresAndDegrees) {
  ProceduralModel model = Design();
  // The trip through radians may miss 90 by a rounding error, which EXPECT_DOUBLE_EQ tolerates.
  model.rotationDeg = std::numbers::pi / 2 * 180 / std::numbers::pi;  // a parameter of pi / 2 radians
  const Procedural3DPreset preset = MakeBuilderPreset(model, ComputeLensPlacement(model), true, "Custom Lens");
  EXPECT_EQ(preset.kind, kPresetKindLens);
  EXPECT_EQ(preset.model.lensType, kLensTypeBent90);
  EXPECT_DOUBLE_EQ(preset.model.diameter, 0.16);
  EXPECT_DOUBLE_EQ(preset.model.l1, 0.15);
  EXPECT_DOUBLE_EQ(preset.model.l2, 0.2);
  EXPECT_DOUBLE_EQ(preset.model.l3, 0.15);
  EXPECT_DOUBLE_EQ(preset.model.rotationDeg, 90);
  EXPECT_EQ(preset.model.width, Procedural3DPreset{}.model.width);  // body values keep the defaults
  // What gets written reads back the same.
  Procedural3DPreset read;
  std::string error;
  // Writing and reading back catches a field that one side handles differently from the other.
  ASSERT_TRUE(ReadProcedural3DPreset(WriteProcedural3DPreset(preset), read, &error)) << error;
  EXPECT_EQ(read.name, "Custom Lens");
  EXPECT_DOUBLE_EQ(read.model.diameter, 0.16);
  EXPECT_DOUBLE_EQ(read.model.rotationDeg, 90);
}

TEST(BuilderPreset, ChassisPictureIsTheUnbrandedPaintingOfTheDesign) {
  const ProceduralModel model = Design();
  const LensPlacement placement = ComputeLensPlacement(model);
  const GreyPicture picture = PaintBuilderChassisPicture(model, placement);
  // The atlas is 80 + 110 + 6 = 196 cm wide and 2 x 40 + 110 + 8 = 198 cm high. The longer side
  // gets 2048 pixels, so the width is 196 x 2048 / 198 = 2027.3, rounded to 2027.
  EXPECT_EQ(picture.width, 2027);
  EXPECT_EQ(picture.height, 2048);
  // The placement is in centimetres and the painter takes metres, hence the factor 0.01.
  const GreyPicture expected =
      PaintProceduralBodyTexture(0.8, 0.4, 1.1, placement.mountX * 0.01, placement.mountY * 0.01, 0.16, 2048, false);
  EXPECT_EQ(picture.pixels, expected.pixels);
  // The branded painting must differ, or the equality above would say nothing about which of the
  // two was made.
  EXPECT_NE(picture.pixels,
            PaintProceduralBodyTexture(0.8, 0.4, 1.1, placement.mountX * 0.01, placement.mountY * 0.01, 0.16, 2048, true)
                .pixels);
}

}  // namespace
