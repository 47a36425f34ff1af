// User areas: each area owns an off-screen canvas (a clip map) into which its drawing calls paint,
// and a display list recording every call with the state it used; test control paints an area and
// reads both back.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "raster/font_registry.h"
#include "core/host_state.h"
#include "gui/area_calls.h"
#include "gui/gadget_hosting.h"
#include "gui/user_area_canvas.h"
#include "area_control.h"
#include "clipmap_control.h"

namespace cinema {

namespace {

// Implements the drawing, timer, focus and coordinate calls of user areas, plus a screen
// description for layout code. UserAreas::SetSize fixes the canvas size, and UserAreas::Paint then
// resets the drawing state and runs the area's DrawMsg. During that run the shape and text calls
// first append to the display list and then, if a clip map is present and pixels are on, paint the
// same thing into it. Pen, font, text colours and clip live in the area's UserAreaCanvas between
// calls. Focus and the record-only switch are shared by all areas through host::Gadgets.
struct FontChoice {
  const char* style;
  Float size;
};

// The host fonts of DrawSetFont (see gui.h).
FontChoice FontOf(Int32 id) {
  switch (id) {
    case FONT_BOLD: return {"Bold", 13};
    case FONT_LIST: return {"Book", 12};
    case FONT_BIG_BOLD: return {"Bold", 14};
    case FONT_SMALL: return {"Book", 11};
    default: return {"Book", 13};
  }
}

host::SizedFont SizedFontOf(Int32 id) {
  const FontChoice choice = FontOf(id);
  host::SizedFont font;
  font.face = host::FindFaceByName("DejaVu Sans", choice.style);
  font.size = choice.size;
  return font;
}

// Maps 0 to 1 onto 0 to 255, rounding to nearest and clamping the rest: 0.5 gives 128, 1.2 gives
// 255, -0.1 gives 0.
Int32 Channel(Float c) { return std::clamp(static_cast<Int32>(std::floor(255.0 * c + 0.5)), 0, 255); }

// Lists a text drawn straight onto the area among the texts it shows, with the clip region then cut
// to the area.
void RecordShownText(UserAreaCanvas& c, const std::string& text, Int32 x, Int32 y, Int32 width, Int32 height,
                     Float size) {
  cinema_test::ClipMapText shown;
  shown.text = text;
  shown.x1 = x;
  shown.y1 = y;
  // Corners are inclusive: a text at x 10 with width 30 ends at 39.
  shown.x2 = x + width - 1;
  shown.y2 = y + height - 1;
  // Without a clip the whole area counts. A clip from -5 to 200 on an area 100 wide becomes 0 to
  // 99, the form ListShownText needs to tell whether any of the text is visible.
  shown.clipX1 = c.clipped ? std::max(c.clipX1, 0) : 0;
  shown.clipY1 = c.clipped ? std::max(c.clipY1, 0) : 0;
  shown.clipX2 = c.clipped ? std::min(c.clipX2, c.w - 1) : c.w - 1;
  shown.clipY2 = c.clipped ? std::min(c.clipY2, c.h - 1) : c.h - 1;
  shown.size = size;
  c.ListShownText(std::move(shown));
}

}  // namespace

GeUserArea::GeUserArea() : canvas_(std::make_unique<UserAreaCanvas>()) { canvas_->ResetState(); }

// Drops the references to this area held elsewhere: the timer's callback captures its address, the
// focus slot may name it, and the hosting dialog may still list it.
GeUserArea::~GeUserArea() {
  canvas_->timer.reset();
  auto& hosting = host::Gadgets();
  if (hosting.focused == this) hosting.focused = nullptr;
  if (canvas_->dialog) host::ForgetDeadArea(canvas_->dialog, this);
}

GeDialog* GeUserArea::GetDialog() const { return canvas_->dialog; }
Int32 GeUserArea::GetId() const { return canvas_->gadgetId; }

void GeUserArea::SetTimer(Int32 ms) {
  auto& c = *canvas_;
  // The pending tick goes first, so a new interval starts from now. Zero or a negative value
  // leaves timerMs at 0, which also stops a tick that is already running from arming the next one.
  c.timer.reset();
  c.timerMs = std::max(0, ms);
  if (c.timerMs > 0) c.ArmTimer(this);
}

Bool GeUserArea::HasFocus() const { return host::Gadgets().focused == this; }

// With the origin at (100, 40), global (130, 50) becomes local (30, 10); Local2Global is the
// inverse. If either pointer is null, neither value changes.
Bool GeUserArea::Global2Local(Int32* x, Int32* y) const {
  if (!x || !y) return false;
  *x -= canvas_->originX;
  *y -= canvas_->originY;
  return true;
}

Bool GeUserArea::Local2Global(Int32* x, Int32* y) const {
  if (!x || !y) return false;
  *x += canvas_->originX;
  *y += canvas_->originY;
  return true;
}

Bool GeUserArea::LayoutChanged() {
  if (!canvas_->dialog) return false;
  return canvas_->dialog->LayoutChanged(canvas_->gadgetId);
}

namespace host {

void SetAreaDialog(GeUserArea& area, GeDialog* dialog, Int32 id) {
  auto& c = UserAreaCanvas::Of(area);
  c.dialog = dialog;
  // A detached area reports gadget id -1 whatever id is passed.
  c.gadgetId = dialog ? id : -1;
}

}  // namespace host

Int32 GeUserArea::GetWidth() const { return canvas_->w; }
Int32 GeUserArea::GetHeight() const { return canvas_->h; }

// Counts the request and paints nothing; DrawMsg runs when test control calls Paint.
void GeUserArea::Redraw(Bool threaded) { ++canvas_->redraws; }

void GeUserArea::OffScreenOn() { canvas_->Record("offscreen", 0, 0, 0, 0); }

// Takes a size but stores inclusive corners: x 10 with width 50 gives 10 to 59. A new region
// replaces the old one. It is kept in the canvas even when no pixels are painted, because the list
// of shown texts depends on it.
void GeUserArea::SetClippingRegion(Int32 x, Int32 y, Int32 w, Int32 h) {
  canvas_->Record("clip", x, y, x + w - 1, y + h - 1);
  canvas_->clipped = true;
  canvas_->clipX1 = x;
  canvas_->clipY1 = y;
  canvas_->clipX2 = x + w - 1;
  canvas_->clipY2 = y + h - 1;
  if (canvas_->map && canvas_->pixels) canvas_->map->SetClipRegion(x, y, x + w - 1, y + h - 1);
}

void GeUserArea::ClearClippingRegion() {
  canvas_->Record("clearClip", 0, 0, 0, 0);
  canvas_->clipped = false;
  if (canvas_->map && canvas_->pixels) canvas_->map->ClearClipRegion();
}

// Setting the pen adds nothing to the display list; each shape copies the pen in force into its
// own entry.
void GeUserArea::DrawSetPen(const Vector& colour) {
  canvas_->pen[0] = Channel(colour.x);
  canvas_->pen[1] = Channel(colour.y);
  canvas_->pen[2] = Channel(colour.z);
}

void GeUserArea::DrawSetPen(Int32 colourId) {
  Int32 r = 0, g = 0, b = 0;
  host::GuiColour(colourId, r, g, b);
  canvas_->pen[0] = r;
  canvas_->pen[1] = g;
  canvas_->pen[2] = b;
}

void GeUserArea::DrawRectangle(Int32 x1, Int32 y1, Int32 x2, Int32 y2) {
  auto& c = *canvas_;
  // Recorded before the pixel check, so a record-only paint yields the same entries. The reference
  // points into the ops vector and is good only until the next Record.
  auto& op = c.Record("rect", x1, y1, x2, y2);
  op.r = c.pen[0];
  op.g = c.pen[1];
  op.b = c.pen[2];
  if (!c.map || !c.pixels) return;
  c.map->SetColor(c.pen[0], c.pen[1], c.pen[2], 255);
  c.map->FillRect(x1, y1, x2, y2);
}

void GeUserArea::DrawLine(Int32 x1, Int32 y1, Int32 x2, Int32 y2) {
  auto& c = *canvas_;
  auto& op = c.Record("line", x1, y1, x2, y2);
  op.r = c.pen[0];
  op.g = c.pen[1];
  op.b = c.pen[2];
  if (!c.map || !c.pixels) return;
  c.map->SetColor(c.pen[0], c.pen[1], c.pen[2], 255);
  c.map->Line(x1, y1, x2, y2);
}

void GeUserArea::DrawSetFont(Int32 fontId) { canvas_->font = fontId; }

// Measures from the font alone, so it works without a canvas and before the first paint.
Int32 GeUserArea::DrawGetFontHeight() const { return host::TextHeightPx(SizedFontOf(canvas_->font)); }

Int32 GeUserArea::DrawGetTextWidth(const String& text) const {
  return host::TextWidthPx(SizedFontOf(canvas_->font), text.Chars());
}

void GeUserArea::DrawSetTextCol(const Vector& foreground, const Vector& background) {
  auto& c = *canvas_;
  c.fg[0] = Channel(foreground.x);
  c.fg[1] = Channel(foreground.y);
  c.fg[2] = Channel(foreground.z);
  c.transparent = false;
  c.bg[0] = Channel(background.x);
  c.bg[1] = Channel(background.y);
  c.bg[2] = Channel(background.z);
}

void GeUserArea::DrawSetTextCol(const Vector& foreground, Int32 backgroundId) {
  // Sets a black, opaque background as a placeholder; the lines below then put in the real one.
  // With COLOR_TRANS the black stays but is marked transparent.
  DrawSetTextCol(foreground, Vector());
  auto& c = *canvas_;
  c.transparent = backgroundId == COLOR_TRANS;
  if (!c.transparent) host::GuiColour(backgroundId, c.bg[0], c.bg[1], c.bg[2]);
}

void GeUserArea::DrawSetTextCol(Int32 foregroundId, Int32 backgroundId) {
  DrawSetTextCol(Vector(), backgroundId);
  auto& c = *canvas_;
  // Must follow the delegated call, which has just set the foreground to black.
  host::GuiColour(foregroundId, c.fg[0], c.fg[1], c.fg[2]);
}

// The position is the top left corner of the text's cell, whose width and height come from the
// current font.
void GeUserArea::DrawText(const String& text, Int32 x, Int32 y, Int32 flags) {
  auto& c = *canvas_;
  const host::SizedFont font = SizedFontOf(c.font);
  const Int32 width = host::TextWidthPx(font, text.Chars());
  const Int32 height = host::TextHeightPx(font);
  auto& op = c.Record("text", x, y, x + width - 1, y + height - 1);
  op.r = c.fg[0];
  op.g = c.fg[1];
  op.b = c.fg[2];
  op.transparentBackground = c.transparent;
  op.br = c.bg[0];
  op.bg = c.bg[1];
  op.bb = c.bg[2];
  op.font = c.font;
  op.text = text.ToUtf8();
  // Adds to the list of shown texts, not to ops, so op remains valid for this call.
  RecordShownText(c, op.text, x, y, width, height, font.size);
  // A text whose font has no face is still recorded, but leaves no pixels.
  if (!c.map || !c.pixels || !font.face) return;
  // The background fills the whole cell and has to come before the glyphs, or it would cover them.
  if (!c.transparent) {
    c.map->SetColor(c.bg[0], c.bg[1], c.bg[2], 255);
    c.map->FillRect(x, y, x + width - 1, y + height - 1);
  }
  const BaseContainer description = host::FaceDescription(*font.face);
  c.map->SetFont(&description, font.size);
  c.map->SetColor(c.fg[0], c.fg[1], c.fg[2], 255);
  c.map->TextAt(x, y, text);
}

namespace {

// The one screen of the stand-in (see GeGetScreenDimensions): left, top, right, bottom.
struct ScreenRects {
  Int32 whole[4] = {0, 0, 1920, 1080};
  Int32 work[4] = {0, 0, 1920, 1040};
};

// Guards screen for the query, the reset and the test setters, so that no reader sees a
// half-written rectangle.
std::mutex screenMutex;
ScreenRects screen;

}  // namespace

// There is one screen, so x and y do not affect the answer. On a null output or an injected fault
// it returns false with the outputs untouched.
Bool GeGetScreenDimensions(Int32 x, Int32 y, Bool wholeScreen, Int32* left, Int32* top, Int32* right, Int32* bottom) {
  if (!left || !top || !right || !bottom || host::FaultHit("Screen.WorkArea")) return false;
  std::lock_guard lock(screenMutex);
  const Int32* rect = wholeScreen ? screen.whole : screen.work;
  *left = rect[0];
  *top = rect[1];
  *right = rect[2];
  *bottom = rect[3];
  return true;
}

namespace host {

void ResetScreen() {
  std::lock_guard lock(screenMutex);
  screen = ScreenRects();
}

}  // namespace host

// The fault name contains the colour id, so a test can fail one colour alone. The drawing calls
// ask host::GuiColour directly and are not affected by it.
Bool GeUserArea::GetColorRGB(Int32 colourId, Int32& r, Int32& g, Int32& b) const {
  if (host::FaultHit("GuiColor:" + std::to_string(colourId))) return false;
  return host::GuiColour(colourId, r, g, b);
}

}  // namespace cinema

