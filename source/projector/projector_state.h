// The per-projector state the manager, scene hook, generated scene and report share (active, lamp,
// slide, lock, solo, muted, flat colour, group) and the document's list of projector groups, kept
// in container 9200 of the "Projector Interaction" scene hook's data. Works on parameters only,
// never on node data members; the readers may run on scene-evaluation threads.
#pragma once

#include <string>
#include <vector>

#include "cinema/cinema.h"

namespace cinema {

struct ProjectorStateInfo {
  Bool active = true;
  Bool lampOn = true;
  Bool showSlide = true;
  Bool locked = false;
  Bool solo = false;
  Bool mutedBySolo = false;
  Float flatColour[3] = {0.769, 0.275, 0.184};
  std::string group;
  Float imageWidth = 0;  // cm
  Float banking = 0;     // radians
  Bool freeOrientation = false;
};

struct ProjectorGroup {
  std::string name;  // UTF-8; the members are the projectors whose 9106 equals it byte for byte
  Bool collapsed = false;
};

// The container id in the scene hook's data holding the group list, and the ids of one group.
inline constexpr Int32 kProjectorGroupsId = 9200;
inline constexpr Int32 kGroupName = 1;
inline constexpr Int32 kGroupCollapsed = 2;

// The state of an object; the defaults for a null or containerless object and for absent entries.
ProjectorStateInfo ReadProjectorState(const BaseObject* object);
// The string's UTF-8 bytes; empty when the host cannot give them.
std::string ToUtf8String(const String& text);
// Throws light: active and lamp on and not muted by a solo. False for no object, true without container.
Bool IsProjectorProjecting(const BaseObject* object);
// Active (9100, true when absent). False for no object, true without container.
Bool IsProjectorActive(const BaseObject* object);

// Writes one of the Bool state ids (9100, 9101, 9102, 9104, 9105, 9107) when it changes; marks the
// data dirty unless the id is the lock or the solo. Any other id is ignored. Main thread.
void SetProjectorFlag(BaseObject* object, Int32 id, Bool value);
// Sets a Float through the object's own parameter setter (conversions apply); no dirty flag of its own.
void SetProjectorFloat(BaseObject* object, Int32 id, Float value);
// Writes the flat colour 9103 when it changes and marks the data dirty.
void SetProjectorColour(BaseObject* object, const Float colour[3]);
// Writes the group name 9106 (no comparison, no dirty flag).
void SetProjectorGroup(BaseObject* object, const std::string& name);

// Every projector of the document, depth first, each before its children; empty for no document.
std::vector<BaseObject*> ListDocumentProjectors(BaseDocument* document);
// Solo rule: with some solo on, every projector's muted flag is "not soloed", else all unmuted.
// Marks the changed ones dirty; true when some muted flag changed.
Bool ApplySoloRule(const std::vector<BaseObject*>& projectors);
Bool ApplySoloRuleToDocument(BaseDocument* document);

// The stored groups in order (empty names skipped, reading stops at the first missing index), then
// the groups only a projector names, not collapsed. Empty for no document.
std::vector<ProjectorGroup> ListProjectorGroups(BaseDocument* document);
// Replaces the stored list (empty names left out) and flags the document as changed; nothing
// without document, scene hook or hook data. Main thread.
void StoreProjectorGroups(BaseDocument* document, const std::vector<ProjectorGroup>& groups);

}  // namespace cinema
