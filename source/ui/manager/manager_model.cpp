// The Projector Manager's row model: the rebuild from the active document (projectors, their
// states, groups, the viewed projector, the ON count), the toolbar's enabled states, and the list
// area taking new rows while a rename or a row drag runs. Relies on the projector object's state
// readers and the host-free planning in manager_rows.
#include <algorithm>
#include <map>
#include <tuple>

#include "projector/projector_names.h"
#include "projector/projector_params.h"
#include "projector/pass_snapshot.h"
#include "projector/projector_state.h"
#include "scene/cache_lookups.h"
#include "ui/manager/manager_dialog.h"
#include "ui/manager/manager_rows.h"

namespace cinema {

namespace {

// Catalogue names by (custom, model id, lens id), shared by the rows of one refresh: a thousand
// projectors usually carry a handful of choices, and each lookup takes the catalogue snapshot.
using NameKey = std::tuple<Bool, Int32, Int32>;
using NameCache = std::map<NameKey, std::pair<std::string, std::string>>;
NameCache* refreshNames = nullptr;  // set while Refresh runs; main thread only

std::pair<std::string, std::string> DisplayNamesOf(const BaseObject* projector) {
  if (refreshNames == nullptr) return GetCatalogueDisplayNames(projector);
  const BaseContainer* data = projector->GetDataInstance();
  const NameKey key{IsCustomProjector(projector), data ? data->GetInt32(PROJECTOR_CATALOGUE_ID) : 0,
                    data ? data->GetInt32(PROJECTOR_LENS_ID) : 0};
  auto found = refreshNames->find(key);
  if (found == refreshNames->end()) found = refreshNames->emplace(key, GetCatalogueDisplayNames(projector)).first;
  return found->second;
}

// The projector the active view looks through: the first one that is the view's scene camera or
// whose generated cache holds it.
BaseObject* FindViewedProjector(BaseDocument* doc, const std::vector<BaseObject*>& projectors) {
  BaseDraw* view = doc->GetActiveBaseDraw();
  if (view == nullptr) return nullptr;
  BaseObject* camera = view->GetSceneCamera(doc);
  if (camera == nullptr) return nullptr;
  for (BaseObject* projector : projectors) {
    if (camera == projector || camera == FindProjectorCamera(projector->GetCache())) return projector;
  }
  return nullptr;
}

Int32 FirstProjectorRow(const std::vector<ManagerRow>& rows, const BaseObject* projector) {
  if (projector == nullptr) return -1;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].kind == ManagerRowKind::Projector && ResolveManagerLink(rows[i].projector, nullptr) == projector) {
      return static_cast<Int32>(i);
    }
  }
  return -1;
}

Int32 FirstGroupRow(const std::vector<ManagerRow>& rows, const std::string& label) {
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].kind == ManagerRowKind::GroupHeader && rows[i].label == label) return static_cast<Int32>(i);
  }
  return -1;
}

// The header row of `group` as the row plan places it.
ManagerRow GroupHeaderRow(const ProjectorGroup& group, const ManagerRowPlan& entry) {
  ManagerRow header;
  header.kind = ManagerRowKind::GroupHeader;
  header.label = group.name;
  header.memberCount = entry.memberCount;
  header.collapsed = group.collapsed;
  header.activeState = entry.activeState;
  header.lampState = entry.lampState;
  return header;
}

}  // namespace

void ProjectorManagerDialog::Refresh() {
  rows.clear();
  BaseDocument* doc = GetActiveDocument();
  if (doc == nullptr) {
    UpdateToolbar();
    return;
  }
  const std::vector<BaseObject*> projectors = ListDocumentProjectors(doc);
  const std::vector<ProjectorGroup> groups = UniqueGroups(ListProjectorGroups(doc));
  viewedProjector = MakeManagerLink(FindViewedProjector(doc, projectors));

  std::vector<ProjectorStateInfo> states;
  states.reserve(projectors.size());
  for (BaseObject* projector : projectors) states.push_back(ReadProjectorState(projector));
  const Int32 onCount = CountProjectorsOn(states);

  // One catalogue snapshot for every row: asking the shared handle checks the file each time.
  const PassSnapshot snapshot;
  NameCache names;
  refreshNames = &names;
  // Group headers and their members first, then the ungrouped projectors, as the plan orders them.
  for (const ManagerRowPlan& entry : PlanManagerRows(groups, states)) {
    if (entry.kind == ManagerRowKind::GroupHeader) {
      rows.push_back(GroupHeaderRow(groups[static_cast<size_t>(entry.index)], entry));
      continue;
    }
    const size_t i = static_cast<size_t>(entry.index);
    ManagerRow row = BuildProjectorRow(projectors[i], states[i]);
    row.inGroup = entry.inGroup;
    row.lastInGroup = entry.lastInGroup;
    rows.push_back(std::move(row));
  }
  refreshNames = nullptr;

  const Int32 totalCount = static_cast<Int32>(projectors.size());
  const Bool noneOn = onCount == 0;
  if (headerArea.onCount != onCount || headerArea.totalCount != totalCount || headerArea.noneOn != noneOn) {
    headerArea.onCount = onCount;
    headerArea.totalCount = totalCount;
    headerArea.noneOn = noneOn;
    headerArea.Redraw();
  }
  UpdateToolbar();
}

