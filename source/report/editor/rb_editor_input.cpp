// The editor's pointer input: hover, wheel, presses and drags on the regions of the last paint, the
// actions of the clicked regions on the bound report and the block-option menus. Every change is
// reported to the editor's host; nothing here paints.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "cinema/data.h"
#include "report/editor/rb_editor.h"
#include "report/model/report_document.h"

namespace cinema {

namespace {

// Turns pointer events into edits of the bound report and of the editor's own view state.
// MouseDown finds the region under the pointer and starts a text edit or a scroll drag, opens a
// menu through OptionMenu or passes the region to DoAction. Where those two alter the report, they
// then give the host a block id, or -1 when no single block is meant. Drag and EndDrag carry on
// what MouseDown began, linked to it by dragMode. Regions are searched in `hits`, where a later
// entry lies above an earlier one.
constexpr Int32 kFirstMenuId = 900000;
// The host shows an entry whose label ends in this mark ticked.
constexpr const char* kTickMark = "&c&";

// Limits to 0..high; a negative high gives 0. NaN passes through both comparisons, so callers must
// keep it out.
double Clamp(double value, double high) { return std::max(std::min(value, high), 0.0); }

// The pointer reaches into report.sections and is valid only until that vector changes. On a miss
// `index` keeps its old value.
RbSection* FindSection(RbReport& report, int id, size_t* index) {
  for (size_t i = 0; i < report.sections.size(); ++i) {
    if (report.sections[i].id != id) continue;
    if (index) *index = i;
    return &report.sections[i];
  }
  return nullptr;
}

// Toggles bit i of a per-frame bit vector, growing it with false bits to reach it.
void ToggleBit(std::vector<bool>& bits, int i) {
  // A negative i would become a huge size here, so the caller has to refuse it first. Bit 3 of an
  // empty vector grows it to four bits and sets the last.
  const auto at = static_cast<size_t>(i);
  if (bits.size() < at + 1) bits.resize(at + 1, false);
  bits[at] = !bits[at];
}

// The scroll bar of view v: range R, thumb length L, free track F and the thumb's top.
struct RbScrollBar {
  double range, length, track, top;
};

// With a view of 600 and content of 2400, the range is 1800, the thumb 150 (unless U(26) is
// larger) and the track 450; scroll 900 puts the thumb 225 below viewTop. The lower limits of 1
// prevent division by zero when the content fits the view.
RbScrollBar ScrollBarOf(const RbEditor& editor, int v) {
  RbScrollBar bar{};
  bar.range = editor.contentHeight[v] - editor.viewHeight;
  bar.length = std::max(editor.viewHeight * editor.viewHeight / std::max(editor.contentHeight[v], 1.0), editor.U(26));
  bar.track = std::max(editor.viewHeight - bar.length, 1.0);
  bar.top = editor.viewTop + editor.scroll[v] / std::max(bar.range, 1.0) * bar.track;
  return bar;
}

// Whether the region's visible part (its rectangle cut by its clip) holds the point.
bool Contains(const RbHitRegion& region, double x, double y) {
  // Left and top edges count, right and bottom ones do not, so a point on the border of two
  // adjoining regions hits just one. A region clipped away entirely holds no point.
  return std::max(region.x, region.clipLeft) <= x && x < std::min(region.x + region.w, region.clipRight) &&
         std::max(region.y, region.clipTop) <= y && y < std::min(region.y + region.h, region.clipBottom);
}

}  // namespace

// Returns an index into `hits`, or -1. With enabledActions the search looks through other regions
// to an enabled action below them; without it the topmost region wins even if disabled, and so
// shields what it covers.
int RbTopmostRegion(const std::vector<RbHitRegion>& hits, double x, double y, bool enabledActions) {
  for (size_t i = hits.size(); i-- > 0;) {
    const RbHitRegion& region = hits[i];
    if (enabledActions && (region.type != kRbHitAction || region.disabled)) continue;
    if (Contains(region, x, y)) return static_cast<int>(i);
  }
  return -1;
}

bool RbEditor::Hover(double x, double y) {
  mouseX = x;
  mouseY = y;
  const int index = RbTopmostRegion(hits, x, y, true);
  // The values that stand for hovering over nothing.
  int now[5] = {0, 0, 0, -1, 0};
  if (index >= 0) {
    const RbHitRegion& region = hits[static_cast<size_t>(index)];
    now[0] = region.kind;
    now[1] = region.section;
    now[2] = region.block;
    now[3] = region.value;
    now[4] = region.arg;
  }
  hoverIndex = index;
  // Compares what the region means, not its index: a repaint may renumber the regions while the
  // pointer is still over the same control.
  const bool changed = now[0] != hoverKind || now[1] != hoverSection || now[2] != hoverBlock ||
                       now[3] != hoverValue || now[4] != hoverArg;
  hoverKind = now[0];
  hoverSection = now[1];
  hoverBlock = now[2];
  hoverValue = now[3];
  hoverArg = now[4];
  return changed;
}

// Positive notches move towards the top: at scroll 100 with U(48) equal to 48, one notch gives 52
// and three stop at 0. The result is false when the view was already at its end.
bool RbEditor::Wheel(double, double, double notches) {
  const int v = mode == 1 ? 1 : 0;
  if (!std::isfinite(notches)) return false;
  const double before = scroll[v];
  scroll[v] = Clamp(scroll[v] - U(48) * notches, std::max(contentHeight[v] - viewHeight, 0.0));
  return scroll[v] != before;
}

// Returns true exactly when a drag has begun and dragMode is set; clicks that act at once return
// false.
bool RbEditor::MouseDown(double x, double y, bool doubleClick) {
  const int index = RbTopmostRegion(hits, x, y, false);
  // A copy: the host may repaint (and rebuild the regions) while a menu is open.
  const RbHitRegion region = index >= 0 ? hits[static_cast<size_t>(index)] : RbHitRegion();
  const bool sameField = index >= 0 && region.type == kRbHitTextField && editKey.field != 0 && region.key == editKey;
  // An open edit ends before the press takes effect, also when the press hits nothing or a
  // disabled region. A press in the field being edited keeps the edit and only moves the caret.
  if (editKey.field != 0 && !sameField) EndEdit();
  if (index < 0 || region.disabled) return false;

  switch (region.type) {
    case kRbHitAction:
      DoAction(region);
      return false;
    case kRbHitTextField: {
      if (!sameField) BeginEdit(region);
      caret = anchor = CaretIndexAt(x, y);
      const std::string* text = FieldText(editKey);
      if (doubleClick && text) {
        // Double-click selects the run between spaces or newlines: in "ab cd" with the caret at 4,
        // start goes back to 3 and end on to 5. Between two spaces the selection stays empty.
        const auto breaks = [](char c) { return c == ' ' || c == '\n'; };
        size_t start = std::min(caret, text->size());
        size_t end = start;
        while (start > 0 && !breaks((*text)[start - 1])) --start;
        while (end < text->size() && !breaks((*text)[end])) ++end;
        anchor = start;
        caret = end;
      }
      caretVisible = true;
      dragMode = 1;
      return true;
    }
    case kRbHitOption:
      OptionMenu(region);
      return false;
    case kRbHitEditScroll:
    case kRbHitPageScroll: {
      const int v = region.type == kRbHitEditScroll ? 0 : 1;
      RbScrollBar bar = ScrollBarOf(*this, v);
      // A press beside the thumb centres it on the pointer. With range 1800, thumb 150 and track
      // 450, a press 300 below viewTop scrolls to 1800 * (300 - 75) / 450 = 900. The bar is then
      // computed again, because dragOffset must be measured from the thumb's new top.
      if (y < bar.top || y >= bar.top + bar.length) {
        scroll[v] = Clamp(bar.range * (y - viewTop - bar.length / 2) / bar.track, std::max(bar.range, 0.0));
        bar = ScrollBarOf(*this, v);
      }
      dragOffset = y - bar.top;
      // Modes 2 and 3 are the view index plus 2, which Drag subtracts again.
      dragMode = v == 0 ? 2 : 3;
      return true;
    }
    default:
      DoAction(region);
      return false;
  }
}

bool RbEditor::Drag(double x, double y) {
  if (dragMode == 1) {
    // The edit may have ended since the press, leaving no text to select in.
    if (editKey.field == 0) return false;
    const size_t at = CaretIndexAt(x, y);
    const bool moved = at != caret;
    // Only the caret moves; the anchor stays where MouseDown put it, so the selection spans the
    // two.
    caret = at;
    return moved;
  }
  if (dragMode == 2 || dragMode == 3) {
    const int v = dragMode - 2;
    const RbScrollBar bar = ScrollBarOf(*this, v);
    const double before = scroll[v];
    // The inverse of ScrollBarOf: y - dragOffset is the wanted thumb top, turned back into a
    // scroll position.
    scroll[v] = Clamp(bar.range * (y - dragOffset - viewTop) / bar.track, std::max(bar.range, 0.0));
    return scroll[v] != before;
  }
  return false;
}

void RbEditor::EndDrag() { dragMode = 0; }

// The first switch handles kinds that need no existing block or look it up themselves, and
// returns; the others go on to the block lookup below. Cases there that end in break report the
// block's id, while those that return report for themselves or not at all.
void RbEditor::DoAction(const RbHitRegion& region) {
  if (!report || !scene) return;
  const auto changed = [this](int id) {
    if (host) host->Changed(id);
  };
  const auto command = [this](int kind, int blockId) {
    if (host) host->Command(kind, blockId);
  };
  RbSection* section = nullptr;
  int index = 0;
  RbBlock* block = nullptr;
  switch (region.kind) {
    case kRbKindDemo:
    case kRbKindReload:
    case kRbKindRenderAll:
    case kRbKindExport:
      // The command number is the distance from kRbKindDemo, so the order of these kinds matters
      // to the host.
      command(region.kind - kRbKindDemo, 0);
      return;
    case kRbKindRenderBlock:
      if (FindBlock(region.block, nullptr, nullptr)) command(4, region.block);
      return;
    case kRbKindSectionUp:
    case kRbKindSectionDown: {
      size_t at = 0;
      if (!FindSection(*report, region.section, &at)) return;
      const bool up = region.kind == kRbKindSectionUp;
      // The first section cannot go up nor the last one down.
      if (up ? at == 0 : at + 1 >= report->sections.size()) return;
      std::swap(report->sections[at], report->sections[up ? at - 1 : at + 1]);
      changed(-1);
      return;
    }
    case kRbKindSectionRemove: {
      size_t at = 0;
      section = FindSection(*report, region.section, &at);
      if (!section) return;
      // The ids are collected first, since erasing the section destroys its blocks. The host hears
      // of each removed block, then of the changed structure.
      std::vector<int> ids;
      for (const RbBlock& b : section->blocks) ids.push_back(b.id);
      report->sections.erase(report->sections.begin() + static_cast<std::ptrdiff_t>(at));
      for (int id : ids) changed(id);
      changed(-1);
      return;
    }
    case kRbKindSectionBreak:
      section = FindSection(*report, region.section, nullptr);
      if (!section) return;
      section->newPage = !section->newPage;
      changed(-1);
      return;
    case kRbKindAddText:
    case kRbKindAddRender:
    case kRbKindAddTable:
    case kRbKindAddAllViews: {
      section = FindSection(*report, region.section, nullptr);
      if (!section) return;
      // The block kind is the distance from kRbKindAddText, so both enumerations must keep the
      // same order.
      RbBlock made = MakeReportBlock(*report, region.kind - kRbKindAddText);
      const int id = made.id;
      // The new block goes in front of region.block; with 0, or an id no longer in the section, it
      // goes to the end.
      auto at = section->blocks.end();
      if (region.block != 0)
        at = std::find_if(section->blocks.begin(), section->blocks.end(),
                          [&](const RbBlock& b) { return b.id == region.block; });
      section->blocks.insert(at, std::move(made));
      selectedBlock = id;
      changed(-1);
      return;
    }
    case kRbKindAddSection: {
      RbSection added;
      added.id = report->nextId++;
      added.title = "New section";
      // Bit 1 of arg asks for a new page and bit 0 for the front of the report: 3 means both, 0 a
      // section at the end without a page break.
      added.newPage = (region.arg & 2) != 0;
      added.blocks.push_back(MakeReportBlock(*report, kRbBlockText));
      const auto at = (region.arg & 1) != 0 ? report->sections.begin() : report->sections.end();
      report->sections.insert(at, std::move(added));
      changed(-1);
      return;
    }
    case kRbKindModeEdit:
      mode = 0;
      return;
    case kRbKindModePages:
      EndEdit();
      mode = 1;
      selectedBlock = 0;
      return;
    case kRbKindHeaderAdd:
    case kRbKindHeaderRemove:
      EndEdit();
      report->showHeader = region.kind == kRbKindHeaderAdd;
      changed(-1);
      return;
    case kRbKindQuality:
    case kRbKindRatio:
    case kRbKindCamera:
    case kRbKindViewColumns:
    case kRbKindSource:
      OptionMenu(region);
      return;
    default:
      break;
  }

  // The remaining kinds act on the region's block.
  block = FindBlock(region.block, &section, &index);
  if (!block) return;
  switch (region.kind) {
    case kRbKindBlockRemove:
      section->blocks.erase(section->blocks.begin() + index);
      changed(region.block);
      return;
    case kRbKindBlockSelect:
      // A second click deselects. Selection belongs to the editor, not the report, so the host is
      // not told.
      selectedBlock = selectedBlock == block->id ? 0 : block->id;
      return;
    case kRbKindBlockUp:
    case kRbKindBlockDown: {
      // Blocks move within their own section only; at either end nothing happens.
      const int other = region.kind == kRbKindBlockUp ? index - 1 : index + 1;
      if (other < 0 || other >= static_cast<int>(section->blocks.size())) return;
      std::swap(section->blocks[static_cast<size_t>(index)], section->blocks[static_cast<size_t>(other)]);
      changed(-1);
      return;
    }
    case kRbKindLayout:
      if (block->layout == region.arg) return;
      block->layout = region.arg;
      break;
    case kRbKindPattern:
    case kRbKindSolo:
      // Guards the unsigned conversion in ToggleBit.
      if (region.value < 0) return;
      ToggleBit(region.kind == kRbKindPattern ? block->patternBits : block->soloBits, region.value);
      break;
    case kRbKindAllPattern:
      block->patternOnAll = !block->patternOnAll;
      break;
    case kRbKindAllSolo:
      block->soloOnAll = !block->soloOnAll;
      break;
    case kRbKindExpandStacks:
      block->expandStacks = !block->expandStacks;
      break;
    case kRbKindFlagRange:
      block->flagRange = !block->flagRange;
      break;
    default:
      return;
  }
  changed(region.block);
}

// Builds the labels with the current choice ticked, waits for the host's menu, then looks up the
// block again and writes the choice.
void RbEditor::OptionMenu(const RbHitRegion& region) {
  if (!host || !report || !scene) return;
  const RbBlock* block = FindBlock(region.block, nullptr, nullptr);
  if (!block) return;
  std::vector<std::string> labels;
  int marked = -1;
  switch (region.kind) {
    case kRbKindQuality:
      for (int n = 0; n < 2; ++n) labels.push_back(QualityName(n));
      marked = block->quality;
      break;
    case kRbKindRatio:
      for (int n = 0; n < 4; ++n) labels.push_back(AspectName(n));
      marked = block->aspect;
      break;
    case kRbKindCamera: {
      // Regions are recorded only for frames that exist; a stale one shows no menu.
      if (region.value < 0 || region.value >= block->FrameCount(*scene)) return;
      const std::string current = block->FrameCamera(*scene, region.value);
      for (size_t n = 0; n < scene->cameras.size(); ++n) {
        labels.push_back(scene->cameras[n].menuLabel);
        if (marked < 0 && scene->cameras[n].id == current) marked = static_cast<int>(n);
      }
      break;
    }
    case kRbKindViewColumns:
      for (int n = 1; n <= 3; ++n) labels.push_back(std::to_string(n) + " per row");
      // Columns count from 1 and labels from 0; the assignment after the menu adds the 1 back.
      marked = block->columns - 1;
      break;
    case kRbKindSource:
      for (int n = 0; n < 5; ++n) labels.push_back(TableSourceName(n));
      marked = block->tableSource;
      break;
    default:
      return;
  }
  BaseContainer menu;
  for (size_t n = 0; n < labels.size(); ++n) {
    const bool current = static_cast<int>(n) == marked;
    // Ids run on from kFirstMenuId in label order, so 900002 is the third label and subtraction
    // recovers its index.
    menu.SetString(kFirstMenuId + static_cast<Int32>(n), String(current ? labels[n] + kTickMark : labels[n]));
  }
  // The region may lie in `hits`, which a repaint during the menu rebuilds: keep what is needed.
  const int kind = region.kind, frame = region.value, blockId = block->id;
  const int chosen = host->PopupMenu(menu);
  if (chosen < kFirstMenuId) return;
  const int n = chosen - kFirstMenuId;
  // An id beyond the labels is ignored, and picking the ticked entry changes nothing and reports
  // nothing.
  if (n >= static_cast<int>(labels.size()) || n == marked) return;
  // Found again: the report may have been touched while the menu was open.
  RbBlock* target = FindBlock(blockId, nullptr, nullptr);
  if (!target) return;
  int reported = blockId;
  switch (kind) {
    case kRbKindQuality: target->quality = n; break;
    case kRbKindRatio: target->aspect = n; break;
    case kRbKindCamera: {
      // Counted afresh, because the block may have lost frames while the menu was open.
      const int frames = target->FrameCount(*scene);
      if (frame >= frames || static_cast<size_t>(n) >= scene->cameras.size()) return;
      // Frames without an entry get "top" before the chosen one is written: setting frame 2 of 4
      // on an empty list leaves 0, 1 and 3 at "top".
      if (target->cameras.size() < static_cast<size_t>(frames)) target->cameras.resize(static_cast<size_t>(frames), "top");
      target->cameras[static_cast<size_t>(frame)] = scene->cameras[static_cast<size_t>(n)].id;
      break;
    }
    case kRbKindViewColumns: target->columns = n + 1; break;
    case kRbKindSource:
      target->tableSource = n;
      reported = -1;
      break;
    default: return;
  }
  host->Changed(reported);
}

}  // namespace cinema
