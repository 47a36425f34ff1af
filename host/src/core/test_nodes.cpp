// Test control over nodes: MSG_UPDATE counts, containerless nodes and the Attribute Manager's
// button and edit sessions.
#include "core/host_state.h"
#include "core/node_access.h"

namespace cinema_test {

unsigned Nodes::UpdateMessages(const cinema::GeListNode* node) {
  return node ? cinema::HostNodeAccess::UpdateCount(node) : 0;
}

void Nodes::SetContainerless(cinema::BaseList2D* node, bool on) {
  if (node) cinema::HostNodeAccess::SetContainerless(node, on);
}

bool Am::Press(cinema::BaseList2D* node, Int32 id) {
  if (!node) return false;
  cinema::DescriptionCommand cmd;
  cmd._descId = cinema::DescID(id);
  return node->Message(cinema::MSG_DESCRIPTION_COMMAND, &cmd);
}

bool Am::Set(cinema::BaseList2D* node, Int32 id, const cinema::GeData& value) {
  if (!node) return false;
  const cinema::DescID descId(id);
  if (!node->SetParameter(descId, value, cinema::DESCFLAGS_SET_USERINTERACTION)) return false;
  cinema::DescriptionPostSetValue post;
  post.descid = &descId;
  return node->Message(cinema::MSG_DESCRIPTION_POSTSETPARAMETER, &post);
}

std::optional<bool> Am::Hidden(cinema::BaseList2D* node, Int32 id) {
  if (!node || !node->GetNodeData()) return std::nullopt;
  cinema::Description desc;
  cinema::Int32 flags = 0;
  if (!node->GetNodeData()->GetDDescription(node, &desc, flags)) return std::nullopt;
  const cinema::BaseContainer* settings = desc.GetParameterI(cinema::DescID(id));
  if (!settings) return std::nullopt;
  return settings->GetBool(cinema::DESC_HIDE);
}

}  // namespace cinema_test

namespace cinema_test {

void Nodes::SetCache(cinema::BaseObject* op, cinema::BaseObject* cache) {}

const AmElement* AmSnapshot::Find(Int32 id) const {
  for (const auto& e : elements)
    if (e.id == id) return &e;
  return nullptr;
}

std::vector<Int32> AmSnapshot::Children(Int32 group) const {
  std::vector<Int32> out;
  for (const auto& e : elements)
    if (e.parent == group) out.push_back(e.id);
  return out;
}

AmSnapshot Am::Show(cinema::BaseList2D* node) { return {}; }

}  // namespace cinema_test
