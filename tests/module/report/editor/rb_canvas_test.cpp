// The editor canvas with pixel probes and counted host measurements: surface sizing, font-size
// search and its caches, pixel rounding of fills, dashes and page outlines, the centre crop and
// the picture cache limit, the clip stack, the calibrated sample widths and the font report
// without, with DejaVu only and with registered "arial" faces. Writes the demo pages and the font
// probe as PNGs for people to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "clipmap_control.h"
#include "core/plugin_main.h"
#include "host_control.h"
#include "report/editor/rb_canvas.h"
#include "report/layout/report_pagination.h"
#include "report/layout/report_text_metrics.h"
#include "report/model/report_demo.h"
#include "report_test_support.h"

using namespace cinema;
using cinema_test::FontCaches;
using cinema_test::Fonts;
using cinema_test::FontMode;

namespace {

constexpr RbColour kBlack{0, 0, 0};
constexpr RbColour kWhite{1, 1, 1};
constexpr const char* kDejaVuFolder = "/usr/share/fonts/truetype/dejavu";

class CanvasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cinema_test::Host::Reset();
    Fonts::SetFolders({kDejaVuFolder});
    RbReleaseFontList();
  }
  void TearDown() override { RbReleaseFontList(); }
};

// Red channel of a canvas pixel.
int Red(const RbCanvas& canvas, int x, int y) {
  UInt16 r = 0, g = 0, b = 0;
  canvas.Bitmap()->GetPixel(x, y, &r, &g, &b);
  return r;
}

// The canvas's row y as '#' for white and '.' for anything else, columns 0..n-1.
std::string Row(const RbCanvas& canvas, int y, int n) {
  std::string out;
  for (int x = 0; x < n; ++x) out += Red(canvas, x, y) == 255 ? '#' : '.';
  return out;
}
std::string Column(const RbCanvas& canvas, int x, int n) {
  std::string out;
  for (int y = 0; y < n; ++y) out += Red(canvas, x, y) == 255 ? '#' : '.';
  return out;
}

// A fresh canvas painted black at w x h, still drawing.
void BlackCanvas(RbCanvas& canvas, int w, int h) {
  ASSERT_TRUE(canvas.BeginDraw(w, h));
  canvas.FillRect(0, 0, w, h, kBlack);
}

void SavePng(const RbCanvas& canvas, const std::string& name) {
  const auto folder = std::filesystem::path(KESTROVE_TEST_OUTPUT_DIR) / "report_editor";
  std::filesystem::create_directories(folder);
  EXPECT_EQ(canvas.Bitmap()->Save(Filename((folder / name).string()), 1023671), IMAGERESULT_OK);
}

}  // namespace

TEST_F(CanvasTest, BeginDrawMakesAtLeastOnePixelAndKeepsPixelsAtTheSameSize) {
  RbCanvas canvas;
  EXPECT_EQ(canvas.Bitmap(), nullptr);
  ASSERT_TRUE(canvas.BeginDraw(0, 0));
  EXPECT_EQ(canvas.Bitmap()->GetBw(), 1);
  EXPECT_EQ(canvas.Bitmap()->GetBh(), 1);
  canvas.EndDraw();
  ASSERT_TRUE(canvas.BeginDraw(8, 4));
  canvas.FillRect(2, 1, 1, 1, kWhite);
  canvas.EndDraw();
  ASSERT_TRUE(canvas.BeginDraw(8, 4));
  EXPECT_EQ(Red(canvas, 2, 1), 255);
  canvas.EndDraw();
  cinema_test::Faults::Arm("GeClipMap.Init");
  EXPECT_FALSE(canvas.BeginDraw(9, 4));
  EXPECT_EQ(canvas.Width(), 8);
}

TEST_F(CanvasTest, EmptyTextsMeasureAndDrawNothing) {
  RbCanvas canvas;
  BlackCanvas(canvas, 40, 20);
  EXPECT_EQ(canvas.TextWidth("", RbFontRole::Ui, 12), 0);
  EXPECT_EQ(canvas.DrawText(3.5, 15, "", RbFontRole::Ui, 12, kWhite), 3.5);
  for (int y = 0; y < 20; ++y) EXPECT_EQ(Row(canvas, y, 40), std::string(40, '.'));
}

