// The throw-ratio scale's data type calls, GUI and area: the value box and its editor, the ruler
// with lens bars, needle and ticks, the needle drag and the posts of new ratios. The ruler's
// mapping, ticks, filters and texts come from gadget_numbers.
#include "ui/gadgets/throw_ratio_scale_gadget.h"

#include <algorithm>
#include <cmath>

#include "cinema/gui_input.h"
#include "cinema/threads.h"

#include "ui/kit/pointer_poll.h"

namespace cinema {

namespace {

// Shows a ratio as a value box above a ruler and lets the user type or drag it. The GUI holds the
// value and SyncArea copies it into the area, which draws from that copy. The area's edits go back
// through WriteRatio, which stores, syncs and posts to the parent. Mouse and key input leads to
// the text editor or the needle drag, and the timer blinks the caret and commits when focus is
// lost. Drawing also measures the caret positions, so a click made before the first draw of an
// opened editor has to wait for it.
constexpr Int32 kTimerMs = 60;
constexpr Int32 kMinWidth = 150;
constexpr Int32 kMinHeight = 72;
constexpr const char* kTitle = "Throw Ratio";
// Used when there are fewer than two bars; from two on, each bar's stored colour is drawn.
const Vector kSingleLens(0.64, 0.79, 0.94);

// The host reports channels as 0 to 255, scaled here to 0 to 1; the fallback applies when the
// lookup fails.
Vector GuiColour(const GeUserArea& area, Int32 id, const Vector& fallback) {
  Int32 r = 0, g = 0, b = 0;
  if (!area.GetColorRGB(id, r, g, b)) return fallback;
  return Vector(r / 255.0, g / 255.0, b / 255.0);
}

// A colour from a file or the host: NaN channels read 0, the rest clamped to 0..1.
Float64 SafeChannel(Float64 c) { return std::isnan(c) ? 0.0 : std::clamp(c, 0.0, 1.0); }
Vector SafeColour(Float64 r, Float64 g, Float64 b) { return Vector(SafeChannel(r), SafeChannel(g), SafeChannel(b)); }

// The same rectangle that the drawing fills, x from w - 86 to w - 11; at width 150 that is 64 to
// 139. Change both together.
bool InBox(Int32 w, Int32 x, Int32 y) { return x >= w - 86 && x < w - 10 && y >= 2 && y <= 21; }
// Reaches past the ruler's 32 to 49, so the tick marks down to 54 can be grabbed too.
bool InBand(Int32 y) { return y >= 28 && y <= 54; }

// Clamps without std::clamp's precondition (a damaged range may have lo > hi or NaN ends).
Float64 ClampToRange(Float64 v, Float64 lo, Float64 hi) { return std::min(std::max(v, lo), hi); }

}  // namespace

// ---- Data type ----

Bool WriteThrowRatioScaleData(const ThrowRatioScaleData* data, HyperFile* hf) {
  // One float is the whole stored form, and the reader expects exactly that. Range, bars and label
  // are not written.
  if (!data || !hf) return false;
  return hf->WriteFloat(data->value);
}

Bool ReadThrowRatioScaleData(ThrowRatioScaleData* data, HyperFile* hf, Int32 level) {
  if (!data || !hf) return false;
  // For a negative level nothing is read and the data keeps its present values.
  if (level < 0) return true;
  Float64 value = 0;
  if (!hf->ReadFloat(&value)) return false;
  // A non-finite ratio from a damaged file keeps the creation value.
  if (std::isfinite(value)) data->value = value;
  return true;
}

Int32 CompareThrowRatioScaleData(const ThrowRatioScaleData* a, const ThrowRatioScaleData* b) {
  if (!a || !b || ThrowRatioScaleDataEqual(*a, *b)) return 0;
  return b->value > a->value ? -1 : 1;
}

// ---- GUI ----

ThrowRatioScaleGui::ThrowRatioScaleGui(const BaseContainer& settings, CustomGuiData* plugin)
    : iCustomGui(settings, plugin) {}

// The area gets its owner only once the layout succeeded; until then InputEvent refuses all input.
Bool ThrowRatioScaleGui::CreateLayout() {
  if (!LayoutSingleArea(*this, area, kScaleAreaId)) return false;
  area.owner = this;
  area.gadgetId = kScaleAreaId;
  return true;
}

Bool ThrowRatioScaleGui::InitValues() {
  SyncArea();
  return true;
}

// Must follow each change of data or mixed, or the area goes on drawing and hit-testing with its
// old copy.
void ThrowRatioScaleGui::SyncArea() {
  area.data = data;
  area.mixed = mixed;
  area.Redraw();
}

Bool ThrowRatioScaleGui::SetData(const TriState<GeData>& tristate) {
  if (const auto* value =
          static_cast<const ThrowRatioScaleData*>(tristate.GetValue().GetCustomDataType(CUSTOMDATATYPE_TRSCALE)))
    data = *value;
  // Updated even when the value above was not of this type and data stayed as it was.
  mixed = tristate.GetTri();
  SyncArea();
  return true;
}

TriState<GeData> ThrowRatioScaleGui::GetData() { return TriState<GeData>(GeData(CUSTOMDATATYPE_TRSCALE, data), mixed); }

void ThrowRatioScaleGui::WriteRatio(Float64 ratio, Bool dragging) {
  // Refused before anything changes, so a NaN or infinite ratio neither alters the value nor posts
  // a message.
  if (std::isnan(ratio) || std::isinf(ratio)) return;
  // One explicit ratio ends the mixed state. This precedes SyncArea, so the area already draws the
  // number.
  mixed = false;
  // Zero and negative ratios are stored as 0.001, which keeps the value positive.
  data.value = ratio > 0 ? ratio : 0.001;
  SyncArea();
  BaseContainer msg;
  msg.SetId(BFM_ACTION);
  msg.SetInt32(BFM_ACTION_ID, kScaleAreaId);
  msg.SetData(BFM_ACTION_VALUE, GeData(CUSTOMDATATYPE_TRSCALE, data));
  // True for the steps of a needle drag, false for its last write and for typed values.
  msg.SetBool(BFM_ACTION_INDRAG, dragging);
  SendParentMessage(msg);
}

iCustomGui* NewThrowRatioScaleGui(const BaseContainer& settings, CustomGuiData* plugin) {
  return new ThrowRatioScaleGui(settings, plugin);
}

// ---- Area: host slots ----

Bool ThrowRatioScaleArea::Init() {
  // The timer keeps running for the life of the area; Timer returns at once while the editor is
  // closed.
  SetTimer(kTimerMs);
  return true;
}

Bool ThrowRatioScaleArea::GetMinSize(Int32& w, Int32& h) {
  w = kMinWidth;
  h = kMinHeight;
  return true;
}

Float64 ThrowRatioScaleArea::RatioAtX(Int32 x) const {
  // The ruler starts 10 pixels in. A pointer left of it gives a negative position, which the clamp
  // below turns into the lower end of the scale.
  const Float64 t = static_cast<Float64>(x - 10) / ScaleSpan(GetWidth());
  return ClampToRange(ScalePositionToRatio(t, data.scaleMin, data.scaleMax), data.scaleMin, data.scaleMax);
}

void ThrowRatioScaleArea::SetRatioAtX(Int32 x, Bool dragging) {
  if (owner) owner->WriteRatio(RatioAtX(x), dragging);
}

// The text that remains once new input replaces the selection, which is what the character and
// paste filters judge against. With ".25" selected in "1.25" it gives "1", so the old decimal
// point no longer counts.
std::string ThrowRatioScaleArea::TextWithoutSelection() const {
  const Int32 n = static_cast<Int32>(editor.text.size());
  const Int32 lo = std::clamp(std::min(editor.caret, editor.anchor), 0, n);
  const Int32 hi = std::clamp(std::max(editor.caret, editor.anchor), 0, n);
  return editor.text.substr(0, lo) + editor.text.substr(hi);
}

Bool ThrowRatioScaleArea::InputEvent(const BaseContainer& msg) {
  if (!owner) return false;
  const Int32 device = msg.GetInt32(BFM_INPUT_DEVICE);
  // Keys are taken only while the editor is open, and otherwise left to the host.
  if (device == BFM_INPUT_KEYBOARD) return editor.active && KeyEvent(msg);
  if (device != BFM_INPUT_MOUSE || msg.GetInt32(BFM_INPUT_CHANNEL) != BFM_INPUT_MOUSELEFT || !data.editable)
    return false;
  Int32 x = ToPixel(msg.GetFloat(BFM_INPUT_X));
  Int32 y = ToPixel(msg.GetFloat(BFM_INPUT_Y));
  Global2Local(&x, &y);
  const Bool doubleClick = msg.GetBool(BFM_INPUT_DOUBLECLICK);
  if (InBox(GetWidth(), x, y)) {
    if (!editor.active) BeginEdit();
    if (doubleClick) {
      editor.anchor = 0;
      editor.caret = static_cast<Int32>(editor.text.size());
      Redraw();
    } else {
      // If the editor was opened just above, there are no caret positions yet and PlaceCaret
      // stores the click for the next draw.
      PlaceCaret(x, (msg.GetInt32(BFM_INPUT_QUALIFIER) & QSHIFT) != 0);
    }
    return true;
  }
  // Has to come before the mixed test: committing a typed ratio runs WriteRatio, which clears this
  // area's mixed flag through SyncArea.
  if (editor.active) CommitEdit();
  if (mixed || !InBand(y)) return false;
  if (doubleClick) {
    BeginEdit();
    return true;
  }
  // The press itself already moves the needle to the pointer, before any movement.
  SetRatioAtX(x, true);
  Int32 lastX = x, px = 0, py = 0;
  Bool down = false;
  // Stays in this loop until the button is released or polling fails. It posts only when the
  // column changes and sleeps otherwise, so a still pointer neither floods the parent nor spins
  // the processor.
  while (PollPointer(*this, px, py, down) && down) {
    if (px == lastX) {
      GeSleep(1);
      continue;
    }
    owner->WriteRatio(RatioAtX(px), true);
    lastX = px;
  }
  // Ends the drag with one write not marked as dragging, even if the pointer did not move.
  SetRatioAtX(lastX, false);
  return true;
}

// Consumes every key it is given, including rejected characters, so typing in the box does not
// also trigger the host's shortcuts.
Bool ThrowRatioScaleArea::KeyEvent(const BaseContainer& msg) {
  const Int32 key = msg.GetInt32(BFM_INPUT_CHANNEL);
  const Int32 qualifiers = msg.GetInt32(BFM_INPUT_QUALIFIER);
  const Bool ctrl = (qualifiers & QCTRL) != 0;
  if (key == KEY_ESC) {
    CancelEdit();
    return true;
  }
  if (key == KEY_ENTER) {
    CommitEdit();
    return true;
  }
  const Int32 n = static_cast<Int32>(editor.text.size());
  // The selection in ascending order, clamped because substr throws when its start lies past the
  // end.
  const Int32 lo = std::clamp(std::min(editor.caret, editor.anchor), 0, n);
  const Int32 hi = std::clamp(std::max(editor.caret, editor.anchor), 0, n);
  if (ctrl && (key == 'C' || key == 'c' || key == 'X' || key == 'x')) {
    if (lo < hi) {
      CopyStringToClipboard(String(editor.text.substr(lo, hi - lo)));
      // Cutting removes the text only after it was copied; the empty insertion replaces the
      // selection with nothing.
      if (key == 'X' || key == 'x') editor.InsertText(std::string());
    }
  } else if (ctrl && (key == 'V' || key == 'v')) {
    String clip;
    if (GetStringFromClipboard(&clip)) {
      const std::string filtered = FilterScalePaste(clip.ToUtf8(), TextWithoutSelection());
      if (!filtered.empty()) editor.InsertText(filtered);
    }
  } else {
    const std::string typed = msg.GetString(BFM_INPUT_ASC).ToUtf8();
    std::string passed;
    // At most one byte of typed text passes the filter. When it is rejected, HandleKey still runs
    // with an empty text, so arrows, deletions and Ctrl+A keep working.
    if (!typed.empty() && ScaleAcceptsCharacter(TextWithoutSelection(), typed[0])) passed = typed.substr(0, 1);
    editor.HandleKey(key, static_cast<uint32_t>(qualifiers), passed);
  }
  // Restarts the blink with the caret shown, so it stays visible while keys are coming in.
  caretVisible = true;
  blinkTicks = 0;
  Redraw();
  return true;
}

void ThrowRatioScaleArea::Timer(const BaseContainer&) {
  if (!editor.active) return;
  if (HasFocus()) {
    hadFocus = true;
  } else if (hadFocus) {
    CommitEdit();
    return;
  }
  // The old count is compared, so the caret flips on every eighth tick, about 480 ms at 60 ms a
  // tick.
  if (blinkTicks++ >= 7) {
    blinkTicks = 0;
    caretVisible = !caretVisible;
    Redraw();
  }
}

Int32 ThrowRatioScaleArea::Message(const BaseContainer& msg, BaseContainer& result) {
  // The hand appears just where a press would start a needle drag; elsewhere the base class
  // answers.
  if (msg.GetId() == BFM_GETCURSORINFO && !mixed && data.editable && !editor.active) {
    Int32 x = msg.GetInt32(BFM_CURSORINFO_X);
    Int32 y = msg.GetInt32(BFM_CURSORINFO_Y);
    Global2Local(&x, &y);
    if (x >= 0 && x < GetWidth() && InBand(y)) {
      result.SetId(BFM_GETCURSORINFO);
      result.SetInt32(RESULT_CURSOR, MOUSE_POINT_HAND);
      return true;
    }
  }
  return GeUserArea::Message(msg, result);
}

// ---- Editor ----

void ThrowRatioScaleArea::BeginEdit() {
  // Mixed or non-finite values open an empty box. Otherwise the ratio is filled in and selected
  // whole, so typing replaces it.
  const std::string text = mixed || !std::isfinite(data.value) ? std::string() : FormatScaleValue(data.value);
  editor.active = true;
  editor.text = text;
  editor.anchor = 0;
  editor.caret = static_cast<Int32>(text.size());
  // Kept so that CommitEdit can tell an untouched text from an edited one.
  openingText = text;
  caretPositions.clear();
  pendingClick = -1;
  caretVisible = true;
  hadFocus = false;
  blinkTicks = 0;
  if (GeDialog* dialog = GetDialog(); dialog && gadgetId >= 0) dialog->ActivateGadget(gadgetId);
  Redraw();
}

void ThrowRatioScaleArea::PlaceCaret(Int32 x, Bool extend) {
  // Before the editor has been drawn there is nothing to compare the click with, so DrawEditor
  // places the caret.
  if (caretPositions.empty()) {
    pendingClick = x;
    Redraw();
    return;
  }
  const Int32 n = static_cast<Int32>(editor.text.size());
  editor.caret = std::clamp(NearestIndex(caretPositions, x, n), 0, n);
  // With Shift the anchor stays and the selection runs from it to the click.
  if (!extend) editor.anchor = editor.caret;
  caretVisible = true;
  Redraw();
  Int32 px = 0, py = 0;
  Bool down = false;
  // Dragging moves the caret alone, so the selection grows or shrinks from the fixed anchor.
  while (PollPointer(*this, px, py, down) && down) {
    const Int32 index = std::clamp(NearestIndex(caretPositions, px, n), 0, n);
    if (index == editor.caret) {
      GeSleep(1);
      continue;
    }
    editor.caret = index;
    Redraw();
  }
}

void ThrowRatioScaleArea::CommitEdit() {
  if (!editor.active) return;
  double typed = 0;
  // Untouched text is not written back, so opening and closing the box does not replace the stored
  // value with its display text. Text without a positive number is dropped.
  if (editor.text != openingText && owner && ReadDecimalPrefix(editor.text, typed) && typed > 0) {
    // On a scale of 1.2 to 2.0 a typed 3 becomes 2.0. In the mixed state no scale is shown and the
    // number is passed on unclamped.
    const Float64 ratio = mixed ? typed : ClampToRange(typed, data.scaleMin, data.scaleMax);
    owner->WriteRatio(ratio, false);
  }
  CloseEditor();
}

void ThrowRatioScaleArea::CancelEdit() { CloseEditor(); }

void ThrowRatioScaleArea::CloseEditor() {
  editor.active = false;
  editor.text.clear();
  editor.caret = editor.anchor = 0;
  hadFocus = false;
  openingText.clear();
  caretPositions.clear();
  pendingClick = -1;
  Redraw();
}

// ---- Drawing ----

void ThrowRatioScaleArea::DrawEditor(Int32 x, Int32 y, Int32 bw, Int32 bh, const Vector& background,
                                     const Vector& text) {
  // Set before any measuring, because the caret positions below must match the font the text is
  // drawn in.
  DrawSetFont(FONT_BIG_BOLD);
  const Int32 f = DrawGetFontHeight();
  const Int32 ty = y + (bh - f) / 2;
  const std::string& t = editor.text;
  const Int32 n = static_cast<Int32>(t.size());
  const Int32 left = x + bw - DrawGetTextWidth(t) - 6;
  caretPositions.clear();
  // One entry for each byte offset from 0 to n, so an index found in this list is directly a caret
  // offset. Even an empty text gives one entry.
  for (Int32 i = 0; i <= n; ++i) caretPositions.push_back(left + DrawGetTextWidth(t.substr(0, i)));
  if (pendingClick >= 0) {
    editor.caret = editor.anchor = std::clamp(NearestIndex(caretPositions, pendingClick, n), 0, n);
    pendingClick = -1;
  }
  const Int32 p = std::clamp(std::min(editor.caret, editor.anchor), 0, n);
  const Int32 q = std::clamp(std::max(editor.caret, editor.anchor), 0, n);
  const Vector selection = MixColour(AccentBlue, background, 0.55);
  Int32 at = left;
  // Draws one run and advances by its width, so the parts before, inside and after the selection
  // join up with their own backgrounds.
  auto piece = [&](Int32 from, Int32 to, const Vector& back) {
    const std::string bytes = t.substr(from, to - from);
    DrawSetTextCol(text, back);
    DrawText(bytes, at, ty);
    at += DrawGetTextWidth(bytes);
  };
  if (p != 0) piece(0, p, background);
  if (p < q) piece(p, q, selection);
  if (q < n) piece(q, n, background);
  if (f > 0 && caretVisible) {
    const Int32 c = caretPositions[std::clamp(editor.caret, 0, n)];
    DrawSetPen(text);
    DrawRectangle(c, ty, c, ty + f - 1);
  }
}

void ThrowRatioScaleArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
  OffScreenOn();
  const GadgetPalette p = LoadGadgetPalette(*this);
  const Int32 w = GetWidth();
  const Int32 h = GetHeight();
  const Vector bright = p.value;
  const Vector dim = p.dim;
  const Vector mid = p.label;
  const Vector needle = data.editable ? Vector(1, 1, 1) : MixColour(p.foreground, p.background, 0.55);
  const Vector box = GuiColour(*this, COLOR_BG_EDIT, Vector(0.03, 0.03, 0.04));
  const Vector editorText = GuiColour(*this, COLOR_TEXT_EDIT, bright);
  // Below a width of 22 the ruler's right end is held at its left end, 10, so the rectangle does
  // not turn inside out.
  const Int32 r = w >= 22 ? w - 11 : 10;
  if (w > 0 && h > 0) {
    DrawSetPen(p.background);
    DrawRectangle(0, 0, w - 1, h - 1);
  }
  const Int32 f0 = DrawGetFontHeight();
  DrawSetFont(FONT_BIG_BOLD);
  DrawSetTextCol(data.editable ? bright : dim, p.background);
  DrawText(kTitle, 10, (24 - f0) / 2);
  auto drawRuler = [&] {
    DrawSetPen(MixColour(p.foreground, p.background, 0.07));
    DrawRectangle(10, 32, r, 49);
    DrawSetPen(MixColour(p.foreground, p.background, 0.32));
    DrawRectangle(10, 41, r, 41);
  };
  auto fillBox = [&] {
    DrawSetPen(box);
    DrawRectangle(w - 86, 2, w - 11, 21);
  };

