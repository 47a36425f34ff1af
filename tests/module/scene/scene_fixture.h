// Shared set-up of the generated-scene tests: a document with projectors inserted, the generator
// objects the build makes registered, the camera-mapping preference, evaluations with build flags
// and golden tree dumps of a projector's cache (golden/<name>.txt, rewritten only when the
// environment has KESTROVE_UPDATE_GOLDEN=1).
#pragma once

#include <string>
#include <vector>

#include "cinema/cinema.h"
#include "host_control.h"
#include "projector_fixture.h"

namespace scene_test {

class SceneTest : public projector_test::ProjectorTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A projector owned by the document (inserted at the top level, after the others).
  cinema::BaseObject* AddProjector(cinema::BaseObject* op);
  cinema::BaseObject* AddCustomProjector();
  // Camera-mapped projection (preference 1050) on or off.
  void SetCameraMapping(bool on);
  // Redshift (1036219) or the standard renderer as the document's render engine.
  void SetRedshift(bool on);
  // One evaluation of the document with the build flags; the number of build calls.
  int Evaluate(cinema::Int32 buildFlags = 0);
  // A built root outside the document, freed at the end of the test; returns it.
  cinema::BaseObject* KeepRoot(cinema::BaseObject* root);

  // The projector's cache as a tree dump with the keys the generated objects are set up with.
  static std::string DumpCache(const cinema::BaseObject* op);
  // Compares the dump with golden/<name>.txt (or writes it when asked to by the environment).
  static void ExpectGolden(const std::string& name, const std::string& dump);

  cinema::BaseDocument* doc_ = nullptr;
  std::vector<cinema::BaseObject*> keptRoots_;
};

// The first object below `root` (pre-order, root included) whose name is `name`; null when none.
cinema::BaseObject* FindNamed(cinema::BaseObject* root, const char* name);
// The names of the object's direct children, in order.
std::vector<std::string> ChildNames(const cinema::BaseObject* op);
// Component-wise equality within 1e-9.
void ExpectVector(const cinema::Vector& actual, const cinema::Vector& expected);

}  // namespace scene_test
