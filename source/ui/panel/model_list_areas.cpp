// The configuration panel's series and model lists drawn from its ModelListData, and the brand
// combobox filled from the shared catalogue in label order.
#include "ui/panel/model_list_areas.h"

#include <algorithm>
#include <string>

#include "catalogue/catalogue_handle.h"
#include "projector/catalogue_cycles.h"
#include "ui/panel/config_panel.h"
#include "ui/kit/ui_kit.h"

namespace cinema {

namespace {

// Draws the series and model lists from the panel's ModelListData and turns their rows into click
// targets. Each DrawMsg starts with BeginListDraw, which clears the old hit regions, measures
// header and rows and clamps the scroll offset; the rows in view are then drawn and registered,
// followed by the scrollbar and the header strip. Row positions and hit regions are thus renewed
// with each draw and must come from the same scrollY. The brand combobox is filled separately,
// straight from the catalogue.
constexpr Int32 kRowCapacityLimit = 16;
constexpr Int32 kMinimumRows = 3;

// Header plus r rows, r capped by the screen and 16 and raised to 3; font switched back after.
Int32 ListMinHeight(PanelListArea& area, Int32 rows) {
  const Int32 font = area.currentFont;
  const Int32 header = area.HeaderHeight();
  const Int32 rowHeight = area.RowHeight();
  // Forty rows give 12 on a screen with room for 12, and 16 on one with room for 30. The floor is
  // applied last, so it wins over both limits and an empty list still gets the height of three
  // rows.
  Int32 r = std::min({rows, area.ScreenRowCapacity(), kRowCapacityLimit});
  if (r < kMinimumRows) r = kMinimumRows;
  area.SetFont(font);
  return header + r * rowHeight;
}

// Background fill and the content size, shared by both lists' draws; the view's text width.
Int32 BeginListDraw(PanelListArea& area, Int32 rowCount, Int32& headerH, Int32& rowH) {
  area.UpdatePalette();
  area.hitRegions.clear();
  const Int32 w = area.GetWidth();
  const Int32 h = area.GetHeight();
  if (w > 0 && h > 0) {
    area.DrawSetPen(area.palette[kPanelBackground]);
    area.DrawRectangle(0, 0, w - 1, h - 1);
  }
  headerH = area.HeaderHeight();
  rowH = area.RowHeight();
  area.TrackTop = headerH;
  // Needed before ClampScroll and TextWidth, which depend on the full height. A header of 20 and
  // ten rows of 18 make 200.
  area.contentHeight = headerH + rowCount * rowH;
  area.ClampScroll();
  return w;
}

Int32 TextWidth(const PanelListArea& area, Int32 w) {
  // Room for the scrollbar is taken off just when the content is taller than the view; an exact
  // fit keeps the full width.
  return area.contentHeight > area.GetHeight() ? w - (area.ScrollbarInset + 12) : w;
}

}  // namespace

Bool SeriesListArea::GetMinSize(Int32& w, Int32& h) {
  const Int32 rows = listData != nullptr ? static_cast<Int32>(listData->seriesRows.size()) : 0;
  w = Sevenths(150);
  h = ListMinHeight(*this, rows);
  return true;
}

void SeriesListArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
  const Int32 n = listData != nullptr ? static_cast<Int32>(listData->seriesRows.size()) : 0;
  Int32 headerH = 0, rowH = 0;
  const Int32 w = BeginListDraw(*this, n, headerH, rowH);
  const Int32 h = GetHeight();
  // Placed after the heights are known and before the loop, whose row tops are computed from
  // scrollY.
  RevealPendingRow(headerH, rowH);
  const Int32 textW = TextWidth(*this, w);

  for (Int32 i = 0; i < n; ++i) {
    const Int32 top = headerH + i * rowH - scrollY;
    // Skips rows below the view or wholly behind the header. With header 20, rows of 18 and
    // scrollY 30, row 0 ends at 8 and is skipped, while row 1 spans 8 to 26 and is drawn.
    if (top >= h || top + rowH <= headerH) continue;
    const SeriesListRow& row = listData->seriesRows[static_cast<size_t>(i)];
    DrawRow(top, textW, rowH, i, row.displayLabel, std::to_string(row.modelIndices.size()),
            i == listData->selectedSeries);
    // The region starts no higher than the header's lower edge, so a click on the header cannot
    // pick a row scrolled partly beneath it.
    AddHitRegion(0, std::max(top, headerH), textW, top + rowH, kSeriesRowAction, i, 0);
  }

