// The Calculation Block's GUI and area: drawing top to bottom (mode buttons, input band, titles,
// table), mouse and keys, the 60 ms timer (caret blink, focus commit, hover) and the posts of edited
// values to the Attribute Manager. Numbers and texts come from gadget_numbers.
#include "ui/gadgets/calc_block.h"

#include <algorithm>
#include <cmath>

#include "cinema/gui_input.h"
#include "cinema/threads.h"

#include "ui/kit/pointer_poll.h"

namespace cinema {

namespace {

// Shows one block of throw values and lets the user edit the value that drives the calculation.
// The host's value arrives in SetData and SyncArea copies it to the area, which paints and
// hit-tests only its own copy. Mouse, keyboard and drag input goes back through SetDrivingMode or
// StoreValue, which change the GUI's data, refresh the area's copy and then Post the whole block
// to the parent. The text editor's state lives in the area alone and reaches the data only through
// CommitEdit. While the selected objects' values differ, nothing can be edited.
constexpr Int32 kTimerMs = 60;
constexpr Int32 kMinWidth = 150;
// The height the fixed layout uses: band and titles end at 71, then four rows of 24 pixels, 72 + 4
// * 24 = 168.
constexpr Int32 kMinHeight = 168;
constexpr const char* kRowNames[4] = {"Screen width", "Distance from target", "Pixel size", "Illuminance"};
constexpr const char* kModeTexts[4] = {"SW", "L", "Pixel", "Lux"};

// Scales the host's 0 to 255 channels to 0 to 1, so 51 becomes 0.2. The fallback is used when the
// host has no such colour.
Vector GuiColour(const GeUserArea& area, Int32 id, const Vector& fallback) {
  Int32 r = 0, g = 0, b = 0;
  if (!area.GetColorRGB(id, r, g, b)) return fallback;
  return Vector(r / 255.0, g / 255.0, b / 255.0);
}

// Maps a row, which is the driving mode minus 1, to the field an edit changes. Row 1 edits the
// distance itself, the others a target. Any other number lands on the illuminance target, so
// callers check the range first.
Float64& RowField(CalcBlockData& data, Int32 row) {
  switch (row) {
    case 0: return data.targetWidth;
    case 1: return data.distance;
    case 2: return data.targetPixelSize;
    default: return data.targetIlluminance;
  }
}

}  // namespace

// Hands the drawing and number helpers a plain copy without the host's base type.
// distanceInLensRange is not carried over.
BlockValues ToBlockValues(const CalcBlockData& data) {
  BlockValues v;
  v.drivingMode = data.drivingMode;
  v.width = data.width;
  v.pixelSize = data.pixelSize;
  v.illuminance = data.illuminance;
  v.targetWidth = data.targetWidth;
  v.targetPixelSize = data.targetPixelSize;
  v.targetIlluminance = data.targetIlluminance;
  v.distance = data.distance;
  return v;
}

// ---- GUI ----

CalcBlockGui::CalcBlockGui(const BaseContainer& settings, CustomGuiData* plugin) : iCustomGui(settings, plugin) {}

Bool CalcBlockGui::CreateLayout() {
  if (!LayoutSingleArea(*this, area, kCalcBlockAreaId)) return false;
  // The area needs the back pointer before it accepts input, and its own id so that BeginEdit can
  // ask the dialog for the keyboard focus.
  area.gui = this;
  area.gadgetId = kCalcBlockAreaId;
  return true;
}

Bool CalcBlockGui::InitValues() {
  SyncArea();
  return true;
}

// Leaves the text editor's state alone, so a value arriving from the host does not discard what
// the user is typing.
void CalcBlockGui::SyncArea() {
  area.data = data;
  area.valuesDiffer = valuesDiffer;
  area.Redraw();
}

Bool CalcBlockGui::SetData(const TriState<GeData>& tristate) {
  // A value of another type gives no data here, and the last good block is kept.
  if (const auto* value =
          static_cast<const CalcBlockData*>(tristate.GetValue().GetCustomDataType(CUSTOMDATATYPE_CALCBLOCK)))
    data = *value;
  valuesDiffer = tristate.GetTri();
  SyncArea();
  return true;
}

TriState<GeData> CalcBlockGui::GetData() {
  return TriState<GeData>(GeData(CUSTOMDATATYPE_CALCBLOCK, data), valuesDiffer);
}

// Compared with the clamped mode because that is the button shown as selected; clicking it again
// posts nothing.
void CalcBlockGui::SetDrivingMode(Int32 mode) {
  if (mode < 1 || mode > 4 || valuesDiffer || mode == ClampDrivingMode(data.drivingMode)) return;
  data.drivingMode = mode;
  area.data = data;
  area.valuesDiffer = false;
  area.Redraw();
  Post(nullptr);
}

void CalcBlockGui::StoreValue(Int32 row, Float64 value, Bool inDrag) {
  // The finite check has to come before the clamp, since std::max(NaN, minimum) returns NaN and
  // would let it through.
  if (valuesDiffer || row < 0 || row > 3 || !std::isfinite(value)) return;
  // Raises values below the row's minimum instead of refusing them, so a drag or step past the
  // limit stops at it.
  RowField(data, row) = std::max(value, BlockRowMinimum(row));
  // The area reads its own copy for the next step or drag, so it is refreshed before the post.
  area.data = data;
  area.valuesDiffer = false;
  area.Redraw();
  Post(&inDrag);
}

// A null inDrag leaves the drag flag out of the message, as for a mode change; value edits always
// state it. The message carries the complete block, not just the changed field.
void CalcBlockGui::Post(const Bool* inDrag) {
  // A damaged mode never travels back to the projector.
  data.drivingMode = ClampDrivingMode(data.drivingMode);
  BaseContainer msg;
  msg.SetId(BFM_ACTION);
  msg.SetInt32(BFM_ACTION_ID, kCalcBlockAreaId);
  msg.SetData(BFM_ACTION_VALUE, GeData(CUSTOMDATATYPE_CALCBLOCK, data));
  if (inDrag) msg.SetBool(BFM_ACTION_INDRAG, *inDrag);
  SendParentMessage(msg);
}

iCustomGui* NewCalcBlockGui(const BaseContainer& settings, CustomGuiData* plugin) {
  return new CalcBlockGui(settings, plugin);
}

// ---- Area: host slots ----

Bool CalcBlockArea::Init() {
  SetTimer(kTimerMs);
  return true;
}

Bool CalcBlockArea::GetMinSize(Int32& w, Int32& h) {
  w = kMinWidth;
  h = kMinHeight;
  return true;
}

// Sizes the label column by the widest name in the list font. Drawing and hit testing both call
// this, so a click lands on what was painted. It leaves FONT_LIST set, and drawing code must
// choose its own font afterwards.
BlockGeometry CalcBlockArea::Geometry() {
  DrawSetFont(FONT_LIST);
  Int32 widest = DrawGetTextWidth("INPUT");
  for (const char* name : kRowNames) widest = std::max(widest, DrawGetTextWidth(name));
  return ComputeBlockGeometry(GetWidth(), widest);
}

// ---- Drawing ----

void CalcBlockArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
  // Painting goes to an off-screen buffer first, so the background fill does not flicker under the
  // text.
  OffScreenOn();
  const GadgetPalette p = LoadGadgetPalette(*this);
  const Int32 w = GetWidth();
  const Int32 h = GetHeight();
  if (w > 0 && h > 0) {
    DrawSetPen(p.background);
    DrawRectangle(0, 0, w - 1, h - 1);
  }
  DrawSetFont(FONT_LIST);
  Int32 fh = DrawGetFontHeight();
  // With differing values there is no single block to show, so the notice replaces the whole
  // layout.
  if (valuesDiffer) {
    DrawSetTextCol(p.dim, p.background);
    DrawText("Selection differs", 8, (26 - fh) / 2);
    return;
  }
  const BlockGeometry g = Geometry();
  labelWidth = g.labelWidth;
  const BlockValues values = ToBlockValues(data);
  const Int32 mode = ClampDrivingMode(data.drivingMode);
  const Int32 drivingRow = mode - 1;

