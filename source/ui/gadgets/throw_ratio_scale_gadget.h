// The throw-ratio scale: the custom GUI of ThrowRatioScaleData (parameter 2017) and the area that
// draws the logarithmic ruler with its lens bars and needle, drags the needle and edits the value
// in its box with an InlineTextEdit. Ruler mapping, ticks and texts are gadget_numbers.h's. Main
// thread only.
#pragma once

#include <string>
#include <vector>

#include "cinema/custom_gui.h"
#include "ui/gadgets/am_gadgets.h"
#include "ui/gadgets/gadget_numbers.h"
#include "ui/gadgets/gadget_palette.h"
#include "ui/gadgets/inline_text_edit.h"

namespace cinema {

class ThrowRatioScaleGui;

inline constexpr Int32 kScaleAreaId = 1000;

class ThrowRatioScaleArea : public GeUserArea {
 public:
  Bool Init() override;
  Bool GetMinSize(Int32& w, Int32& h) override;
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
  Bool InputEvent(const BaseContainer& msg) override;
  void Timer(const BaseContainer& msg) override;
  Int32 Message(const BaseContainer& msg, BaseContainer& result) override;

  void BeginEdit();
  void CommitEdit();
  void CancelEdit();
  void PlaceCaret(Int32 x, Bool extend);
  void SetRatioAtX(Int32 x, Bool dragging);
  // Draws the open editor in the box (x, y, bw, bh) and rebuilds the caret positions.
  void DrawEditor(Int32 x, Int32 y, Int32 bw, Int32 bh, const Vector& background, const Vector& text);

  ThrowRatioScaleGui* owner = nullptr;
  ThrowRatioScaleData data;
  Bool mixed = false;
  Int32 gadgetId = -1;
  Bool caretVisible = true;
  Bool hadFocus = false;
  Int32 blinkTicks = 0;
  InlineTextEdit editor;
  std::string openingText;
  std::vector<int> caretPositions;
  Int32 pendingClick = -1;

 private:
  Bool KeyEvent(const BaseContainer& msg);
  void CloseEditor();
  std::string TextWithoutSelection() const;
  Float64 RatioAtX(Int32 x) const;
  void DrawTicks(const GadgetPalette& p, const Vector& bright, const Vector& dim, const Vector& mid);
};

class ThrowRatioScaleGui : public iCustomGui {
 public:
  ThrowRatioScaleGui(const BaseContainer& settings, CustomGuiData* plugin);
  Bool CreateLayout() override;
  Bool InitValues() override;
  Int32 CustomGuiWidth() override { return 150; }
  Int32 CustomGuiHeight() override { return 72; }
  Bool SetData(const TriState<GeData>& tristate) override;
  TriState<GeData> GetData() override;

  // Stores the ratio (0.001 when not above 0) and posts it with the in-drag flag. A non-finite
  // ratio is neither stored nor posted.
  void WriteRatio(Float64 ratio, Bool dragging);

  ThrowRatioScaleData data;
  Bool mixed = false;
  ThrowRatioScaleArea area;

 private:
  void SyncArea();
};

}  // namespace cinema
