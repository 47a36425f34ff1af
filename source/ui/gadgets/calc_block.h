// The Calculation Block: the custom GUI of CalcBlockData (parameter 2015) and the user area that
// draws it, steps and drags its driving value and edits it in a small numeric editor. Numbers,
// texts and geometry are gadget_numbers.h's; host calls stay here. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "cinema/custom_gui.h"
#include "ui/gadgets/am_gadgets.h"
#include "ui/gadgets/gadget_numbers.h"
#include "ui/gadgets/gadget_palette.h"

namespace cinema {

class CalcBlockGui;

inline constexpr Int32 kCalcBlockAreaId = 1000;

class CalcBlockArea : public GeUserArea {
 public:
  Bool Init() override;
  Bool GetMinSize(Int32& w, Int32& h) override;
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
  Bool InputEvent(const BaseContainer& msg) override;
  void Timer(const BaseContainer& msg) override;
  Int32 Message(const BaseContainer& msg, BaseContainer& result) override;

  // The numeric editor.
  void BeginEdit(Int32 row);
  void TypeCharacter(char ch);
  Bool EraseSelection();
  void InsertCharacter(char ch);
  void DeleteBackward();
  void DeleteForward();
  Int32 CaretIndexAtX(Int32 x) const;
  void CommitEdit();
  void CancelEdit();

  CalcBlockGui* gui = nullptr;
  Int32 gadgetId = -1;
  CalcBlockData data;
  Bool valuesDiffer = false;
  Int32 labelWidth = 0;
  Bool hover = false;
  Bool editing = false;
  Int32 editRow = -1;
  std::string editText;
  Int32 caret = 0;
  Int32 anchor = 0;
  Bool caretVisible = true;
  Bool hadFocus = false;
  Int32 blinkTicks = 0;
  std::vector<int> caretX;

 private:
  BlockGeometry Geometry();
  void EndEdit();
  Bool KeyEvent(const BaseContainer& msg);
  Bool MouseEvent(const BaseContainer& msg);
  void FollowCaretDrag();
  void DragValue(Int32 row, Int32 startX);
  void DrawInputField(const BlockGeometry& g, Int32 w, const GadgetPalette& p);
  void DrawEditor(const BlockGeometry& g, Int32 w, const GadgetPalette& p);
  void DrawCell(Int32 x, Int32 y, Int32 width, const std::string& text, const GadgetPalette& p);
};

class CalcBlockGui : public iCustomGui {
 public:
  CalcBlockGui(const BaseContainer& settings, CustomGuiData* plugin);
  Bool CreateLayout() override;
  Bool InitValues() override;
  Int32 CustomGuiWidth() override { return 150; }
  Int32 CustomGuiHeight() override { return 168; }
  Bool SetData(const TriState<GeData>& tristate) override;
  TriState<GeData> GetData() override;

  // Stores and posts a new driving mode (1..4, differing from the stored one); nothing while the
  // selection differs.
  void SetDrivingMode(Int32 mode);
  // Stores max(value, the row's minimum) in the row's field and posts it; a non-finite value is
  // neither stored nor posted. Nothing while the selection differs.
  void StoreValue(Int32 row, Float64 value, Bool inDrag);

  CalcBlockData data;
  Bool valuesDiffer = false;
  CalcBlockArea area;

 private:
  void SyncArea();
  void Post(const Bool* inDrag);
};

// The block's values without the host.
BlockValues ToBlockValues(const CalcBlockData& data);

}  // namespace cinema
