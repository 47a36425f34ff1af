// The user area (gadget 2000) of the installation report dialog: paints the editor through one
// off-screen canvas of the area's size and one 1:1 blit, and turns mouse, wheel and key input into
// editor calls.
#pragma once

#include "cinema/cinema.h"
#include "report/editor/rb_canvas.h"
#include "report/editor/rb_editor.h"

namespace cinema {

class RbEditorArea : public GeUserArea {
 public:
  RbEditorArea() = default;
  ~RbEditorArea() override = default;

  // 760 x 480.
  Bool GetMinSize(Int32& w, Int32& h) override;
  // Off-screen on; uiScale from font 4's "0"; nothing more for a zero-sized area or a canvas that
  // cannot be made; else the palette from the theme, RbEditor::Paint, and the canvas blitted 1:1.
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
  // TranslateEditorInput's call handed to the editor (a left press followed by its drag loop over the
  // polled mouse state); whether the event was used.
  Bool InputEvent(const BaseContainer& msg) override;

  // The hover poll of the dialog's tick: the mouse position in area coordinates, (-1, -1) outside
  // the area or when the state cannot be read, handed to RbEditor::Hover; its answer.
  bool HoverPoll();

  RbCanvas canvas;
  RbEditor editor;
  double uiScale = 1.0;
};

}  // namespace cinema