void ProjectorManagerDialog::BuildGroupRows(const ProjectorGroup& group, const std::vector<BaseObject*>& projectors,
                                            const std::vector<ProjectorStateInfo>& states) {
  // One group alone through the same plan the refresh uses.
  const std::vector<ProjectorGroup> one{group};
  for (const ManagerRowPlan& entry : PlanManagerRows(one, states)) {
    if (entry.kind == ManagerRowKind::GroupHeader) {
      rows.push_back(GroupHeaderRow(group, entry));
    } else if (entry.inGroup && static_cast<size_t>(entry.index) < projectors.size()) {
      ManagerRow row = BuildProjectorRow(projectors[static_cast<size_t>(entry.index)],
                                         states[static_cast<size_t>(entry.index)]);
      row.inGroup = true;
      row.lastInGroup = entry.lastInGroup;
      rows.push_back(std::move(row));
    }
  }
}

ManagerRow ProjectorManagerDialog::BuildProjectorRow(BaseObject* projector, const ProjectorStateInfo& state) {
  ManagerRow row;
  row.kind = ManagerRowKind::Projector;
  row.projector = MakeManagerLink(projector);
  row.state = state;
  if (projector == nullptr) return row;
  if (const BaseContainer* data = projector->GetDataInstance()) {
    const GeData* value = data->GetData(4010);
    if (value != nullptr && value->GetType() == DA_VECTOR) {
      const Vector colour = value->GetVector();
      row.colour[0] = colour.x;
      row.colour[1] = colour.y;
      row.colour[2] = colour.z;
    }
  }
  row.label = ValidUtf8OrEmpty(ToUtf8String(projector->GetName()));
  const auto [brandModel, lensName] = DisplayNamesOf(projector);
  row.subtitle = ComposeManagerSubtitle(row.label, brandModel, lensName);
  row.selected = projector->GetBit(BIT_ACTIVE);
  row.viewing = projector == ResolveManagerLink(viewedProjector, nullptr);
  return row;
}

void ProjectorManagerDialog::UpdateToolbar() {
  const Bool anySelected = std::any_of(rows.begin(), rows.end(), [](const ManagerRow& row) {
    return row.kind == ManagerRowKind::Projector && row.selected;
  });
  const Bool viewing = ResolveManagerLink(viewedProjector, nullptr) != nullptr;
  toolbarArea.buttons = {
      ToolbarButton{"Move view", static_cast<Int32>(ManagerAction::MoveView), viewing || anySelected},
      ToolbarButton{"Group", static_cast<Int32>(ManagerAction::GroupSelected), anySelected},
      ToolbarButton{"Ungroup", static_cast<Int32>(ManagerAction::UngroupSelected), anySelected},
  };
  toolbarArea.Redraw();
  listArea.SetRows(rows);
}

void ManagerListArea::SetRows(std::vector<ManagerRow> newRows) {
  rows = std::move(newRows);
  if (editedRow >= 0) {
    Int32 found = -1;
    if (editedProjector != nullptr) {
      // A rename of a projector row: its projector's first row, none once it was deleted.
      found = FirstProjectorRow(rows, static_cast<BaseObject*>(editedProjector->GetLink(nullptr)));
    } else {
      found = FirstGroupRow(rows, editedGroupName);
    }
    if (found >= 0) {
      editedRow = found;
    } else {
      editor.text.clear();
      editor.caret = 0;
      editor.anchor = 0;
      editor.active = false;
      editedRow = -1;
      BaseLink::Free(editedProjector);
      editedGroupName.clear();
    }
  }
  if (draggedRow >= 0) {
    const BaseObject* dragged =
        draggedProjector != nullptr ? static_cast<BaseObject*>(draggedProjector->GetLink(nullptr)) : nullptr;
    draggedRow = FirstProjectorRow(rows, dragged);
    if (draggedRow < 0) cancelled = true;
    overTarget = false;
    targetRow = -1;
    targetName.clear();
  }
  Redraw();
}

}  // namespace cinema
