// Test control over nodes: MSG_UPDATE counts, containerless nodes and the Attribute Manager's
// button and edit sessions.
#include "core/am_page.h"
#include "core/host_state.h"
#include "core/node_access.h"

namespace cinema_test {

unsigned Nodes::UpdateMessages(const cinema::GeListNode* node) {
  return node ? cinema::HostNodeAccess::UpdateCount(node) : 0;
}

void Nodes::SetContainerless(cinema::BaseList2D* node, bool on) {
  if (node) cinema::HostNodeAccess::SetContainerless(node, on);
}

// Acts as a click on a button: the node gets the description command message with the id, and the
// result is whatever its Message returns. A null node gives false.
bool Am::Press(cinema::BaseList2D* node, Int32 id) {
  if (!node) return false;
  cinema::DescriptionCommand cmd;
  cmd._descId = cinema::DescID(id);
  return node->Message(cinema::MSG_DESCRIPTION_COMMAND, &cmd);
}

namespace {

// An Int32 or Float edit held to the element's range as the node's description gives it.
cinema::GeData HeldToRange(cinema::BaseList2D* node, Int32 id, const cinema::GeData& value) {
  const Int32 type = value.GetType();
  // Only Int32 and Float values are clamped, and the description is asked for through the node
  // data, so a node without it gets the value as given.
  if ((type != cinema::DA_LONG && type != cinema::DA_REAL) || !node->GetNodeData()) return value;
  cinema::Description desc;
  cinema::Int32 flags = 0;
  try {
    // A description that fails or throws does not stop the edit: the value goes on unclamped and
    // Set still hands it to SetParameter.
    if (!node->GetNodeData()->GetDDescription(node, &desc, flags)) return value;
  } catch (...) {
    cinema::host::LogEvent("fatal", "exception escaped GetDDescription", node->GetType());
    return value;
  }
  // The lookup may find no element for the id; HeldToElementRange takes null settings and returns
  // the value as it came.
  return HeldToElementRange(desc.GetParameterI(cinema::DescID(id)), value);
}

}  // namespace

// Each bound is optional. With a minimum of 0 and a maximum of 10, an edit of 12 becomes 10; with
// the minimum alone it stays 12. The maximum is applied last, so it wins if the bounds cross.
cinema::GeData HeldToElementRange(const cinema::BaseContainer* settings, const cinema::GeData& value) {
  const Int32 type = value.GetType();
  if ((type != cinema::DA_LONG && type != cinema::DA_REAL) || !settings) return value;
  const cinema::GeData* low = settings->GetData(cinema::DESC_MIN);
  const cinema::GeData* high = settings->GetData(cinema::DESC_MAX);
  if (!low && !high) return value;
  if (type == cinema::DA_LONG) {
    // Integers have their own branch so that the clamped result keeps the type of the edit and
    // does not turn into a Float.
    cinema::Int32 v = value.GetInt32();
    if (low && v < low->GetInt32()) v = low->GetInt32();
    if (high && v > high->GetInt32()) v = high->GetInt32();
    return cinema::GeData(v);
  }
  cinema::Float v = value.GetFloat();
  if (low && v < low->GetFloat()) v = low->GetFloat();
  if (high && v > high->GetFloat()) v = high->GetFloat();
  return cinema::GeData(v);
}

// Runs an edit in the order a node sees it: clamp, SetParameter with the user interaction flag,
// then the post-set message. A refused SetParameter returns false and sends no message.
bool Am::Set(cinema::BaseList2D* node, Int32 id, const cinema::GeData& value) {
  if (!node) return false;
  const cinema::DescID descId(id);
  if (!node->SetParameter(descId, HeldToRange(node, id, value), cinema::DESCFLAGS_SET_USERINTERACTION)) return false;
  cinema::DescriptionPostSetValue post;
  // Points at the local descId, so it is valid only while Message runs.
  post.descid = &descId;
  return node->Message(cinema::MSG_DESCRIPTION_POSTSETPARAMETER, &post);
}

// Tells "not on the page" from "shown": nullopt stands for no node data, a failed description or
// an id it does not contain, while false means the element exists without DESC_HIDE set.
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

// The pointer leads into the elements vector and ends with the snapshot or its next change. The
// first match wins if an id occurs twice.
const AmElement* AmSnapshot::Find(Int32 id) const {
  for (const auto& e : elements)
    if (e.id == id) return &e;
  return nullptr;
}

// Lists direct children only, in the order of the description. Group 0 gives the elements without
// a parent, since SnapshotElement writes 0 for an empty parent id.
std::vector<Int32> AmSnapshot::Children(Int32 group) const {
  std::vector<Int32> out;
  for (const auto& e : elements)
    if (e.parent == group) out.push_back(e.id);
  return out;
}

AmElement SnapshotElement(const cinema::Description::Element& el) {
  AmElement e;
  const cinema::Int32 depth = el.id.GetDepth();
  // The id and the parent come from the first level of their DescID, but the creator comes from
  // the deepest one. A DescID of depth 0 has no level to read, so it gives 0.
  e.id = depth > 0 ? el.id[0].id : 0;
  e.dtype = el.dtype;
  e.creator = depth > 0 ? el.id[depth - 1].creator : 0;
  e.parent = el.parent.GetDepth() > 0 ? el.parent[0].id : 0;
  e.name = el.settings.GetString(cinema::DESC_NAME).ToUtf8();
  // Without a short name of its own, the element takes the full name.
  e.shortName = el.settings.GetString(cinema::DESC_SHORT_NAME, el.settings.GetString(cinema::DESC_NAME)).ToUtf8();
  e.hidden = el.settings.GetBool(cinema::DESC_HIDE);
  e.customGui = el.settings.GetInt32(cinema::DESC_CUSTOMGUI);
  if (const cinema::BaseContainer* cycle = el.settings.GetContainerInstance(cinema::DESC_CYCLE))
    for (cinema::Int32 i = 0; i < cycle->GetCount(); ++i) {
      const cinema::GeData* label = cycle->GetIndexData(i);
      // An entry without a label is kept with empty text, so positions in the list still match the
      // container.
      e.cycle.emplace_back(cycle->GetIndexId(i), label ? label->GetString().ToUtf8() : std::string());
    }
  e.settings = el.settings;
  return e;
}

AmSnapshot Am::Show(cinema::BaseList2D* node) {
  AmSnapshot snap;
  cinema::NodeData* data = node ? node->GetNodeData() : nullptr;
  if (!data) return snap;
  cinema::Description desc;
  cinema::Int32 flags = 0;
  try {
    snap.described = data->GetDDescription(node, &desc, flags);
  } catch (...) {
    cinema::host::LogEvent("fatal", "exception escaped GetDDescription", node->GetType());
    snap.described = false;
  }
  if (!snap.described) return snap;
  // The flags start at 0, so this bit can only have been set by the description call above.
  snap.loaded = (flags & cinema::DESCFLAGS_DESC_LOADED) != 0;
  for (const auto& el : desc.GetElements()) {
    AmElement e = SnapshotElement(el);
    cinema::GeData value;
    // A failed read is reset to an empty value, so GetDEnabling never gets something half written.
    if (!node->GetParameter(el.id, value)) value = cinema::GeData();
    try {
      // If this throws, the element keeps its initial enabled state and is still added to the
      // snapshot.
      e.enabled = data->GetDEnabling(node, el.id, value, 0);
    } catch (...) {
      cinema::host::LogEvent("fatal", "exception escaped GetDEnabling", node->GetType());
    }
    snap.elements.push_back(std::move(e));
  }
  return snap;
}

}  // namespace cinema_test
