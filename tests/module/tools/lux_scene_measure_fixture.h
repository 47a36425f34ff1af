// Scenes for the lux measurement tests: a document with one view, custom projectors of a given
// image width and flux, quads facing them, and the point their light reaches.
#pragma once

#include <string>
#include <vector>

#include "cinema/cinema.h"
#include "host_control.h"
#include "projector_fixture.h"

namespace lux_test {

class LuxSceneTest : public projector_test::ProjectorTest {
 public:
  void SetUp() override;
  void TearDown() override;

  // A custom projector in the document (first object): `widthCm` wide at throw ratio 0.8, 16:9,
  // `lumens`, 1920 pixels across (60010), at `position` looking along +Z.
  cinema::BaseObject* AddProjector(double widthCm, double lumens, const cinema::Vector& position = {},
                                   cinema::BaseObject* pred = nullptr);
  // The image centre at the projector's reference distance (world, cm).
  cinema::Vector ImageCentre(cinema::BaseObject* projector) const;
  // A square polygon object (one quad, `size` cm, normal along Z) centred at `centre`, inserted
  // under `parent` (null: top level, after the last object).
  cinema::PolygonObject* AddQuad(const cinema::Vector& centre, double size, cinema::BaseObject* parent = nullptr);
  // Points the view's editor camera from `eye` along +Z.
  void LookFrom(const cinema::Vector& eye);

  cinema::BaseDocument* doc_ = nullptr;
  cinema::BaseDraw* view_ = nullptr;
};

// Ops of one kind in the view's last display list.
std::vector<cinema_test::DrawOp> OpsOfKind(const cinema::BaseDraw* view, const std::string& kind);

}  // namespace lux_test
