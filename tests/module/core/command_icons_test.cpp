// Command and heads-up icons: the drawn fallbacks' documented pixels, kinds without a drawing, icon
// files winning when they load and falling back when missing or broken, canvases freed on every
// path, heads-up icons loaded once per run from either icon folder, and icons on registrations.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <functional>
#include <filesystem>
#include <fstream>

#include "core/command_icons.h"
#include "core/plugin_main.h"
#include "host_control.h"

using namespace cinema;
using cinema_test::Faults;
using cinema_test::Host;

namespace {

// Runs the started module on a plugin root that is empty until a test writes icon files into it,
// so command icons come from the drawings unless a test provides a picture.
class CommandIconsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    // The test's name and the process id make the folder unique, so tests running in parallel do
    // not delete each other's files. Remains of an earlier run under the same name are removed
    // first.
    root_ = std::filesystem::temp_directory_path() /
            ("kestrove_icons_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
             std::to_string(getpid()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    Host::SetPluginPath(root_.string());
    PluginStart();
    // Forgets the heads-up icons loaded so far, so that each test begins with none kept.
    ReleaseHudIcons();
  }
  void TearDown() override {
    // The kept bitmaps are given back while the module and the host that made them are still up.
    ReleaseHudIcons();
    PluginEnd();
    Host::Reset();
    std::filesystem::remove_all(root_);
  }
  // A w x h PNG of one colour at a path below the plugin root.
  void WritePng(const std::string& relative, Int32 w, Int32 h, Int32 r, Int32 g, Int32 b) {
    std::filesystem::create_directories((root_ / relative).parent_path());
    BaseBitmap* bmp = BaseBitmap::Alloc();
    // An ASSERT in a helper leaves the helper only: the test goes on, already marked as failed,
    // without the picture.
    ASSERT_EQ(bmp->Init(w, h), IMAGERESULT_OK);
    for (Int32 y = 0; y < h; ++y)
      for (Int32 x = 0; x < w; ++x) bmp->SetPixel(x, y, r, g, b);
    ASSERT_EQ(bmp->Save(Filename((root_ / relative).string()), FILTER_PNG), IMAGERESULT_OK);
    BaseBitmap::Free(bmp);
  }
  void WriteBytes(const std::string& relative, const std::string& bytes) {
    std::filesystem::create_directories((root_ / relative).parent_path());
    // The stream is a temporary that is closed at the end of the statement, so the file is
    // complete when the helper returns.
    std::ofstream(root_ / relative, std::ios::binary) << bytes;
  }
  std::filesystem::path root_;
};

// Gathers colour and alpha in one array, so that a pixel can be compared and printed as a whole.
std::array<Int32, 4> Rgba(const BaseBitmap* bmp, Int32 x, Int32 y) {
  UInt16 r = 0, g = 0, b = 0;
  bmp->GetPixel(x, y, &r, &g, &b);
  return {r, g, b, bmp->GetAlphaPixel(x, y)};
}

bool SamePixels(const BaseBitmap* a, const BaseBitmap* b) {
  // Two null bitmaps count as different, so an icon that failed to load cannot pass as equal to
  // one that failed to draw.
  if (!a || !b || a->GetBw() != b->GetBw() || a->GetBh() != b->GetBh()) return false;
  for (Int32 y = 0; y < a->GetBh(); ++y)
    for (Int32 x = 0; x < a->GetBw(); ++x)
      if (Rgba(a, x, y) != Rgba(b, x, y)) return false;
  return true;
}

// The kinds with a drawing. Together with the list in KindsWithoutADrawingGiveNull it covers 0 to
// 15 without overlap, so a kind that gains a drawing moves from that list to this one.
constexpr Int32 kDrawnKinds[] = {0, 1, 2, 4, 5, 6, 9, 11, 12};

}  // namespace

