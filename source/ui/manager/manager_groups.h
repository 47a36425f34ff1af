// Group handling of the Projector Manager shared with the row actions: membership moves in one undo
// step and the stored-list edits that go with them. The dialog's group members (group actions,
// context menus) are defined in manager_groups.cpp against manager_dialog.h. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "cinema/cinema.h"
#include "projector/projector_state.h"

namespace cinema {

// True when some projector's group name (read with ReadProjectorState) equals the group's name.
Bool GroupHasMembers(const std::vector<BaseObject*>& projectors, const ProjectorGroup& group);

// One undo step in which every projector is recorded (small change) and gets the group name; no
// step for an empty list or no document.
void SetGroupOfProjectors(BaseDocument* doc, const std::vector<BaseObject*>& projectors, const std::string& name);

// Renames group `from` to `to` in the stored list and in every member, in one undo step that also
// records the stored list, so one undo gives both back. When `to` already names a group, the two merge: the existing entry keeps its place and
// collapsed flag, the renamed entry is dropped, and the members of `from` join `to`. Nothing for an
// empty `to`, equal names or no document.
void RenameGroup(BaseDocument* doc, const std::string& from, const std::string& to);

}  // namespace cinema
