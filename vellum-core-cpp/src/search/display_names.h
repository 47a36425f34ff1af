// Display names of catalogue records as the catalogue dialogs show them. Pure functions, any thread.
#pragma once

#include <string>

#include "catalogue/catalogue_records.h"

namespace vellum_core {

// The model's Label when not empty, else its Ref when not empty, else "Projector".
std::string ProjectorDisplayName(const ProjectorRecord& record);

// The lens's Label when not empty, else its Ref when not empty, else "Lens".
std::string LensDisplayName(const LensRecord& lens);

}  // namespace vellum_core
