// The projector object's registration and the walks over a document's projectors.
#include "projector/projector_generator.h"

#include "core/command_icons.h"
#include "core/registration.h"

namespace cinema {

namespace {

// Calls fn for every projector anywhere below first (depth first).
template <typename Fn>
void ForEachProjector(BaseObject* first, Fn&& fn) {
  for (BaseObject* op = first; op; op = op->GetNext()) {
    if (op->IsInstanceOf(kProjectorId)) fn(op);
    ForEachProjector(op->GetDown(), fn);
  }
}

}  // namespace

Bool RegisterProjectorGenerator() {
  return RegisterObjectWithIcon(kProjectorId, String("Custom Generator"), OBJECT_GENERATOR | OBJECT_CALL_ADDEXECUTION,
                                ProjectorGenerator::Alloc, String("projector"), ICON_GENERATOR, 1);
}

void MarkAllGeneratorsDirty(BaseDocument* document) {
  if (!document || !GeIsMainThread()) return;
  ForEachProjector(document->GetFirstObject(), [](BaseObject* op) { op->SetDirty(DIRTYFLAGS_DATA | DIRTYFLAGS_DESCRIPTION); });
}

void RefreshAllTestPatterns(BaseDocument* document) {
  if (!document || !GeIsMainThread()) return;
  // A projector's slide and its Test Pattern are built by the generated scene; until a projector
  // has one there is nothing to bring in step, so each projector is only sent an update.
  ForEachProjector(document->GetFirstObject(), [](BaseObject* op) { op->Message(MSG_UPDATE); });
}

}  // namespace cinema
