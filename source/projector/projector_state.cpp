// Reading and writing the per-projector state parameters, the solo rule and the group list.
#include "projector/projector_state.h"

#include <algorithm>

#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "scenehook/projector_scenehook.h"

namespace cinema {

namespace {

// Keeps each projector's on/off states, colour and group in its own container, and the document's
// group list in the scene hook's container. Readers supply a default for a missing entry, so an
// untouched projector needs no stored state. Setters compare first where a change would mark the
// object dirty. Solo takes effect in two steps: the flag is stored on one projector, then
// ApplySoloRule turns the flags of all into mute entries, which IsProjectorProjecting reads. A
// caller that changes solo must therefore run the rule afterwards.
constexpr Int32 kBoolStateIds[] = {PROJECTOR_STATE_ACTIVE, PROJECTOR_STATE_LAMP_ON, PROJECTOR_STATE_SHOW_SLIDE,
                                   PROJECTOR_STATE_LOCKED, PROJECTOR_STATE_SOLO,    PROJECTOR_STATE_MUTED};
const Vector kDefaultFlatColour(0.769, 0.275, 0.184);

// Has to agree with the defaults in ReadProjectorState. Otherwise SetProjectorFlag would take a
// real change of a missing entry for no change and drop it.
Bool DefaultOfFlag(Int32 id) {
  return id == PROJECTOR_STATE_ACTIVE || id == PROJECTOR_STATE_LAMP_ON || id == PROJECTOR_STATE_SHOW_SLIDE;
}

// Lists an object before its children and the children before its next sibling. The search also
// goes below a projector, so nested ones are found.
void CollectProjectors(BaseObject* first, std::vector<BaseObject*>& out) {
  for (BaseObject* op = first; op; op = op->GetNext()) {
    if (op->IsInstanceOf(kProjectorId)) out.push_back(op);
    CollectProjectors(op->GetDown(), out);
  }
}

BaseContainer* HookData(BaseDocument* document) {
  BaseSceneHook* hook = document ? document->FindSceneHook(kProjectorInteractionHookId) : nullptr;
  return hook ? hook->GetDataInstance() : nullptr;
}

}  // namespace

std::string ToUtf8String(const String& text) { return text.ToUtf8(); }

ProjectorStateInfo ReadProjectorState(const BaseObject* object) {
  ProjectorStateInfo state;
  const BaseContainer* data = ProjectorData(object);
  if (!data) return state;
  state.active = data->GetBool(PROJECTOR_STATE_ACTIVE, true);
  state.lampOn = data->GetBool(PROJECTOR_STATE_LAMP_ON, true);
  state.showSlide = data->GetBool(PROJECTOR_STATE_SHOW_SLIDE, true);
  state.locked = data->GetBool(PROJECTOR_STATE_LOCKED, false);
  state.solo = data->GetBool(PROJECTOR_STATE_SOLO, false);
  state.mutedBySolo = data->GetBool(PROJECTOR_STATE_MUTED, false);
  const Vector colour = data->GetVector(PROJECTOR_STATE_FLAT_COLOUR, kDefaultFlatColour);
  state.flatColour[0] = colour.x;
  state.flatColour[1] = colour.y;
  state.flatColour[2] = colour.z;
  state.group = ToUtf8String(data->GetString(PROJECTOR_STATE_GROUP));
  state.imageWidth = data->GetFloat(PROJECTOR_IMAGE_WIDTH);
  state.banking = data->GetFloat(PROJECTOR_BANKING);
  state.freeOrientation = data->GetBool(PROJECTOR_FREE_ORIENTATION);
  return state;
}

// A null object does not project, but one without a container does, in line with the defaults:
// active, lamp on, not muted.
Bool IsProjectorProjecting(const BaseObject* object) {
  if (!object) return false;
  const BaseContainer* data = ProjectorData(object);
  if (!data) return true;
  return data->GetBool(PROJECTOR_STATE_ACTIVE, true) && data->GetBool(PROJECTOR_STATE_LAMP_ON, true) &&
         !data->GetBool(PROJECTOR_STATE_MUTED, false);
}

Bool IsProjectorActive(const BaseObject* object) {
  if (!object) return false;
  const BaseContainer* data = ProjectorData(object);
  return !data || data->GetBool(PROJECTOR_STATE_ACTIVE, true);
}

void SetProjectorFlag(BaseObject* object, Int32 id, Bool value) {
  // Other ids are ignored, so a wrong id cannot overwrite a parameter of another type with a Bool.
  if (std::find(std::begin(kBoolStateIds), std::end(kBoolStateIds), id) == std::end(kBoolStateIds)) return;
  BaseContainer* data = ProjectorDataForWrite(object);
  // A missing entry compares as its default: setting active to true on a fresh projector writes
  // nothing and leaves it clean.
  if (!data || data->GetBool(id, DefaultOfFlag(id)) == value) return;
  data->SetBool(id, value);
  // Neither the lock nor solo changes this projector's output by itself. Solo works through
  // ApplySoloRule, which marks the projectors whose mute changes.
  if (id != PROJECTOR_STATE_LOCKED && id != PROJECTOR_STATE_SOLO) object->SetDirty(DIRTYFLAGS_DATA);
}

void SetProjectorFloat(BaseObject* object, Int32 id, Float value) {
  if (!object) return;
  // Goes through the parameter call, not straight to the container, so the conversions and limits
  // in SetDParameter apply. A shift given here is in half-image units.
  object->SetParameter(DescID(id), GeData(value));
}

void SetProjectorColour(BaseObject* object, const Float colour[3]) {
  BaseContainer* data = ProjectorDataForWrite(object);
  if (!data) return;
  const Vector wanted(colour[0], colour[1], colour[2]);
  if (data->GetVector(PROJECTOR_STATE_FLAT_COLOUR, kDefaultFlatColour) == wanted) return;
  data->SetVector(PROJECTOR_STATE_FLAT_COLOUR, wanted);
  object->SetDirty(DIRTYFLAGS_DATA);
}

void SetProjectorGroup(BaseObject* object, const std::string& name) {
  if (BaseContainer* data = ProjectorDataForWrite(object)) data->SetString(PROJECTOR_STATE_GROUP, String(name));
}

std::vector<BaseObject*> ListDocumentProjectors(BaseDocument* document) {
  std::vector<BaseObject*> projectors;
  if (document) CollectProjectors(document->GetFirstObject(), projectors);
  return projectors;
}

// Needs two passes, because whether a projector is muted depends on all the others. With A soloed
// among A, B and C, B and C are muted; once A's solo is cleared, both are released. Several soloed
// projectors all stay unmuted. Returns true when a mute entry changed.
Bool ApplySoloRule(const std::vector<BaseObject*>& projectors) {
  Bool anySolo = false;
  for (BaseObject* op : projectors) {
    const BaseContainer* data = ProjectorData(op);
    if (data && data->GetBool(PROJECTOR_STATE_SOLO)) anySolo = true;
  }
  Bool changed = false;
  for (BaseObject* op : projectors) {
    BaseContainer* data = ProjectorDataForWrite(op);
    if (!data) continue;
    const Bool muted = anySolo && !data->GetBool(PROJECTOR_STATE_SOLO);
    // Skipping unchanged entries keeps repeated calls from marking projectors dirty again.
    if (data->GetBool(PROJECTOR_STATE_MUTED) == muted) continue;
    data->SetBool(PROJECTOR_STATE_MUTED, muted);
    op->SetDirty(DIRTYFLAGS_DATA);
    changed = true;
  }
  return changed;
}

Bool ApplySoloRuleToDocument(BaseDocument* document) {
  return document ? ApplySoloRule(ListDocumentProjectors(document)) : false;
}

// Stored groups come first, in their saved order and with their collapsed state. Names found only
// on projectors follow in tree order, not collapsed.
std::vector<ProjectorGroup> ListProjectorGroups(BaseDocument* document) {
  std::vector<ProjectorGroup> groups;
  if (!document) return groups;
  const BaseContainer* hookData = HookData(document);
  if (const BaseContainer* stored = hookData ? hookData->GetContainerInstance(kProjectorGroupsId) : nullptr) {
    for (Int32 i = 0;; ++i) {
      const BaseContainer* group = stored->GetContainerInstance(i);
      // The list ends at the first missing index, so entries must be stored without gaps.
      if (!group) break;
      ProjectorGroup entry{ToUtf8String(group->GetString(kGroupName)), group->GetBool(kGroupCollapsed, false)};
      if (!entry.name.empty()) groups.push_back(std::move(entry));
    }
  }
  for (BaseObject* op : ListDocumentProjectors(document)) {
    const BaseContainer* data = ProjectorData(op);
    const std::string name = data ? ToUtf8String(data->GetString(PROJECTOR_STATE_GROUP)) : std::string();
    if (name.empty()) continue;
    // Also matches names added earlier in this loop, so two projectors sharing an unsaved group
    // give one entry.
    const bool known = std::any_of(groups.begin(), groups.end(), [&](const ProjectorGroup& g) { return g.name == name; });
    if (!known) groups.push_back({name, false});
  }
  return groups;
}

void StoreProjectorGroups(BaseDocument* document, const std::vector<ProjectorGroup>& groups) {
  BaseContainer* hookData = HookData(document);
  if (!hookData) return;
  BaseContainer stored;
  Int32 index = 0;
  for (const ProjectorGroup& group : groups) {
    if (group.name.empty()) continue;
    BaseContainer entry;
    entry.SetString(kGroupName, String(group.name));
    entry.SetBool(kGroupCollapsed, group.collapsed);
    // The index advances only for entries that are kept. A skipped empty name thus leaves no gap
    // at which ListProjectorGroups would stop reading.
    stored.SetContainer(index++, entry);
  }
  // Replaces the whole stored list, so an empty vector clears it.
  hookData->SetContainer(kProjectorGroupsId, stored);
  document->SetChanged();
}

}  // namespace cinema
