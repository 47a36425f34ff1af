// Writes the card preferences into a projector's slide Test Pattern when they differ.
#include "shader/test_pattern_refresh.h"

#include "core/projector_prefs.h"
#include "projector/test_pattern_proxies.h"
#include "shader/test_pattern_ids.h"

namespace cinema {

// Reads three card preferences, compares each with what the slide's pattern shader stores, and
// writes just the differing ones. A single flag gathers the outcome, so several changes cause one
// round of update messages and an unchanged card causes none. The shader is notified before the
// material that holds it.
Bool ApplyTestPatternPreferences(BaseObject* projector) {
  if (!projector || !GeIsMainThread()) return false;
  BaseMaterial* material = nullptr;
  BaseShader* pattern = FindSlideTestPattern(projector, &material);
  BaseContainer* bc = pattern ? pattern->GetDataInstance() : nullptr;
  if (!bc || !material) return false;
  bool changed = false;
  const Filename logo = GetPrefPatternLogoFile();
  // An absent entry counts as different, so the preference is stored explicitly even if reading
  // the missing id would give an equal value.
  if (!bc->GetData(TESTPATTERN_PICTURE_FILE) || !(bc->GetFilename(TESTPATTERN_PICTURE_FILE) == logo)) {
    bc->SetFilename(TESTPATTERN_PICTURE_FILE, logo);
    changed = true;
  }
  const Float size = GetPrefPatternLogoSize();
  if (!bc->GetData(TESTPATTERN_PICTURE_WIDTH) || bc->GetFloat(TESTPATTERN_PICTURE_WIDTH) != size) {
    bc->SetFloat(TESTPATTERN_PICTURE_WIDTH, size);
    changed = true;
  }
  const Float scale = GetPrefPatternScale();
  if (!bc->GetData(TESTPATTERN_LABEL_HEIGHT_FACTOR) || bc->GetFloat(TESTPATTERN_LABEL_HEIGHT_FACTOR) != scale) {
    bc->SetFloat(TESTPATTERN_LABEL_HEIGHT_FACTOR, scale);
    changed = true;
  }
  if (!changed) return false;
  pattern->Message(MSG_UPDATE);
  material->Message(MSG_UPDATE);
  material->Update(true, true);
  return true;
}

}  // namespace cinema