  DrawSetFont(FONT_SMALL);
  fh = DrawGetFontHeight();
  DrawSetTextCol(p.label, p.background);
  DrawText("INPUT", 8, (26 - fh) / 2);

  // Mode buttons.
  DrawSetFont(FONT_LIST);
  fh = DrawGetFontHeight();
  for (Int32 i = 0; i < 4; ++i) {
    const Int32 bx = g.labelWidth + i * g.colW;
    // The fourth button has its own width. A cell 40 wide gets a box from bx + 2 to bx + 37, which
    // is 36 pixels, and leaves 30 for the text. At 4 or less the fill would have its right edge
    // before its left.
    const Int32 d = i == 3 ? g.lastColW : g.colW;
    const bool selected = i == drivingRow;
    if (d > 4) {
      DrawSetPen(selected ? MixColour(AccentSlate, p.background, 0.22) : p.header);
      DrawRectangle(bx + 2, 3, bx + d - 3, 22);
    }
    const std::string text = ElideTextToWidth(*this, kModeTexts[i], d - 10);
    DrawSetTextCol(selected ? MixColour(AccentBlue, p.foreground, 0.5) : p.label, COLOR_TRANS);
    DrawText(text, bx + 2 + (d - 4 - DrawGetTextWidth(text)) / 2, 3 + (20 - fh) / 2);
    DrawRectOutline(*this, bx + 2, 3, d - 4, 20, selected ? AccentBlue : p.rule);
  }

