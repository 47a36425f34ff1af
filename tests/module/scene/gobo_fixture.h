// Set-up of the gobo tests: the scene fixture with the Test Pattern shader registered, the fonts of
// the build's plugin root, an empty gobo cache and texture RAM disk, and the host's start-up folder
// in a temporary folder of the test.
#pragma once

#include <string>

#include "catalogue_fixture.h"
#include "scene/gobo_cache.h"
#include "scene_fixture.h"

namespace scene_test {

class GoboTest : public SceneTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A free Test Pattern shader in its initial state, freed by the fixture.
  cinema::BaseShader* NewPattern();
  // A projector inserted into the fixture's document.
  cinema::BaseObject* AddPlainProjector();
  // A request for `projector` in the fixture's document (render mode 2 is a render build).
  cinema::GoboRequest Request(cinema::BaseObject* projector, cinema::Int32 renderMode, cinema::Int32 unitKey = 0);
  // A gobo of `size` pixels of the rectangle (u, 0)-(u + 1, 1): u tells pictures apart cheaply.
  cinema::GoboAddress Acquire(const cinema::GoboRequest& request, cinema::BaseShader* shader, cinema::Float u = 0,
                              cinema::Int32 size = 256);

  catalogue_test::TempFolder startup_;  // the host's folder of kind 8
  std::vector<cinema::BaseShader*> shaders_;
};

// The RAM-disk file name of a gobo address ("" for none).
std::string GoboFileOf(const cinema::GoboAddress& address);
// True when the texture RAM disk holds the file of `address`.
bool GoboFileExists(const cinema::GoboAddress& address);

}  // namespace scene_test
