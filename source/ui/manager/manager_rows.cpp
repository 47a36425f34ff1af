// Host-free row planning and group-list edits of the Projector Manager; the links are the only
// host objects touched, through BaseLink.
#include "ui/manager/manager_rows.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace cinema {

namespace {

// The dash is spelled as its three UTF-8 bytes, so the string does not depend on the encoding this
// source is saved in.
const char kSubtitleSeparator[] = " \xE2\x80\x93 ";

// Deleter for ManagerLink. The shared pointer holds a const link while BaseLink::Free wants a
// modifiable pointer variable, hence the cast and the named local.
void FreeLink(const BaseLink* link) {
  BaseLink* owned = const_cast<BaseLink*>(link);
  BaseLink::Free(owned);
}

}  // namespace

// The link is freed through FreeLink when the last row copy sharing it goes away, so holders must
// not free it themselves.
ManagerLink MakeManagerLink(const BaseList2D* object) {
  BaseLink* link = BaseLink::Alloc();
  if (link == nullptr) return nullptr;
  link->SetLink(object);
  return ManagerLink(link, FreeLink);
}

// The cast is unchecked, while MakeManagerLink accepts any BaseList2D: only links made from a
// BaseObject may be resolved here.
BaseObject* ResolveManagerLink(const ManagerLink& link, const BaseDocument* doc) {
  if (!link) return nullptr;
  return static_cast<BaseObject*>(link->GetLink(doc));
}

// With 3 members, a count of 3 gives All, 1 gives Mixed and 0 gives None. The members > 0 test
// keeps an empty group (0 of 0) from reading as All.
GroupTriState TriStateOf(Int32 count, Int32 members) {
  if (members > 0 && count == members) return GroupTriState::All;
  if (count > 0) return GroupTriState::Mixed;
  return GroupTriState::None;
}

std::vector<ProjectorGroup> UniqueGroups(const std::vector<ProjectorGroup>& groups) {
  std::vector<ProjectorGroup> out;
  std::unordered_set<std::string> seen;
  out.reserve(groups.size());
  for (const ProjectorGroup& group : groups) {
    if (seen.insert(group.name).second) out.push_back(group);
  }
  return out;
}

std::vector<ManagerRowPlan> PlanManagerRows(const std::vector<ProjectorGroup>& groups,
                                            const std::vector<ProjectorStateInfo>& states) {
  // Members by group name, in projector order; one pass over the states.
  std::unordered_map<std::string, std::vector<Int32>> members;
  for (size_t i = 0; i < states.size(); ++i) {
    if (!states[i].group.empty()) members[states[i].group].push_back(static_cast<Int32>(i));
  }
  std::vector<ManagerRowPlan> plan;
  plan.reserve(groups.size() + states.size());
  std::unordered_set<std::string> listed;
  for (size_t g = 0; g < groups.size(); ++g) {
    const ProjectorGroup& group = groups[g];
    // Skipping leaves g untouched, so header.index still points into the caller's array even after
    // a repeated name.
    if (!listed.insert(group.name).second) continue;  // a name stored twice is listed once
    // A shared empty list lets ids be a reference in both cases, without copying the member
    // vector.
    static const std::vector<Int32> kNone;
    auto found = members.find(group.name);
    const std::vector<Int32>& ids = found == members.end() ? kNone : found->second;
    Int32 active = 0;
    Int32 lamp = 0;
    for (Int32 i : ids) {
      if (states[i].active) {
        // Lamps are counted among active members only but compared with the full member count: of
        // 3 members, 2 active and both lit, lamp is 2 of 3 and the header shows Mixed. Solo muting
        // plays no part here, unlike in CountProjectorsOn.
        ++active;
        if (states[i].lampOn) ++lamp;
      }
    }
    ManagerRowPlan header;
    header.kind = ManagerRowKind::GroupHeader;
    header.index = static_cast<Int32>(g);
    header.memberCount = static_cast<Int32>(ids.size());
    header.activeState = TriStateOf(active, header.memberCount);
    header.lampState = TriStateOf(lamp, header.memberCount);
    plan.push_back(header);
    // Leaving only after the header is pushed keeps its counts and tri-states right for a
    // collapsed group. Its name is already in listed, so the loose pass below does not bring the
    // hidden members back.
    if (group.collapsed) continue;
    for (Int32 i : ids) {
      ManagerRowPlan row;
      row.index = i;
      row.inGroup = true;
      plan.push_back(row);
    }
    // The last entry is this group's final member at this point; without the emptiness test the
    // flag would land on the header.
    if (!ids.empty()) plan.back().lastInGroup = true;
  }
  for (size_t i = 0; i < states.size(); ++i) {
    // A name no listed group carries cannot come from the host's group list; list it loose rather
    // than lose the projector.
    if (!states[i].group.empty() && listed.count(states[i].group) != 0) continue;
    ManagerRowPlan row;
    row.index = static_cast<Int32>(i);
    plan.push_back(row);
  }
  return plan;
}

