// The Projector Manager's row record and the host-free parts of building it: group rows and their
// member tri-states from read states, projector subtitles, labels from outside bytes, and the edits
// of the stored group list (dedupe, merge on rename, move, prune, collapse). No host calls here; the
// rows' projector links are filled by the dialog's refresh (manager_model.cpp).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cinema/cinema.h"
#include "projector/projector_state.h"

namespace cinema {

enum class ManagerRowKind : Int32 { Projector = 0, GroupHeader = 1 };

// Aggregate of a flag over a group's members.
enum class GroupTriState : Int32 { None = 0, All = 1, Mixed = 2 };

// A shared, owned link to a projector object; copies of a row share it. Reads null once the object
// is deleted, so a row never holds an address.
using ManagerLink = std::shared_ptr<const BaseLink>;

// A new link to `object` (null object: a link to nothing); null when the host gives no link.
ManagerLink MakeManagerLink(const BaseList2D* object);
// The linked object while it is in `doc` (null doc: any); null for a null link or a deleted object.
BaseObject* ResolveManagerLink(const ManagerLink& link, const BaseDocument* doc);

struct ManagerRow {
  ManagerRowKind kind = ManagerRowKind::Projector;
  Bool inGroup = false;
  Bool lastInGroup = false;
  std::string label;
  std::string subtitle;
  Int32 memberCount = 0;
  Bool collapsed = false;
  GroupTriState activeState = GroupTriState::None;
  GroupTriState lampState = GroupTriState::None;
  ManagerLink projector;  // null for a group header
  ProjectorStateInfo state;
  Float colour[3] = {1, 1, 1};
  Bool selected = false;
  Bool viewing = false;
};

// One entry of a row plan: which group or projector (index into the caller's arrays) a row shows.
struct ManagerRowPlan {
  ManagerRowKind kind = ManagerRowKind::Projector;
  Int32 index = -1;  // group index for a header, projector index for a projector row
  Bool inGroup = false;
  Bool lastInGroup = false;
  Int32 memberCount = 0;
  GroupTriState activeState = GroupTriState::None;
  GroupTriState lampState = GroupTriState::None;
};

// All when count == members > 0, Mixed when 0 < count, else None.
GroupTriState TriStateOf(Int32 count, Int32 members);

// The groups with each name once, the first entry of a name kept in its place with its flag.
std::vector<ProjectorGroup> UniqueGroups(const std::vector<ProjectorGroup>& groups);

// The display order: for each group (names taken once) its header and, unless collapsed, its
// members in projector order; then every projector with an empty group name. A projector whose
// group is not in `groups` is listed with the ungrouped ones, so each projector has at most one row.
std::vector<ManagerRowPlan> PlanManagerRows(const std::vector<ProjectorGroup>& groups,
                                            const std::vector<ProjectorStateInfo>& states);

// " – brandModel" unless empty or inside label, then " – lens" likewise (– is U+2013).
std::string ComposeManagerSubtitle(const std::string& label, const std::string& brandModel,
                                   const std::string& lensName);

// The bytes when they are valid UTF-8 (no overlongs, surrogates or values above U+10FFFF), else empty.
std::string ValidUtf8OrEmpty(const std::string& bytes);

// Projectors that count as on: active, lamp on and not muted by a solo.
Int32 CountProjectorsOn(const std::vector<ProjectorStateInfo>& states);

// Stored-list edits; each returns true when the list changed.
// Flips the collapsed flag of every group named `name`.
Bool ToggleGroupCollapsed(std::vector<ProjectorGroup>& groups, const std::string& name);
// Swaps the first group named `name` with the one `delta` places away when that is inside the list.
Bool MoveGroupBy(std::vector<ProjectorGroup>& groups, const std::string& name, Int32 delta);
// Removes every group named `name`.
Bool RemoveGroupsNamed(std::vector<ProjectorGroup>& groups, const std::string& name);
// Appends `name`, expanded, when no group has it.
Bool AppendGroupIfMissing(std::vector<ProjectorGroup>& groups, const std::string& name);
// Renaming group `from` to `to`: when `to` is already a group, the entries of `from` are dropped
// (the existing one keeps its place and flag); otherwise every `from` entry takes the new name.
Bool RenameGroupInList(std::vector<ProjectorGroup>& groups, const std::string& from, const std::string& to);
// Keeps the groups some state names, in order.
Bool KeepGroupsWithMembers(std::vector<ProjectorGroup>& groups, const std::vector<ProjectorStateInfo>& states);
// True when some state's group name equals the group's name byte for byte.
Bool GroupHasMembers(const std::vector<ProjectorStateInfo>& states, const ProjectorGroup& group);

}  // namespace cinema
