// Shared set-up of the editor-state, wrap and widget tests: the stand-in in its fixed-metrics font
// mode (every character one advance wide, so widths are counted in characters), a canvas and pixel
// probes of its surface.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "host_control.h"
#include "report/editor/rb_editor.h"
#include "report/model/report_document.h"

namespace editor_test {

class EditorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    cinema_test::Host::Reset();
    cinema_test::Fonts::SetMode(cinema_test::FontMode::FixedMetrics);
  }
  // Begins a paint of the editor so that the editor has its canvas and size; the paint runs with
  // the report and scene unbound, so it leaves only the background and no region.
  void Begin(cinema::RbEditor& editor, int w, int h, double scale = 1) {
    ASSERT_TRUE(canvas.BeginDraw(w, h));
    cinema::RbReport* report = editor.report;
    cinema::RbSceneData* scene = editor.scene;
    editor.report = nullptr;
    editor.scene = nullptr;
    editor.Paint(canvas, w, h, scale);
    editor.report = report;
    editor.scene = scene;
  }
  // Width of n characters in the role and size (fixed metrics: linear in the count).
  double Chars(double n, int role, double size) { return n * canvas.TextWidth("a", role, size); }
  cinema::RbColour Pixel(int x, int y) const {
    cinema::UInt16 r = 0, g = 0, b = 0;
    canvas.Bitmap()->GetPixel(x, y, &r, &g, &b);
    return {r / 255.0, g / 255.0, b / 255.0};
  }
  // Whether the pixel shows the colour as the canvas draws it (channels to whole 0..255).
  bool Shows(int x, int y, const cinema::RbColour& c) const {
    cinema::UInt16 r = 0, g = 0, b = 0;
    canvas.Bitmap()->GetPixel(x, y, &r, &g, &b);
    auto q = [](double v) { return static_cast<int>(255 * v + 0.5); };
    return r == q(c.r) && g == q(c.g) && b == q(c.b);
  }
  cinema::RbCanvas canvas;
};

// A new report with one section (id 1, "Projection") holding one Text block (id 5).
inline cinema::RbReport OneBlockReport() {
  cinema::RbReport report = cinema::NewReport();
  cinema::RbSection section;
  section.id = 1;
  section.title = "Projection";
  cinema::RbBlock block;
  block.id = 5;
  section.blocks.push_back(block);
  report.sections.push_back(section);
  return report;
}

// build/test-output/report_editor, made on demand.
inline std::filesystem::path EditorOutputFolder() {
  const std::filesystem::path folder = std::filesystem::path(KESTROVE_TEST_OUTPUT_DIR) / "report_editor";
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace editor_test
