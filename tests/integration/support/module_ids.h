// Plugin ids of the module that the integration tests look for in the booted host.
#pragma once

#include "cinema/cinema.h"

namespace integration_test {

inline constexpr cinema::Int32 kProjector = 1067157;      // the projector object
inline constexpr cinema::Int32 kSearch = 1069548;         // the Projector Search command
inline constexpr cinema::Int32 kReportCommand = 1070268;  // the "Installation Report..." command
inline constexpr cinema::Int32 kLumaMapPass = 1069770;    // the Luma Map render pass

}  // namespace integration_test
