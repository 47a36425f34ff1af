// The Info Sheet GUI and its area: the selection sample, rebuilds through the content builder and
// the drawing of header, sections and cells. Drawing never reads the catalogue.
#include "ui/gadgets/info_sheet.h"

#include <cmath>

#include "catalogue/catalogue_handle.h"
#include "core/projector_prefs.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "ui/gadgets/gadget_palette.h"

namespace cinema {

namespace {

// Shows the datasheet of the projector, lens and frame held by the custom GUI. SetData stores the
// values and hands them to the area, which rebuilds its content and lets the paint routine draw
// from that stored result. Document changes take another path: CoreMessage asks the area to
// compare the current throw ratio and luminosity-loss preference with those of the last build, and
// to rebuild only on a difference. The sheet's height depends on the content, so both paths
// compare it before and after a rebuild to decide whether the layout must run again.
constexpr Int32 kAreaId = 1000;

Float64 ReadFloatParameter(BaseObject* op, Int32 id) {
  GeData data;
  if (!op->GetParameter(DescID(id), data)) return 0;
  return data.GetFloat();
}

// An unreadable parameter gives 0, which cannot match a projector id, because sampling runs only
// for ids of 1 and above.
Int32 ReadInt32Parameter(BaseObject* op, Int32 id) {
  GeData data;
  if (!op->GetParameter(DescID(id), data)) return 0;
  return data.GetInt32();
}

// An active object below another active object is not in the host's list for flag 0.
bool HasActiveAncestor(const BaseObject* op) {
  for (const BaseObject* up = op->GetUp(); up; up = up->GetUp())
    if (up->GetBit(BIT_ACTIVE)) return true;
  return false;
}

void DrawTextIn(GeUserArea& area, const std::string& text, Int32 x, Int32 y, const Vector& colour,
                const Vector& background) {
  area.DrawSetTextCol(colour, background);
  area.DrawText(String(text), x, y);
}

}  // namespace

// Looks for selected projectors with the same catalogue and lens ids as the sheet. When several
// match, the ratio returned is that of the last one, and the mixed flag tells that they disagree.
void InfoSheetArea::ReadSelectedThrowRatio(Float64& throwRatio, Bool& mixed) const {
  throwRatio = 0;
  mixed = false;
  BaseDocument* doc = GetActiveDocument();
  if (!doc || valuesDiffer_ || projectorId_ < 1) return;
  Float64 previous = 0;
  for (BaseObject* op : doc->GetActiveObjects()) {
    if (HasActiveAncestor(op) || op->GetType() != kProjectorId) continue;
    if (ReadInt32Parameter(op, PROJECTOR_CATALOGUE_ID) != projectorId_) continue;
    if (ReadInt32Parameter(op, PROJECTOR_LENS_ID) != lensId_) continue;
    Float64 ratio = ReadFloatParameter(op, PROJECTOR_THROW_RATIO);
    // A NaN would never compare equal to the last sample and rebuild the sheet on every change.
    if (!std::isfinite(ratio)) ratio = 0;
    // Requiring a previous ratio above 0 keeps the first match from being compared with the
    // initial 0. Ratios of 1.5 and then 1.8 set the flag; 0 and then 1.5 do not.
    if (previous > 0 && std::fabs(ratio - previous) > 1e-6) mixed = true;
    previous = ratio;
    throwRatio = ratio;
  }
}

void InfoSheetArea::RebuildSheet() {
  content_ = InfoSheetContent();
  // The preference and the sample are recorded before the early return below, so RefreshCheck has
  // current values to compare with even when no content is built.
  lossShown_ = GetPrefLensLuminosityLoss();
  ReadSelectedThrowRatio(selectionThrowRatio_, selectionMixed_);
  if (valuesDiffer_) return;
  InfoSheetRequest request;
  request.projectorId = projectorId_;
  request.lensId = lensId_;
  request.frameKey = frameKey_;
  request.lossShown = lossShown_;
  request.selectionThrowRatio = selectionThrowRatio_;
  request.selectionMixed = selectionMixed_;
  // The shared pointer keeps the database alive while the builder reads it. Without a projector id
  // it stays null, and the builder is called with null.
  std::shared_ptr<const vellum_core::ProjectorDatabase> db;
  if (projectorId_ >= 1) db = vellum_core::GetDatabase();
  BuildInfoSheetContent(db.get(), request, content_);
}

Int32 InfoSheetArea::SheetHeight() const { return InfoSheetHeight(valuesDiffer_, content_.sections); }

Bool InfoSheetArea::SetSheetData(Int32 projectorId, Int32 lensId, Int32 frameKey, Bool valuesDiffer) {
  // Must be read before the members change, since the height depends on both valuesDiffer_ and
  // content_.
  const Int32 before = SheetHeight();
  projectorId_ = projectorId;
  lensId_ = lensId;
  frameKey_ = frameKey;
  valuesDiffer_ = valuesDiffer;
  RebuildSheet();
  const Bool changed = SheetHeight() != before;
  if (changed) LayoutChanged();
  Redraw();
  // Lets SetData tell the parent dialog that the layout changed; InitValues ignores the result.
  return changed;
}

void InfoSheetArea::RefreshCheck() {
  Float64 ratio = 0;
  Bool mixed = false;
  ReadSelectedThrowRatio(ratio, mixed);
  // Exact comparison is enough because both samples come from the same function, which replaces
  // non-finite ratios with 0. An event that changed none of the three values costs no rebuild or
  // repaint.
  if (GetPrefLensLuminosityLoss() == lossShown_ && ratio == selectionThrowRatio_ && mixed == selectionMixed_) return;
  const Int32 before = SheetHeight();
  RebuildSheet();
  if (SheetHeight() != before) LayoutChanged();
  Redraw();
  if (GeDialog* dialog = GetDialog()) dialog->SendParentMessage(BaseContainer(BFM_LAYOUT_CHANGED));
}

Bool InfoSheetArea::GetMinSize(Int32& w, Int32& h) {
  w = 320;
  // The height follows the current content, so a rebuild that alters it needs LayoutChanged before
  // the host asks again.
  h = SheetHeight();
  return true;
}

void InfoSheetArea::DrawHeader(const GadgetPalette& palette, Int32 w) {
  DrawSetPen(palette.header);
  DrawRectangle(0, 0, w - 1, 42);
  DrawSetPen(MixColour(AccentBlue, palette.background, 0.55));
  // The band covers rows 0 to 42 and this accent line row 43, which is why the sections in DrawMsg
  // start at 44.
  DrawRectangle(0, 43, w - 1, 43);
  const bool twoColumns = !content_.frameCaption.empty();
  // At w = 400 the left text runs from 12 for 182 pixels and the right one from 206 for 182,
  // leaving 12 pixels at both edges and between the columns. Without a frame caption the title
  // gets 376.
  const Int32 leftWidth = twoColumns ? w / 2 - 18 : w - 24;
  const Int32 rightWidth = w - w / 2 - 18;
  // The font has to be set before the text is shortened, because fitting measures with the area's
  // current font.
  DrawSetFont(FONT_BIG_BOLD);
  DrawTextIn(*this, ElideTextToWidth(*this, content_.title, leftWidth), 12, 6, palette.value, palette.header);
  if (twoColumns)
    DrawTextIn(*this, ElideTextToWidth(*this, content_.frameCaption, rightWidth), w / 2 + 6, 6, palette.value,
               palette.header);
  DrawSetFont(FONT_DEFAULT);
  DrawTextIn(*this, ElideTextToWidth(*this, content_.subtitle, leftWidth), 12, 23, palette.label, palette.header);
  if (twoColumns)
    DrawTextIn(*this, ElideTextToWidth(*this, content_.frameName, rightWidth), w / 2 + 6, 23, palette.label,
               palette.header);
}

// Repaints the whole area whatever part was asked for. Differing models and an empty section list
// each draw a plain message and return, so the header is drawn only above real sections.
void InfoSheetArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
  const GadgetPalette palette = LoadGadgetPalette(*this);
  const Int32 w = GetWidth();
  const Int32 h = GetHeight();
  DrawSetPen(palette.background);
  DrawRectangle(0, 0, w - 1, h - 1);
  if (valuesDiffer_) {
    DrawSetFont(FONT_BIG_BOLD);
    DrawTextIn(*this, "Multiple projectors selected", 12, 20, palette.label, palette.background);
    DrawSetFont(FONT_LIST);
    DrawTextIn(*this, "They are different models, so there is no one datasheet to show.", 12, 42, palette.dim,
               palette.background);
    return;
  }
  if (content_.sections.empty()) {
    DrawSetFont(FONT_LIST);
    DrawTextIn(*this, content_.message, 12, 18, palette.dim, palette.background);
    return;
  }
  DrawHeader(palette, w);
  Int32 y = 44;
  // Text starts 6 pixels into its half, so a half width less 12 leaves the same margin on the
  // right.
  const Int32 cellWidth = w / 2 - 12;
  for (const DatasheetSection& section : content_.sections) {
    DrawSetPen(palette.band);
    DrawRectangle(0, y, w - 1, y + 18);
    DrawSetFont(FONT_SMALL);
    DrawTextIn(*this, section.title, 12, y + (19 - DrawGetFontHeight()) / 2, palette.label, palette.band);
    y += 19;
    for (size_t k = 0; k < section.lines.size(); ++k) {
      const DatasheetLine& line = section.lines[k];
      // Lines fill two columns row by row: k = 3 goes to the second row, 38 pixels down, in the
      // right half.
      const Int32 ly = y + 38 * static_cast<Int32>(k / 2);
      const Int32 x0 = static_cast<Int32>(k % 2) * (w / 2);
      DrawSetPen(palette.rule);
      DrawRectangle(0, ly, w - 1, ly);
      // The divider is drawn with the right-hand cell, so an odd last line has none beside it.
      if (k % 2 == 1) DrawRectangle(w / 2, ly, w / 2, ly + 37);
      DrawSetFont(FONT_SMALL);
      DrawTextIn(*this, ElideTextToWidth(*this, line.label, cellWidth), x0 + 6, ly + 4, palette.label,
                 palette.background);
      // An empty value is shown as "N.C" in the dim colour, which sets it apart from real data.
      if (line.value.empty()) {
        DrawSetFont(FONT_LIST);
        DrawTextIn(*this, "N.C", x0 + 6, ly + 17, palette.dim, palette.background);
      } else {
        DrawSetFont(FONT_BIG_BOLD);
        DrawTextIn(*this, ElideTextToWidth(*this, line.value, cellWidth), x0 + 6, ly + 17, palette.value,
                   palette.background);
      }
    }
    // Rounds up to whole rows: 5 lines take 3 rows, or 114 pixels. The area's height comes from
    // InfoSheetHeight, so a changed row or band size here must be matched there.
    y += 38 * static_cast<Int32>((section.lines.size() + 1) / 2);
  }
}

