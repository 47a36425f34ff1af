// Configuration variables: named values the host sets from its own configuration (its command line
// and configuration files). A module registers the variables it reads when it is loaded. Any thread.
#pragma once

#include "cinema/types.h"

namespace cinema {

// Registers a Bool variable with its default, configuration category and help text. A value the
// host already holds for the name is kept. False for an empty name.
Bool RegisterConfigBool(const String& name, Bool defaultValue, Int32 category, const String& help);
// The variable's value: the host's configured value, else the registered default; false for a name
// nobody registered or configured.
Bool GetConfigBool(const String& name);

}  // namespace cinema
