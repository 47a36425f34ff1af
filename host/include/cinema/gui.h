// Host GUI: user areas (GeUserArea) that the module draws itself, and the host's interface colours.
// The stand-in paints a user area into an off-screen 32-bit canvas and records each drawing call,
// so tests can read pixels, display lists and PNG pictures (test control UserAreas).
#pragma once

#include <memory>

#include "cinema/bitmaps.h"
#include "cinema/data.h"

namespace cinema {

// Interface colours (ids of GetColorRGB and GetGuiWorldColor).
enum : Int32 {
  COLOR_BG = 1000,             // window background
  COLOR_BG_EDIT = 1001,        // edit field background
  COLOR_FOCUS = 1002,          // selection and focus frame
  COLOR_TEXT = 1003,           // text
  COLOR_TEXT_EDIT = 1004,      // edit field text and caret
  COLOR_TEXT_SELECTED = 1157,  // selected text
  COLOR_TRANS = 999,           // as a text background: no background, only the glyphs
};

// Host fonts of DrawSetFont. Faces and sizes are the stand-in's choice: 1 DejaVu Sans 13 px,
// 2 DejaVu Sans Bold 13 px, 4 DejaVu Sans 12 px, 5 DejaVu Sans Bold 14 px, 7 DejaVu Sans 11 px (Book
// where Bold is not installed); any other id is font 1. In the fixed-metrics test mode every id
// has the fixed face's advance and height.
enum : Int32 { FONT_DEFAULT = 1, FONT_BOLD = 2, FONT_LIST = 4, FONT_BIG_BOLD = 5, FONT_SMALL = 7 };

struct UserAreaCanvas;
class GeDialog;

// A gadget area that the module draws itself. The host calls the virtual slots; the drawing calls
// are for DrawMsg. Main thread only.
class GeUserArea {
 public:
  GeUserArea();
  virtual ~GeUserArea();
  GeUserArea(const GeUserArea&) = delete;
  GeUserArea& operator=(const GeUserArea&) = delete;

  // Slots the host calls.
  virtual Bool Init() { return true; }
  virtual Bool InitValues() { return true; }
  // False keeps the host's default (no minimum).
  virtual Bool GetMinSize(Int32& w, Int32& h) { return false; }
  virtual void Sized(Int32 w, Int32 h) {}
  // Paints the area; (x1, y1)-(x2, y2) is the inclusive region to repaint.
  virtual void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) {}
  virtual Bool InputEvent(const BaseContainer& msg) { return false; }
  virtual Bool CoreMessage(Int32 id, const BaseContainer& msg) { return false; }
  virtual void Timer(const BaseContainer& msg) {}
  virtual Int32 Message(const BaseContainer& msg, BaseContainer& result) { return 0; }

  // Size in pixels (set by the host's layout; tests set it).
  Int32 GetWidth() const;
  Int32 GetHeight() const;
  // Asks for a repaint (the host paints later; recorded).
  void Redraw(Bool threaded = false);
  // Paint off-screen (the stand-in always does; recorded).
  void OffScreenOn();
  // Clip region given by its top-left pixel and size; ClearClippingRegion restores the whole area.
  void SetClippingRegion(Int32 x, Int32 y, Int32 w, Int32 h);
  void ClearClippingRegion();

  // Pen colour, RGB 0..1 (each channel becomes floor(255 x c + 0.5), clamped), or an interface colour.
  void DrawSetPen(const Vector& colour);
  void DrawSetPen(Int32 colourId);
  // Filled rectangle with inclusive corners in the pen colour; nothing when x2 < x1 or y2 < y1.
  void DrawRectangle(Int32 x1, Int32 y1, Int32 x2, Int32 y2);
  // One-pixel line with both end points in the pen colour.
  void DrawLine(Int32 x1, Int32 y1, Int32 x2, Int32 y2);

