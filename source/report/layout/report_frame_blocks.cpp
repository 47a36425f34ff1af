// Frame rectangles on the 2 x 6 grid of a Render frames block or in the rows of an All VPs view,
// and the block's flow item with pictures, placeholders and caption.
#include "report/layout/report_frame_blocks.h"

#include <algorithm>

#include "report/layout/report_layout_presets.h"
#include "report/layout/report_wrap.h"

namespace cinema {

namespace {

// Turns a frame block into rectangles and then into drawing operations. FrameRects picks one of
// two geometries by block kind, and both the flow item and the rectangles in points go through it,
// so render sizes and drawn frames stay in step. AppendFrameBlock asks the state callback about
// each rectangle, draws a picture or a labelled placeholder, and puts the caption underneath. A
// rectangle's position in the vector is its frame index throughout, so the order of the rectangles
// must not change on the way.
constexpr double kGap = 6;
// Six columns and the five gaps between them fill the text width exactly: 442 + 5 x 6 = 472.
constexpr double kColumnWidth = 442.0 / 6;          // 73.666...
constexpr double kColumnStep = kColumnWidth + kGap;  // 79.666...

std::vector<RbRect> AllViewsRects(const RbBlock& block, const RbSceneData& scene, double& height) {
  std::vector<RbRect> rects;
  // The lower bound also keeps the modulo and the division below from running with zero columns.
  const int cols = std::clamp(block.columns, 1, 3);
  const double cw = (kRbTextWidth - kGap * (cols - 1)) / cols;
  double rowTop = 0, rowTallest = 0;
  for (size_t i = 0; i < scene.projectors.size(); ++i) {
    const RbSceneProjector& p = scene.projectors[i];
    const int column = static_cast<int>(i % cols);
    if (i > 0 && column == 0) {
      // Frames in one row can differ in height, so the next row starts below the tallest of them.
      // With heights 86 and 115 it starts 121 lower.
      rowTop += rowTallest + kGap;
      rowTallest = 0;
    }
    // A projector without a usable resolution gets 1.6, which avoids a division by zero.
    const double aspect = p.resolutionWidth > 0 && p.resolutionHeight > 0
                              ? static_cast<double>(p.resolutionWidth) / p.resolutionHeight
                              : 1.6;
    const RbRect rect{(cw + kGap) * column, rowTop, cw, cw / aspect};
    rowTallest = std::max(rowTallest, rect.h);
    rects.push_back(rect);
  }
  height = rects.empty() ? 0 : rowTop + rowTallest;
  return rects;
}

std::vector<RbRect> PresetRects(const RbBlock& block, const RbSceneData& scene, double& height) {
  const RbLayoutPreset& preset = FindLayoutPreset(block.layout);
  // The lower limit caps the height: a main cell is at most four times as tall as it is wide.
  const double aspect = std::max(block.Aspect(scene), 0.25);

  // The main cell: the largest area, the first of equal ones.
  int mainRows = 1, mainCols = 1;
  for (size_t i = 0; i < preset.cells.size(); ++i) {
    const auto& c = preset.cells[i];
    const int rs = c[2] - c[0], cs = c[3] - c[1];
    if (i == 0 || rs * cs > mainRows * mainCols) {
      mainRows = rs;
      mainCols = cs;
    }
  }
  // Row height that gives the main cell the block's aspect. For "1 large + 2 small" at 16:9 the
  // main cell is 4 x 73.67 + 3 x 6 = 312.67 wide and so 175.88 high; less one gap and halved, rh
  // is 84.94. Other cells follow the grid and may have a different aspect.
  double rh = ((mainCols * kColumnWidth + (mainCols - 1) * kGap) / aspect - (mainRows - 1) * kGap) / mainRows;
  // For very wide aspects the gap term would otherwise leave a tiny or negative row height.
  rh = std::max(rh, 10.0);

  std::vector<RbRect> rects;
  for (const auto& c : preset.cells) {
    const int rs = c[2] - c[0], cs = c[3] - c[1];
    // Grid lines count from 1, hence the - 1. A cell spanning several tracks also covers the gaps
    // between them.
    rects.push_back({(c[1] - 1) * kColumnStep, (c[0] - 1) * (rh + kGap), cs * kColumnWidth + (cs - 1) * kGap,
                     rs * rh + (rs - 1) * kGap});
  }
  height = 2 * rh + kGap;
  return rects;
}

std::string FrameLabel(const RbBlock& block, const RbSceneData& scene, int f) {
  const RbCameraChoice* choice = scene.FindCamera(block.FrameCamera(scene, f));
  std::string label = choice ? choice->shortLabel : "Missing camera";
  if (block.kind == kRbBlockAllViews && choice && choice->width > 0) {
    label += " \xC2\xB7 " + std::to_string(choice->width) + " \xC3\x97 " + std::to_string(choice->height);
  }
  if (block.FramePattern(scene, f)) label += " \xC2\xB7 test pattern";
  if (block.FrameSolo(scene, f)) label += " \xC2\xB7 alone";
  return label;
}

}  // namespace

std::vector<RbRect> FrameRects(const RbBlock& block, const RbSceneData& scene, double& height) {
  if (block.kind == kRbBlockAllViews) return AllViewsRects(block, scene, height);
  return PresetRects(block, scene, height);
}

std::vector<RbRect> FrameRectsPt(const RbBlock& block, const RbSceneData& scene) {
  double height = 0;
  std::vector<RbRect> rects = FrameRects(block, scene, height);
  for (RbRect& r : rects) {
    r.x *= RbPointsPerUnit;
    r.y *= RbPointsPerUnit;
    r.w *= RbPointsPerUnit;
    r.h *= RbPointsPerUnit;
  }
  return rects;
}

void AppendFrameBlock(const RbBlock& block, const RbSceneData& scene, const RbFrameState& state,
                      std::vector<RbFlowItem>& flow) {
  RbFlowItem item;
  item.spaceBefore = 8;
  double height = 0;
  const std::vector<RbRect> rects = FrameRects(block, scene, height);

  for (size_t i = 0; i < rects.size(); ++i) {
    const int f = static_cast<int>(i);
    const RbRect& r = rects[i];
    const int s = state ? state(block.id, f) : 0;
    // Kept as an index because push_back may reallocate the operations.
    const size_t first = item.ops.size();

    if (s == 2) {
      RbPageOp picture;
      picture.kind = kRbOpPicture;
      picture.x = r.x;
      picture.y = r.y;
      picture.w = r.w;
      picture.h = r.h;
      picture.pictureBlockId = block.id;
      picture.pictureFrameIndex = f;
      item.ops.push_back(picture);
    } else if (s == 1) {
      EmitRect(item.ops, r.x, r.y, r.w, r.h, RbHairlineGrey);
    }

    // Appended after the picture or grey fill so that it is drawn on top of it.
    RbPageOp outline;
    outline.kind = kRbOpStroke;
    outline.x = r.x;
    outline.y = r.y;
    outline.w = r.w;
    outline.h = r.h;
    outline.colour = RbLineGrey;
    outline.lineWidth = 1;
    outline.dashed = s != 2;
    item.ops.push_back(outline);

    if (s != 2) {
      const std::string text = (s == 1 ? "Rendering\xE2\x80\xA6 \xC2\xB7 " : "C4D render \xC2\xB7 ") +
                               FrameLabel(block, scene, f);
      const std::vector<std::string> lines = RbWrap(text, 8, false, std::max(8.0, r.w - 14));
      const double n = static_cast<double>(lines.size());
      for (size_t j = 0; j < lines.size(); ++j) {
        // Label lines are stacked upwards from 5 above the frame's bottom. With a height of 100
        // and two lines the baselines are 100 - 5 - 24.8 + 8.84 = 79.04 and 91.44.
        EmitText(item.ops, r.x + 7, r.y + r.h - 5 - 12.4 * n + 12.4 * static_cast<double>(j) + 8.84, lines[j], 8,
                 false, RbMuted);
      }
    }

    // Clips only this frame's operations, so a long label cannot run out of its frame. The caption
    // is added after the loop and stays unclipped.
    for (size_t k = first; k < item.ops.size(); ++k) {
      RbPageOp& op = item.ops[k];
      op.clip = true;
      op.clipX = r.x;
      op.clipY = r.y;
      op.clipW = r.w;
      op.clipH = r.h;
    }
  }

  double captionHeight = 0;
  if (!block.caption.empty()) {
    const std::vector<std::string> lines = RbWrap(block.caption, 9, false, kRbTextWidth);
    for (size_t j = 0; j < lines.size(); ++j) {
      EmitText(item.ops, 0, height + 4 + 13.95 * static_cast<double>(j) + 9.945, lines[j], 9, false, RbMuted);
    }
    captionHeight = 13.95 * static_cast<double>(lines.size());
  }
  // The 4 units under the frames are counted even without a caption.
  item.height = height + 4 + captionHeight;
  flow.push_back(std::move(item));
}

}  // namespace cinema
