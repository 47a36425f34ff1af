// Reading the projector's container and the custom-mode rule.
#include "projector/projector_params.h"

#include <algorithm>

#include "projector/datasheet_texts.h"

namespace cinema {

// Gives null-tolerant access to a projector's container and normalises what is read from it. The
// other functions build on this, so custom mode, pixel counts and frame choice follow one rule for
// all callers.
const BaseContainer* ProjectorData(const BaseObject* object) {
  return object ? object->GetDataInstance() : nullptr;
}

BaseContainer* ProjectorDataForWrite(BaseObject* object) {
  return object ? object->GetDataInstance() : nullptr;
}

Bool IsCustomProjector(const BaseContainer* data) {
  return data && ReadInt32(*data, PROJECTOR_CUSTOM_MODE) != 0;
}

Bool IsCustomProjector(const BaseObject* object) { return IsCustomProjector(ProjectorData(object)); }

Int32 ReadCustomPixels(const BaseContainer& data, Int32 id, Int32 fallback) {
  // For example, 0 reads as 1 and 20000 as 16384; the stored value stays as it is.
  return std::clamp(ReadInt32(data, id, fallback), 1, kMaxCustomPixels);
}

Bool NormaliseCustomMode(BaseContainer* data) {
  if (!data || !data->GetData(PROJECTOR_CUSTOM_MODE)) return false;
  const Int32 stored = ReadInt32(*data, PROJECTOR_CUSTOM_MODE);
  // Returning early on 0 or 1 makes a second call report no change.
  if (stored == CustomModeValue(stored)) return false;
  data->SetInt32(PROJECTOR_CUSTOM_MODE, CustomModeValue(stored));
  return true;
}

Int32 EffectiveFrameChoice(const BaseContainer* data) {
  if (!data) return 0;
  const Int32 choice = ReadInt32(*data, PROJECTOR_FRAME_CHOICE);
  // An explicit choice in 7030 wins over the older switch.
  if (choice == 0 && ReadBool(*data, PROJECTOR_CUSTOM_FRAME_ON)) return 1;
  return choice;
}

}  // namespace cinema
