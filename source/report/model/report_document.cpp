// Report document constructors, option names and the frame queries of a block.
#include "report/model/report_document.h"

#include <string_view>

#include "report/layout/report_layout_presets.h"

namespace cinema {

namespace {

// Creates reports and blocks and answers what each frame of a block shows. Frame queries build on
// one another: FrameCount gives the range of indexes, FrameCamera turns an index into a camera id,
// and the pattern, solo and aspect queries start from that id. Indexes outside the stored lists
// are tolerated, giving "top" or false. Nothing is cached, so answers for an All VPs view follow
// the scene passed in.
bool IsProjectorCamera(const std::string& id) {
  return std::string_view(id).substr(0, 5) == "proj:";
}

}  // namespace

RbReport NewReport() {
  RbReport report;
  report.title = "Untitled installation report";
  report.version = "v0.1";
  return report;
}

// The id is used up even if the caller drops the block, which leaves a gap in the numbering but no
// duplicate.
RbBlock MakeReportBlock(RbReport& report, int kind) {
  RbBlock block;
  block.id = report.nextId++;
  block.kind = kind;
  if (kind == kRbBlockRenderFrames) block.cameras.push_back("top");
  if (kind == kRbBlockAllViews) block.caption = "View from each projector";
  return block;
}

void AppendTextBlock(RbReport& report, RbSection& section, const std::string& text) {
  RbBlock block = MakeReportBlock(report, kRbBlockText);
  block.text = text;
  section.blocks.push_back(std::move(block));
}

std::string AspectName(int value) {
  switch (value) {
    case 1: return "16:9";
    case 2: return "4:3";
    case 3: return "Panoramic";
    default: return "From projector";
  }
}

std::string QualityName(int value) {
  return value == 1 ? "Realistic" : "Viewport";
}

std::string TableSourceName(int value) {
  switch (value) {
    case 1: return "Scene: placement (positions, shift, lux)";
    case 2: return "Scene: projection surfaces";
    case 3: return "Calculated: power budget";
    case 4: return "Scene: rigs (a line per machine)";
    default: return "Database: projector inventory";
  }
}

std::string BlockKindName(int value) {
  switch (value) {
    case 1: return "Render frames";
    case 2: return "Table";
    case 3: return "All VPs view";
    default: return "Text";
  }
}

int RbBlock::FrameCount(const RbSceneData& scene) const {
  // The count comes from the preset, not from the camera list, so the list may be shorter or
  // longer than the frames shown.
  if (kind == kRbBlockRenderFrames) return static_cast<int>(FindLayoutPreset(layout).cells.size());
  if (kind == kRbBlockAllViews) return static_cast<int>(scene.projectors.size());
  return 0;
}

std::string RbBlock::FrameCamera(const RbSceneData& scene, int i) const {
  if (kind == kRbBlockAllViews) {
    if (i >= 0 && i < static_cast<int>(scene.projectors.size())) return scene.projectors[i].cameraId;
  } else if (i >= 0 && i < static_cast<int>(cameras.size()) && !cameras[i].empty()) {
    return cameras[i];
  }
  return "top";
}

// The camera is tested before the stored bit, so a bit set on a "top" frame has no effect but
// applies again once the frame gets a projector camera. A bit list shorter than the frame count
// reads as false.
bool RbBlock::FramePattern(const RbSceneData& scene, int i) const {
  if (!IsProjectorCamera(FrameCamera(scene, i))) return false;
  if (kind == kRbBlockAllViews) return patternOnAll;
  return i >= 0 && i < static_cast<int>(patternBits.size()) && patternBits[i];
}

bool RbBlock::FrameSolo(const RbSceneData& scene, int i) const {
  if (!IsProjectorCamera(FrameCamera(scene, i))) return false;
  if (kind == kRbBlockAllViews) return soloOnAll;
  return i >= 0 && i < static_cast<int>(soloBits.size()) && soloBits[i];
}

// Clearing the text first means the fixed aspects return with an empty explanation, whatever the
// caller's string held.
double RbBlock::Aspect(const RbSceneData& scene, std::string* explanation) const {
  if (explanation) explanation->clear();
  if (aspect == 1) return 16.0 / 9.0;
  if (aspect == 2) return 4.0 / 3.0;
  if (aspect == 3) return 7.0 / 3.0;

  const int n = FrameCount(scene);
  // The first frame whose camera has a known, positive size decides. If frame 0 has none and frame
  // 1 is 1920 by 1200, the result is 1.6.
  for (int i = 0; i < n; ++i) {
    const RbCameraChoice* choice = scene.FindCamera(FrameCamera(scene, i));
    if (choice && choice->width > 0 && choice->height > 0) {
      if (explanation) {
        // Drops the first five characters of the short label; the length test keeps substr from
        // throwing on a shorter one.
        const std::string who = choice->shortLabel.size() > 5 ? choice->shortLabel.substr(5) : "";
        *explanation = "Aspect from " + who + " resolution (" + std::to_string(choice->width) +
                       " \xC3\x97 " + std::to_string(choice->height) + ")";
      }
      // Both sides are converted because integer division would turn 1920 / 1200 into 1.
      return static_cast<double>(choice->width) / static_cast<double>(choice->height);
    }
  }
  if (explanation) *explanation = "Pick a projector camera to inherit its aspect (16:10 for now)";
  return 1.6;
}

}  // namespace cinema
