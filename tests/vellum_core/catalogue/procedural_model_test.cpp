// Clamping of a procedural casing and the placement of its lens.
#include "catalogue/procedural_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using namespace vellum_core;

// Starts each test from one casing with round sizes, changes a few values, normalises it in place
// and then checks either the clamped fields or the lens placement computed from them. Normalising
// comes first because it brings sizes, lens type and rotation into range. The lens leaves the
// front face towards negative z, and bends turn it up or back from there.
ProceduralModel SceneModel() {
  ProceduralModel m;
  m.width = 80;
  m.height = 40;
  m.depth = 110;
  m.diameter = 10;
  m.l1 = 5;
  m.l2 = 20;
  m.l3 = 15;
  return m;
}

TEST(ProceduralModel, NormalisingClampsSizesAndDiameter) {
  ProceduralModel m = SceneModel();
  m.width = 0.5;
  m.diameter = 3;
  NormaliseProceduralModel(m);
  EXPECT_EQ(m.width, 1);
  // The diameter is limited by the casing, so after the width rises to 1 the requested 3 drops to
  // 1 as well. The lens then fills the width and its mount can only sit at 0.
  EXPECT_EQ(m.diameter, 1);
  const LensPlacement p = ComputeLensPlacement(m);
  EXPECT_EQ(p.mountX, 0);
  m = SceneModel();
  m.lensType = 7;
  // NaN compares false with everything, so a plain "less than 1" test would let it through.
  m.depth = std::nan("");
  NormaliseProceduralModel(m);
  EXPECT_EQ(m.lensType, kLensTypeBent180);
  EXPECT_EQ(m.depth, 1);
  m.lensType = -2;
  NormaliseProceduralModel(m);
  EXPECT_EQ(m.lensType, kLensTypeStraight);
}

TEST(ProceduralModel, RotationWrapsIntoOneTurn) {
  const struct {
    double in, out;
  } cases[] = {{-90, 270}, {720, 0}, {725, 5}, {-1e-20, 0}, {359.5, 359.5}};
  for (const auto& c : cases) {
    ProceduralModel m = SceneModel();
    m.rotationDeg = c.in;
    NormaliseProceduralModel(m);
    EXPECT_DOUBLE_EQ(m.rotationDeg, c.out) << c.in;
    EXPECT_LT(m.rotationDeg, 360);
  }
}

TEST(ProceduralModel, LensLengthMinimaDependOnTheLensType) {
  ProceduralModel bent180 = SceneModel();
  bent180.lensType = kLensTypeBent180;
  bent180.l2 = 5;
  NormaliseProceduralModel(bent180);
  // The minimum here is the diameter plus 0.1, so 10 gives 10.1.
  EXPECT_DOUBLE_EQ(bent180.l2, 10.1);
  ProceduralModel bent90 = SceneModel();
  bent90.lensType = kLensTypeBent90;
  bent90.l1 = 0;
  NormaliseProceduralModel(bent90);
  EXPECT_EQ(bent90.l1, 0);
  ProceduralModel straight = SceneModel();
  straight.l1 = 0;
  NormaliseProceduralModel(straight);
  EXPECT_DOUBLE_EQ(straight.l1, 0.1);
}

TEST(ProceduralModel, StraightLensLeavesForward) {
  ProceduralModel m = SceneModel();
  m.mountX = 3;
  m.mountY = -2;
  NormaliseProceduralModel(m);
  const LensPlacement p = ComputeLensPlacement(m);
  EXPECT_EQ(p.exitPoint, (std::array<double, 3>{3, -2, -5}));
  EXPECT_EQ(p.exitDirection, (std::array<double, 3>{0, 0, -1}));
  EXPECT_EQ(p.baseLength, 5);
}

TEST(ProceduralModel, Bent90LensLeavesUpwardsAtRotationZero) {
  ProceduralModel m = SceneModel();
  m.lensType = kLensTypeBent90;
  NormaliseProceduralModel(m);
  const LensPlacement p = ComputeLensPlacement(m);
  EXPECT_DOUBLE_EQ(p.angle, -std::numbers::pi / 2);
  // Sines and cosines of a rounded pi are not exactly zero, hence the tolerance.
  EXPECT_NEAR(p.exitPoint[0], 0, 1e-12);
  EXPECT_NEAR(p.exitPoint[1], 30, 1e-12);
  EXPECT_NEAR(p.exitPoint[2], -10, 1e-12);
  EXPECT_NEAR(p.exitDirection[1], 1, 1e-12);
  EXPECT_EQ(p.baseLength, 10);
  // Set after normalising, which is fine because 90 is already in range. A quarter turn swings the
  // exit from up to negative x.
  m.rotationDeg = 90;
  const LensPlacement turned = ComputeLensPlacement(m);
  EXPECT_NEAR(turned.exitDirection[0], -1, 1e-12);
}

TEST(ProceduralModel, Bent180LensLeavesBackwards) {
  ProceduralModel m = SceneModel();
  m.lensType = kLensTypeBent180;
  NormaliseProceduralModel(m);
  const LensPlacement p = ComputeLensPlacement(m);
  EXPECT_EQ(p.exitDirection, (std::array<double, 3>{0, 0, 1}));
  EXPECT_NEAR(p.exitPoint[1], 20, 1e-12);
  EXPECT_NEAR(p.exitPoint[2], 10, 1e-12);
}

TEST(ProceduralModel, MountStaysOnTheFrontFace) {
  ProceduralModel m = SceneModel();
  m.mountX = 100;
  m.mountY = -100;
  NormaliseProceduralModel(m);
  const LensPlacement p = ComputeLensPlacement(m);
  // Half of what the lens leaves free: (80 - 10) / 2 = 35 across and (40 - 10) / 2 = 15 upwards.
  EXPECT_EQ(p.mountX, 35);
  EXPECT_EQ(p.mountY, -15);
}

}  // namespace
