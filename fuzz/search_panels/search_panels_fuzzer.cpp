// Fuzz target: one of the search dialog's ten panels, chosen by the first byte, is given data built
// from the bytes (texts of any bytes up to 5,000 long, widths and counts of any Int32 value, ranges
// and losses of any double, NaN and 1e300 included, rows and columns from 0 to 4,000), mounted at a
// size of 0 to 4,000 pixels each way and painted, then gets mouse input built from the bytes: wheel turns, clicks, double and right clicks, drags and
// cursor queries, each followed by a repaint. Every action the panel posts must be one of the
// panels' actions with a value it drew a place for in the paint before the input.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cinema/gui_input.h"
#include "fuzz_field_reader.h"
#include "host_control.h"
#include "ui/search/search_panels.h"

using namespace cinema;

namespace {

struct Post {
  Int32 action = 0, value = 0;
  bool hasValue2 = false;
  Int32 value2 = 0;
};

// A dialog hosting one panel under its gadget id and keeping every action it posts.
class HostDialog : public GeDialog {
 public:
  HostDialog(GeUserArea& area, Int32 id) : area_(area), id_(id) {}
  Bool CreateLayout() override {
    AddUserArea(id_, BFH_SCALEFIT | BFV_SCALEFIT, 0, 0);
    AttachUserArea(area_, id_);
    return true;
  }
  Bool Command(Int32 id, const BaseContainer& msg) override {
    if (id != id_) std::abort();
    Post p;
    p.action = msg.GetInt32(kSearchActionKey);
    p.value = msg.GetInt32(kSearchValueKey);
    p.hasValue2 = msg.FindIndex(kSearchValue2Key) >= 0;
    p.value2 = msg.GetInt32(kSearchValue2Key);
    posts.push_back(p);
    return true;
  }
  std::vector<Post> posts;

