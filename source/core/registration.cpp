// Registration shapes shared by every subsystem's registration function.
#include "core/registration.h"

#include "core/command_icons.h"

namespace cinema {

// Registers plugins with the host together with an icon that is fetched for the call and freed
// afterwards, whether or not the host accepted. Commands and objects pass the icon along with the
// registration. A shader is registered first and gets its icon in a second step under the same id,
// so a refused shader leaves no icon registered.
Bool RegisterCommandWithIcon(Int32 id, const String& name, Int32 info, Int32 iconKind, const String& help,
                             CommandData* command) {
  // Refused before the icon is fetched, so there is nothing to free here.
  if (!command) return false;
  BaseBitmap* icon = iconKind >= 0 ? GetCommandIcon(iconKind) : nullptr;
  const Bool ok = RegisterCommandPlugin(id, name, info, icon, help, command);
  BaseBitmap::Free(icon);
  return ok;
}

Bool RegisterObjectWithIcon(Int32 id, const String& name, Int32 info, DataAllocator alloc,
                            const String& description, Int32 iconKind, Int32 diskLevel) {
  BaseBitmap* icon = iconKind >= 0 ? GetCommandIcon(iconKind) : nullptr;
  const Bool ok = RegisterObjectPlugin(id, name, info, alloc, description, icon, diskLevel);
  BaseBitmap::Free(icon);
  return ok;
}

Bool RegisterShaderWithIcon(Int32 id, const String& name, DataAllocator alloc, const String& description,
                            Int32 iconKind) {
  if (!RegisterShaderPlugin(id, name, 0, alloc, description, 0)) return false;
  if (BaseBitmap* icon = GetCommandIcon(iconKind)) {
    RegisterIcon(id, icon, 0, 0, -1, -1, 3);
    BaseBitmap::Free(icon);
  }
  return true;
}

}  // namespace cinema
