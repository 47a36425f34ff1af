// The light budget: selection stamps, the greedy choice of projectors that keep their light, and
// the viewport transparency switch.
#include "scenehook/light_budget.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <utility>

#include "core/projector_prefs.h"
#include "projector/execution_passes.h"
#include "scene/slide_material.h"

namespace cinema {
namespace {

// Returns null for a null projector and for one without node data. The stamp helpers below use the
// result unchecked, so call them only with projectors that passed this test, as UpdateLightBudget
// does when it fills its list.
BaseContainer* ProjectorData(BaseObject* projector) {
  return projector && projector->GetNodeData() ? projector->GetDataInstance() : nullptr;
}

Int32 StampOf(BaseObject* projector) { return ProjectorData(projector)->GetInt32(kSelectionStampId); }

// Renumbers the positive stamps of `listed` to 1.. keeping their order (equal stamps stay equal);
// returns the new top.
Int32 RenumberStamps(const std::vector<BaseObject*>& listed) {
  std::vector<Int32> stamps;
  for (BaseObject* op : listed) {
    if (StampOf(op) > 0) stamps.push_back(StampOf(op));
  }
  // Ranks are taken among distinct values, which is what keeps equal stamps equal: 5, 9, 9, 40
  // become 1, 2, 2, 3 and the function returns 3. Stamps of zero or less stay as they are, because
  // they keep a projector out of the budget choice.
  std::sort(stamps.begin(), stamps.end());
  stamps.erase(std::unique(stamps.begin(), stamps.end()), stamps.end());
  for (BaseObject* op : listed) {
    const Int32 stamp = StampOf(op);
    if (stamp <= 0) continue;
    const auto rank = std::lower_bound(stamps.begin(), stamps.end(), stamp) - stamps.begin() + 1;
    ProjectorData(op)->SetInt32(kSelectionStampId, static_cast<Int32>(rank));
  }
  return static_cast<Int32>(stamps.size());
}

}  // namespace

void UpdateLightBudget(LightBudgetState& state, const std::vector<BaseObject*>& generators,
                       BaseDocument* document, Bool& changed) {
  std::vector<BaseObject*> listed;
  for (BaseObject* op : generators) {
    if (ProjectorData(op)) listed.push_back(op);
  }

  Int32 top = 0;
  for (BaseObject* op : listed) top = std::max(top, StampOf(op));

  std::unordered_set<UInt64> selection;
  for (BaseObject* op : listed) {
    if (!op->GetBit(BIT_ACTIVE)) continue;
    selection.insert(op->GetSerial());
    // A projector that stays selected keeps its stamp, so repeated runs with one selection do not
    // reorder anything. Deselecting it for a run and selecting it again gives it a fresh stamp.
    if (state.previousSelection.count(op->GetSerial())) continue;
    // A loaded scene may carry stamps up to the Int32 limit: compact them before one would overflow.
    if (top == std::numeric_limits<Int32>::max()) top = RenumberStamps(listed);
    ++top;
    ProjectorData(op)->SetInt32(kSelectionStampId, top);
  }
  state.previousSelection = std::move(selection);

  std::vector<std::pair<Int32, BaseObject*>> candidates;
  for (BaseObject* op : listed) {
    if (StampOf(op) > 0) candidates.emplace_back(StampOf(op), op);
  }
  // The sort is stable so that projectors with equal stamps stay in list order and the choice does
  // not flicker between runs.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });

  const Int32 budget = std::max(GetPrefLightBudget(), 0);
  std::unordered_set<UInt64> chosen;
  Int32 used = 0;
  for (const auto& candidate : candidates) {
    if (used >= budget) break;
    const Int32 cost = CountStackUnits(candidate.second);
    // A stack that does not fit is passed over whole, never split. With a budget of 4 and costs 3,
    // 2, 1, the first is taken, the second would reach 5 and is skipped, and the third fills the
    // budget exactly.
    if (used + cost > budget) continue;
    chosen.insert(candidate.second->GetSerial());
    used += cost;
  }

  // Walks the whole list rather than the stamped candidates, so a projector that lost its place
  // also gets its flag cleared. Skipping equal values lets `changed` stay untouched once the
  // choice has settled.
  for (BaseObject* op : listed) {
    const Bool keep = chosen.count(op->GetSerial()) != 0;
    if (ProjectorData(op)->GetBool(kKeepsRealLightId) == keep) continue;
    ProjectorData(op)->SetBool(kKeepsRealLightId, keep);
    op->SetDirty(DIRTYFLAGS_DATA);
    RefreshSlideShader(op);
    changed = true;
  }

  // With no kept light the views are left as they are; the setting is not switched back on here.
  if (chosen.empty() || !document) return;
  for (Int32 i = 0; i < document->GetBaseDrawCount(); ++i) {
    BaseDraw* view = document->GetBaseDraw(i);
    BaseContainer* data = view ? view->GetDataInstance() : nullptr;
    if (!data || data->GetInt32(kViewHighQualityTransparencyId) == 0) continue;
    data->SetInt32(kViewHighQualityTransparencyId, 0);
    changed = true;
    if (!state.budgetWarningLogged) {
      state.budgetWarningLogged = true;
      GePrint(kTransparencyOffWarning);
    }
  }
}

}  // namespace cinema
