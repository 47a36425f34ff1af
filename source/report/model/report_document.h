// The installation report document: header texts, sections and blocks, the constructors of a new
// report and block, the names of the block options, and the frame queries of a block that the
// layout, the editor and the render queue share. Plain value types, used on the main thread.
#pragma once

#include <string>
#include <vector>

#include "report/model/report_scene_data.h"

namespace cinema {

// Block kinds.
constexpr int kRbBlockText = 0;
constexpr int kRbBlockRenderFrames = 1;
constexpr int kRbBlockTable = 2;
constexpr int kRbBlockAllViews = 3;

struct RbBlock {
  int id = 0;
  int kind = kRbBlockText;
  std::string text;
  std::string caption;
  int quality = 0;  // 0 Viewport, 1 Realistic
  int aspect = 0;   // 0 From projector, 1 16:9, 2 4:3, 3 Panoramic (7:3)
  int layout = 0;   // layout preset id of a Render frames block
  std::vector<std::string> cameras;  // camera-choice id of frame i; missing or empty reads "top"
  std::vector<bool> patternBits;     // per frame: show the test pattern
  std::vector<bool> soloBits;        // per frame: render the viewed projector alone
  int columns = 2;                   // All VPs view: frames per row, 1 to 3
  bool patternOnAll = true;
  bool soloOnAll = false;
  int tableSource = 0;               // Table: 0 to 4, see TableSourceName
  bool expandStacks = true;          // Table: show the detail rows of stacked rigs
  bool flagRange = true;             // Table: draw red cells red and explain them

  // A Render frames or All VPs view block: it shows rendered frames.
  bool RendersFrames() const { return kind == kRbBlockRenderFrames || kind == kRbBlockAllViews; }
  // Render frames: the cell count of its layout preset; All VPs view: the projector count; else 0.
  int FrameCount(const RbSceneData& scene) const;
  // Camera-choice id of frame i ("top" when the block names none).
  std::string FrameCamera(const RbSceneData& scene, int i) const;
  // Whether frame i shows the test pattern / renders its projector alone; only a frame that looks
  // through a projector camera ("proj:") can.
  bool FramePattern(const RbSceneData& scene, int i) const;
  bool FrameSolo(const RbSceneData& scene, int i) const;
  // Width / height of the block's main frame. `explanation`, when given, receives a sentence for
  // the editor (empty for the fixed aspects).
  double Aspect(const RbSceneData& scene, std::string* explanation = nullptr) const;
};

struct RbSection {
  int id = 0;
  std::string title;
  std::vector<RbBlock> blocks;
  bool reservedFlag = false;  // kept by storage; neither layout nor editor reads it
  bool newPage = false;
};

struct RbReport {
  std::string title;
  std::string place;
  std::string client;
  std::string dates;
  std::string version;
  std::string summary;
  std::vector<RbSection> sections;
  int nextId = 1;  // shared by sections and blocks; never lowered, so ids are never reused
  bool showHeader = true;
};

// A new report: title "Untitled installation report", version "v0.1", nothing else set.
RbReport NewReport();

// A new block of the kind with every default; takes its id from the report's next id. Render
// frames get the one camera "top", All VPs view the caption "View from each projector". The block
// is not inserted anywhere.
RbBlock MakeReportBlock(RbReport& report, int kind);

// Makes a Text block as MakeReportBlock(report, 0) does, sets its text and appends it to the section.
void AppendTextBlock(RbReport& report, RbSection& section, const std::string& text);

// Option names as the editor shows them; values outside a list give its first entry.
std::string AspectName(int value);
std::string QualityName(int value);
std::string TableSourceName(int value);
std::string BlockKindName(int value);

}  // namespace cinema
