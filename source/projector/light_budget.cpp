// The light budget: selection stamps, the greedy choice of projectors that keep their light, and
// the viewport transparency switch.
#include "projector/light_budget.h"

namespace cinema {

void UpdateLightBudget(LightBudgetState& state, const std::vector<BaseObject*>& generators,
                       BaseDocument* document, Bool& changed) {}

}  // namespace cinema