std::string ComposeManagerSubtitle(const std::string& label, const std::string& brandModel,
                                   const std::string& lensName) {
  std::string subtitle;
  // The match is a case-sensitive substring test, and each part is tested on its own, so a label
  // holding just the model still gets the lens.
  if (!brandModel.empty() && label.find(brandModel) == std::string::npos) {
    subtitle += kSubtitleSeparator;
    subtitle += brandModel;
  }
  if (!lensName.empty() && label.find(lensName) == std::string::npos) {
    subtitle += kSubtitleSeparator;
    subtitle += lensName;
  }
  return subtitle;
}

std::string ValidUtf8OrEmpty(const std::string& bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  size_t i = 0;
  while (i < n) {
    unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    // The lead byte sets the sequence length, its payload bits and the smallest code point that
    // needs that length. E2 80 93 starts with cp 0x2, becomes 0x80, then 0x2013.
    size_t len = 0;
    UInt32 cp = 0;
    UInt32 min = 0;
    if ((c & 0xE0) == 0xC0) {
      len = 2, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4, cp = c & 0x07, min = 0x10000;
    } else {
      // A continuation byte in lead position (0x80 to 0xBF) or a lead of 0xF8 and above ends up
      // here.
      return std::string();
    }
    // Must come before the continuation loop, which would otherwise read past the end of a
    // truncated sequence.
    if (n - i < len) return std::string();
    for (size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return std::string();
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    // The min test catches overlong forms: C0 80 decodes to 0, below the 0x80 a two-byte sequence
    // must reach.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::string();
    i += len;
  }
  return bytes;
}

Int32 CountProjectorsOn(const std::vector<ProjectorStateInfo>& states) {
  Int32 on = 0;
  for (const ProjectorStateInfo& s : states) {
    if (s.active && s.lampOn && !s.mutedBySolo) ++on;
  }
  return on;
}

Bool ToggleGroupCollapsed(std::vector<ProjectorGroup>& groups, const std::string& name) {
  Bool changed = false;
  for (ProjectorGroup& group : groups) {
    if (group.name == name) {
      group.collapsed = !group.collapsed;
      changed = true;
    }
  }
  return changed;
}

Bool MoveGroupBy(std::vector<ProjectorGroup>& groups, const std::string& name, Int32 delta) {
  auto it = std::find_if(groups.begin(), groups.end(), [&](const ProjectorGroup& g) { return g.name == name; });
  if (it == groups.end()) return false;
  Int64 a = it - groups.begin();
  // Computed in 64 bits, so a large delta cannot wrap round into a valid index.
  Int64 b = a + delta;
  if (b < 0 || b >= static_cast<Int64>(groups.size()) || b == a) return false;
  // The two entries trade places and those between stay put: moving A by 2 in A, B, C gives C, B,
  // A.
  std::swap(groups[static_cast<size_t>(a)], groups[static_cast<size_t>(b)]);
  return true;
}

Bool RemoveGroupsNamed(std::vector<ProjectorGroup>& groups, const std::string& name) {
  size_t before = groups.size();
  std::erase_if(groups, [&](const ProjectorGroup& g) { return g.name == name; });
  return groups.size() != before;
}

Bool AppendGroupIfMissing(std::vector<ProjectorGroup>& groups, const std::string& name) {
  for (const ProjectorGroup& group : groups) {
    if (group.name == name) return false;
  }
  groups.push_back(ProjectorGroup{name, false});
  return true;
}

Bool RenameGroupInList(std::vector<ProjectorGroup>& groups, const std::string& from, const std::string& to) {
  // Has to precede the exists test: with equal names the group would find itself as the target and
  // be removed.
  if (from == to) return false;
  Bool exists = std::any_of(groups.begin(), groups.end(), [&](const ProjectorGroup& g) { return g.name == to; });
  // Only the list is edited; which group a projector names is not changed here. If from is absent,
  // nothing is removed and the result is false.
  if (exists) return RemoveGroupsNamed(groups, from);
  Bool changed = false;
  for (ProjectorGroup& group : groups) {
    if (group.name == from) {
      group.name = to;
      changed = true;
    }
  }
  return changed;
}

Bool GroupHasMembers(const std::vector<ProjectorStateInfo>& states, const ProjectorGroup& group) {
  return std::any_of(states.begin(), states.end(),
                     [&](const ProjectorStateInfo& s) { return s.group == group.name; });
}

Bool KeepGroupsWithMembers(std::vector<ProjectorGroup>& groups, const std::vector<ProjectorStateInfo>& states) {
  // Collecting the names once spares a scan of all states per group, which calling GroupHasMembers
  // for each would cost. With no states the set is empty and every group goes.
  std::unordered_set<std::string> used;
  for (const ProjectorStateInfo& s : states) used.insert(s.group);
  size_t before = groups.size();
  std::erase_if(groups, [&](const ProjectorGroup& g) { return used.count(g.name) == 0; });
  return groups.size() != before;
}

}  // namespace cinema