namespace cinema_test {

using cinema::UserAreaCanvas;

// Does not touch the clip map; the next Paint initialises it to the new size. Sized receives the
// clamped values.
void UserAreas::SetSize(cinema::GeUserArea& area, Int32 w, Int32 h) {
  auto& c = UserAreaCanvas::Of(area);
  c.w = std::max(0, w);
  c.h = std::max(0, h);
  area.Sized(c.w, c.h);
}

// Fails for an area without a pixel or when the clip map cannot be set up. These exits come before
// the lists are cleared, so the display list of the previous paint survives a failed one.
bool UserAreas::Paint(cinema::GeUserArea& area) {
  auto& c = UserAreaCanvas::Of(area);
  if (c.w < 1 || c.h < 1) return false;
  if (cinema::host::Gadgets().recordOnly) {
    // Display list only: no canvas, so no pixels to fill or read afterwards.
    cinema::GeClipMap::Free(c.map);
    // Cleared because the canvas frees its map on destruction; it also makes Picture return null
    // until a paint with pixels allocates a new map.
    c.map = nullptr;
    c.ops.clear();
    c.shownTexts.clear();
    c.ResetState();
    c.pixels = false;
    area.DrawMsg(0, 0, c.w - 1, c.h - 1, cinema::BaseContainer());
    c.pixels = true;
    return true;
  }
  if (!c.map) c.map = cinema::GeClipMap::Alloc();
  if (!c.map || c.map->Init(c.w, c.h, 32) != cinema::IMAGERESULT_OK) return false;
  // Starts from the GUI's background colour, so whatever DrawMsg leaves unpainted shows that
  // colour and not the last picture.
  Int32 r = 0, g = 0, b = 0;
  cinema::host::GuiColour(cinema::COLOR_BG, r, g, b);
  c.map->SetColor(r, g, b, 255);
  c.map->FillRect(0, 0, c.w - 1, c.h - 1);
  c.ops.clear();
  c.shownTexts.clear();
  // Each paint starts with the default pen, font and text colour and no clip in the canvas state,
  // so nothing set by the previous DrawMsg carries over.
  c.ResetState();
  c.map->BeginDraw();
  area.DrawMsg(0, 0, c.w - 1, c.h - 1, cinema::BaseContainer());
  c.map->EndDraw();
  return true;
}

std::vector<UserAreaOp> UserAreas::DisplayList(const cinema::GeUserArea& area) { return UserAreaCanvas::Of(area).ops; }

std::vector<ClipMapText> ClipMaps::ShownInArea(const cinema::GeUserArea& area) {
  return UserAreaCanvas::Of(area).shownTexts;
}

// Null until a paint with pixels has run. The bitmap belongs to the area's clip map, so do not
// hold the pointer across a record-only paint, which frees that map.
const cinema::BaseBitmap* UserAreas::Picture(const cinema::GeUserArea& area) {
  auto& c = UserAreaCanvas::Of(area);
  return c.map ? c.map->GetBitmap() : nullptr;
}

bool UserAreas::Pixel(const cinema::GeUserArea& area, Int32 x, Int32 y, Int32& r, Int32& g, Int32& b) {
  const cinema::BaseBitmap* picture = Picture(area);
  cinema::UInt16 pr = 0, pg = 0, pb = 0;
  // The outputs are written only after the read succeeds.
  if (!picture || !picture->GetPixel(x, y, &pr, &pg, &pb)) return false;
  r = pr;
  g = pg;
  b = pb;
  return true;
}

bool UserAreas::SavePng(const cinema::GeUserArea& area, const std::string& path) {
  const cinema::BaseBitmap* picture = Picture(area);
  return picture && picture->Save(cinema::Filename(path), cinema::FILTER_PNG) == cinema::IMAGERESULT_OK;
}

// A running total: Paint does not reset it, so compare the values before and after an action.
int UserAreas::RedrawRequests(const cinema::GeUserArea& area) { return UserAreaCanvas::Of(area).redraws; }

}  // namespace cinema_test

