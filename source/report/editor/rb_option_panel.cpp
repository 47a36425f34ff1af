// The block option panel beside the paper: per block kind its drop-downs, check boxes and layout
// icons, and for rendered blocks the render button with the status line. Immediate-mode like the
// edit view: rebuilt on every paint from the block, the scene data and the render cache.
#include <string>

#include "report/editor/rb_editor.h"
#include "report/editor/rb_render_cache.h"
#include "report/layout/report_layout_presets.h"
#include "report/model/report_document.h"
#include "report/tables/report_tables.h"

namespace cinema {

namespace {

constexpr const char* kEllipsis = "\xE2\x80\xA6";  // U+2026
constexpr const char* kDash = "\xE2\x80\x94";      // U+2014
constexpr const char* kMiddleDot = "\xC2\xB7";     // U+00B7

// Whether the table holds a line for one machine of a stack and some other row. The rig table
// lists its machine lines under notes only; asking for a cell row as well would never offer its
// switch, and machine lines hidden under another source could not be shown again.
bool HasMachineLines(const RbTable& table) {
  bool other = false, detail = false;
  for (const RbTableRow& row : table.rows) {
    other = other || row.kind != kRbRowDetail;
    detail = detail || row.kind == kRbRowDetail;
  }
  return other && detail;
}

// The machine-lines answer of a panel's measuring pass, reused by its painting pass: the rig table
// of a large scene takes about a millisecond to build and the panel is painted on every repaint
// (hover, caret blink). Set only inside RbEditor::PaintOptionPanel; -1 while not known.
bool panelPasses = false;
int panelMachineLines = -1;

bool TableHasMachineLines(int source, const RbSceneData& scene) {
  if (panelPasses && panelMachineLines >= 0) return panelMachineLines == 1;
  RbTable table = BuildReportTable(source, scene);
  const bool lines = HasMachineLines(table);
  table.Clear();
  if (panelPasses) panelMachineLines = lines ? 1 : 0;
  return lines;
}

}  // namespace

void RbEditor::PaintOptionPanel(double x, double y, RbSection& section, RbBlock& block) {
  if (measuring || !canvas) return;
  const double left = x + U(10);
  const double top = y + U(8);
  panelPasses = true;
  panelMachineLines = -1;
  measuring = true;
  const double h = PaintBlockOptions(left, top, U(180), section, block);
  measuring = false;
  canvas->FillRect(x, y, U(200), h + U(16), palette.raised);
  canvas->StrokeRect(x, y, U(200), h + U(16), palette.border, 1);
  PaintBlockOptions(left, top, U(180), section, block);
  panelPasses = false;
  panelMachineLines = -1;
}

double RbEditor::PaintBlockOptions(double x, double y, double w, RbSection& section, RbBlock& block) {
  double t = y;
  t += PaintCaption(x, t, BlockKindName(block.kind).c_str(), palette.textSecondary) + U(4);

  const RbSceneData noScene;
  const RbSceneData& data = scene ? *scene : noScene;
  const bool busy = cache && cache->QueuedCount(block.id) > 0;
  const std::string status = cache ? cache->Status(block.id) : std::string();
  const int frames = block.FrameCount(data);
  const std::string quality = QualityName(block.quality);

  switch (block.kind) {
    case kRbBlockText:
      t += PaintWrapped(x, t, w, "Typed on the page.", 10, palette.textMuted);
      break;
    case kRbBlockRenderFrames: {
      PaintDropdown(x, t, w, quality.c_str(), kRbKindQuality, &block, 0);
      t += U(30);
      PaintDropdown(x, t, w, AspectName(block.aspect).c_str(), kRbKindRatio, &block, 0);
      t += U(24);
      std::string explanation;
      block.Aspect(data, &explanation);
      if (!explanation.empty()) {
        t += U(6);
        t += PaintWrapped(x, t, w, explanation.c_str(), 10, palette.textMuted);
      }
      t += U(6);
      t += PaintCaption(x, t, "Layout", palette.textMuted) + U(4);
      const std::vector<RbLayoutPreset>& presets = LayoutPresets();
      for (size_t j = 0; j < presets.size(); ++j)
        PaintLayoutIcon(x + static_cast<double>(j) * U(54), t, presets[j], block.layout == presets[j].id, &block);
      t += U(32);
      for (int i = 0; i < frames; ++i) {
        t += U(6);
        const std::string cam = block.FrameCamera(data, i);
        if (!measuring && canvas) {
          const double size = U(10);
          canvas->DrawText(x, canvas->Baseline(t, U(24), RbFontRole::UiBold, size), "FRAME " + std::to_string(i + 1),
                           RbFontRole::UiBold, size, palette.textMuted);
        }
        const RbCameraChoice* choice = data.FindCamera(cam);
        const std::string label = choice ? choice->menuLabel : std::string("Camera: missing");
        PaintDropdown(x + U(50), t, w - U(50), label.c_str(), kRbKindCamera, &block, i);
        t += U(24);
        if (cam.size() >= 5 && cam.compare(0, 5, "proj:") == 0) {
          t += U(4);
          t += PaintCheckbox(x + U(50), t, "Show test pattern", block.FramePattern(data, i), kRbKindPattern, &block, i);
          t += U(4);
          t += PaintCheckbox(x + U(50), t, "Only this projector", block.FrameSolo(data, i), kRbKindSolo, &block, i);
        }
      }
      PaintRenderStatus(t, x, w, busy, status, frames, section, block, block.quality);
      break;
    }
    case kRbBlockTable: {
      PaintDropdown(x, t, w, TableSourceName(block.tableSource).c_str(), kRbKindSource, &block, 0);
      t += U(30);
      // Built again on every paint: the scene may have changed since the last one.
      if (TableHasMachineLines(block.tableSource, data))
        t += PaintCheckbox(x, t, "Expand stacks", block.expandStacks, kRbKindExpandStacks, &block, 0) + U(6);
      t += PaintCheckbox(x, t, "Flag shifts out of lens range", block.flagRange, kRbKindFlagRange, &block, 0) + U(6);
      t += PaintWrapped(x, t, w, "Filled from the scene and the database.", 10, palette.textMuted);
      break;
    }
    case kRbBlockAllViews: {
      PaintDropdown(x, t, w, quality.c_str(), kRbKindQuality, &block, 0);
      t += U(30);
      PaintDropdown(x, t, w, (std::to_string(block.columns) + " per row").c_str(), kRbKindViewColumns, &block, 0);
      t += U(30);
      t += PaintCheckbox(x, t, "Test pattern on all", block.patternOnAll, kRbKindAllPattern, &block, 0) + U(6);
      t += PaintCheckbox(x, t, "Only the viewed projector", block.soloOnAll, kRbKindAllSolo, &block, 0) + U(6);
      const std::string hint = std::string("One frame per image ") + kDash + " a rig counts once (" +
                               std::to_string(data.projectors.size()) + ").";
      t += PaintWrapped(x, t, w, hint.c_str(), 10, palette.textMuted);
      PaintRenderStatus(t, x, w, busy, status, frames, section, block, block.quality);
      break;
    }
    default:
      break;
  }
  return t - y;
}

void RbEditor::PaintRenderStatus(double& y, double x, double w, bool busy, const std::string& status, int frames,
                                 RbSection& section, RbBlock& block, int quality) {
  y += U(6);
  const char* label = busy ? "Rendering\xE2\x80\xA6" : status.empty() ? "Create render" : "Re-render";
  if (!measuring && canvas) {
    const double width = canvas->TextWidth(label, RbFontRole::Ui, U(13)) + U(22);
    PaintButton(x, y, width, U(24), label, 13, true, busy || frames == 0, kRbKindRenderBlock, section.id, block.id,
                false, false);
  }
  y += U(28);
  const std::string name = QualityName(quality);
  std::string line;
  if (busy)
    line = "Rendering " + std::to_string(frames) + " frame" + (frames >= 2 ? "s" : "") + " (" + name + " preset)" +
           kEllipsis;
  else if (!status.empty())
    line = name + " render " + kMiddleDot + " " + status;
  else
    line = std::string("Not rendered yet ") + kDash + " frames show as placeholders.";
  y += PaintWrapped(x, y, w, line.c_str(), 10, palette.textMuted);
}

}  // namespace cinema