  // Input band with the driving row's name.
  const Vector bandColour = MixColour(AccentSlate, p.background, 0.14);
  DrawSetPen(bandColour);
  DrawRectangle(0, 26, w - 1, 53);
  DrawSetPen(AccentSlate);
  DrawRectangle(0, 26, 1, 53);
  DrawSetTextCol(p.value, bandColour);
  DrawText(ElideTextToWidth(*this, kRowNames[drivingRow], g.labelWidth - 12), 8, 26 + (28 - fh) / 2);

  // The editor is shown only for the row it was opened on; if the mode has changed since, the band
  // shows the new driving row's value.
  if (editing && editRow == drivingRow)
    DrawEditor(g, w, p);
  else
    DrawInputField(g, w, p);

  // Column titles and the rule under them.
  DrawSetFont(FONT_SMALL);
  fh = DrawGetFontHeight();
  DrawSetTextCol(p.label, p.background);
  DrawText("FROM SCENE", g.fieldX - DrawGetTextWidth("FROM SCENE") - 8, 54 + (18 - fh) / 2);
  DrawText("TO HONOUR IT", w - DrawGetTextWidth("TO HONOUR IT") - 8, 54 + (18 - fh) / 2);
  DrawSetPen(p.rule);
  DrawRectangle(0, 71, w - 1, 71);

  // Table rows, the driving row first.
  const int* order = BlockRowOrder(mode);
  for (Int32 j = 0; j < 4; ++j) {
    const Int32 row = order[j];
    // Rows start at 72, 96, 120 and 144. The first needs no separator because the title rule at 71
    // lies directly above it.
    const Int32 y = 72 + 24 * j;
    if (j > 0) {
      DrawSetPen(MixColour(p.rule, p.background, 0.5));
      DrawRectangle(0, y, w - 1, y);
    }
    DrawSetFont(FONT_LIST);
    fh = DrawGetFontHeight();
    DrawSetTextCol(p.label, p.background);
    DrawText(ElideTextToWidth(*this, kRowNames[row], g.labelWidth - 12), 8, y + (24 - fh) / 2);
    DrawCell(g.labelWidth, y, (w - g.labelWidth) / 2, BlockSceneText(values, row), p);
    DrawCell(g.fieldX, y, g.fieldW, BlockHonourText(values, row), p);
  }
}