  // Differing values have no single position or scale to show, so the ruler is drawn bare and the
  // function returns before bars, needle and ticks.
  if (mixed) {
    const bool boxed = data.editable || editor.active;
    if (boxed) fillBox();
    if (editor.active) {
      DrawEditor(w - 86, 2, 76, 20, box, editorText);
    } else {
      DrawSetFont(FONT_LIST);
      DrawSetTextCol(dim, COLOR_TRANS);
      DrawText("Mixed", w - DrawGetTextWidth("Mixed") - 16, (20 - DrawGetFontHeight()) / 2 + 2);
    }
    if (boxed) DrawRectOutline(*this, w - 86, 2, 76, 20, AccentBlue);
    drawRuler();
    return;
  }

  DrawSetFont(FONT_BIG_BOLD);
  const Int32 tw = DrawGetTextWidth(kTitle);
  const std::string valueText = FormatScaleValue(data.value);
  if (editor.active) {
    fillBox();
    DrawEditor(w - 86, 2, 76, 20, box, editorText);
    DrawRectOutline(*this, w - 86, 2, 76, 20, AccentBlue);
  } else if (data.editable) {
    fillBox();
    DrawSetFont(FONT_BIG_BOLD);
    DrawSetTextCol(bright, COLOR_TRANS);
    DrawText(valueText, w - DrawGetTextWidth(valueText) - 16, (20 - DrawGetFontHeight()) / 2 + 2);
    DrawRectOutline(*this, w - 86, 2, 76, 20, AccentBlue);
  } else {
    DrawSetFont(FONT_BIG_BOLD);
    DrawSetTextCol(dim, p.background);
    DrawText(valueText, w - DrawGetTextWidth(valueText) - 10, (24 - f0) / 2);
  }