  // Text: the current host font (FONT_*), its height, a text's width in whole pixels.
  void DrawSetFont(Int32 fontId);
  Int32 DrawGetFontHeight() const;
  Int32 DrawGetTextWidth(const String& text) const;
  // Text colour and background; an Int32 is an interface colour id, COLOR_TRANS as background
  // draws only the glyphs.
  void DrawSetTextCol(const Vector& foreground, const Vector& background);
  void DrawSetTextCol(const Vector& foreground, Int32 backgroundId);
  void DrawSetTextCol(Int32 foregroundId, Int32 backgroundId);
  // Draws a text with the top-left of its cell at (x, y): the background fills the cell (text width
  // x font height) unless it is COLOR_TRANS, then the glyphs blend over it. Recorded as "text"; the
  // area also lists it among the texts it shows (test control ClipMaps::ShownInArea).
  void DrawText(const String& text, Int32 x, Int32 y, Int32 flags = 0);

  // An interface colour as 0..255 channels; false (outputs untouched) for an unknown id or when
  // the host cannot give it (fault site "GuiColor:<id>").
  Bool GetColorRGB(Int32 colourId, Int32& r, Int32& g, Int32& b) const;

  // ---- Hosting (GeDialog::AttachUserArea) ----
  // The dialog the area is attached to (null before), and its gadget id there (-1 before).
  GeDialog* GetDialog() const;
  Int32 GetId() const;
  // Periodic timer on the host's virtual clock: Timer(msg) every `ms` ms counted from this call,
  // fired inside Host::Advance and Host::Pump in time order with every other timer; 0 or less
  // stops it, a new call replaces it. Never fires after the area is destroyed.
  void SetTimer(Int32 ms);
  // True while the area has the keyboard focus (its dialog's ActivateGadget of its id, or test
  // control UserAreaHost::SetFocus). One area has it at a time.
  Bool HasFocus() const;
  // Global (screen) coordinates to the area's own and back: the area's origin, set by test control
  // UserAreaHost::SetOrigin ((0, 0) until set), is subtracted or added. False for a null pointer.
  Bool Global2Local(Int32* x, Int32* y) const;
  Bool Local2Global(Int32* x, Int32* y) const;
  // The same as Local2Global: the stand-in has one screen and global coordinates are screen ones.
  Bool Local2Screen(Int32* x, Int32* y) const { return Local2Global(x, y); }
  // The area's minimum size changed: its dialog is laid out again (logged "layoutChanged" with
  // the gadget id). False when not attached.
  Bool LayoutChanged();
  // Sends a message to the area's dialog at once: its Message slot (the default routes a BFM_ACTION to
  // Command with the message's 'meid'); logged "parentMessage" with the area's gadget id. False when
  // the area is not attached or the dialog answered 0.
  Bool SendParentMessage(const BaseContainer& msg);

  // ---- Mouse drags, ellipses and bitmaps ----
  // A modal mouse drag read from the host's input timeline (test control Events::Drag scripts the
  // pointer and the button, AreaInput::EscapeAt an Escape key). MouseDragStart begins it at the
  // area's own point (x, y) for `button` (the timeline has one button: every button reads it) with
  // MOUSEDRAGFLAGS_*. Each MouseDrag call takes the timeline's next step and moves the virtual clock
  // to it (no timers or jobs fire, as in GeSleep), then answers:
  // - MOUSEDRAGRESULT_CONTINUE (3) with *dx, *dy = previous pointer - current pointer (callers
  //   subtract to get the travel: a move of 5 pixels right reports dx = -5);
  // - MOUSEDRAGRESULT_FINISHED (2), deltas 0, once the button is up, when no drag was started, or
  //   when the timeline holds nothing more (a button scripted as held for ever ends there too);
  // - MOUSEDRAGRESULT_ESCAPE (1), deltas 0, at a scripted Escape, and off the main thread (logged
  //   "threadViolation", as a cancel).
  // Without MOUSEDRAGFLAGS_NOMOVE, steps where the pointer did not move are passed over, so each
  // CONTINUE reports a movement. `channels` (may be null) receives BFM_INPUT_QUALIFIER (QSHIFT |
  // QCTRL held) and BFM_INPUT_VALUE (the button down). After FINISHED or ESCAPE, MouseDrag keeps
  // answering the same until the next MouseDragStart. MouseDragEnd forgets the drag.
  void MouseDragStart(Int32 button, Float x, Float y, Int32 flags);
  Int32 MouseDrag(Float* dx, Float* dy, BaseContainer* channels);
  void MouseDragEnd();