// Right-aligns a value 8 pixels from the cell's edge. An empty text means there is no value, and a
// dim, centred dash stands in for it.
void CalcBlockArea::DrawCell(Int32 x, Int32 y, Int32 width, const std::string& text, const GadgetPalette& p) {
  if (!text.empty()) {
    DrawSetFont(FONT_BIG_BOLD);
    const Int32 fh = DrawGetFontHeight();
    const std::string shown = ElideTextToWidth(*this, text, width - 12);
    DrawSetTextCol(p.value, p.background);
    DrawText(shown, x + width - 8 - DrawGetTextWidth(shown), y + (24 - fh) / 2);
    return;
  }
  DrawSetFont(FONT_LIST);
  const Int32 fh = DrawGetFontHeight();
  DrawSetTextCol(MixColour(p.foreground, p.background, 0.22), p.background);
  DrawText("-", x + (width - DrawGetTextWidth("-")) / 2, y + (24 - fh) / 2);
}

void CalcBlockArea::DrawInputField(const BlockGeometry& g, Int32 w, const GadgetPalette& p) {
  if (g.fieldW > 4) {
    DrawSetPen(GuiColour(*this, COLOR_BG_EDIT, Vector(0.03, 0.03, 0.04)));
    DrawRectangle(g.fieldX + 2, 29, w - 3, 50);
  }
  DrawSetFont(FONT_BIG_BOLD);
  const Int32 fh = DrawGetFontHeight();
  DrawSetTextCol(p.value, COLOR_TRANS);
  // Hovering narrows the text to make room for the two step arrows: in a field 100 wide it may
  // take 62 pixels instead of 88.
  const std::string text = ElideTextToWidth(*this, BlockInputText(ToBlockValues(data), ClampDrivingMode(data.drivingMode) - 1),
                                            g.fieldW - (hover ? 38 : 12));
  const Int32 y = 29 + (22 - fh) / 2;
  DrawText(text, w - DrawGetTextWidth(text) - 8, y);
  if (hover) {
    DrawText("<", g.fieldX + 7, y);
    DrawText(">", w - DrawGetTextWidth(">") - 7, y);
  }
  DrawRectOutline(*this, g.fieldX + 2, 29, g.fieldW - 4, 22, AccentBlue);
}

// Paints the text being typed and, on the way, measures the caret positions that mouse hits are
// resolved against. Selected text is drawn twice: once with the rest, then again in its own colour
// over the highlight.
void CalcBlockArea::DrawEditor(const BlockGeometry& g, Int32 w, const GadgetPalette& p) {
  const Vector box = GuiColour(*this, COLOR_BG_EDIT, Vector(0.03, 0.03, 0.04));
  const Vector focus = GuiColour(*this, COLOR_FOCUS, Vector(0.2, 0.45, 0.95));
  const Vector text = GuiColour(*this, COLOR_TEXT_EDIT, p.value);
  const Vector selectedText = GuiColour(*this, COLOR_TEXT_SELECTED, Vector(1, 1, 1));
  if (g.fieldW > 4) {
    DrawSetPen(box);
    DrawRectangle(g.fieldX + 2, 29, w - 3, 50);
  }
  DrawSetFont(FONT_BIG_BOLD);
  const Int32 fh = DrawGetFontHeight();
  const Int32 ty = 29 + (22 - fh) / 2;
  const Int32 n = static_cast<Int32>(editText.size());
  // There is one position before each character and one after the last, so \"12.5\" gives five
  // entries. They are measured in the font the text is drawn in, and must be rebuilt whenever the
  // text changes.
  caretX.clear();
  for (Int32 k = 0; k <= n; ++k) caretX.push_back(g.fieldX + 7 + DrawGetTextWidth(editText.substr(0, k)));
  const Int32 c = std::clamp(caret, 0, n);
  const Int32 lo = std::clamp(std::min(caret, anchor), 0, n);
  const Int32 hi = std::clamp(std::max(caret, anchor), 0, n);
  // The highlight ends one pixel before the next character because DrawRectangle includes its
  // right edge.
  if (lo != hi && fh > 0 && caretX[lo] < caretX[hi]) {
    DrawSetPen(focus);
    DrawRectangle(caretX[lo], ty, caretX[hi] - 1, ty + fh - 1);
  }
  DrawSetTextCol(text, COLOR_TRANS);
  DrawText(editText, g.fieldX + 7, ty);
  if (caret == anchor) {
    if (caretVisible && fh > 0) {
      DrawSetPen(text);
      DrawRectangle(caretX[c], ty, caretX[c], ty + fh - 1);
    }
  } else {
    DrawSetTextCol(selectedText, COLOR_TRANS);
    DrawText(editText.substr(lo, hi - lo), caretX[lo], ty);
  }
  DrawSetPen(focus);
  const Int32 fx = g.fieldX;
  const Int32 fw = g.fieldW;
  // At a width of 6 or less the horizontal bars would end left of where they begin.
  if (fw > 6) {
    DrawRectangle(fx + 3, 29, fx + fw - 4, 30);
    DrawRectangle(fx + 3, 49, fx + fw - 4, 50);
  }
  DrawRectangle(fx + 2, 30, fx + 3, 49);
  DrawRectangle(fx + fw - 4, 30, fx + fw - 3, 49);
}