TEST_F(CommandIconsTest, DrawnIconsShowTheDocumentedPixels) {
  // A probe names one pixel and its exact colour. Alpha values between 0 and 255, such as the 200
  // inside a beam, check that the drawing keeps partial transparency.
  struct Probe {
    Int32 kind, x, y;
    std::array<Int32, 4> rgba;
    const char* what;
  } probes[] = {
      {1, 13, 13, {0, 0, 0, 0}, "magnifier ring centre is transparent"},
      {1, 5, 13, {127, 134, 200, 255}, "magnifier ring is opaque middle blue"},
      {5, 20, 15, {239, 207, 140, 200}, "inside a beam"},
      {9, 28, 17, {240, 208, 139, 170}, "inside the warm beam"},
      {0, 9, 13, {169, 174, 214, 255}, "first catalogue tile"},
      {0, 6, 10, {30, 28, 46, 255}, "ink dot on the first tile"},
      {0, 0, 0, {0, 0, 0, 0}, "empty corner"},
      {2, 10, 24, {84, 90, 153, 255}, "cylinder body"},
      {4, 20, 7, {127, 134, 200, 255}, "slider knob centre"},
      {6, 26, 9, {240, 208, 140, 255}, "gold tick"},
      {11, 15, 20, {127, 134, 200, 255}, "probe stem"},
      {12, 20, 20, {30, 28, 46, 255}, "lux meter display"},
  };
  for (const Probe& p : probes) {
    BaseBitmap* icon = GetCommandIcon(p.kind);
    ASSERT_NE(icon, nullptr) << p.what;
    EXPECT_EQ(icon->GetBw(), 32);
    EXPECT_EQ(icon->GetBh(), 32);
    EXPECT_TRUE(icon->HasAlpha());
    EXPECT_EQ(Rgba(icon, p.x, p.y), p.rgba) << p.what;
    // The caller owns the icon it was given and has to free it.
    BaseBitmap::Free(icon);
  }
}

TEST_F(CommandIconsTest, KindsWithoutADrawingGiveNull) {
  // Includes -1, so an id outside the range must be turned away and not used as an index.
  for (Int32 kind : {3, 7, 8, 10, 13, 14, 15, -1}) {
    EXPECT_EQ(GetCommandIcon(kind), nullptr) << kind;
    EXPECT_EQ(DrawFallbackIcon(kind), nullptr) << kind;
  }
  for (Int32 kind : kDrawnKinds) {
    BaseBitmap* icon = DrawFallbackIcon(kind);
    EXPECT_NE(icon, nullptr) << kind;
    BaseBitmap::Free(icon);
  }
}

TEST_F(CommandIconsTest, AnIconFileThatLoadsWins) {
  WritePng("res/icons/ic_search.png", 16, 16, 255, 0, 0);
  WritePng("res/icons/ic_report.png", 24, 24, 0, 255, 0);
  BaseBitmap* search = GetCommandIcon(ICON_SEARCH);
  ASSERT_NE(search, nullptr);
  // The drawings are 32 pixels wide, so 16 shows both that the file won and that it was not
  // scaled.
  EXPECT_EQ(search->GetBw(), 16);
  // The picture was written without setting alpha, so it must load as fully opaque.
  EXPECT_EQ(Rgba(search, 8, 8), (std::array<Int32, 4>{255, 0, 0, 255}));
  BaseBitmap* report = GetCommandIcon(ICON_REPORT);  // no drawing, but a file
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->GetBw(), 24);
  BaseBitmap::Free(search);
  BaseBitmap::Free(report);
}

TEST_F(CommandIconsTest, MissingOrBrokenIconFilesFallBackToTheDrawing) {
  BaseBitmap* drawn = DrawFallbackIcon(ICON_SEARCH);
  ASSERT_NE(drawn, nullptr);
  const std::string file = "res/icons/ic_search.png";
  const std::function<void()> setups[] = {
      [] {},                                                                    // no icon folder
      [&] { std::filesystem::create_directories(root_ / "res/icons"); },         // folder without the file
      [&] { WriteBytes(file, "definitely not a picture"); },                     // corrupt file
      [&] { WriteBytes(file, std::string("\x89PNG\r\n\x1a\n", 8)); },            // cut after the signature
      [&] { std::filesystem::create_directories(root_ / file); },                // a folder of that name
  };
  for (size_t i = 0; i < std::size(setups); ++i) {
    // Clears the result of the previous case. Without this, the corrupt file of one case would
    // still lie where a later one needs a folder.
    std::filesystem::remove_all(root_ / "res");
    setups[i]();
    BaseBitmap* icon = GetCommandIcon(ICON_SEARCH);
    // Compared pixel by pixel with the drawing, as a bitmap that is merely not null could also be
    // a half-loaded picture.
    EXPECT_TRUE(SamePixels(icon, drawn)) << "case " << i;
    BaseBitmap::Free(icon);
  }
  BaseBitmap::Free(drawn);
}

