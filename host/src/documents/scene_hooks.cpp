// Scene hook instances: one per document per registered scene hook, made on first request.
#include "core/host_state.h"
#include "core/node_access.h"

namespace cinema {

BaseSceneHook* BaseDocument::FindSceneHook(Int32 id) const { return nullptr; }

BaseDocument* BaseSceneHook::GetDocument() const { return owner_; }

Bool DrawViews(Int32 flags) { return true; }

}  // namespace cinema

namespace cinema_test {

std::vector<Int32> Host::DrawViewsCalls() { return {}; }

}  // namespace cinema_test
