// Command icons by kind, from the module's "res/icons" folder or drawn as small vector icons when no
// file serves, and the five heads-up icons, loaded once per run and kept. Main thread only.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

enum CommandIconKind : Int32 {
  ICON_CATALOG = 0,
  ICON_SEARCH = 1,
  ICON_DB_UPDATE = 2,
  ICON_CONFIGURE = 4,
  ICON_VIEW_FROM_PROJECTOR = 5,
  ICON_MANAGER = 6,
  ICON_VIEWPORT_SETUP = 7,
  ICON_REPORT = 8,
  ICON_GENERATOR = 9,
  ICON_STACK = 10,
  ICON_SONDE = 11,
  ICON_LUX_METER = 12,
  ICON_TEST_PATTERN = 13,
  ICON_DB_TEXTURE = 14,
};

// Heads-up icons by index: 0 screen width, 1 lens shift, 2 banking, 3 projector, 4 axis centre.
inline constexpr Int32 kHudIconCount = 5;

// The icon id of a kind ("ic_search"); null for a kind without one.
const char* CommandIconId(Int32 kind);

// A new bitmap of the icon of a kind (the caller frees it): the kind's PNG file from the icon
// folder when it loads, else the drawn icon; null for a kind without a file and without a drawing.
BaseBitmap* GetCommandIcon(Int32 kind);

// A new 32 x 32 bitmap with alpha of the kind's drawn icon (the caller frees it); null for a kind
// without a drawing or when the host cannot give the canvases or the bitmap.
BaseBitmap* DrawFallbackIcon(Int32 kind);

// The shared bitmap of heads-up icon 0 to 4 (the module keeps it; callers must not free it), or
// null for another index or a picture that did not load. The first call of the run loads all five;
// a picture that failed stays null and is not tried again.
BaseBitmap* LoadHudIcon(Int32 index);

// Frees the heads-up icons and forgets they were loaded (module unload; tests).
void ReleaseHudIcons();

// A new bitmap of a picture in the module's icon folders ("res/icons", then "modules/icons"), or null.
BaseBitmap* LoadPluginIconBitmap(const char* fileName);

// A new bitmap loaded from a file, or null when the path is empty, the file does not exist or the
// host cannot load it.
BaseBitmap* LoadBitmapFile(const Filename& path);

}  // namespace cinema
