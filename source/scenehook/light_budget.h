// The light budget of camera-mapped projection: which projectors keep a real light (9021), chosen
// by their selection stamps (9020) and stacked machines within the budget preference, and the
// viewport's high-quality transparency (view 1070) switched off while any does. Main thread only,
// inside the camera-mapping job.
#pragma once

#include <unordered_set>
#include <vector>

#include "cinema/cinema.h"

namespace cinema {

inline constexpr Int32 kSelectionStampId = 9020;   // Int32, larger = selected more recently
inline constexpr Int32 kKeepsRealLightId = 9021;   // Bool
inline constexpr Int32 kViewHighQualityTransparencyId = 1070;
inline constexpr const char* kTransparencyOffWarning =
    "Projector: \"High Quality Transparency\" turned off in the viewport -- with it on, the projectors "
    "that keep their light hide every camera-mapped projection.";

// The light budget's members of the scene hook: the previous selection as node serials (never
// addresses, so a new projector at a freed one's address counts as newly selected) and whether the
// transparency warning was written in the life of the hook.
struct LightBudgetState {
  std::unordered_set<UInt64> previousSelection;
  Bool budgetWarningLogged = false;
};

// Stamps the newly selected projectors of `generators` (in list order), chooses the projectors
// that keep their light, most recently selected first, within GetPrefLightBudget machines (a
// smaller one further down may fill what is left), writes 9021 where it changes (marking the data
// dirty and refreshing the slide shader) and, when any keeps its light, switches 1070 off in every
// view of `document` (the warning once per state). When the next stamp would pass the Int32 limit
// the listed stamps are first renumbered 1.. in their order. Projectors without data are skipped.
// Sets `changed` when it changed a projector or a view; never clears it.
void UpdateLightBudget(LightBudgetState& state, const std::vector<BaseObject*>& generators,
                       BaseDocument* document, Bool& changed);

}  // namespace cinema