TEST_F(CanvasTest, ACurrentSizeOrACachedKeyMeasuresNothing) {
  RbCanvas canvas;
  ASSERT_TRUE(canvas.BeginDraw(50, 20));
  FontCaches::Clear();
  canvas.SetFont(RbFontRole::Paper, 12);
  EXPECT_GT(FontCaches::Hits(), 0);  // the size search measured the sample
  struct Case {
    int role;
    double size;
    bool measures;
  };
  const Case cases[] = {{RbFontRole::Paper, 12.005, false},   // same role, within 0.01
                        {RbFontRole::Paper, 12.008, false},   // within 0.01 of the current 12, new key 1201
                        {RbFontRole::Paper, 11.992, false},   // within 0.01 below, new key 1199
                        {RbFontRole::Ui, 12, true},           // new role and key
                        {RbFontRole::Paper, 12.004, false},   // cached key 1200
                        {RbFontRole::Paper, 12.5, true},
                        {RbFontRole::Paper, 12.508, false},   // within 0.01 of 12.5, new key 1251
                        {RbFontRole::Paper, 12.512, true}};   // 0.012 away: key 1251 is searched
  for (const Case& c : cases) {
    FontCaches::Clear();
    canvas.SetFont(c.role, c.size);
    EXPECT_EQ(FontCaches::Hits() > 0, c.measures) << c.role << " " << c.size;
  }
  // An empty text keeps the current font: the same size afterwards still measures nothing.
  canvas.DrawText(0, 10, "", RbFontRole::Ui, 30, kWhite);
  FontCaches::Clear();
  canvas.SetFont(RbFontRole::Paper, 12.5);
  EXPECT_EQ(FontCaches::Hits(), 0);
}

// The fixed face measures the same at every size and draws each character as a block over rows 2
// to 10 of its 13-pixel cell: the probe's "H" at (20, 20) ends on row 30, so every role's ink ascent
// is (30 - 19) / 100, and all 13 candidates of the size search tie, so the smallest one is kept.
TEST_F(CanvasTest, TheFixedFaceCalibratesItsInkAndATieKeepsTheSmallerSize) {
  Fonts::SetMode(FontMode::FixedMetrics);
  RbReleaseFontList();
  RbCanvas canvas;
  BlackCanvas(canvas, 400, 200);
  const char* names[] = {"Ui", "UiSemibold", "UiBold", "Paper", "PaperBold"};
  for (int role = 0; role < kRbRoleCount; ++role) {
    EXPECT_DOUBLE_EQ(canvas.InkAscent(role), 0.11) << role;
    EXPECT_DOUBLE_EQ(canvas.Scale(role), 2.5) << role;  // 2548.83 / (54 x 7) is above the limit
    EXPECT_NE(canvas.FontReport().find(std::string("font ") + names[role] +
                                       ": family 'stand-in fixed' style 'regular' display 'stand-in fixed regular' "
                                       "scale 2.500 ink ascent 0.110\n"),
              std::string::npos)
        << canvas.FontReport();
  }
  // Size 100 asks for 250 px; the candidates run from 248.5 to 251.5 and all measure 378 px.
  canvas.DrawText(10, 150, "H", RbFontRole::Paper, 100, kWhite);
  const auto texts = cinema_test::ClipMaps::Texts(*canvas.Surface());
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_DOUBLE_EQ(texts[0].size, 248.5);
  EXPECT_EQ(texts[0].x1, 10);
  EXPECT_EQ(texts[0].y1, 139);  // the baseline 150 less 100 x 0.11
  EXPECT_EQ(Column(canvas, 10, 152).substr(139, 13), "..#########..");
  // The width factor of the kept candidate corrects the fixed advance to the Paper reference.
  EXPECT_NEAR(canvas.TextWidth(kRbFontSample, RbFontRole::Paper, 100), RbReferenceWidth(RbFontRole::Paper), 1e-9);
}

TEST_F(CanvasTest, EdgesRoundToWholePixels) {
  struct Case {
    const char* what;
    double x, w;
    const char* row;
  };
  const Case cases[] = {{"0.3 wide 0.4: one column", 0.3, 0.4, "#......."},
                        {"0.2 wide 0.2: nothing", 0.2, 0.2, "........"},
                        {"1.5 wide 2: columns 2 and 3", 1.5, 2, "..##...."},
                        {"not finite: nothing", NAN, 3, "........"}};
  for (const Case& c : cases) {
    RbCanvas canvas;
    BlackCanvas(canvas, 8, 3);
    canvas.FillRect(c.x, 0, c.w, 3, kWhite);
    EXPECT_EQ(Row(canvas, 1, 8), c.row) << c.what;
  }
}