 private:
  GeUserArea& area_;
  Int32 id_;
};

// A text of up to 300 bytes of any value (invalid UTF-8 included), or a long one of 5,000 bytes.
std::string TakeText(FieldReader& in) {
  const uint8_t length = in.Take<uint8_t>();
  if (length == 255) return std::string(5000, static_cast<char>('A' + in.Take<uint8_t>() % 26));
  return in.Text(length % 64 == 63 ? 300 : length % 64);
}

// A count of 0 to `most`, now and then the most.
size_t TakeCount(FieldReader& in, size_t most) {
  const uint8_t n = in.Take<uint8_t>();
  return n == 255 ? most : n % 12;
}

// An Int32 that is often small, sometimes anything (up to 2^31 - 1 and negative).
Int32 TakeNumber(FieldReader& in) {
  const uint8_t kind = in.Take<uint8_t>();
  const Int32 any = in.Take<Int32>();
  return kind % 4 == 0 ? any : static_cast<Int32>(kind) - 8;
}

void FillHeader(FieldReader& in, SearchHeaderArea& panel) {
  panel.modelCount = TakeNumber(in);
  panel.catalogueVersion = TakeText(in);
}

void FillChips(FieldReader& in, FilterChipsArea& panel) {
  const size_t n = TakeCount(in, 4000);
  for (size_t i = 0; i < n; ++i) {
    vellum_core::QueryChip chip;
    chip.text = TakeText(in);
    chip.tokenIndex = TakeNumber(in);
    chip.field = in.Take<uint8_t>() & 1;
    panel.chips.push_back(chip);
  }
}

void FillTabs(FieldReader& in, ResultTabsArea& panel) {
  panel.selectedTab = TakeNumber(in);
  panel.resultCount = TakeNumber(in);
  panel.pinnedCount = TakeNumber(in);
}

void FillGroupBy(FieldReader& in, GroupByBarArea& panel) {
  const size_t n = TakeCount(in, 4000);
  for (size_t i = 0; i < n; ++i) panel.levelLabels.push_back(TakeText(in));
}

void FillTree(FieldReader& in, ResultsTreeArea& panel) {
  const size_t columns = TakeCount(in, 4000);
  for (size_t i = 0; i < columns; ++i) {
    vellum_core::ResultColumn column;
    column.id = TakeNumber(in);
    column.label = TakeText(in);
    column.widest = TakeText(in);
    column.numeric = in.Take<uint8_t>() & 1;
    column.width = TakeNumber(in);
    panel.columns.push_back(column);
  }
  const size_t rows = TakeCount(in, 4000);
  for (size_t i = 0; i < rows; ++i) {
    vellum_core::ResultTreeRow row;
    const uint8_t flags = in.Take<uint8_t>();
    row.kind = flags & 1 ? vellum_core::ResultRowKind::Group : vellum_core::ResultRowKind::Model;
    row.collapsed = flags & 2;
    row.pinned = flags & 4;
    row.selected = flags & 8;
    row.level = TakeNumber(in);
    row.pathIndex = TakeNumber(in);
    row.memberCount = TakeNumber(in);
    row.modelId = TakeNumber(in);
    row.indent = TakeNumber(in);
    if (row.kind == vellum_core::ResultRowKind::Group) {
      row.key = TakeText(in);
    } else {
      row.name = TakeText(in);
      const size_t cells = TakeCount(in, 20);
      for (size_t c = 0; c < cells; ++c) row.cells.push_back(TakeText(in));
    }
    // The long lists repeat the last row rather than read thousands of them.
    panel.rows.push_back(row);
    if (rows > 12 && i == 11) {
      panel.rows.resize(rows, row);
      break;
    }
  }
  panel.longestName = TakeText(in);
  panel.extraWidth = TakeNumber(in);
  panel.sortId = TakeNumber(in);
  panel.sortAscending = in.Take<uint8_t>() & 1;
}

// A double that is often ordinary, sometimes any bits (NaN, infinities, 1e300).
double TakeReal(FieldReader& in) {
  const uint8_t kind = in.Take<uint8_t>();
  const double any = in.Take<double>();
  switch (kind % 4) {
    case 0: return any;
    case 1: return kind % 8 == 1 ? 1e300 : std::nan("");
    default: return kind / 50.0;
  }
}

void FillSheet(FieldReader& in, SpecSheetArea& panel) {
  const size_t n = TakeCount(in, 4000);
  for (size_t i = 0; i < n; ++i) {
    vellum_core::SpecSheetLine line;
    line.label = TakeText(in);
    line.value = TakeText(in);
    line.unit = TakeText(in);
    line.missing = in.Take<uint8_t>() & 1;
    panel.lines.push_back(line);
  }
  panel.widthOverride = TakeNumber(in);
}

void FillLensList(FieldReader& in, LensListArea& panel) {
  const size_t n = TakeCount(in, 4000);
  for (size_t i = 0; i < n; ++i) {
    vellum_core::LensRow row;
    row.lensId = TakeNumber(in);
    row.name = TakeText(in);
    row.type = TakeText(in);
    row.throwText = TakeText(in);
    row.apertureText = TakeText(in);
    const uint8_t flags = in.Take<uint8_t>();
    row.isDefault = flags & 1;
    row.selected = flags & 2;
    row.throwMin = TakeReal(in);
    row.throwMax = TakeReal(in);
    row.lossWide = TakeReal(in);
    row.lossTele = TakeReal(in);
    panel.rows.push_back(row);
  }
  panel.rangeMin = TakeReal(in);
  panel.rangeMax = TakeReal(in);
  panel.rangeText = TakeText(in);
  panel.widthOverride = TakeNumber(in);
}

void FillCompare(FieldReader& in, CompareBarArea& bar, CompareTableArea& table) {
  bar.differencesOnly = in.Take<uint8_t>() & 1;
  std::vector<vellum_core::CompareColumn> columns(TakeCount(in, 4000));
  for (vellum_core::CompareColumn& column : columns) {
    column.modelId = TakeNumber(in);
    column.name = TakeText(in);
    column.brand = TakeText(in);
    column.selected = in.Take<uint8_t>() & 1;
  }
  std::vector<vellum_core::CompareRow> rows(TakeCount(in, 4000));
  for (vellum_core::CompareRow& row : rows) {
    row.label = TakeText(in);
    row.note = TakeText(in);
    row.tall = in.Take<uint8_t>() & 1;
    // As many cells as columns, or a count of its own (fewer or more).
    const size_t cells = in.Take<uint8_t>() & 1 ? columns.size() : TakeCount(in, 20);
    for (size_t c = 0; c < cells && c < 40; ++c) {
      vellum_core::CompareCell cell;
      cell.text = TakeText(in);
      cell.unit = TakeText(in);
      cell.rangeText = TakeText(in);
      const uint8_t flags = in.Take<uint8_t>();
      cell.best = flags & 1;
      cell.missing = flags & 2;
      cell.hasBar = flags & 4;
      cell.scaleMin = TakeReal(in);
      cell.scaleMax = TakeReal(in);
      cell.rangeMin = TakeReal(in);
      cell.rangeMax = TakeReal(in);
      row.cells.push_back(cell);
    }
  }
  table.SetData(std::move(columns), std::move(rows));
}

// Whether a post is an action with a value the panel drew a place for in its last paint.
bool Drawn(const SearchPanelArea& panel, const std::vector<SearchHitRegion>& regions, Int32 columnCount,
           Int32 digitWidth, const Post& post) {
  if (post.action < kActionRemoveChip || post.action > kActionReset) return false;
  if (post.action == kActionSheetResizeMove || post.action == kActionSheetResizeEnd) {
    return dynamic_cast<const SpecSheetArea*>(&panel) && post.hasValue2 && (post.value == 0 || post.value == 1) &&
           post.value2 >= SearchSevenths(120, digitWidth);
  }
  if (post.action == kActionSetColumnWidth) {
    const auto* tree = dynamic_cast<const ResultsTreeArea*>(&panel);
    return tree && post.hasValue2 && post.value >= 0 && post.value < columnCount &&
           (post.value2 == 0 || post.value2 >= tree->minColumnWidth);
  }
  for (const SearchHitRegion& region : regions) {
    if (region.action == post.action && region.value == post.value) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cinema_test::Host::Reset();
  cinema_test::Fonts::SetMode(cinema_test::FontMode::FixedMetrics);
  FieldReader in(data, size);
  const uint8_t pick = in.Take<uint8_t>();
  const Int32 advance = 1 + pick / 16;
  cinema_test::Fonts::SetFixedAdvance(advance);

  SearchHeaderArea header;
  FilterChipsArea chips;
  ResultTabsArea tabs;
  GroupByBarArea groupBy;
  ResultsTreeArea tree;
  SheetTitleArea sheetTitle;
  SpecSheetArea sheet;
  LensListArea lensList;
  CompareBarArea compareBar;
  CompareTableArea compareTable;
  SearchPanelArea* panel = nullptr;
  Int32 id = 0;
  switch (pick % 10) {
    case 0: FillHeader(in, header), panel = &header, id = kSearchHeaderId; break;
    case 1: FillChips(in, chips), panel = &chips, id = kSearchChipsId; break;
    case 2: FillTabs(in, tabs), panel = &tabs, id = kSearchTabsId; break;
    case 3: FillGroupBy(in, groupBy), panel = &groupBy, id = kSearchGroupById; break;
    case 4: FillTree(in, tree), panel = &tree, id = kSearchResultsId; break;
    case 5: panel = &sheetTitle, id = kSearchSheetTitleId; break;
    case 6: FillSheet(in, sheet), panel = &sheet, id = kSearchSheetId; break;
    case 7: FillLensList(in, lensList), panel = &lensList, id = kSearchLensListId; break;
    case 8: FillCompare(in, compareBar, compareTable), panel = &compareBar, id = kSearchCompareBarId; break;
    default: FillCompare(in, compareBar, compareTable), panel = &compareTable, id = kSearchCompareTableId; break;
  }
  const Int32 columnCount = static_cast<Int32>(tree.columns.size());
  panel->scrollX = TakeNumber(in);
  panel->scrollY = TakeNumber(in);

  HostDialog dialog(*panel, id);
  if (!dialog.Open(DLG_TYPE_ASYNC, 1068744, -1, -1, 400, 300)) std::abort();
  panel->gadgetId = id;
  const Int32 w = in.Take<uint16_t>() % 4001, h = in.Take<uint16_t>() % 4001;
  cinema_test::UserAreas::SetSize(*panel, w, h);
  cinema_test::UserAreaHost::SetRecordOnly(true);
  cinema_test::UserAreas::Paint(*panel);

  for (int event = 0; event < 16; ++event) {
    const uint8_t kind = in.Take<uint8_t>();
    if (kind == 0) break;
    const Int32 x = in.Take<int16_t>() % 4100, y = in.Take<int16_t>() % 4100;
    const std::vector<SearchHitRegion> regions = panel->hitRegions;
    dialog.posts.clear();
    switch (kind % 6) {
      case 0: cinema_test::Dialogs::Wheel(dialog, id, x, y, in.Take<Int32>()); break;
      case 1: cinema_test::Dialogs::WheelNotches(dialog, id, x, y, in.Take<double>(), in.Take<Int32>()); break;
      case 2: {
        cinema_test::AreaClickOptions options;
        options.doubleClick = kind & 8;
        options.right = kind & 16;
        cinema_test::Dialogs::ClickArea(dialog, id, x, y, options);
        break;
      }
      case 3: {
        std::vector<cinema_test::DragStep> steps;
        for (int s = 0; s < 3; ++s) steps.push_back({in.Take<int16_t>() % 4100, in.Take<int16_t>() % 4100, 16});
        cinema_test::ClickOptions options;
        options.doubleClick = kind & 8;
        cinema_test::Events::Drag(*panel, x, y, steps, options);
        break;
      }
      default: {
        Int32 cursor = 0;
        cinema_test::UserAreaHost::CursorInfo(*panel, x, y, &cursor);
        break;
      }
    }
    for (const Post& post : dialog.posts) {
      if (!Drawn(*panel, regions, columnCount, advance < 2 ? 1 : advance, post)) std::abort();
    }
    cinema_test::UserAreas::Paint(*panel);
  }
  dialog.Close();
  cinema_test::Host::Reset();
  return 0;
}