TEST_F(CommandIconsTest, DrawingFreesItsCanvasesOnEveryPath) {
  struct Case {
    // The host call that is made to fail, with nth telling which of its calls fails. Failing the
    // second leaves the first canvas already allocated, the case where a leak is easiest to make.
    const char* site;
    int nth;
    bool drawn;
  } cases[] = {{"", 0, true},
               {"GeClipMap.Alloc", 1, false},
               {"GeClipMap.Alloc", 2, false},
               {"GeClipMap.Init", 2, false},
               {"BaseBitmap.Alloc", 3, false},  // the icon itself (the canvases take the first two)
               {"BaseBitmap.Init", 3, false}};
  for (const Case& c : cases) {
    Faults::Clear();
    // The first case has an empty site and arms nothing, which gives the normal path as the
    // reference.
    if (*c.site) Faults::Arm(c.site, c.nth);
    // Counts are taken anew for each case and compared after the icon is freed, so anything still
    // alive then is a canvas that the drawing kept.
    const long long bitmaps = Host::LiveBitmaps(), maps = Host::LiveClipMaps();
    BaseBitmap* icon = DrawFallbackIcon(ICON_CONFIGURE);
    EXPECT_EQ(icon != nullptr, c.drawn) << c.site << " " << c.nth;
    // Null in the failing cases, which Free has to accept.
    BaseBitmap::Free(icon);
    EXPECT_EQ(Host::LiveBitmaps(), bitmaps) << c.site << " " << c.nth;
    EXPECT_EQ(Host::LiveClipMaps(), maps) << c.site << " " << c.nth;
  }
  const long long bitmaps = Host::LiveBitmaps();
  EXPECT_EQ(DrawFallbackIcon(ICON_VIEWPORT_SETUP), nullptr);
  EXPECT_EQ(Host::LiveBitmaps(), bitmaps);
}

TEST_F(CommandIconsTest, HeadsUpIconsAreLoadedOnceAndKept) {
  EXPECT_EQ(LoadHudIcon(0), nullptr);  // no pictures: all five stay null for the run
  WritePng("res/icons/screen-width.png", 8, 8, 1, 2, 3);
  // The failed attempt is remembered: no later call looks at the disk again until ReleaseHudIcons.
  EXPECT_EQ(LoadHudIcon(0), nullptr);  // added later: not noticed
  ReleaseHudIcons();

  const char* names[] = {"screen-width.png", "lens-shift.png", "banking.png", "projector.png", "axis-centre.png"};
  for (const char* name : names) WritePng(std::string("res/icons/") + name, 8, 8, 1, 2, 3);
  WriteBytes("res/icons/banking.png", "broken");
  // The hit counter of the fault site serves to count allocations; no fault is armed.
  const int before = Faults::Hits("BaseBitmap.Alloc");
  BaseBitmap* first = LoadHudIcon(0);
  // Asking for one icon loads all five, with one allocation for each file, the broken one
  // included.
  EXPECT_EQ(Faults::Hits("BaseBitmap.Alloc") - before, 5);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetBw(), 8);
  // The index follows the order of names above, so 2 is the broken banking.png. Its failure does
  // not affect the other four.
  EXPECT_EQ(LoadHudIcon(2), nullptr);
  for (Int32 i : {1, 3, 4}) EXPECT_NE(LoadHudIcon(i), nullptr) << i;
  // The same pointer again: these bitmaps stay with the loader, and the caller must not free them.
  EXPECT_EQ(LoadHudIcon(0), first);
  EXPECT_EQ(LoadHudIcon(5), nullptr);
  EXPECT_EQ(LoadHudIcon(-1), nullptr);
  EXPECT_EQ(Faults::Hits("BaseBitmap.Alloc") - before, 5);  // the failed one is not tried again
}

TEST_F(CommandIconsTest, HeadsUpIconsAlsoComeFromTheModulesIconFolder) {
  // The first folder exists but lacks the file. The second folder is therefore tried for each
  // missing file, and not only when the first folder is absent.
  std::filesystem::create_directories(root_ / "res/icons");
  WritePng("modules/icons/banking.png", 6, 4, 9, 9, 9);
  BaseBitmap* banking = LoadHudIcon(2);
  ASSERT_NE(banking, nullptr);
  EXPECT_EQ(banking->GetBw(), 6);
  EXPECT_EQ(LoadHudIcon(0), nullptr);
  BaseBitmap* direct = LoadPluginIconBitmap("banking.png");
  ASSERT_NE(direct, nullptr);
  // Unlike the heads-up icons, this bitmap was loaded for the caller, who frees it.
  BaseBitmap::Free(direct);
  EXPECT_EQ(LoadPluginIconBitmap("absent.png"), nullptr);
  EXPECT_EQ(LoadBitmapFile(Filename()), nullptr);
}

