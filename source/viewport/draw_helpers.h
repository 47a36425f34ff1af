// The drawing helpers particular to the projector's viewport: the camera-inside-the-box flag (60028),
// the heads-up icons, where handle icons sit while the view looks through the projector camera, the
// banking ring, icons and quads in screen space, the lens-shift map of the heads-up tile with its
// button bar, and the small textures (slide fill, the 101 beam-fill strips, the bar background).
// Screen helpers work in view pixels (y down); 3D helpers in the object's local space (cm).
// The process-wide bitmaps are built under a lock and never rewritten while a draw can read them:
// several views may draw at once.
#pragma once

#include <array>
#include <mutex>
#include <vector>

#include "cinema/cinema.h"
#include "optics/stack_geometry.h"
#include "viewport/hud_layout.h"

namespace cinema {

class BaseDraw;
class BaseBitmap;
class GeClipMap;
class ProjectorGenerator;
struct HandleInfo;

// Heads-up icons by file: "screen-width.png", "lens-shift.png", "banking.png", "projector.png",
// "axis-centre.png" (the order of LoadHudIcon). A member is null when its picture did not load.
struct HudIconSet {
  BaseBitmap* screenWidth = nullptr;
  BaseBitmap* lensShift = nullptr;
  BaseBitmap* banking = nullptr;
  BaseBitmap* projector = nullptr;
  BaseBitmap* axisCentre = nullptr;
};

// The five icons as loaded once per process (LoadHudIcon). The first call loads them under a lock,
// so any drawing thread may call it.
HudIconSet RefreshHudIcons();

// Where the button bar, the label strip and the panel of a heads-up tile lie (pixels).
struct HudButtonBarLayout {
  Float buttonSize = 0;
  Float buttonGap = 0;
  Float firstButtonX = 0;
  Float buttonY = 0;
  Float labelX = 0;
  Float labelY = 0;
  Float panelWidth = 0;
  Float panelTop = 0;
  Float panelLeft = 0;
  Float panelRight = 0;
  Float outerTop = 0;
  Float panelBottom = 0;
};

// The bar of a tile centred at (a, b) with half size c (preference 1011 for the button size).
HudButtonBarLayout LayoutHudButtonBar(Float a, Float b, Float c, Bool barOn);

// Whole pixel of v, halves away from zero (the shift map's rounding).
Float NearestPixel(Float v);

// Updates 60028 (the render view's camera is inside the projection box) from the object's OpenBox
// and the view's camera; on a change it dirties the object's data and asks for a redraw. Nothing
// unless the view is the document's render view. Main thread only.
void UpdateCameraInsideBoxFlag(BaseObject* object, BaseDraw* view);

// The screen point of the icon of handle 2 (view centre) or 3 (110 px above it) while the view looks
// through the projector's generated camera; false otherwise and for other handles.
Bool HandleIconPositionInProjectorView(BaseObject* object, BaseDraw* view, Int32 handleId, Vector& point);

// The banking ring in object space: centre, unit axes u and v, normal n and radius (shared by the
// drawing and the banking handle). False without object or data, or when the banking frame's
// first or second axis point is at the origin.
Bool BankingRingGeometry(BaseObject* object, const BaseContainer& data, Vector& centre, Vector& u, Vector& v,
                         Vector& n, Float& radius);

// The banking handle's screen point and the icon's angle while the view looks through the projector
// camera (a pinhole of that camera); false when the view does not look through it or the look
// distance is under 0.001.
Bool ProjectBankingHandleInProjectorView(BaseObject* object, BaseDraw* view, const BaseContainer& data,
                                         const HandleInfo& info, Vector& point, Float& angle);

// An icon of `size` px centred at the screen point, on a dark translucent disc; the matrix is set
// back to the object's global matrix after. Nothing for a null icon or view.
void DrawHudIcon(BaseDraw* view, BaseObject* object, BaseBitmap* icon, const Vector& point, Float size);
// The same with the icon turned by `angle` (radians).
void DrawHudIconRotated(BaseDraw* view, BaseObject* object, BaseBitmap* icon, const Vector& point, Float size,
                        Float angle);

// The envelope's edges mapped into the shift map, skipping edges whose indices are out of range.
void DrawShiftMapEdges(BaseDraw* view, const std::vector<vellum_core::Point2>& points,
                       const std::vector<std::array<int32_t, 2>>& edges, const ShiftMapLayout& layout,
                       const Vector& colour);
// The projector's shift envelope in its map: yellow, or grey with the feasible region (or one copy
// per corner slot) in yellow for a stack.
void DrawShiftEnvelopeMap(BaseDraw* view, BaseObject* object, const ShiftMapLayout& layout, const BaseContainer* data);
// The unshifted image rectangle (grey) and the shifted one (orange while the map is dragged, else
// pink) in the map.
void DrawShiftMapImageRects(BaseDraw* view, const ProjectorGenerator& generator, const ShiftMapLayout& layout,
                            Float shiftX, Float shiftY, Float aspect);

// A bitmap on the screen rectangle (x0, y0)-(x1, y1) with uv extent (uMax, vMax), alpha mode 10;
// switch A is set to -1 and back to 0 only when `restore` is set.
void DrawScreenBitmapQuad(BaseDraw* view, BaseBitmap* bitmap, Float x0, Float y0, Float x1, Float y1, Float uMax,
                          Float vMax, Bool restore);
// A fan of triangles (point 0, point i, point i + 1) in one colour; nothing for fewer than 3 points.
void FillScreenPolygonFan(BaseDraw* view, const Vector* points, Int32 count, const Vector& colour);

// The 8 x 8 background of the button bar ((38, 39, 47)), drawn once into `clipMap` (allocated on the
// first call and kept by the caller, freed with the generator); null when the clip map cannot be made.
// The caller holds the generator's draw lock.
BaseBitmap* ButtonBarBackgroundBitmap(GeClipMap*& clipMap);

// The process-wide 4 x 4 slide fill (white, alpha 77); null for good when its one build failed.
BaseBitmap* SlideFillBitmap();

// The beam-fill strip index of a brightness: trunc(clamp(b, 0, 1) x 100 + 0.5), 0..100; a brightness
// that is not a number reads as 0.
Int32 GradientStripIndex(Float brightness);
// The 4 x 256 beam-fill strip of a brightness, held with the strip table's lock: while a StripUse
// lives no other thread refills a strip, so the draw that got it reads it whole. Release it (let it go
// out of scope) before asking for another.
struct StripUse {
  std::unique_lock<std::mutex> lock;
  BaseBitmap* bitmap = nullptr;
};
// The strip: white, alpha trunc(0.5 + i / 100 x gradient x 255) with row 0 at the lens; refilled in
// place when the preference change counter moved. Null when a strip build failed (for good) or the
// gradient could not be sampled for a strip never filled (the old strip when it was filled).
StripUse UseGradientStrip(BaseDocument* document, Float brightness);
// The same bitmap without keeping the lock (single-threaded callers and tests).
BaseBitmap* GradientStripBitmap(BaseDocument* document, Float brightness);

// Frees the slide fill and the strips (module end; tests).
void ReleaseDrawBitmaps();

}  // namespace cinema