namespace cinema_test {

// Leaves the work area as it was; a test that shrinks the screen has to call SetWorkArea as well.
void Screen::SetScreen(Int32 left, Int32 top, Int32 right, Int32 bottom) {
  std::lock_guard lock(cinema::screenMutex);
  cinema::screen.whole[0] = left;
  cinema::screen.whole[1] = top;
  cinema::screen.whole[2] = right;
  cinema::screen.whole[3] = bottom;
}

void Screen::SetWorkArea(Int32 left, Int32 top, Int32 right, Int32 bottom) {
  std::lock_guard lock(cinema::screenMutex);
  cinema::screen.work[0] = left;
  cinema::screen.work[1] = top;
  cinema::screen.work[2] = right;
  cinema::screen.work[3] = bottom;
}

void UserAreaHost::SetOrigin(cinema::GeUserArea& area, Int32 x, Int32 y) {
  auto& c = UserAreaCanvas::Of(area);
  c.originX = x;
  c.originY = y;
}

// There is one focus slot, so focusing an area takes the focus from the former one. Null clears
// it.
void UserAreaHost::SetFocus(cinema::GeUserArea* area) { cinema::host::Gadgets().focused = area; }

cinema::GeUserArea* UserAreaHost::Focused() { return cinema::host::Gadgets().focused; }

Int32 UserAreaHost::TimerInterval(const cinema::GeUserArea& area) { return UserAreaCanvas::Of(area).timerMs; }

// Counts over the area's whole life; SetTimer does not restart it.
int UserAreaHost::TimerCalls(const cinema::GeUserArea& area) { return UserAreaCanvas::Of(area).timerCalls; }

// Applies to every area, from its next Paint on.
void UserAreaHost::SetRecordOnly(bool on) { cinema::host::Gadgets().recordOnly = on; }

}  // namespace cinema_test