TEST_F(CommandIconsTest, RegistrationsCarryTheDrawnIcons) {
  struct Expected {
    Int32 id;
    bool icon;
  } expected[] = {{1069548, true}, {1068745, true}, {1069967, true}, {1067157, true},
                  {1069640, true}, {1070098, false}, {1070268, false}};
  const auto records = Host::Registrations();
  for (const Expected& e : expected) {
    auto it = std::find_if(records.begin(), records.end(), [&](const auto& r) {
      // One id can have several records. Those of kind description and icon are passed over to
      // reach the one for the plugin itself.
      return r.id == e.id && r.kind != "description" && r.kind != "icon";
    });
    ASSERT_NE(it, records.end()) << e.id;
    EXPECT_EQ(it->hasIcon, e.icon) << e.id;
    // The width is checked only where an icon is expected; 32 is the width of the drawings, as the
    // plugin root holds no icon files.
    if (e.icon) {
      EXPECT_EQ(it->iconWidth, 32) << e.id;
    }
  }
}

TEST_F(CommandIconsTest, SearchCommandKeepsItsHelpLine) {
  const auto records = Host::Registrations();
  auto it = std::find_if(records.begin(), records.end(),
                         [](const auto& r) { return r.id == 1069548 && r.kind == "command"; });
  ASSERT_NE(it, records.end());
  EXPECT_EQ(it->description,
            "Search the projector database with field queries (brand=Panasonic, lumens>25000, weight<80, "
            "throw<0.8, quad=yes, ...), group the results the way you read them, compare as many models as you "
            "pin spec against spec, and add the one you picked to the scene with its lens.");
}

TEST_F(CommandIconsTest, SnapshotOfTheDrawnIcons) {
  // Every drawn icon at four times its size over a checkerboard, so alpha shows.
  constexpr Int32 kScale = 4, kCell = 32 * kScale + 8;
  const Int32 count = static_cast<Int32>(std::size(kDrawnKinds));
  BaseBitmap* sheet = BaseBitmap::Alloc();
  // Each cell is 32 * 4 + 8 = 136 pixels wide, so the nine icons make a sheet of 1224 by 136.
  ASSERT_EQ(sheet->Init(count * kCell, kCell), IMAGERESULT_OK);
  for (Int32 y = 0; y < kCell; ++y)
    for (Int32 x = 0; x < count * kCell; ++x) {
      // Squares of 8 by 8 pixels in two greys, visible wherever an icon lets them through.
      const Int32 grey = ((x / 8 + y / 8) % 2) ? 200 : 235;
      sheet->SetPixel(x, y, grey, grey, grey);
    }
  for (Int32 i = 0; i < count; ++i) {
    BaseBitmap* icon = DrawFallbackIcon(kDrawnKinds[i]);
    ASSERT_NE(icon, nullptr);
    for (Int32 y = 0; y < 32 * kScale; ++y)
      for (Int32 x = 0; x < 32 * kScale; ++x) {
        // Integer division repeats each icon pixel in a block of 4 by 4, which keeps its edges
        // sharp.
        const auto p = Rgba(icon, x / kScale, y / kScale);
        // The extra 8 pixels of a cell are split into a margin of 4 on each side.
        const Int32 sx = i * kCell + 4 + x, sy = 4 + y;
        UInt16 r = 0, g = 0, b = 0;
        sheet->GetPixel(sx, sy, &r, &g, &b);
        // Mixes the icon over the grey by its alpha; adding 127 rounds to the nearest value. For
        // example, 240 at alpha 170 over 235 gives (40800 + 19975 + 127) / 255 = 238.
        auto over = [&](Int32 top, Int32 under) { return (top * p[3] + under * (255 - p[3]) + 127) / 255; };
        sheet->SetPixel(sx, sy, over(p[0], r), over(p[1], g), over(p[2], b));
      }
    BaseBitmap::Free(icon);
  }
  const auto out = std::filesystem::path(KESTROVE_TEST_OUTPUT_DIR) / "command_icons_drawn_fallbacks.png";
  std::filesystem::create_directories(out.parent_path());
  // The sheet is meant to be looked at. The test checks that the icons can be drawn and the file
  // saved, not what the picture shows.
  EXPECT_EQ(sheet->Save(Filename(out.string()), FILTER_PNG), IMAGERESULT_OK);
  BaseBitmap::Free(sheet);
}