// ---- Input ----

Bool CalcBlockArea::InputEvent(const BaseContainer& msg) {
  if (!gui || valuesDiffer) return false;
  const Int32 device = msg.GetInt32(BFM_INPUT_DEVICE);
  // Keys are consumed only while the editor is open; otherwise they stay available to the host.
  if (device == BFM_INPUT_KEYBOARD) return editing && KeyEvent(msg);
  if (device == BFM_INPUT_MOUSE) return MouseEvent(msg);
  return false;
}

// Every key except Enter and Esc ends in a shared tail that shows the caret at once and repaints.
// All keys are answered as handled, even rejected ones, so none reaches the host's shortcuts
// during an edit.
Bool CalcBlockArea::KeyEvent(const BaseContainer& msg) {
  const Int32 key = msg.GetInt32(BFM_INPUT_CHANNEL);
  const Bool shift = (msg.GetInt32(BFM_INPUT_QUALIFIER) & QSHIFT) != 0;
  const Bool ctrl = (msg.GetInt32(BFM_INPUT_QUALIFIER) & QCTRL) != 0;
  const Int32 length = static_cast<Int32>(editText.size());
  switch (key) {
    case KEY_ENTER: CommitEdit(); return true;
    case KEY_ESC: CancelEdit(); return true;
    case KEY_BACKSPACE: DeleteBackward(); break;
    case KEY_DELETE: DeleteForward(); break;
    case KEY_LEFT:
      // Moving the caret alone extends the selection; without Shift the anchor follows and the
      // selection collapses.
      caret = std::clamp(caret - 1, 0, length);
      if (!shift) anchor = caret;
      break;
    case KEY_RIGHT:
      caret = std::clamp(caret + 1, 0, length);
      if (!shift) anchor = caret;
      break;
    case KEY_HOME:
      caret = 0;
      if (!shift) anchor = 0;
      break;
    case KEY_END:
      caret = length;
      if (!shift) anchor = length;
      break;
    default:
      if (ctrl && (key == 'A' || key == 'a')) {
        anchor = 0;
        caret = length;
      } else {
        const std::string typed = msg.GetString(BFM_INPUT_ASC).ToUtf8();
        // Only the first byte is used, and TypeCharacter decides whether it fits.
        if (!typed.empty()) TypeCharacter(typed[0]);
      }
  }
  caretVisible = true;
  Redraw();
  return true;
}

