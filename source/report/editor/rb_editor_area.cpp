// The report editor's user area: one off-screen canvas blitted 1:1, and input handed to the editor.
#include "report/editor/rb_editor_area.h"

#include <cmath>

#include "cinema/gui_input.h"
#include "report/editor/editor_input.h"

namespace cinema {

namespace {

constexpr Int32 kMinWidth = 760;
constexpr Int32 kMinHeight = 480;

// The polled pointer in area pixels; false when the state holds no finite position.
bool PolledPosition(const GeUserArea& area, const BaseContainer& state, double& x, double& y) {
  const Float fx = state.GetFloat(BFM_INPUT_X);
  const Float fy = state.GetFloat(BFM_INPUT_Y);
  // The range check comes before the casts because converting a NaN or a value beyond Int32 is
  // undefined behaviour; 1e9 still fits in 32 bits. On failure x and y keep the caller's values.
  if (!std::isfinite(fx) || !std::isfinite(fy) || std::fabs(fx) > 1e9 || std::fabs(fy) > 1e9) return false;
  Int32 ix = static_cast<Int32>(fx), iy = static_cast<Int32>(fy);
  area.Global2Local(&ix, &iy);
  x = ix;
  y = iy;
  return true;
}

}  // namespace

Bool RbEditorArea::GetMinSize(Int32& w, Int32& h) {
  w = kMinWidth;
  h = kMinHeight;
  return true;
}

void RbEditorArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
  OffScreenOn();
  const Int32 w = GetWidth();
  const Int32 h = GetHeight();
  DrawSetFont(FONT_LIST);
  // Measured after DrawSetFont, since the width depends on the current font, and before the size
  // check, so even an empty area refreshes uiScale.
  uiScale = UiScaleFromZeroWidth(DrawGetTextWidth(String("0")));
  if (w <= 0 || h <= 0) return;
  if (!canvas.BeginDraw(w, h)) return;
  editor.palette = RbPalette::FromTheme();
  editor.Paint(canvas, w, h, uiScale);
  canvas.EndDraw();
  DrawBitmap(canvas.Bitmap(), 0, 0, w, h, 0, 0, w, h, BMP_NORMAL);
}

Bool RbEditorArea::InputEvent(const BaseContainer& msg) {
  Int32 originX = 0, originY = 0;
  Local2Global(&originX, &originY);
  // An edit key field of 0 means no text is being edited. The origin is the area's (0, 0) in
  // global coordinates.
  const EditorInputCall call = TranslateEditorInput(msg, editor.editKey.field != 0, originX, originY);
  switch (call.kind) {
    case EditorInputKind::MouseDown: {
      const bool drag = editor.MouseDown(call.x, call.y, call.doubleClick);
      Redraw();
      if (!drag) return true;
      BaseContainer state;
      // Blocks inside this event until the button is released or the state can't be read; both
      // exits reach EndDrag.
      while (GetInputState(BFM_INPUT_MOUSE, BFM_INPUT_MOUSELEFT, state) && state.GetBool(BFM_INPUT_VALUE)) {
        double x = 0, y = 0;
        // Redraws only when Drag reports true; a still pointer or unusable position sleeps a
        // millisecond instead of spinning.
        if (PolledPosition(*this, state, x, y) && editor.Drag(x, y)) Redraw();
        else GeSleep(1);
      }
      editor.EndDrag();
      return true;
    }
    case EditorInputKind::Wheel:
      // The wheel event counts as used even when nothing needs redrawing, unlike a key.
      if (editor.Wheel(call.x, call.y, call.notches)) Redraw();
      return true;
    case EditorInputKind::Key: {
      const bool used = editor.KeyDown(call.channel, call.qualifier, call.text);
      if (used) Redraw();
      return used;
    }
    case EditorInputKind::None: break;
  }
  return false;
}

bool RbEditorArea::HoverPoll() {
  double x = -1, y = -1;
  BaseContainer state;
  if (GetInputState(BFM_INPUT_MOUSE, BFM_INPUT_MOUSELEFT, state) && PolledPosition(*this, state, x, y)) {
    // Right and bottom edges are exclusive: at width 760, x = 759 is inside, while x = 760 turns
    // both coordinates into -1.
    if (x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) x = y = -1;
  } else {
    x = y = -1;
  }
  return editor.Hover(x, y);
}

}  // namespace cinema