  // Ellipses with a double centre and radii, in the pen colour (our coverage, no anti-aliasing):
  // the fill covers pixel (x, y) when its centre lies inside or on the ellipse,
  // ((x - cx) / rx)^2 + ((y - cy) / ry)^2 <= 1. The outline covers the fill's pixels whose centres
  // lie outside the ellipse shrunk by `lineWidth` (radii rx - w, ry - w; none when either is not
  // above 0), so an outline over its fill stays inside the filled pixels. Nothing for radii not
  // above 0. Recorded as "ellipseFill" / "ellipseLine" with the covered pixels' bounding box.
  void DrawEllipseFill(Float cx, Float cy, Float rx, Float ry);
  void DrawEllipseLine(Float cx, Float cy, Float rx, Float ry, Float lineWidth = 1.0);
  // Draws the source rectangle (x, y, w, h) of `bitmap` into the destination rectangle (wx, wy, ww,
  // wh) of the area. Scaled by nearest sample: destination pixel (i, j) of the rectangle shows
  // source pixel (x + floor((i + 0.5) w / ww), y + floor((j + 0.5) h / wh)); source pixels outside
  // the bitmap leave the destination as it is. BMP_NORMAL copies; BMP_ALLOWALPHA blends each pixel
  // over the area by the bitmap's alpha (a / 255; opaque without an alpha channel), channel by
  // channel rounded to nearest. Nothing for a null or empty bitmap, or a size not above 0.
  // Recorded as "bitmap" with the destination rectangle (inclusive) and the mode in `font`; for a
  // clip map's own bitmap the area also lists that clip map's texts where the blit shows them (test
  // control ClipMaps::ShownInArea: how the runner finds a label in a custom-drawn area).
  void DrawBitmap(const BaseBitmap* bitmap, Int32 wx, Int32 wy, Int32 ww, Int32 wh, Int32 x, Int32 y, Int32 w,
                  Int32 h, Int32 mode);

 private:
  friend struct UserAreaCanvas;
  std::unique_ptr<UserAreaCanvas> canvas_;
};

// An interface colour as RGB 0..1; black for an unknown id.
Vector GetGuiWorldColor(Int32 colourId);

// The window of a viewport, handed to scene hooks' and tools' MouseInput by the input dispatch
// (test control ViewportInput::Press). Its modal mouse drag reads the same input timeline as
// GeUserArea's (same answers, deltas, flags and Escape keys; view pixels are global coordinates
// here). One drag runs at a time across areas and windows. Main thread.
class EditorWindow {
 public:
  // Logged "mouseDragStart" with the flags as id.
  void MouseDragStart(Int32 button, Float x, Float y, Int32 flags);
  Int32 MouseDrag(Float* dx, Float* dy, BaseContainer* channels);
  // Forgets the drag and answers how it ended: MOUSEDRAGRESULT_ESCAPE (1) after an Escape, else
  // MOUSEDRAGRESULT_FINISHED (2) (also while it was still running). Logged "mouseDragEnd" with the
  // answer as id.
  Int32 MouseDragEnd();
};