// Commits or moves within an open editor first, then treats the click by height: 0 to 25 mode
// buttons, 26 to 53 input band, below that nothing.
Bool CalcBlockArea::MouseEvent(const BaseContainer& msg) {
  if (msg.GetInt32(BFM_INPUT_CHANNEL) != BFM_INPUT_MOUSELEFT) return false;
  Int32 x = ToPixel(msg.GetFloat(BFM_INPUT_X));
  Int32 y = ToPixel(msg.GetFloat(BFM_INPUT_Y));
  Global2Local(&x, &y);
  const Int32 w = GetWidth();
  if (w < 1 || x < 0 || x > w - 1) return false;
  const BlockGeometry g = Geometry();
  labelWidth = g.labelWidth;
  const bool inField = y >= 26 && y <= 53 && x >= g.fieldX && x < w;
  if (editing) {
    if (inField) {
      // Setting both ends drops the old selection, and the drag that follows moves only the caret
      // away from this anchor.
      caret = anchor = CaretIndexAtX(x);
      caretVisible = true;
      Redraw();
      FollowCaretDrag();
      return true;
    }
    // The click goes on to do its own work after the commit. StoreValue has refreshed the area's
    // data by then, so the code below starts from the typed value.
    CommitEdit();
  }
  if (y < 0) return false;
  if (y <= 25) {
    const Int32 mode = ModeButtonAt(g, w, x);
    if (mode == 0) return false;
    gui->SetDrivingMode(mode);
    return true;
  }
  if (y <= 53) {
    if (!inField) return false;
    const Int32 row = ClampDrivingMode(data.drivingMode) - 1;
    const Float64 current = BlockRowValue(ToBlockValues(data), row);
    // In a field 100 wide, offsets 87 to 99 step up, 0 to 12 step down, and the middle edits on a
    // double click or drags. The right zone is tested first and wins where a narrow field makes
    // them overlap.
    if (x - g.fieldX >= g.fieldW - 13)
      gui->StoreValue(row, current + BlockRowStep(row), false);
    else if (x - g.fieldX < 13)
      gui->StoreValue(row, current - BlockRowStep(row), false);
    else if (msg.GetBool(BFM_INPUT_DOUBLECLICK))
      BeginEdit(row);
    else
      DragValue(row, x);
    return true;
  }
  return false;
}

// Runs until the button is released or the pointer cannot be read. The anchor stays where the
// click put it, so the drag selects text.
void CalcBlockArea::FollowCaretDrag() {
  Int32 x = 0, y = 0;
  Bool down = false;
  while (PollPointer(*this, x, y, down) && down) {
    const Int32 index = CaretIndexAtX(x);
    if (index != caret) {
      caret = index;
      Redraw();
    } else {
      GeSleep(1);
    }
  }
}

// Each value is computed from the start of the drag, not added to the last one, so rounding does
// not build up and returning to the start pixel restores the start value. At 0.01 per pixel, 30
// pixels to the right add 0.3.
void CalcBlockArea::DragValue(Int32 row, Int32 startX) {
  const Float64 startValue = BlockRowValue(ToBlockValues(data), row);
  const Float64 perPixel = BlockRowPerPixel(row);
  Int32 lastX = startX, x = 0, y = 0;
  Bool down = false, changed = false;
  while (PollPointer(*this, x, y, down) && down) {
    // A resting pointer posts nothing and sleeps briefly, so the loop does not spin.
    if (x == lastX) {
      GeSleep(1);
      continue;
    }
    lastX = x;
    changed = true;
    gui->StoreValue(row, startValue + perPixel * (x - startX), true);
  }
  // Repeats the last value with the drag flag off to close the series of in-drag posts. A press
  // without horizontal movement posts nothing.
  if (changed) gui->StoreValue(row, startValue + perPixel * (lastX - startX), false);
}

// Does one of two jobs per tick: with an open editor it watches the focus and blinks the caret,
// otherwise it follows the pointer for the hover arrows.
void CalcBlockArea::Timer(const BaseContainer&) {
  if (editing) {
    if (HasFocus()) {
      hadFocus = true;
    } else if (hadFocus) {
      // Losing the focus commits the text, but only once the area has held it. Without hadFocus, a
      // tick that came before the focus arrived would close a new editor at once.
      CommitEdit();
      return;
    }
    // The counter is tested before it is raised, so the caret flips on every eighth tick, about
    // 480 ms apart.
    if (blinkTicks++ >= 7) {
      blinkTicks = 0;
      caretVisible = !caretVisible;
      Redraw();
    }
    return;
  }
  if (valuesDiffer) return;
  Int32 x = 0, y = 0;
  Bool down = false;
  if (!PollPointer(*this, x, y, down)) return;
  const Int32 w = GetWidth();
  const BlockGeometry g = Geometry();
  const Bool now = w >= 1 && y >= 26 && y <= 53 && x >= g.fieldX && x < w;
  // Repaints only when the pointer enters or leaves the field, not on every tick.
  if (now != hover) {
    hover = now;
    Redraw();
  }
}

