// Object clones: the clone life cycle per copied object, tags, children and link translation.
#include "core/host_state.h"
#include "core/node_access.h"

namespace cinema {

BaseObject* BaseObject::GetClone(Int32 flags, AliasTrans* trans) const { return nullptr; }

}  // namespace cinema
