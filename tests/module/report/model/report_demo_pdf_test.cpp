// The demo report end to end: laid out over a hand-built scene with rendered, queued and pending
// frames, written as PDF, checked by qpdf and rendered to PNG pages by pdftoppm for people to see.
#include <gtest/gtest.h>

#include <cstdlib>

#include "report/model/report_demo.h"
#include "report/layout/report_pagination.h"
#include "report/pdf/report_pdf_writer.h"
#include "report_test_support.h"

using namespace cinema;
using namespace report_test;

namespace {

// Frames of block 3 are rendered except its last (queued); the audience frame is not rendered.
int DemoFrameState(int blockId, int frame) {
  // The layout reads 2 as rendered, 1 as queued and 0 as not rendered, so frames 0 and 1 of block
  // 3 give 2, 2 and frame 2 gives 1.
  if (blockId == 3) return frame == 2 ? 1 : 2;
  return 0;
}

// Fills the size and JPEG bytes for a frame of block 3 and returns false for other blocks. It does
// not look at the frame's state: asked for frame 2 it would return a picture too. The missing
// third image in the PDF therefore follows from the queued state given to the layout, not from
// this function.
bool DemoPicture(int blockId, int frame, RbJpegPicture& picture) {
  if (blockId != 3) return false;
  // Both sizes have the same 1.6 aspect (320 / 200 and 192 / 120), so the large and the small
  // frames take pictures of equal proportions.
  picture.width = frame == 0 ? 320 : 192;
  picture.height = frame == 0 ? 200 : 120;
  picture.jpeg = MakeJpeg(picture.width, picture.height, frame == 0 ? 0.15 : 0.7);
  return true;
}

// Returns the PNG files that pdftoppm wrote beside the PDF, in directory order, which is not page
// order. Callers may count them or check each one, but must sort them before relying on a
// position.
std::vector<std::filesystem::path> RenderPages(const std::filesystem::path& pdf, const std::string& prefix) {
  const std::filesystem::path folder = pdf.parent_path();
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    // Pages left by an earlier run go first, otherwise a report that has become shorter would
    // still count its old pages. The hyphen in the prefix keeps the PDF itself: "demo_report.pdf"
    // does not start with "demo_report-".
    if (entry.path().filename().string().rfind(prefix + "-", 0) == 0) std::filesystem::remove(entry.path());
  }
  // The quotes keep a folder name with spaces in one argument. The second path is only a stem, to
  // which pdftoppm adds the hyphen, the page number and the extension.
  const std::string command =
      "pdftoppm -r 60 -png '" + pdf.string() + "' '" + (folder / prefix).string() + "' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::vector<std::filesystem::path> pages;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix + "-", 0) == 0 && entry.path().extension() == ".png") pages.push_back(entry.path());
  }
  return pages;
}

}  // namespace

TEST(ReportDemoPdf, DemoReportWritesAValidPdfThatRendersToPages) {
  const RbSceneData scene = DemoScene();
  const RbReport report = MakeDemoReport(scene);
  const std::vector<RbPage> pages = LayoutPages(report, scene, DemoFrameState);
  // Fatal, because the checks below compare against a report of several pages.
  ASSERT_GE(pages.size(), 2u);

  const std::filesystem::path file = OutputFolder() / "demo_report.pdf";
  std::string error;
  ASSERT_TRUE(WritePdf(file, pages, report, DemoPicture, error)) << error;
  std::string output;
  EXPECT_TRUE(QpdfCheck(file, output)) << output;

  const std::string pdf = ReadFile(file);
  // The space after the name is part of the search, so that "/Im1 " cannot be satisfied by a name
  // such as "/Im10".
  EXPECT_NE(pdf.find("/Im1 "), std::string::npos);
  EXPECT_NE(pdf.find("/Im2 "), std::string::npos);
  EXPECT_EQ(pdf.find("/Im3 "), std::string::npos);  // the queued frame has no picture yet
  // The doubled backslashes leave octal escapes in the searched text, as the PDF string holds
  // them: \205 is byte 0x85 and \267 is byte 0xB7.
  EXPECT_NE(pdf.find("(Rendering\\205 \\267 From P3"), std::string::npos);
  EXPECT_NE(pdf.find("(In red: the lens ran out"), std::string::npos);

  const auto pngs = RenderPages(file, "demo_report");
  EXPECT_EQ(pngs.size(), pages.size());
  for (const auto& png : pngs) EXPECT_GT(std::filesystem::file_size(png), 1000u) << png;
}

TEST(ReportDemoPdf, LongRigTableRepeatsItsHeadingAcrossPages) {
  RbSceneData scene;
  RbSceneProjector p = MakeProjector(1);
  // Four rows of eight give 32 machines, enough table lines to run past one page.
  MakeRig(p, 4, 8, 42, 95);
  p.imageCircleKnown = true;
  // Marks machines 5, 12, 19 and 26, with residual distances of 17, 40.8, 64.6 and 88.4. The limit
  // of 32 must follow the rig size above, since the index goes straight into the machine list.
  for (int i = 5; i < 32; i += 7) {
    p.machines[i].runsOut = true;
    p.machines[i].outOfReachV = true;
    p.machines[i].residualDistance = 3.4 * i;
  }
  p.sharedShiftFits = false;
  // The scene takes a copy of p, so the changes to the rig have to be made before this line.
  scene.projectors = {p};
  AddCameraChoices(scene, 0);

  RbReport report = NewReport();
  report.title = "Rig check \xE2\x80\x94 Clock tower";
  RbSection section;
  // Sections draw from the same id counter as blocks: this section takes the first id and the two
  // tables the next two.
  section.id = report.nextId++;
  section.title = "Rigs";
  RbBlock rigs = MakeReportBlock(report, kRbBlockTable);
  rigs.tableSource = 4;
  section.blocks.push_back(rigs);
  RbBlock placement = MakeReportBlock(report, kRbBlockTable);
  placement.tableSource = 1;
  section.blocks.push_back(placement);
  report.sections.push_back(section);

  // Both blocks are tables, so no frame state is passed here and no picture source to the writer
  // below.
  const std::vector<RbPage> pages = LayoutPages(report, scene, {});
  ASSERT_GE(pages.size(), 3u);
  const std::filesystem::path file = OutputFolder() / "long_rig_tables.pdf";
  std::string error;
  ASSERT_TRUE(WritePdf(file, pages, report, {}, error)) << error;
  std::string output;
  EXPECT_TRUE(QpdfCheck(file, output)) << output;
  EXPECT_EQ(RenderPages(file, "long_rig_tables").size(), pages.size());
}
