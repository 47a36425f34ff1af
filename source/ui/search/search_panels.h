// The search dialog's panels on the SearchPanelArea base: header, filter chips, result tabs,
// group-by bar, results tree, sheet title, model data sheet, lens list, compare bar and compare
// table, each with the data the dialog writes into it before it redraws the panel. Each panel draws
// itself in its own search_*_area.cpp. Main thread.
#pragma once

#include <string>
#include <vector>

#include "search/compare_table.h"
#include "search/lens_accessory_rows.h"
#include "search/property_sheet.h"
#include "search/query_language.h"
#include "search/result_grouping.h"
#include "ui/search/search_panel_area.h"

namespace cinema {

// Gadget ids of the panels in the search dialog.
enum : Int32 {
  kSearchHeaderId = 1010,
  kSearchChipsId = 1011,
  kSearchTabsId = 1012,
  kSearchGroupById = 1013,
  kSearchResultsId = 1015,
  kSearchSheetTitleId = 1016,
  kSearchSheetId = 1017,
  kSearchLensListId = 1018,
  kSearchCompareBarId = 1019,
  kSearchCompareTableId = 1020,
  kSearchActionBarId = 1021,
  kSearchDividerId = 1022,
  kSearchToolBarId = 1023,
};

// 1010: title band: logo, "Projector Search" and the catalogue's version and model count. 320 x 44
// minimum; no regions.
class SearchHeaderArea : public SearchPanelArea {
 public:
  Bool GetMinSize(Int32& w, Int32& h) override;
  // Gradient from Raised to Sunken, the HeaderRule bottom row, the logo, the title in font 5 and the
  // catalogue text in font 7 ending 14/7 dw from the right; font 4 current afterwards.
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
  // The 18 x 15 projector logo with its top-left at (x, y).
  void DrawLogo(Int32 x, Int32 y);

  Int32 modelCount = 0;
  std::string catalogueVersion;  // empty when the catalogue names none
};

// "DATABASE", " v" and the version when there is one, then " · n MODELS" (C locale digits).
std::string CatalogueHeaderText(const std::string& version, Int32 modelCount);

// 1011: one chip per query clause; a click on a chip posts RemoveChip with its token index.
class FilterChipsArea : public SearchPanelArea {
 public:
  // 320 x (font-4 height + 12); font 4 becomes current.
  Bool GetMinSize(Int32& w, Int32& h) override;
  // The chips left to right while each ends at w - 2 or earlier, then "+n more" for the rest; the
  // empty text when there are none.
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;

  std::vector<vellum_core::QueryChip> chips;
};

// 1012: the Results and Compare tabs with their counts; a click posts SelectTab.
class ResultTabsArea : public SearchPanelArea {
 public:
  // 480 x (font-4 height + 16); font 4 becomes current.
  Bool GetMinSize(Int32& w, Int32& h) override;
  // The two tabs from the left, the selected one open into the page below, and the AccentBlue
  // baseline beside it (6 pixels short of either end).
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;

  Int32 selectedTab = 0;  // 0 Results, 1 Compare
  Int32 resultCount = 0;
  Int32 pinnedCount = 0;
};

// 1013: the grouping levels as removable chips in order, then "Add level" when it fits.
class GroupByBarArea : public SearchPanelArea {
 public:
  // 320 x (font-4 height + 14); font 4 becomes current.
  Bool GetMinSize(Int32& w, Int32& h) override;
  // "GROUP BY", the level chips that fit (the rest are not shown) or "Flat list", the "Add level"
  // chip, and the outline's sides with the top-right corner.
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;

  std::vector<std::string> levelLabels;
};

// Column geometry of the results tree, computed at each draw (content pixels, before scrolling).
struct ResultsTreeLayout {
  Int32 marginLeft = 0, pinWidth = 0, gap = 0, marginRight = 0, modelX = 0, modelWidth = 0, contentWidth = 0;
  std::vector<Int32> columnX, columnWidth;
};

// 1015: the grouped result list with its column header; scrolls both ways, the pin column and the
// model name staying in place.
class ResultsTreeArea : public SearchPanelArea {
 public:
  // 320 x 220.
  Bool GetMinSize(Int32& w, Int32& h) override;
  // Background, the rows that show below the header, the header over them, the thumbs, the guide
  // line and the outline's left and bottom edges with the bottom-left corner.
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
  // A left press within 4 pixels of a column boundary in the header drags that column's width (a
  // double click asks for the automatic width) and posts SetColumnWidth; the rest goes to the base.
  Bool InputEvent(const BaseContainer& msg) override;
  // The horizontal-arrow cursor over a column boundary of the header; the host's default elsewhere.
  Int32 Message(const BaseContainer& msg, BaseContainer& result) override;

  // The column geometry for the current rows, columns and fonts; sets stickyEnd. Widths and
  // positions are summed in 64 bits and limited before they are stored.
  ResultsTreeLayout LayoutColumns();
  // The label with " ↑" or " ↓" when id is the sort column.
  std::string ColumnTitle(const std::string& label, Int32 id) const;
  void DrawColumnHeader(Int32 width, Int32 shift);
  void DrawGroupRow(const vellum_core::ResultTreeRow& row, Int32 width, Int32 y, Int32 height);
  void DrawModelRow(const vellum_core::ResultTreeRow& row, Int32 width, Int32 shift, Int32 y, Int32 height,
                    Int32 fh4);
  void DrawPinDot(Int32 centreX, Int32 centreY, Bool pinned);
  // The index of the column whose boundary lies within 4 pixels of local x (header only, right of
  // stickyEnd), or -1.
  Int32 BoundaryAt(Int32 x, Int32 y) const;
  // The modal boundary drag from (x, y): the width never below minColumnWidth; returns it.
  Int32 DragColumnEdge(Int32 column, Int32 x, Int32 y);
  // Posts SetColumnWidth with the column index and the width (0 = automatic).
  void PostColumnWidth(Int32 column, Int32 width);

