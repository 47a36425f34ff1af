// The PDF structure check over hand-made files (good, one byte off, truncated, a count below 2, an
// appended update section, bad numbers) and Snapshot's files and lines: three pages, a PDF that
// cannot be written, no canvas and pictures that cannot be saved. The PDFs written also pass qpdf.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "host_control.h"
#include "report/editor/rb_canvas.h"
#include "report/model/report_demo.h"
#include "report/selftest/selftest_snapshot.h"
#include "report_test_support.h"

using namespace cinema;
using report_test::ReadFile;
using report_test::ScratchFolder;

namespace {

namespace fs = std::filesystem;

// Feeds hand-built PDFs, whole or damaged, to CheckPdfStructure, then runs Snapshot on folders on
// disk and compares its log text, its files and their pixels. MakePdf supplies good bytes and
// Replace or a cut damages one spot, so an expected reason points at one cause. The fixture gives
// each Snapshot test a reset host, the demo scene and a fresh render cache, and the outcome comes
// back through a TestLog. Failures are provoked from outside: a folder standing in a file's place,
// or an armed allocation fault that TearDown clears.
std::string Ten(size_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%010zu", v);
  return text;
}

// A small PDF laid out as the writer lays out its files: `objects` objects, the table's entries
// shifted by `shift[k]` bytes for object k, then the trailer, startxref and the end marker.
std::string MakePdf(int objects, const std::vector<int>& shift = {}) {
  // The two header lines take 9 + 6 = 15 bytes and an object with a one-digit number takes 26, so
  // MakePdf(3) has its objects at 15, 41 and 67 and its table at 93.
  std::string bytes = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  for (int k = 1; k <= objects; ++k) {
    // The offset is taken before the object is appended; afterwards it would be the offset of the
    // next object.
    offsets.push_back(bytes.size());
    bytes += std::to_string(k) + " 0 obj\n<< /N " + std::to_string(k) + " >>\nendobj\n";
  }
  const size_t xref = bytes.size();
  // The count includes object 0, the head of the free list, so three objects give "0 4".
  bytes += "xref\n0 " + std::to_string(objects + 1) + "\n0000000000 65535 f \n";
  for (int k = 1; k <= objects; ++k) {
    // `shift` is indexed by object number, so its element 0 is unused and objects past its end are
    // not shifted. {0, 0, -1} makes entry 2 say 40 instead of 41.
    const int s = k < static_cast<int>(shift.size()) ? shift[k] : 0;
    // Ten digits plus the ten characters behind them make the 20 bytes a table entry must have. A
    // shift of -1 wraps in size_t arithmetic and still gives the offset less one.
    bytes += Ten(offsets[k - 1] + s) + " 00000 n \n";
  }
  bytes += "trailer\n<< /Size " + std::to_string(objects + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
  return bytes;
}

// The first occurrence of `from` replaced by `to`.
std::string Replace(std::string bytes, const std::string& from, const std::string& to) {
  const size_t at = bytes.find(from);
  // A text that is not found would leave the PDF undamaged and the case would test something else,
  // so it fails the test and prints the text.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) bytes.replace(at, from.size(), to);
  return bytes;
}

TEST(PdfStructureCheck, FirstFailingTestGivesItsReason) {
  const std::string good = MakePdf(3);
  // "startxref" contains the same letters, but it comes after the table, so the first match is the
  // table itself.
  const size_t xref = good.find("xref\n");
  const std::string startxref = "startxref\n" + std::to_string(xref) + "\n";
  // An empty reason does not mean success: the file without its end marker fails and gives none.
  // Numbers of more than ten digits are refused even when their value is right, as the offset
  // 00000000093 shows.
  struct Case {
    std::string name;
    std::string bytes;
    bool ok;
    std::string reason;
  };
  // The cut at xref + 30 keeps the 9 bytes of the table's two head lines, the 20 bytes of entry 0
  // and one byte of entry 1, so entry 1 is the first to fail. A count of 1 passes although three
  // objects are there, because entries past the count are not checked. The count 9999999999 fails
  // at entry 4, where the trailer stands instead of an entry.
  const std::vector<Case> cases = {
      {"good", good, true, ""},
      {"empty", "", false, "no header"},
      {"other version", Replace(good, "%PDF-1.4", "%PDF-1.7"), false, "no header"},
      {"header only", "%PDF-1.4", false, "no startxref"},
      {"startxref without line feed", Replace(good, startxref, "startxref " + std::to_string(xref) + "\n"), false,
       "no startxref"},
      {"entry 2 one byte early", MakePdf(3, {0, 0, -1}), false, "xref entry 2 is off"},
      {"entry 2 one byte late, entry 3 too", MakePdf(3, {0, 0, 1, 1}), false, "xref entry 2 is off"},
      {"offset one byte late", Replace(good, startxref, "startxref\n" + std::to_string(xref + 1) + "\n"), false,
       "startxref does not point at xref"},
      {"white space before the offset", Replace(good, startxref, "startxref\n \r\n" + std::to_string(xref) + "\n"),
       true, ""},
      {"truncated in the table", good.substr(0, xref + 30) + "\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n",
       false, "xref entry 1 is off"},
      {"truncated before the end marker", good.substr(0, good.size() - 6), false, ""},
      {"truncated before startxref", good.substr(0, good.find("startxref")), false, "no startxref"},
      {"only object 0", MakePdf(0), true, ""},
      {"count 1 with objects", Replace(good, "xref\n0 4\n", "xref\n0 1\n"), true, ""},
      {"offset of eleven digits", Replace(good, startxref, "startxref\n0" + Ten(xref) + "\n"), false,
       "startxref does not point at xref"},
      {"offset beyond the file", Replace(good, startxref, "startxref\n9999999999\n"), false,
       "startxref does not point at xref"},
      {"no offset", Replace(good, startxref, "startxref\nxref\n"), false, "startxref does not point at xref"},
      {"count not a number", Replace(good, "xref\n0 4\n", "xref\n0 x\n"), false, "startxref does not point at xref"},
      {"count of eleven digits", Replace(good, "xref\n0 4\n", "xref\n0 10000000000\n"), false,
       "startxref does not point at xref"},
      {"count far beyond the file", Replace(good, "xref\n0 4\n", "xref\n0 9999999999\n"), false,
       "xref entry 4 is off"},
      {"entry offset not a number", Replace(good, Ten(good.find("2 0 obj")), "00000000x9"), false,
       "xref entry 2 is off"},
      {"entry offset beyond the file", Replace(good, Ten(good.find("3 0 obj")), "9999999999"), false,
       "xref entry 3 is off"},
  };
  for (const Case& c : cases) {
    // Starts with a leftover text so that a check which forgets to clear the reason is noticed, on
    // success as well as on a failure without a reason.
    std::string reason = "stale";
    EXPECT_EQ(CheckPdfStructure(c.bytes, reason), c.ok) << c.name;
    EXPECT_EQ(reason, c.reason) << c.name;
  }
}

TEST(PdfStructureCheck, OnlyTheLastStartxrefIsFollowed) {
  const std::string good = MakePdf(2);
  // With two objects the table is at byte 67. The appended section says 70 in the first half of
  // the test; in the second half the old startxref says 7 and the appended one 67.
  const size_t xref = good.find("xref\n");
  // An update section appended after a good file: its startxref is the one read.
  const std::string badUpdate = good + "startxref\n" + std::to_string(xref + 3) + "\n%%EOF\n";
  std::string reason;
  EXPECT_FALSE(CheckPdfStructure(badUpdate, reason));
  EXPECT_EQ(reason, "startxref does not point at xref");
  // A broken first section does not count when the last startxref points at a good table.
  const std::string brokenFirst = Replace(good, "startxref\n" + std::to_string(xref), "startxref\n7");
  const std::string goodUpdate = brokenFirst + "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
  EXPECT_TRUE(CheckPdfStructure(goodUpdate, reason)) << reason;
}

class SnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cinema_test::Host::Reset();
    RbReleaseFontList();
    scene = report_test::DemoScene();
  }
  void TearDown() override {
    RbReleaseFontList();
    // An armed fault would otherwise reach the next test, also when this one stopped early at a
    // failed ASSERT.
    cinema_test::Faults::Clear();
  }
  // A report of `sections` text sections, each from the second on starting a new page.
  RbReport PagedReport(int sections) {
    RbReport report = NewReport();
    for (int i = 0; i < sections; ++i) {
      RbSection section;
      // Ids are drawn from the report's own counter, so no two sections share one.
      section.id = report.nextId++;
      section.title = "Section " + std::to_string(i + 1);
      // The first section stays on the page the report starts with, so n short sections give n
      // pages and not n + 1.
      section.newPage = i > 0;
      RbBlock block = MakeReportBlock(report, 0);
      block.text = "Body of section " + std::to_string(i + 1);
      section.blocks.push_back(block);
      report.sections.push_back(section);
    }
    return report;
  }
  RbSceneData scene;
  // The fixture is built anew for each test, so frames stored by one test are not seen by another.
  RbRenderCache cache;
};

