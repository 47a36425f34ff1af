// Command icons by kind, from the module's "res/icons" folder.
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

// A new bitmap of the icon of a kind (the caller frees it), or null.
BaseBitmap* GetCommandIcon(Int32 kind);

}  // namespace cinema
