// The stacked machines of a projector and the body assembly both body builders end with: one unit
// Null per machine holding copies of body, lens and chassis, the projection parts under the root or
// every unit, and the emptying of a switched-off projector.
#pragma once

#include <vector>

#include "cinema/cinema.h"
#include "scene/generated_build_state.h"

namespace cinema {

// Clears `units`, then per slot a unit Null "Stack Unit r.c" (1000 = 14, 60020 row, 60021 column) as
// the root's last child holding copies "Stack Body r.c", "Stack Lens r.c", "Stack Chassis r.c". A
// unit or copy that cannot be made is left out.
void BuildStackUnits(BaseObject* root, BaseObject* body, BaseObject* lens, const std::vector<StackUnit>& slots,
                     std::vector<BaseObject*>& bodyLensCopies, std::vector<BaseObject*>& chassisCopies,
                     std::vector<StackUnitRecord>& units, BaseObject* chassis);

// Removes and frees the copies, the chassis list, the body and the lens (each when present) and
// nulls the references.
void RemoveBodyParts(BaseObject*& body, BaseObject*& lens, std::vector<BaseObject*>& bodyLensCopies,
                     std::vector<BaseObject*>& chassisList);

// The body assembly: stack units (removing the originals when stacked), projection parts under the
// root (generator shift 2009, 2010) or under every unit (the slot's shift used), and, when the
// generator is not active, removal of every body part. `context.exclusionList` is pointed at the
// assembly's own list of the body, the lens and their copies, made once for all its lights.
void AssembleBody(BaseObject* root, BaseObject* body, BaseObject* lens, BaseObject* chassis,
                  const std::vector<StackUnit>& slots, ProjectionPartsContext context,
                  ProjectionPartsBuilder addProjectionParts);

}  // namespace cinema