Int32 CalcBlockArea::Message(const BaseContainer& msg, BaseContainer& result) {
  // The hand cursor relies on the hover state the timer keeps; other messages go to the base
  // class.
  if (msg.GetId() == BFM_GETCURSORINFO && !valuesDiffer && hover && !editing) {
    result.SetId(BFM_GETCURSORINFO);
    result.SetInt32(RESULT_CURSOR, MOUSE_POINT_HAND);
    return true;
  }
  return GeUserArea::Message(msg, result);
}

// ---- Numeric editor ----

void CalcBlockArea::BeginEdit(Int32 row) {
  editing = true;
  editRow = row;
  editText = BlockEditStartText(ToBlockValues(data), row);
  // Anchor at the start and caret at the end select the whole text, so the first character typed
  // replaces it.
  anchor = 0;
  caret = static_cast<Int32>(editText.size());
  caretVisible = true;
  hadFocus = false;
  blinkTicks = 0;
  // Requests the focus so that keys reach this area; hadFocus was cleared above and is set again
  // by the timer.
  if (GeDialog* dialog = GetDialog(); dialog && gadgetId >= 0) dialog->ActivateGadget(gadgetId);
  Redraw();
}

void CalcBlockArea::TypeCharacter(char ch) {
  const Int32 length = static_cast<Int32>(editText.size());
  const Int32 lo = std::clamp(std::min(caret, anchor), 0, length);
  const Int32 hi = std::clamp(std::max(caret, anchor), 0, length);
  // The check is given the selection's start and length, so a character is judged against the text
  // that remains after the replacement.
  if (BlockAcceptsCharacter(editText, lo, hi - lo, ch)) InsertCharacter(ch);
}

// Clamps caret and anchor into the text, then removes a selection; true when there was one.
Bool CalcBlockArea::EraseSelection() {
  const Int32 length = static_cast<Int32>(editText.size());
  caret = std::clamp(caret, 0, length);
  anchor = std::clamp(anchor, 0, length);
  if (caret == anchor) return false;
  // With \"12.5\", caret 1 and anchor 3, two characters go, \"15\" remains and both ends sit at 1.
  const Int32 lo = std::min(caret, anchor);
  editText.erase(lo, std::abs(caret - anchor));
  caret = anchor = lo;
  return true;
}

void CalcBlockArea::InsertCharacter(char ch) {
  EraseSelection();
  editText.insert(editText.begin() + caret, ch);
  caret = anchor = caret + 1;
}

void CalcBlockArea::DeleteBackward() {
  // EraseSelection clamps the caret even when it finds no selection, so the index used below is
  // inside the text. With a selection, only that is removed.
  if (EraseSelection() || caret == 0) return;
  editText.erase(caret - 1, 1);
  caret = anchor = caret - 1;
}

void CalcBlockArea::DeleteForward() {
  if (EraseSelection() || caret >= static_cast<Int32>(editText.size())) return;
  editText.erase(caret, 1);
  // The caret stays in place because the text moves up to it from the right.
  anchor = caret;
}

// Uses the positions from the last paint, so it gives meaningful answers only after DrawEditor has
// measured the current text.
Int32 CalcBlockArea::CaretIndexAtX(Int32 x) const {
  return NearestIndex(caretX, x, static_cast<Int32>(editText.size()));
}

void CalcBlockArea::CommitEdit() {
  if (!editing) return;
  double typed = 0;
  // Text without a readable number leaves the stored value unchanged and the editor still closes.
  // The store comes before EndEdit, which clears both the row and the text.
  if (gui && ReadDecimalPrefix(editText, typed)) gui->StoreValue(editRow, BlockTypedToStored(editRow, typed), false);
  EndEdit();
}

void CalcBlockArea::CancelEdit() {
  if (editing) EndEdit();
}

// Shared end of commit and cancel. It posts nothing, so calling it alone discards the typed text.
void CalcBlockArea::EndEdit() {
  editing = false;
  editRow = -1;
  hadFocus = false;
  editText.clear();
  caretX.clear();
  Redraw();
}

}  // namespace cinema