std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(SnapshotTest, ThreePagesLeaveSixPagePicturesAnEditorPictureAndAWellFormedPdf) {
  const fs::path folder = ScratchFolder("snapshot_three_pages");
  TestLog log;
  Snapshot(folder.string(), "three", PagedReport(3), scene, cache, 1332, 1212, 0, 0, log);
  // The six page pictures leave no line when they are saved; only a failed one is logged. The
  // blank after "written" in the PDF lines is where an error text would follow.
  EXPECT_EQ(log.text,
            "PASS  three.png written\n"
            "PASS  three.pdf written \n"
            "PASS  three.pdf well formed \n"
            "      three: 3 page(s)\n");
  EXPECT_EQ(log.failures, 0);
  EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"three.pdf", "three.png", "three_page1.png",
                                                        "three_page1@2x.png", "three_page2.png", "three_page2@2x.png",
                                                        "three_page3.png", "three_page3@2x.png"}));
  // The editor picture has the size handed to Snapshot. A page picture is 560 x 792, and its @2x
  // partner doubles both sides to 1120 x 1584.
  const std::vector<std::pair<std::string, std::pair<int, int>>> sizes = {
      {"three.png", {1332, 1212}}, {"three_page2.png", {560, 792}}, {"three_page3@2x.png", {1120, 1584}}};
  for (const auto& [file, size] : sizes) {
    BaseBitmap* picture = BaseBitmap::Alloc();
    ASSERT_EQ(picture->Init(Filename((folder / file).string())), IMAGERESULT_OK) << file;
    EXPECT_EQ(picture->GetBw(), size.first) << file;
    EXPECT_EQ(picture->GetBh(), size.second) << file;
    BaseBitmap::Free(picture);
  }
  std::string output;
  EXPECT_TRUE(report_test::QpdfCheck(folder / "three.pdf", output)) << output;
}

