// Writing the configuration panel's working values into one projector's parameter container.
// Host GUI thread, inside the panel's Apply.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

class ProjectorConfigDialog;

// The status-bar text when Apply left a brand unwritten because no model of it was chosen.
inline constexpr const char* kBrandNotAppliedText = "Brand not applied: choose one of its models.";

// Records the panel's gadgets into its working values, then writes type, fields (custom) or brand
// and model (database), the eye bits and the eye parameters into `projector`. In database mode the
// brand is written only together with a chosen model (so brand and model stay a pair); answers
// false when a chosen brand was left unwritten for that reason. Nothing for a null projector or one
// without a parameter container (true).
Bool ApplyPendingToGenerator(ProjectorConfigDialog& panel, BaseObject* projector);

}  // namespace cinema
