// The texts a clip map recorded, found through the clip map's own bitmap: a user area that draws
// that bitmap copies them into its record of shown texts (test control ClipMaps::ShownInArea).
// Internal to host/src.
#pragma once

#include <vector>

#include "cinema/clipmap.h"
#include "clipmap_control.h"

namespace cinema {
namespace host {

// The texts recorded by the live clip map whose own bitmap is `bitmap`; false (out untouched) when
// the bitmap belongs to no clip map. Thread-safe.
bool ClipMapTextsOfBitmap(const BaseBitmap* bitmap, std::vector<cinema_test::ClipMapText>& out);

}  // namespace host
}  // namespace cinema