  const std::string label = ReadLensLabel(data.label, kLensLabelBytes);
  if (!label.empty()) {
    DrawSetFont(FONT_SMALL);
    DrawSetTextCol(mid, p.background);
    // Starts 26 pixels after the title and ends 6 before the box: with w = 400 and tw = 100 it may
    // run from 126 to 308, and the box begins at 314.
    DrawText(ElideTextToWidth(*this, label, w - tw - 118), tw + 26, (24 - DrawGetFontHeight()) / 2);
  }

  drawRuler();

  const Float64 mn = data.scaleMin, mx = data.scaleMax;
  auto col = [&](Float64 ratio) { return ScaleColumn(ratio, mn, mx, w); };
  const Int32 bars = ClampBarCount(data.barCount);
  // A missing end borrows the other, so 1.5 and 0 give a bar with both ends at 1.5. Without a
  // positive end the result is false and the bar is skipped.
  auto barEnds = [&](const LensBar& bar, Int32& a, Int32& b) {
    const Float64 lo = bar.trMin > 0 ? bar.trMin : bar.trMax;
    if (!(lo > 0)) return false;
    const Float64 hi = bar.trMax > 0 ? bar.trMax : lo;
    a = col(std::min(lo, hi));
    b = col(std::max(lo, hi));
    return true;
  };
  for (Int32 i = 0; i < bars; ++i) {
    const LensBar& bar = data.bars[i];
    Int32 a = 0, b = 0;
    if (!barEnds(bar, a, b)) continue;
    Vector colour = bars >= 2 ? SafeColour(bar.red, bar.green, bar.blue) : kSingleLens;
    if (!data.editable) {
      // Read-only bars keep 15 % of their colour and take the rest from its brightness: 0.64,
      // 0.79, 0.94 becomes about 0.74, 0.77, 0.79.
      const Float64 g = (0.3 * colour.x + 0.59 * colour.y + 0.11 * colour.z) * 0.85;
      colour = Vector(colour.x * 0.15 + g, colour.y * 0.15 + g, colour.z * 0.15 + g);
    }
    DrawSetPen(colour);
    // A bar under two pixels wide is drawn two wide, so it stays visible.
    if (b - a >= 2)
      DrawRectangle(a, 35, b - 1, 45);
    else
      DrawRectangle(a - 1, 35, a, 45);
  }
  if (bars >= 2) {
    for (Int32 i = 0; i < bars; ++i) {
      if (!data.bars[i].current) continue;
      Int32 a = 0, b = 0;
      if (barEnds(data.bars[i], a, b)) {
        // A narrow outline is widened around its centre: ends 50 and 52 become 48 and 54.
        if (b - a <= 5) {
          const Int32 c = (a + b) / 2;
          a = c - 3;
          b = c + 3;
        }
        DrawRectOutline(*this, a - 1, 31, b - a + 2, 20, needle);
      }
      // Stops at the first bar marked current, even when it had no ends to outline.
      break;
    }
  }