TEST_F(CanvasTest, ADashOfAFifthGivesOnePixelDashesAndGaps) {
  RbCanvas canvas;
  BlackCanvas(canvas, 10, 8);
  canvas.DashRect(0, 0, 9, 7, kWhite, 0.2);
  EXPECT_EQ(Row(canvas, 0, 10), "#.#.#.#.#.");
  EXPECT_EQ(Row(canvas, 6, 10), "#.#.#.#.#.");
  EXPECT_EQ(Column(canvas, 0, 8), "#.#.#.#.");
  EXPECT_EQ(Column(canvas, 8, 8), "#.#.#.#.");
  // A rectangle reaching far past the surface keeps the phase of its pattern.
  BlackCanvas(canvas, 10, 8);
  canvas.DashRect(-1e9 - 1, 0, 2e9, 7, kWhite, 0.2);
  EXPECT_EQ(Row(canvas, 0, 10), ".#.#.#.#.#");
}

TEST_F(CanvasTest, PageRulesAndOutlinesAreOnePixel) {
  RbCanvas canvas;
  BlackCanvas(canvas, 12, 12);
  RbPageOp rule;
  rule.kind = kRbOpRule;
  rule.x = 1, rule.y = 1, rule.w = 10, rule.lineWidth = 0.1;
  rule.colour = RbColor{1, 1, 1};
  RbPageOp outline;
  outline.kind = kRbOpStroke;
  outline.x = 2, outline.y = 4, outline.w = 6, outline.h = 6, outline.lineWidth = 5;
  outline.colour = RbColor{1, 1, 1};
  canvas.DrawPage({rule, outline}, 0, 0, 1, {});
  EXPECT_EQ(Column(canvas, 5, 12), ".#..#....#..");
  EXPECT_EQ(Row(canvas, 6, 12), "..#....#....");
}

TEST_F(CanvasTest, APictureCoversItsBoxCroppedAtTheCentre) {
  // 20 x 10: columns 0-4 and 15-19 black, 5-14 white; a 10 x 10 box shows the white middle.
  BaseBitmap* picture = BaseBitmap::Alloc();
  ASSERT_EQ(picture->Init(20, 10, 24), IMAGERESULT_OK);
  for (int y = 0; y < 10; ++y)
    for (int x = 5; x < 15; ++x) picture->SetPixel(x, y, 255, 255, 255);
  RbCanvas canvas;
  BlackCanvas(canvas, 14, 12);
  RbPageOp op;
  op.kind = kRbOpPicture;
  op.x = 2, op.y = 1, op.w = 10, op.h = 10;
  canvas.DrawPage({op}, 0, 0, 1, {});  // no lookup: nothing
  EXPECT_EQ(Row(canvas, 5, 14), "..............");
  canvas.DrawPage({op}, 0, 0, 1, [](int, int) -> const BaseBitmap* { return nullptr; });
  EXPECT_EQ(Row(canvas, 5, 14), "..............");
  canvas.DrawPage({op}, 0, 0, 1, [&](int, int) -> const BaseBitmap* { return picture; });
  EXPECT_EQ(Row(canvas, 5, 14), "..##########..");
  EXPECT_EQ(Column(canvas, 6, 12), ".##########.");
  canvas.EndDraw();
  canvas.DropPictures();
  BaseBitmap::Free(picture);
}

TEST_F(CanvasTest, TheFiftiethPictureEmptiesTheCache) {
  std::vector<BaseBitmap*> pictures;
  for (int i = 0; i < 50; ++i) {
    pictures.push_back(BaseBitmap::Alloc());
    pictures.back()->Init(4, 4, 24);
  }
  const long long clipMaps = cinema_test::Host::LiveClipMaps();
  {
    RbCanvas canvas;
    ASSERT_TRUE(canvas.BeginDraw(8, 8));
    for (int i = 0; i < 49; ++i) canvas.DrawPicture(pictures[i], 0, 0, 4, 4);
    canvas.DrawPicture(pictures[0], 0, 0, 4, 4);  // cached: no new entry
    EXPECT_EQ(canvas.PictureCount(), 49);
    canvas.DrawPicture(pictures[49], 0, 0, 4, 4);
    EXPECT_EQ(canvas.PictureCount(), 1);
  }
  EXPECT_EQ(cinema_test::Host::LiveClipMaps(), clipMaps);
  for (auto* p : pictures) BaseBitmap::Free(p);
}

