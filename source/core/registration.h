// Shared shapes of the registrations: a command or object with an icon of the command-icon set,
// the icon released once the host has taken its copy.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

// Icon kind -1 registers without an icon. Takes ownership of command (freed when refused).
Bool RegisterCommandWithIcon(Int32 id, const String& name, Int32 info, Int32 iconKind, const String& help,
                             CommandData* command);
Bool RegisterObjectWithIcon(Int32 id, const String& name, Int32 info, DataAllocator alloc,
                            const String& description, Int32 iconKind, Int32 diskLevel);
// Registers a shader and, when that succeeded and the icon kind gives a picture, its icon under the
// same id; the result is the shader registration's.
Bool RegisterShaderWithIcon(Int32 id, const String& name, DataAllocator alloc, const String& description,
                            Int32 iconKind);

}  // namespace cinema
