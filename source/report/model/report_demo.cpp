// Demo content of the report, built from the scene snapshot's projectors and cameras.
#include "report/model/report_demo.h"

#include <string_view>

#include "report/model/report_clock.h"

namespace cinema {

namespace {

// Fills a sample report from fixed texts, choosing camera ids from the scene snapshot first and
// then adding the sections top to bottom. Sections and blocks draw their ids from the same counter
// in the report, so the order of the calls decides the numbering: the first section gets 1, its
// text block 2, its frames block 3, and the next section 4. Apart from the camera ids, the one
// part that varies between runs is the date at the end of the version text.
constexpr const char* kDemoCity = "Aldmere";

// The returned reference points into the report's section vector, so the next call may invalidate
// it when the vector grows. The caller keeps each reference inside its own braces for that reason.
RbSection& AppendSection(RbReport& report, const char* title) {
  RbSection section;
  section.id = report.nextId++;
  section.title = title;
  report.sections.push_back(std::move(section));
  return report.sections.back();
}

void AppendDemoTable(RbReport& report, RbSection& section, int source) {
  RbBlock block = MakeReportBlock(report, kRbBlockTable);
  block.tableSource = source;
  section.blocks.push_back(std::move(block));
}

// The C library counts months from 0 and years from 1900; the month index is passed on as it is
// and the year is corrected here.
std::string TodayText() {
  const std::tm local = ReportLocalTime();
  return ReportDateText(local.tm_mday, local.tm_mon, local.tm_year + 1900);
}

}  // namespace

std::string ReportDateText(int day, int monthIndex, int year) {
  static const char* const kMonths[12] = {"January", "February", "March",     "April",
                                          "May",     "June",     "July",      "August",
                                          "September", "October", "November", "December"};
  // Clamping keeps the array access in bounds: -1 gives January and 12 gives December. Day and
  // year are printed unchecked.
  const int month = monthIndex < 0 ? 0 : (monthIndex > 11 ? 11 : monthIndex);
  return std::to_string(day) + " " + kMonths[month] + " " + std::to_string(year);
}

RbReport MakeDemoReport(const RbSceneData& scene) {
  const auto& projectors = scene.projectors;
  // Without projectors both frame cameras stay "top". One projector serves both frames, two give
  // the first and second, and three or more give the first and third.
  const std::string firstCamera = projectors.empty() ? "top" : projectors[0].cameraId;
  std::string secondCamera = firstCamera;
  if (projectors.size() >= 3) secondCamera = projectors[2].cameraId;
  else if (projectors.size() == 2) secondCamera = projectors[1].cameraId;
  // The first camera choice whose id starts with "cam:" wins; "view" remains when there is none.
  std::string audienceCamera = "view";
  for (const RbCameraChoice& choice : scene.cameras) {
    if (std::string_view(choice.id).substr(0, 4) == "cam:") {
      audienceCamera = choice.id;
      break;
    }
  }

  RbReport report;
  report.title = "Lights on the Hall \xE2\x80\x94 Sound & Light Show 2026";
  report.place = std::string("Old Market Hall, ") + kDemoCity;
  report.client = std::string("City of ") + kDemoCity;
  // The blank after the escaped dash is needed: a hex escape takes in every hex digit that
  // follows, so "21" directly behind it would become part of the escape.
  report.dates = "12 \xE2\x80\x93 21 December 2026";
  report.version = "v1.2 \xE2\x80\x94 " + TodayText();
  report.summary =
      "Overview of the scene, projected surfaces and projector placement. Generated from the "
      "Cinema 4D scene and the projector database.";

  {
    RbSection& section = AppendSection(report, "The scene");
    AppendTextBlock(report, section,
                    "The show is projected onto the south facade of the hall and the adjoining "
                    "clock tower, with floor projection on the forestage. The audience stands on "
                    "the square, 15 \xE2\x80\x93 60 m from the surfaces.");
    RbBlock frames = MakeReportBlock(report, kRbBlockRenderFrames);
    frames.caption = "Projector positions and projection cones";
    frames.layout = 2;
    frames.cameras = {"top", firstCamera, secondCamera};
    // One entry per camera above. With no projectors all three frames are "top", and FramePattern
    // then ignores the two set bits.
    frames.patternBits = {false, true, true};
    section.blocks.push_back(std::move(frames));
  }
  {
    RbSection& section = AppendSection(report, "Projection surfaces");
    AppendDemoTable(report, section, 2);
  }
  {
    RbSection& section = AppendSection(report, "Projector inventory");
    AppendTextBlock(report, section, "Selected from the database. Manufacturer values in normal mode.");
    AppendDemoTable(report, section, 0);
  }
  {
    RbSection& section = AppendSection(report, "Placement");
    AppendTextBlock(report, section,
                    "Lorem ipsum dolor sit amet, consectetur adipiscing elit. Sed do eiusmod tempor "
                    "incididunt ut labore et dolore magna aliqua. Ut enim ad minim veniam, quis "
                    "nostrud exercitation ullamco laboris nisi ut aliquip ex ea commodo consequat. "
                    "Duis aute irure dolor in reprehenderit in voluptate velit esse cillum dolore eu "
                    "fugiat nulla pariatur.");
    AppendDemoTable(report, section, 1);
    RbBlock frames = MakeReportBlock(report, kRbBlockRenderFrames);
    frames.caption = "View from the audience";
    frames.cameras = {audienceCamera};
    frames.quality = 1;
    frames.aspect = 3;
    frames.layout = 0;
    section.blocks.push_back(std::move(frames));
  }
  {
    RbSection& section = AppendSection(report, "Power budget");
    AppendDemoTable(report, section, 3);
  }
  return report;
}

}  // namespace cinema