TEST_F(CanvasTest, ClipsNeverLeakAndPopOnEmptyRestoresTheSurface) {
  RbCanvas canvas;
  BlackCanvas(canvas, 12, 3);
  canvas.PushClip(0, 0, 6, 3);
  canvas.PushClip(3, 0, 20, 3);  // reaches past the outer clip: cut to columns 3..5
  canvas.FillRect(0, 0, 12, 3, kWhite);
  EXPECT_EQ(Row(canvas, 1, 12), "...###......");
  canvas.PopClip();
  canvas.PopClip();
  canvas.PopClip();  // empty stack
  canvas.FillRect(0, 0, 12, 1, kWhite);
  EXPECT_EQ(Row(canvas, 0, 12), "############");
  // An op's clip is popped after the op.
  RbPageOp clipped;
  clipped.kind = kRbOpFill;
  clipped.x = 0, clipped.y = 2, clipped.w = 12, clipped.h = 1;
  clipped.clip = true, clipped.clipX = 0, clipped.clipY = 0, clipped.clipW = 1, clipped.clipH = 3;
  clipped.colour = RbColor{1, 1, 1};
  RbPageOp after = clipped;
  after.clip = false;
  after.y = 1;
  canvas.DrawPage({clipped, after}, 0, 0, 1, {});
  EXPECT_EQ(Row(canvas, 2, 12), "##.###......");  // columns 0-1 of the op, 3-5 from before
  EXPECT_EQ(Row(canvas, 1, 12), "############");
}

TEST_F(CanvasTest, TheSampleAtOneHundredMeasuresEachRolesReference) {
  RbCanvas canvas;
  for (int role = 0; role < kRbRoleCount; ++role)
    EXPECT_NEAR(canvas.TextWidth(kRbFontSample, role, 100), RbReferenceWidth(role), 1e-6) << role;
  EXPECT_FALSE(canvas.Drawing());
  // The paper references match the layout's Helvetica metrics.
  EXPECT_NEAR(RbTextWidth(kRbFontSample, 100, false), RbReferenceWidth(RbFontRole::Paper), 0.3 + 1e-9);
  EXPECT_NEAR(RbTextWidth(kRbFontSample, 100, true), RbReferenceWidth(RbFontRole::PaperBold), 0.3 + 1e-9);
}

TEST_F(CanvasTest, FontReportsNameEachRolesFont) {
  struct Case {
    const char* what;
    std::function<void()> setup;
    std::vector<std::string> lines;  // expected line beginnings, in order
    std::string count;
    std::vector<std::string> absent;  // texts the report must not hold
  };
  const std::string dejavu = kDejaVuFolder;
  const Case cases[] = {
      {"empty registry", [] { Fonts::SetMode(FontMode::Empty); },
       {"font Ui: family '' style '' display '' scale 1.000 ink ascent 0.900",
        "font PaperBold: family '' style '' display '' scale 1.000 ink ascent 0.900"},
       "  font list entries: 0\n", {"listed:"}},
      // Only Segoe UI and Arial faces are listed: other families in the list give no line.
      {"DejaVu only", [] {},
       {"font Ui: family 'dejavu sans' style 'book'", "font UiSemibold: family 'dejavu sans' style 'book'",
        "font Paper: family 'dejavu sans' style 'book'"},
       "", {"listed:"}},
      // "arial" is one whole family name; "segoe ui" may begin a longer one.
      {"arial narrow and segoe ui symbol",
       [&] {
         ASSERT_TRUE(cinema_test::FontFiles::Register(dejavu + "/DejaVuSans.ttf", "Arial Narrow", "Regular"));
         ASSERT_TRUE(cinema_test::FontFiles::Register(dejavu + "/DejaVuSans-Bold.ttf", "Segoe UI Symbol", "Regular"));
       },
       {"  listed: 'segoe ui symbol' / 'regular'"}, "", {"arial narrow' /"}},
      {"registered arial faces",
       [&] {
         ASSERT_TRUE(cinema_test::FontFiles::Register(dejavu + "/DejaVuSans.ttf", "Arial", "Regular"));
         ASSERT_TRUE(cinema_test::FontFiles::Register(dejavu + "/DejaVuSans-Bold.ttf", "Arial", "Bold"));
       },
       {"font Ui: family 'arial' style 'regular' display 'arial regular'",
        "font UiSemibold: family 'arial' style 'bold'", "font UiBold: family 'arial' style 'bold'",
        "font Paper: family 'arial' style 'regular'", "font PaperBold: family 'arial' style 'bold'",
        "  listed: 'arial' / 'regular'", "  listed: 'arial' / 'bold'"},
       ""},
      // Without a bold face the bold role takes the semibold one, not the regular.
      {"segoe ui regular and semibold, no bold",
       [&] {
         ASSERT_TRUE(cinema_test::FontFiles::Register(dejavu + "/DejaVuSans.ttf", "Segoe UI", "Regular"));
         ASSERT_TRUE(cinema_test::FontFiles::Register(dejavu + "/DejaVuSans-Bold.ttf", "Segoe UI", "Semibold"));
       },
       {"font Ui: family 'segoe ui' style 'regular'", "font UiSemibold: family 'segoe ui' style 'semibold'",
        "font UiBold: family 'segoe ui' style 'semibold'"},
       ""},
  };
  for (const Case& c : cases) {
    cinema_test::Host::Reset();
    Fonts::SetFolders({kDejaVuFolder});
    RbReleaseFontList();
    c.setup();
    RbCanvas canvas;
    ASSERT_TRUE(canvas.BeginDraw(4, 4));
    const std::string& report = canvas.FontReport();
    size_t at = 0;
    for (const auto& line : c.lines) {
      const size_t found = report.find(line, at);
      EXPECT_NE(found, std::string::npos) << c.what << ": " << line << "\n" << report;
      if (found != std::string::npos) at = found;
    }
    EXPECT_NE(report.find(c.count), std::string::npos) << c.what;
    EXPECT_NE(report.find("  font list entries: "), std::string::npos) << c.what;
    for (const auto& text : c.absent)
      EXPECT_EQ(report.find(text), std::string::npos) << c.what << ": " << text << "\n" << report;
  }
}

