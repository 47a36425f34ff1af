// BaseLink: a free-standing link that holds a node's serial and resolves it through the host's
// table of live nodes, with the same rules as a link value in a container.
#include "core/host_state.h"

namespace cinema {

BaseLink* BaseLink::Alloc() {
  if (host::FaultHit("BaseLink.Alloc")) return nullptr;
  return new BaseLink();
}

void BaseLink::Free(BaseLink*& link) {
  delete link;
  link = nullptr;
}

void BaseLink::SetLink(const BaseList2D* node) { serial_.store(node ? node->GetSerial() : 0); }

BaseList2D* BaseLink::GetLink(const BaseDocument* doc, Int32 instanceOf) const {
  return host::ResolveSerial(serial_.load(), doc, instanceOf);
}

BaseLink* BaseLink::GetClone() const {
  BaseLink* copy = Alloc();
  if (copy) copy->serial_.store(serial_.load());
  return copy;
}

}  // namespace cinema