Bool InfoSheetGui::CreateLayout() {
  return LayoutSingleArea(*this, area_, kAreaId);
}

Bool InfoSheetGui::InitValues() {
  area_.SetSheetData(data_.projectorId, data_.lensId, data_.frameKey, valuesDiffer_);
  return true;
}

Bool InfoSheetGui::CoreMessage(Int32 id, const BaseContainer&) {
  // Other core messages are ignored; this one leads to a cheap check first, not straight to a
  // rebuild.
  if (id == EVMSG_CHANGE) area_.RefreshCheck();
  return true;
}

Bool InfoSheetGui::SetData(const TriState<GeData>& tristate) {
  // If the incoming value is not of this data type, the previous ids stay in place, while the
  // differing flag and the sheet are still updated.
  if (const auto* value =
          static_cast<const InfoSheetData*>(tristate.GetValue().GetCustomDataType(CUSTOMDATATYPE_INFOSHEET))) {
    data_.projectorId = value->projectorId;
    data_.lensId = value->lensId;
    data_.frameKey = value->frameKey;
  }
  valuesDiffer_ = tristate.GetTri();
  if (area_.SetSheetData(data_.projectorId, data_.lensId, data_.frameKey, valuesDiffer_))
    SendParentMessage(BaseContainer(BFM_LAYOUT_CHANGED));
  return true;
}

TriState<GeData> InfoSheetGui::GetData() {
  return TriState<GeData>(GeData(CUSTOMDATATYPE_INFOSHEET, data_), valuesDiffer_);
}

iCustomGui* NewInfoSheetGui(const BaseContainer& settings, CustomGuiData* plugin) {
  return new InfoSheetGui(settings, plugin);
}

}  // namespace cinema