TEST_F(SnapshotTest, TheDemoReportScrolledIsLeftForPeopleToSee) {
  const fs::path folder = report_test::OutputFolder() / "selftest_snapshot";
  fs::create_directories(folder);
  TestLog log;
  // The scroll of 1e9 lies far past the end of the report, so the picture shows the last stretch
  // of the edit view.
  Snapshot(folder.string(), "demo_scrolled", MakeDemoReport(scene), scene, cache, 1332, 1212, 1e9, -50, log);
  EXPECT_EQ(log.failures, 0) << log.text;
  std::string output;
  EXPECT_TRUE(report_test::QpdfCheck(folder / "demo_scrolled.pdf", output)) << output;
}

// A rendered frame in the cache reaches the page pictures and the PDF through the lookups; the
// cache is only read.
TEST_F(SnapshotTest, RenderedFramesReachThePagePicturesAndThePdf) {
  const fs::path folder = report_test::OutputFolder() / "selftest_snapshot";
  fs::create_directories(folder);
  const RbReport report = MakeDemoReport(scene);
  const RbBlock& hero = report.sections[0].blocks[1];
  // The test relies on the demo report's second block being of the kind that takes a frame, so a
  // changed demo stops here and not at a puzzling pixel count.
  ASSERT_EQ(hero.kind, 1);
  BaseBitmap* frame = BaseBitmap::Alloc();
  ASSERT_EQ(frame->Init(160, 100, 24), IMAGERESULT_OK);
  // Red is 200 throughout, green runs from 40 to 139 and blue from 0 to 159. The pixel count below
  // looks for these ranges.
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 160; ++x) frame->SetPixel(x, y, 200, 40 + y, x);
  // Must come before Snapshot, which takes the frame from the cache while it paints.
  cache.StorePicture(hero.id, 0, frame);
  TestLog log;
  Snapshot(folder.string(), "demo_rendered", report, scene, cache, 1332, 1212, 0, 0, log);
  EXPECT_EQ(log.failures, 0) << log.text;
  // The same pointer and an unchanged state show that Snapshot neither replaced nor dropped the
  // stored frame. The test does not free the frame itself.
  EXPECT_EQ(cache.Picture(hero.id, 0), frame);
  EXPECT_EQ(cache.FrameState(hero.id, 0), 2);
  const std::string pdf = ReadFile(folder / "demo_rendered.pdf");
  EXPECT_NE(pdf.find("/Subtype /Image"), std::string::npos);
  std::string output;
  EXPECT_TRUE(report_test::QpdfCheck(folder / "demo_rendered.pdf", output)) << output;
  // The frame's red shows on the first page picture (the placeholder is grey).
  BaseBitmap* page = BaseBitmap::Alloc();
  ASSERT_EQ(page->Init(Filename((folder / "demo_rendered_page1.png").string())), IMAGERESULT_OK);
  int red = 0;
  // Every second pixel in both directions is enough: 280 x 396 samples on a 560 x 792 page.
  for (int y = 0; y < page->GetBh(); y += 2) {
    for (int x = 0; x < page->GetBw(); x += 2) {
      UInt16 r, g, b;
      page->GetPixel(x, y, &r, &g, &b);
      // A grey pixel has three equal values, so with red at 200 its blue is 200 too and fails b <
      // 160. The placeholder therefore cannot add to the count.
      if (r == 200 && b < 160 && g >= 40) ++red;
    }
  }
  EXPECT_GT(red, 100);
  BaseBitmap::Free(page);
}