  // Drawn after the bars, so the needle lies on top of them.
  const Int32 x = col(data.value);
  DrawSetPen(needle);
  DrawRectangle(x - 1, 26, x, 51);
  DrawRectangle(x - 4, 25, x + 3, 26);

  DrawTicks(p, bright, dim, mid);
}

void ThrowRatioScaleArea::DrawTicks(const GadgetPalette& p, const Vector& bright, const Vector& dim,
                                    const Vector& mid) {
  const Int32 w = GetWidth();
  const ScaleTicks ticks = ComputeScaleTicks(data.scaleMin, data.scaleMax);
  if (ticks.values.empty()) return;
  DrawSetFont(FONT_SMALL);
  // Without a positive step the labels choose their own precision. On a linear scale the two end
  // labels get one decimal more than the inner ones.
  const bool linear = ticks.step > 0;
  auto labelOf = [&](Float64 v, bool end) {
    if (!linear) return FormatTickLabelAdaptive(v);
    return end ? FormatTickLabel(v, ticks.decimals + 1, true) : FormatTickLabel(v, ticks.decimals, false);
  };
  // The last label's width is reserved at the right edge, so inner labels stop short of it.
  const Int32 ew = DrawGetTextWidth(labelOf(data.scaleMax, true));
  Int32 last = -10000;
  const std::size_t n = ticks.values.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Float64 v = ticks.values[i];
    const Int32 x = ScaleColumn(v, data.scaleMin, data.scaleMax, w);
    DrawSetPen(mid);
    DrawRectangle(x, 51, x, 54);
    const bool end = i == 0 || i + 1 == n;
    const std::string text = labelOf(v, end);
    const Int32 lw = DrawGetTextWidth(text);
    // Centred under its tick, then pushed inside the area; a label wider than the area starts at
    // 0.
    const Int32 left = std::max(0, std::min(x - lw / 2, w - lw));
    // The end labels are drawn regardless. An inner one needs more than 4 pixels to its left
    // neighbour and to the reserved space: with w = 400 and ew = 30 it must end before 366.
    if (end || (left > last + 4 && left + lw + 4 < w - ew)) {
      DrawSetTextCol(IsDecadeTick(v) ? bright : dim, p.background);
      DrawText(text, left, 55);
      last = left + lw;
    }
  }
}

}  // namespace cinema