// Input devices, channels and result ids of GetInputState (our values).
enum : Int32 {
  BFM_INPUT_MOUSE = 1836021107,      // 'mous'
  BFM_INPUT_KEYBOARD = 1801812322,   // 'keyb'
  BFM_INPUT_MOUSELEFT = 1,
  BFM_INPUT_CHANNEL = 1768973153,    // result: the channel asked for (Int32)
  BFM_INPUT_VALUE = 1768978017,      // 'ipva' result: the channel's state (Bool: true while pressed)
  BFM_INPUT_QUALIFIER = 1768976737,  // result: qualifier keys held (Int32, QSHIFT | QCTRL bits)
  BFM_INPUT_X = 1768978040,          // result of the mouse: the pointer's x in view pixels (Float)
  BFM_INPUT_Y = 1768978041,          // result of the mouse: the pointer's y in view pixels (Float)
};

// Mouse channels of dialog input (test control Dialogs::ClickArea, Dialogs::Wheel; our values): the
// right button, and the wheel with its delta in BFM_INPUT_VALUE (Int32, positive away from the user).
enum : Int32 {
  BFM_INPUT_MOUSERIGHT = 2,
  BFM_INPUT_MOUSEWHEEL = 100,
};

// Qualifier bits of BFM_INPUT_QUALIFIER.
enum : Int32 {
  QUALIFIER_NONE = 0,
  QSHIFT = 1,
  QCTRL = 2,
  // Handle detection only (ObjectData::DetectHandle): set on a real click, never while hovering.
  QUALIFIER_MOUSEHIT = 1 << 10,
};

// Polls the state of an input channel now, at the host's virtual time. Emulated:
// - the left mouse button (BFM_INPUT_MOUSE, BFM_INPUT_MOUSELEFT): BFM_INPUT_VALUE is true while the
//   scripted button is down; BFM_INPUT_X and BFM_INPUT_Y give the scripted pointer position (test
//   control Pointer; (0, 0) until scripted, our choice);
// - the keyboard (BFM_INPUT_KEYBOARD, any channel, usually BFM_INPUT_CHANNEL): BFM_INPUT_VALUE is
//   false (the stand-in scripts no other keys; our choice).
// `result` is cleared and receives BFM_INPUT_CHANNEL (the channel asked for), BFM_INPUT_VALUE and
// BFM_INPUT_QUALIFIER, the Shift and Ctrl keys scripted as held now. False (result untouched) for
// any other device or channel, or on fault site "Input.Read" (a failing read). Callable from any
// thread; tests script the button and the qualifiers over virtual time (test control Input).
Bool GetInputState(Int32 device, Int32 channel, BaseContainer& result);

// ---- Mouse drags, bitmap drawing, the screen ----

// Flags of GeUserArea::MouseDragStart (our values): the pointer stays visible (recorded only);
// NOMOVE also reports steps without movement.
enum : Int32 { MOUSEDRAGFLAGS_DONTHIDEMOUSE = 1, MOUSEDRAGFLAGS_NOMOVE = 2 };
// Answers of GeUserArea::MouseDrag.
enum : Int32 { MOUSEDRAGRESULT_ESCAPE = 1, MOUSEDRAGRESULT_FINISHED = 2, MOUSEDRAGRESULT_CONTINUE = 3 };
// Modes of GeUserArea::DrawBitmap (our values): copy, or blend by the bitmap's alpha.
enum : Int32 { BMP_NORMAL = 0, BMP_ALLOWALPHA = 4 };

// The screen under the global point (x, y) (the stand-in has one screen, so any point answers it):
// the whole screen or, with wholeScreen false, its work area (without the task bar), as left, top,
// right, bottom with right and bottom exclusive (right - left is the width). Our defaults: screen
// (0, 0, 1920, 1080), work area (0, 0, 1920, 1040); test control Screen sets both. False (outputs
// untouched) for a null output or on fault site "Screen.WorkArea". Any thread.
Bool GeGetScreenDimensions(Int32 x, Int32 y, Bool wholeScreen, Int32* left, Int32* top, Int32* right, Int32* bottom);

}  // namespace cinema