// The editor picture's fingerprint after a snapshot with the given edit-view scroll.
std::uint64_t EditorHash(const fs::path& folder, const std::string& name) {
  BaseBitmap* picture = BaseBitmap::Alloc();
  // EXPECT and not ASSERT, because ASSERT needs a function that returns nothing. After a failed
  // load the hash is still returned, but the test has already failed.
  EXPECT_EQ(picture->Init(Filename((folder / (name + ".png")).string())), IMAGERESULT_OK) << name;
  const std::uint64_t hash = TestPictureHash(picture);
  BaseBitmap::Free(picture);
  return hash;
}

TEST_F(SnapshotTest, TheSecondPaintClampsTheScrollToTheMeasuredContent) {
  const fs::path folder = ScratchFolder("snapshot_scroll");
  const RbReport report = MakeDemoReport(scene);
  // One pair lies at or above the top, the other far below the end. Within a pair the clamped
  // pictures must be equal.
  const std::vector<std::pair<std::string, double>> scrolls = {
      {"top", 0}, {"above", -50}, {"far", 1e7}, {"farther", 1e9}};
  TestLog log;
  for (const auto& [name, scroll] : scrolls) {
    Snapshot(folder.string(), name, report, scene, cache, 1332, 1212, scroll, 0, log);
  }
  EXPECT_EQ(log.failures, 0) << log.text;
  EXPECT_EQ(EditorHash(folder, "above"), EditorHash(folder, "top"));
  EXPECT_EQ(EditorHash(folder, "farther"), EditorHash(folder, "far"));
  // Without this the two equalities would also hold for a paint that ignores the scroll.
  EXPECT_NE(EditorHash(folder, "far"), EditorHash(folder, "top"));
}

// The layout always gives at least one page, so the writer's refusal reaches Snapshot as a file that
// cannot be written: the check names the writer's error with the system's reason, and the structure
// check fails without reading and without a reason.
TEST_F(SnapshotTest, APdfNotWrittenFailsItsCheckWithTheWritersReason) {
  const fs::path folder = ScratchFolder("snapshot_pdf_not_written");
  // A folder of that name cannot be opened as a file for writing, which makes the PDF fail and
  // leaves the pictures alone.
  fs::create_directories(folder / "blocked.pdf");
  TestLog log;
  Snapshot(folder.string(), "blocked", PagedReport(1), scene, cache, 1332, 1212, 0, 0, log);
  EXPECT_EQ(log.text,
            "PASS  blocked.png written\n"
            "FAIL  blocked.pdf written The file could not be written. Is it open in another application? (a "
            "folder, not a file)\n"
            "FAIL  blocked.pdf well formed \n"
            "      blocked: 1 page(s)\n");
  // One unwritten PDF counts twice, once for the writing and once for the structure check.
  EXPECT_EQ(log.failures, 2);
  EXPECT_TRUE(fs::is_directory(folder / "blocked.pdf"));
}

TEST_F(SnapshotTest, NoCanvasGivesOneLineAndNoFile) {
  const fs::path folder = ScratchFolder("snapshot_no_canvas");
  // Armed after the fixture's set-up, so that only the calls made from here on meet the fault.
  cinema_test::Faults::Arm("GeClipMap.Alloc");
  TestLog log;
  Snapshot(folder.string(), "none", PagedReport(1), scene, cache, 1332, 1212, 0, 0, log);
  // Without a canvas Snapshot stops at once: no page count line follows, and the empty folder
  // shows that no PDF was tried either.
  EXPECT_EQ(log.text, "FAIL  none: canvas\n");
  EXPECT_EQ(log.failures, 1);
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(SnapshotTest, PicturesThatCannotBeSavedAreFailedChecks) {
  const fs::path folder = ScratchFolder("snapshot_blocked");
  // Folders in the pictures' places: the pictures cannot be written over them.
  fs::create_directories(folder / "two.png");
  // Only the double-size picture of page 2 is blocked, so the log must name that file and no other
  // page picture.
  fs::create_directories(folder / "two_page2@2x.png");
  TestLog log;
  Snapshot(folder.string(), "two", PagedReport(2), scene, cache, 1332, 1212, 0, 0, log);
  EXPECT_EQ(log.text,
            "FAIL  two.png written\n"
            "FAIL  two_page2@2x.png written\n"
            "PASS  two.pdf written \n"
            "PASS  two.pdf well formed \n"
            "      two: 2 page(s)\n");
  EXPECT_EQ(log.failures, 2);
  // The failure is confined to one file: the normal picture of the same page is saved, and the log
  // above shows the PDF written after it.
  EXPECT_TRUE(fs::exists(folder / "two_page2.png"));
}

}  // namespace
