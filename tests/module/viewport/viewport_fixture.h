// Shared set-up of the viewport tests: a fresh host with the projector registered, one document
// with one 640 x 480 view (editor camera at the origin looking along +Z), projectors inserted in
// the document and selected, fake generated trees ("ProjectorCamera", "ProjectionLight", an
// OpenBox, a "Body" polygon object) and readers of the view's display list.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "catalogue_fixture.h"
#include "cinema/cinema.h"
#include "host_control.h"
#include "projector/projector_generator.h"

namespace viewport_test {

class ViewportTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A projector with its defaults (custom, 1920 x 1080, W 500, TR 0.8) in the document, selected
  // alone (SELECTION_ADD when `add`).
  cinema::BaseObject* AddProjector(bool select = true, bool add = false);
  // A catalogue projector (ids 1002, 1003; 5000 = 0) in the document, selected; needs InstallCatalogue.
  cinema::BaseObject* AddCatalogueProjector(cinema::Int32 projectorId, cinema::Int32 lensId);
  // Gives the projector a fake generated tree: a root null holding "ProjectorCamera" (a camera at
  // the body origin looking along -Z of the object), "ProjectionLight", an OpenBox and a "Body"
  // polygon object. Returns the camera.
  cinema::BaseObject* GiveGeneratedTree(cinema::BaseObject* op);
  // Moves the editor camera: position and the point it looks at (up +Y).
  void AimEditorCamera(const cinema::Vector& position, const cinema::Vector& target);

  // Writes the sample catalogue below the temporary plugin root.
  void InstallCatalogue();

  // The view's display list after drawing the document once through the driver.
  std::vector<cinema_test::DrawOp> DrawOnce(cinema::BaseDraw* view = nullptr);
  // Ops of one kind.
  static std::vector<cinema_test::DrawOp> OfKind(const std::vector<cinema_test::DrawOp>& ops, const std::string& kind);
  // A display list op's first point in world space (its matrix applied); screen ops as given.
  static cinema::Vector WorldPoint(const cinema_test::DrawOp& op, size_t index);
  // The folder of the pictures people look at (made on first use).
  static std::filesystem::path OutputFolder();

  catalogue_test::TempFolder folder_;
  std::filesystem::path catalogue_;
  cinema::BaseDocument* doc_ = nullptr;
  cinema::BaseDraw* view_ = nullptr;
};

}  // namespace viewport_test
