// The example stage (examples/stage.scene.json) opened in the booted module as the runner opens a
// scene: loaded, made the active document, evaluated, what the evaluation posted run, evaluated
// again; its render view looks through the audience camera. Tests that render or draw that scene
// derive from it; pictures they keep go to <build>/test-output/<folder>/. Tests whose pixel checks
// need two single projectors whose images lie in the two halves of the screen open the
// two-projector stage instead (tests/integration/support/data/two_projector_stage.scene.json).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "catalogue_booted_module.h"

namespace integration_test {

// The first object of `type` (and `name`, when given), pre-order through children; null if none.
cinema::BaseObject* FindFirst(cinema::BaseObject* op, cinema::Int32 type, const std::string& name = {});
// Every object of `type`, pre-order through children.
void Collect(cinema::BaseObject* op, cinema::Int32 type, std::vector<cinema::BaseObject*>& out);
// Mean brightness (0..255, the mean of r, g, b) of the 5 x 5 pixels around (x, y) inside the
// picture.
double Brightness(cinema::BaseBitmap* bmp, cinema::Int32 x, cinema::Int32 y);

struct Point {
  double x = 0, y = 0;
};

// Which stage a fixture opens.
enum class Stage {
  // examples/stage.scene.json: "Projector left", the stacked rig "Projector centre stack" and the
  // custom "Projector right", side by side.
  kExample,
  // tests/integration/support/data/two_projector_stage.scene.json: a copy of the example stage as it was
  // before it got the rig and the custom projector, with only "Projector left" and "Projector
  // right", two single catalogue projectors whose images lie apart, one in each half of the
  // audience camera's picture.
  kTwoProjectors,
};

class StageScene : public CatalogueBootedModule {
 protected:
  // `cameraMapped` false turns camera-mapped projection (preference 1050) off before the scene is
  // opened; true leaves the preference at its default (on).
  StageScene(std::string rootName, bool cameraMapped, Stage stage = Stage::kExample)
      : CatalogueBootedModule(std::move(rootName)), cameraMapped_(cameraMapped), stage_(stage) {}
  // Boots the module, opens the stage (rows rendered on 4 workers) and finds its projectors (three
  // on the example stage, two on the two-projector stage), the audience camera and the screen.
  void SetUp() override;
  // Frees the pictures, kills the document, resets the render control, unloads the module.
  void TearDown() override;

  // Evaluate, run what the evaluation posted, evaluate again.
  void Settle();
  // The active view, looking through the audience camera with a 960 x 540 frame; null (reported)
  // when the document has none.
  cinema::BaseDraw* AudienceView();
  // A copy of the active render settings.
  cinema::BaseContainer Settings() const;
  // Renders doc_ with `settings`; with a name, writes the PNG under test-output/`folder`. Null on
  // failure (reported); the picture lives until TearDown.
  cinema::BaseBitmap* Render(const cinema::BaseContainer& settings, const std::string& folder,
                             const std::string& name);
  // Where a world point lies in a picture of `settings`' size seen through `camera` (the audience
  // camera when null).
  Point ToPixel(const cinema::Vector& p, const cinema::BaseContainer& settings,
                cinema::BaseObject* camera = nullptr) const;
  // The z of the screen's front face (towards the audience).
  cinema::Float ScreenFront() const;
  // Where the +Z axis of `frame` meets the plane of the screen's front face.
  cinema::Vector OnScreenFront(const cinema::Matrix& frame) const;
  // The screen's lower left and right corners (6 % in from the sides, 5 % up), on its front face:
  // outside both projected images.
  std::vector<cinema::Vector> LowerCorners() const;

  cinema::BaseDocument* doc_ = nullptr;
  cinema::BaseObject* camera_ = nullptr;  // "Audience"
  cinema::BaseObject* screen_ = nullptr;  // the cube "Screen"
  std::vector<cinema::BaseObject*> projectors_;

 private:
  bool cameraMapped_;
  Stage stage_;
  std::vector<cinema::BaseBitmap*> pictures_;
};

}  // namespace integration_test