  std::vector<vellum_core::ResultTreeRow> rows;
  std::vector<vellum_core::ResultColumn> columns;
  std::string longestName;
  Int32 extraWidth = 0;  // 14 per grouping level, not scaled
  Int32 sortId = 3;      // SpecRowId of the sort column, 0 for the model name
  Bool sortAscending = false;
  ResultsTreeLayout layout;
  Int32 headerHeight = 20;
  Int32 minColumnWidth = 40;
  Int32 stickyEnd = 0;
  Int32 draggedColumn = -99;  // -99 when no boundary drag runs
  Int32 draggedWidth = 0;
};

// 1016: the data-sheet caption band over the sheet and the lens list; no regions.
class SheetTitleArea : public SearchPanelArea {
 public:
  // 320/7 dw x (font-4 height + 13).
  Bool GetMinSize(Int32& w, Int32& h) override;
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
};

// 1017: the data sheet of the selected model, label over value, with a grip on either edge that
// drags the sheet's width. No regions: clicks on the lines do nothing.
class SpecSheetArea : public SearchPanelArea {
 public:
  // widthOverride when above 0, else 212/7 dw; 200 high.
  Bool GetMinSize(Int32& w, Int32& h) override;
  // The lines that show (or the two hints without lines), the thumb, both grips, the guide line
  // and the AccentBlue bottom row.
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
  // A left press within gripWidth of either edge drags that edge; the rest goes to the base.
  Bool InputEvent(const BaseContainer& msg) override;
  // The horizontal-arrow cursor over either grip; the host's default elsewhere.
  Int32 Message(const BaseContainer& msg, BaseContainer& result) override;
  // The modal drag of an edge (0 left, 1 right) from (x, y): posts SheetResizeMove for every new
  // width (never below 120/7 dw) and SheetResizeEnd with the last one.
  void DragEdge(Int32 edge, Int32 x, Int32 y);
  void PostResize(Int32 action, Int32 edge, Int32 width);
  // A HeaderText line 32/7 dw long centred on the view's middle.
  void DrawGrip(Int32 x);

  std::vector<vellum_core::SpecSheetLine> lines;
  Int32 widthOverride = 0;  // 0 = the default width
  Int32 gripWidth = 5;      // 4/7 dw from the first draw on
};

// 1018: the lenses of the selected model with their throw bars on the model's range; a click posts
// SelectLens with the lens id.
class LensListArea : public SearchPanelArea {
 public:
  // widthOverride when at least 1, else 340/7 dw (470/7 dw with the luminosity-loss preference);
  // 200 high.
  Bool GetMinSize(Int32& w, Int32& h) override;
  // The rows that show below the fixed title and column header, the hint, the header, the thumb,
  // the guide line and the outline's right and bottom edges with the bottom-right corner.
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;

  // barX, barWidth, rangeRight, lossX and lossWidth for a list this wide (summed in 64 bits, then
  // limited); the current font is kept.
  void LayoutColumns(Int32 listWidth);
  void DrawRow(const vellum_core::LensRow& row, size_t index, Int32 listWidth, Int32 y, Int32 rh, Int32 fh4);
  void DrawHeader(Int32 listWidth, Int32 rh, Int32 fh7, Int32 fh4);
  void DrawLossCell(const vellum_core::LensRow& row, Int32 textY, const Vector& rowColour);
  // The track, then the lens's part of the range (at least 2 pixels); the ends are placed in
  // 0..width before they become pixels, so a NaN or huge range stays well defined. Drawn on `area`
  // (the compare table draws the same bar).
  static void DrawThrowBar(GeUserArea& area, Int32 x, Int32 y, Int32 width, Int32 height, Float rangeMin,
                           Float rangeMax, Float lensMin, Float lensMax, const Vector& track, const Vector& outline,
                           const Vector& range);

  std::vector<vellum_core::LensRow> rows;
  Float rangeMin = 0, rangeMax = 1;
  std::string rangeText = "-";
  Int32 barX = 0, barWidth = 0;
  Int32 rangeRight = 0;
  Int32 lossX = 0, lossWidth = 0;
  Int32 widthOverride = 0;  // 0 = the default width
};

// "%.1f %" of a luminosity loss in the C locale; "-" when not finite, whole from 1e15 on.
std::string FormatLossPercent(Float value);

// 1019: the compare caption and the "Differences only" chip (posts DifferencesOnly).
class CompareBarArea : public SearchPanelArea {
 public:
  // 320 x (font-4 height + 14); font 4 becomes current.
  Bool GetMinSize(Int32& w, Int32& h) override;
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;

  Bool differencesOnly = false;
};

// 1020: the pinned models side by side under a frozen header row and label column; a header's cross
// posts Unpin with the model id.
class CompareTableArea : public SearchPanelArea {
 public:
  // 420 x 200.
  Bool GetMinSize(Int32& w, Int32& h) override;
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
  // Replaces the lists, clamps the scroll offsets with the last draw's content size and redraws.
  void SetData(std::vector<vellum_core::CompareColumn> newColumns, std::vector<vellum_core::CompareRow> newRows);
  // One cell with font 4 current: the throw bar and its range, "N.C", or the value (BEST first).
  void DrawCell(const vellum_core::CompareCell& cell, Int32 x, Int32 y, Int32 columnWidth, Int32 rowHeight, Int32 fh4,
                Int32 fh7);

  std::vector<vellum_core::CompareColumn> columns;
  std::vector<vellum_core::CompareRow> rows;
};

}  // namespace cinema