  DrawScrollbarThumb();
  if (h > 0) {
    DrawSetPen(palette[kPanelBorder]);
    DrawLine(w - 1, 0, w - 1, h - 1);
  }
  const Int32 seriesCount = listData != nullptr ? listData->SeriesCount() : 0;
  // Drawn after the rows so that it covers the part of a row that reaches into the header. Rows
  // standing for a single model without a series are not in the count.
  DrawHeaderStrip(w, headerH, "SERIES", std::to_string(seriesCount));
}

Bool ModelListArea::GetMinSize(Int32& w, Int32& h) {
  const Int32 rows = listData != nullptr ? static_cast<Int32>(listData->VisibleModels().size()) : 0;
  w = Sevenths(170);
  h = ListMinHeight(*this, rows);
  return true;
}

void ModelListArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
  static const std::vector<int32_t> kNoRows;
  // A reference into listData, with the static empty vector standing in when there is none; it
  // must not be kept across a rebuild.
  const std::vector<int32_t>& visible = listData != nullptr ? listData->VisibleModels() : kNoRows;
  const Int32 n = static_cast<Int32>(visible.size());
  Int32 headerH = 0, rowH = 0;
  const Int32 w = BeginListDraw(*this, n, headerH, rowH);
  const Int32 h = GetHeight();
  const Int32 textW = TextWidth(*this, w);

  for (Int32 i = 0; i < n; ++i) {
    const Int32 top = headerH + i * rowH - scrollY;
    if (top >= h || top + rowH <= headerH) continue;
    const ModelListRow& row = listData->models[static_cast<size_t>(visible[static_cast<size_t>(i)])];
    // Id 0 means no selection, so it highlights nothing.
    const Bool selected = listData->selectedModelId != 0 && listData->selectedModelId == row.projectorId;
    DrawRow(top, textW, rowH, i, row.name, std::string(), selected);
    // Posts the projector id where the series list posts a row index; Command stages this value
    // directly as the model.
    AddHitRegion(0, std::max(top, headerH), textW, top + rowH, kModelRowAction, row.projectorId, 0);
  }

  if (n == 0) {
    SetFont(FONT_LIST);
    fontHeight = DrawGetFontHeight();
    const bool hasModels = listData != nullptr && !listData->models.empty();
    const std::string message = hasModels ? kNoModelInGroup : kNoModelInBrand;
    const Int32 x = (textW - MeasureTextWidth(*this, message)) / 2;
    // Centres the line in the space below the header: height 120, header 20 and font 12 give 20 +
    // 88 / 2 = 64.
    const Int32 y = headerH + (h - fontHeight - headerH) / 2;
    DrawTextLeft(*this, x, y, message, palette[kPanelTextDim], palette[kPanelBackground]);
  }

  DrawScrollbarThumb();
  DrawHeaderStrip(w, headerH, "MODEL", std::to_string(n));
}

void FillBrandCombo(GeDialog& dialog, Int32 comboId) {
  // Held until the function ends, because the sorted pointers refer to brands inside this
  // snapshot.
  const std::shared_ptr<const vellum_core::ProjectorDatabase> database = vellum_core::GetDatabase();
  if (database == nullptr) return;
  std::vector<const vellum_core::LookupItem*> brands;
  brands.reserve(database->GetBrands().size());
  for (const vellum_core::LookupItem& brand : database->GetBrands()) brands.push_back(&brand);
  SortBrandsByLabel(brands);
  for (const vellum_core::LookupItem* brand : brands) dialog.AddChild(comboId, brand->id, String(brand->Label));
}

// The qualifier is required: inside the class the member's name hides the free function.
void ProjectorConfigDialog::FillBrandCombo() { cinema::FillBrandCombo(*this, kPanelBrand); }

}  // namespace cinema
