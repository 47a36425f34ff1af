// SearchState starts as the dialog starts: nothing selected, nothing pinned, Lumens and Resolution
// shown, grouped by Brand and Resolution, sorted by Lumens descending.
#include "search/search_state.h"

namespace vellum_core {

SearchState::SearchState(const ProjectorDatabase& snapshot, int32_t maxLumensTop)
    : catalogue(snapshot), maxLumens(maxLumensTop) {
  lumens.top = maxLumensTop;
  lumens.maximum = maxLumensTop;
}

}  // namespace vellum_core