// The font list is read once per process and kept until the module ends: a face installed later
// reaches a new canvas only after the module's end released the list.
TEST_F(CanvasTest, TheModulesEndReleasesTheFontList) {
  const auto discovered = [] {
    RbCanvas canvas;
    EXPECT_TRUE(canvas.BeginDraw(4, 4));
    return canvas.FontReport();
  };
  const std::string dejavuOnly = discovered();
  ASSERT_NE(dejavuOnly.find("font Ui: family 'dejavu sans'"), std::string::npos) << dejavuOnly;
  ASSERT_TRUE(cinema_test::FontFiles::Register(std::string(kDejaVuFolder) + "/DejaVuSans.ttf", "Arial", "Regular"));
  EXPECT_EQ(discovered(), dejavuOnly);

  PluginEnd();
  const std::string afterEnd = discovered();
  EXPECT_NE(afterEnd.find("font Ui: family 'arial' style 'regular'"), std::string::npos) << afterEnd;
  EXPECT_NE(afterEnd.find("  listed: 'arial' / 'regular'"), std::string::npos) << afterEnd;
}

TEST_F(CanvasTest, DemoPagesAndTheFontProbeArePictures) {
  const RbSceneData scene = report_test::DemoScene();
  const RbReport report = MakeDemoReport(scene);
  const std::vector<RbPage> pages = LayoutPages(report, scene, [](int, int) { return 0; });
  ASSERT_FALSE(pages.empty());
  const double pageView = 560 / 595.276;
  for (const double zoom : {1.0, 2.0}) {
    const double scale = pageView * zoom;
    RbCanvas canvas;
    const int w = static_cast<int>(std::ceil(595.276 * scale)), h = static_cast<int>(std::ceil(841.89 * scale));
    for (size_t i = 0; i < pages.size(); ++i) {
      ASSERT_TRUE(canvas.BeginDraw(w, h));
      canvas.FillRect(0, 0, w, h, RbPaper);
      canvas.DrawPage(pages[i].ops, 0, 0, scale, {});
      canvas.EndDraw();
      // The title reaches the surface as a text of the first page.
      if (i == 0) {
        EXPECT_FALSE(cinema_test::ClipMaps::Texts(*canvas.Surface()).empty());
      }
      SavePng(canvas, "demo_page" + std::to_string(i + 1) + (zoom == 1 ? "" : "_2x") + ".png");
    }
  }
  // The font probe: each role's sample at its calibrated size 24 and a letter H.
  RbCanvas probe;
  ASSERT_TRUE(probe.BeginDraw(900, 200));
  probe.FillRect(0, 0, 900, 200, kWhite);
  for (int role = 0; role < kRbRoleCount; ++role) {
    const double baseline = 30 + 34 * role;
    const double end = probe.DrawText(10, baseline, kRbFontSample, role, 24, kBlack);
    EXPECT_NEAR(end - 10, RbReferenceWidth(role) * 0.24, 0.01);
    probe.FillRect(10, baseline, end - 10, 1, RbColour{0.8, 0.2, 0.2});
  }
  probe.EndDraw();
  SavePng(probe, "font_probe.png");
}
