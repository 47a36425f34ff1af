// RenderDocument end to end on small documents: result codes and each failure's reason, where the
// camera puts a point (film offsets, film aspect, parallel), near clip, render mode off, the cube's
// faces, equal bytes on any thread count, break tests with scripted time, progress, the log with each
// call's wall time, and a caller's document that never changes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "cinema/cinema.h"
#include "host_control.h"
#include "render_control.h"

using namespace cinema;
using cinema_test::Host;

namespace {

constexpr Int32 kW = 64, kH = 48;

// A document with a camera at the origin looking along +Z (focal 36 / aperture 36: s = W) as the
// render view's scene camera, and a luminous white material (unlit) for the geometry.
struct Stage {
  BaseDocument* doc = nullptr;
  BaseObject* camera = nullptr;
  Material* white = nullptr;
  BaseContainer settings;

  Stage() {
    doc = BaseDocument::Alloc();
    camera = BaseObject::Alloc(5103);
    doc->InsertObject(camera);
    BaseDraw* view = doc->GetRenderBaseDraw();
    cinema_test::Views::SetFrame(view, 0, 0, kW, kH);
    view->SetSceneCamera(camera);
    white = Material::Alloc();
    white->SetChannelState(0, false);
    white->SetChannelState(1, true);
    white->GetDataInstance()->SetVector(MATERIAL_LUMINANCE_COLOR, Vector(1, 1, 1));
    doc->InsertMaterial(white);
    settings.SetInt32(5008, kW);
    settings.SetInt32(5009, kH);
    settings.SetInt32(5002, 0);
    settings.SetFloat(6006, static_cast<Float>(kW) / kH);
  }
  ~Stage() { BaseDocument::Free(doc); }

  // A square of half-size `half` centred on `centre`, facing the camera, with the white material.
  PolygonObject* Square(const Vector& centre, Float half, BaseObject* parent = nullptr) {
    PolygonObject* op = PolygonObject::Alloc(4, 1);
    Vector* p = op->GetPointW();
    p[0] = Vector(-half, half, 0);
    p[1] = Vector(half, half, 0);
    p[2] = Vector(half, -half, 0);
    p[3] = Vector(-half, -half, 0);
    op->GetPolygonW()[0] = CPolygon(0, 1, 2, 3);
    op->SetRelPos(centre);
    doc->InsertObject(op, parent);
    op->MakeTag(Ttexture)->SetMaterial(white);
    return op;
  }

  std::unique_ptr<BaseBitmap, void (*)(BaseBitmap*)> Bitmap() const {
    BaseBitmap* bmp = BaseBitmap::Alloc();
    bmp->Init(settings.GetInt32(5008), settings.GetInt32(5009));
    return {bmp, [](BaseBitmap* b) { BaseBitmap::Free(b); }};
  }

  Int32 Render(BaseBitmap* bmp, BaseThread* thread = nullptr, RenderProgress* progress = nullptr) {
    return RenderDocument(doc, settings, progress, bmp, 3, thread);
  }
};

Int32 Red(const BaseBitmap* bmp, Int32 x, Int32 y) {
  UInt16 r = 0, g = 0, b = 0;
  bmp->GetPixel(x, y, &r, &g, &b);
  return r;
}

// The centroid of the lit pixels; count 0 when none.
struct Centroid {
  Float x = 0, y = 0;
  int count = 0;
};
Centroid LitCentroid(const BaseBitmap* bmp) {
  Centroid c;
  for (Int32 y = 0; y < bmp->GetBh(); ++y)
    for (Int32 x = 0; x < bmp->GetBw(); ++x)
      if (Red(bmp, x, y) > 128) {
        c.x += x + 0.5;
        c.y += y + 0.5;
        ++c.count;
      }
  if (c.count) {
    c.x /= c.count;
    c.y /= c.count;
  }
  return c;
}

std::vector<UInt16> Bytes(const BaseBitmap* bmp) {
  std::vector<UInt16> out;
  for (Int32 y = 0; y < bmp->GetBh(); ++y)
    for (Int32 x = 0; x < bmp->GetBw(); ++x) {
      UInt16 r, g, b;
      bmp->GetPixel(x, y, &r, &g, &b);
      out.insert(out.end(), {r, g, b});
    }
  return out;
}

class RenderDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    cinema_test::RenderControl::Reset();
  }
  void TearDown() override {
    cinema_test::RenderControl::Reset();
    Host::Reset();
  }
};

TEST_F(RenderDocumentTest, RefusesBadInputsAndLeavesTheBitmapAlone) {
  Stage s;
  s.Square(Vector(0, 0, 100), 10);
  auto bmp = s.Bitmap();
  bmp->SetPixel(0, 0, 7, 7, 7);
  EXPECT_EQ(RenderDocument(nullptr, s.settings, nullptr, bmp.get(), 3, nullptr), RENDERRESULT_INVALIDINPUT);
  EXPECT_EQ(RenderDocument(s.doc, s.settings, nullptr, nullptr, 3, nullptr), RENDERRESULT_INVALIDINPUT);
  BaseContainer wrong = s.settings;
  wrong.SetInt32(5008, kW + 1);
  EXPECT_EQ(RenderDocument(s.doc, wrong, nullptr, bmp.get(), 3, nullptr), RENDERRESULT_INVALIDINPUT);
  // A singular camera.
  Matrix flat;
  flat.v3 = Vector();
  s.camera->SetMg(flat);
  EXPECT_EQ(s.Render(bmp.get()), RENDERRESULT_INVALIDINPUT);
  s.camera->SetMg(Matrix());
  cinema_test::Faults::Arm("RenderDocument");
  EXPECT_EQ(s.Render(bmp.get()), RENDERRESULT_FAILED);
  EXPECT_EQ(Red(bmp.get(), 0, 0), 7);
  EXPECT_EQ(s.Render(bmp.get()), RENDERRESULT_OK);
  EXPECT_EQ(Red(bmp.get(), kW / 2, kH / 2), 255);
  EXPECT_EQ(Red(bmp.get(), 0, 0), 0);
}

// Every call that does not render says why in its own words (RenderControl::LastFailure), naming the
// values as they were given; a call that renders clears the reason.
TEST_F(RenderDocumentTest, EachRefusedOrStoppedRenderSaysItsOwnReason) {
  const struct {
    const char* what;
    void (*prepare)(Stage& s);
    Int32 bitmapW, bitmapH;
    bool breakAtOnce;
    Int32 code;
    std::string reason;
  } cases[] = {
      {"a bitmap of the render size turned on its side", nullptr, kH, kW, false, RENDERRESULT_INVALIDINPUT,
       "the bitmap is 48 x 64 pixels, not the render size 64 x 48"},
      {"a bitmap one row short", nullptr, kW, kH - 1, false, RENDERRESULT_INVALIDINPUT,
       "the bitmap is 64 x 47 pixels, not the render size 64 x 48"},
      {"a horizontal film offset that overflows",
       [](Stage& s) { s.camera->GetDataInstance()->SetFloat(1118, 1e308); }, kW, kH, false,
       RENDERRESULT_INVALIDINPUT,
       "the camera \"Audience\"'s film offset 1e+308, 0.25 (1118, 1119) gives a picture offset that is not finite"},
      {"a vertical film offset that overflows",
       [](Stage& s) { s.camera->GetDataInstance()->SetFloat(1119, -1e308); }, kW, kH, false,
       RENDERRESULT_INVALIDINPUT,
       "the camera \"Audience\"'s film offset 0.5, -1e+308 (1118, 1119) gives a picture offset that is not finite"},
      {"a singular camera",
       [](Stage& s) {
         Matrix flat;
         flat.v3 = Vector();
         s.camera->SetMg(flat);
       },
       kW, kH, false, RENDERRESULT_INVALIDINPUT,
       "the camera \"Audience\" has a singular matrix: its axes X (1, 0, 0), Y (0, 1, 0) and Z (0, 0, 0) span no "
       "volume"},
      {"a failure scripted at the fault site", [](Stage&) { cinema_test::Faults::Arm("RenderDocument"); }, kW, kH,
       false, RENDERRESULT_FAILED, "a failure was scripted (fault site RenderDocument)"},
      {"a break test that answers at the first row", nullptr, kW, kH, true, RENDERRESULT_USERBREAK,
       "the render was stopped by its break test"},
      {"a render that runs to the end", nullptr, kW, kH, false, RENDERRESULT_OK, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Stage s;
    s.Square(Vector(0, 0, 100), 10);
    s.camera->SetName(String("Audience"));
    s.camera->GetDataInstance()->SetFloat(1118, 0.5);
    s.camera->GetDataInstance()->SetFloat(1119, 0.25);
    if (c.prepare) c.prepare(s);
    BaseBitmap* bmp = BaseBitmap::Alloc();
    ASSERT_EQ(bmp->Init(c.bitmapW, c.bitmapH), IMAGERESULT_OK);
    // Each call starts after a failure of another kind, so a reason left over from it shows.
    BaseContainer noSize = s.settings;
    noSize.SetInt32(5008, 0);
    ASSERT_EQ(RenderDocument(s.doc, noSize, nullptr, bmp, 3, nullptr), RENDERRESULT_INVALIDINPUT);
    ASSERT_FALSE(cinema_test::RenderControl::LastFailure().empty());
    BaseThread* thread = c.breakAtOnce ? cinema_test::Threads::MakeBreakThread(1) : nullptr;
    EXPECT_EQ(s.Render(bmp, thread), c.code);
    EXPECT_EQ(cinema_test::RenderControl::LastFailure(), c.reason);
    const auto record = Host::Log("render");
    if (c.code != RENDERRESULT_OK) {
      ASSERT_GE(record.size(), 3u);
      EXPECT_EQ(record[record.size() - 3].text, "failure " + c.reason);
      EXPECT_EQ(record[record.size() - 3].id, c.code);
    }
    cinema_test::Faults::Clear();
    Host::ClearLog();
    BaseBitmap::Free(bmp);
  }
}

// A small marker square's pixel is the view's WS of its centre, moved by the film offsets (a
// fraction of the frame; + moves the view right, resp. down) and with the vertical scale of 6006.
TEST_F(RenderDocumentTest, MarkerLandsWhereTheViewProjectsIt) {
  struct Case {
    Float offX, offY, aspect;
  };
  for (const Case c : {Case{0, 0, 0}, Case{0.25, 0, 0}, Case{0, -0.125, 0}, Case{0.1, 0.2, 1.0}}) {
    SCOPED_TRACE(testing::Message() << c.offX << " " << c.offY << " " << c.aspect);
    Stage s;
    const Vector centre(-20, 12, 200);
    s.Square(centre, 1.6);
    s.camera->GetDataInstance()->SetFloat(1118, c.offX);
    s.camera->GetDataInstance()->SetFloat(1119, c.offY);
    if (c.aspect > 0) s.settings.SetFloat(6006, c.aspect);
    auto bmp = s.Bitmap();
    ASSERT_EQ(s.Render(bmp.get()), RENDERRESULT_OK);
    const Vector ws = s.doc->GetRenderBaseDraw()->WS(centre);
    const Float aspect = c.aspect > 0 ? c.aspect : static_cast<Float>(kW) / kH;
    const Float ex = ws.x - c.offX * kW;
    const Float ey = kH / 2.0 + (ws.y - kH / 2.0) * aspect * kH / kW - c.offY * kH;
    const Centroid got = LitCentroid(bmp.get());
    ASSERT_GT(got.count, 0);
    EXPECT_NEAR(got.x, ex, 1.0);
    EXPECT_NEAR(got.y, ey, 1.0);
  }
}

TEST_F(RenderDocumentTest, ParallelCameraUsesTheViewZoom) {
  Stage s;
  s.Square(Vector(10, -5, 300), 1.5);
  s.camera->GetDataInstance()->SetInt32(1001, 1);
  cinema_test::Viewport::SetParallelScale(s.doc->GetRenderBaseDraw(), 2.0);
  auto bmp = s.Bitmap();
  ASSERT_EQ(s.Render(bmp.get()), RENDERRESULT_OK);
  const Centroid got = LitCentroid(bmp.get());
  ASSERT_GT(got.count, 0);
  EXPECT_NEAR(got.x, kW / 2.0 + 2 * 10, 1.0);
  EXPECT_NEAR(got.y, kH / 2.0 + 2 * 5, 1.0);
}

// What leaves a square out of the picture: near clip, render mode off on it or on its parent.
TEST_F(RenderDocumentTest, NearClipAndRenderModeOffHideGeometry) {
  enum class Hide { None, NearClip, NearClipOff, ModeOff, ParentOff };
  for (Hide h : {Hide::None, Hide::NearClip, Hide::NearClipOff, Hide::ModeOff, Hide::ParentOff}) {
    SCOPED_TRACE(static_cast<int>(h));
    Stage s;
    BaseObject* parent = BaseObject::Alloc(5140);
    s.doc->InsertObject(parent);
    PolygonObject* sq = s.Square(Vector(0, 0, 100), 30, parent);
    BaseContainer* cam = s.camera->GetDataInstance();
    if (h == Hide::NearClip || h == Hide::NearClipOff) {
      cam->SetFloat(1122, 150);
      cam->SetBool(1123, h == Hide::NearClip);
    }
    if (h == Hide::ModeOff) sq->SetRenderMode(MODE_OFF);
    if (h == Hide::ParentOff) parent->SetRenderMode(MODE_OFF);
    auto bmp = s.Bitmap();
    ASSERT_EQ(s.Render(bmp.get()), RENDERRESULT_OK);
    const bool hidden = h == Hide::NearClip || h == Hide::ModeOff || h == Hide::ParentOff;
    EXPECT_EQ(Red(bmp.get(), kW / 2, kH / 2), hidden ? 0 : 255);
  }
}

// A control object (object bit 0x200, a generator's input) renders nothing itself; a child of one
// renders as usual, and so does the object once the bit is gone.
TEST_F(RenderDocumentTest, ControlObjectsRenderNothingThemselvesButTheirChildrenDo) {
  enum class Control { None, Object, Parent };
  for (Control c : {Control::None, Control::Object, Control::Parent}) {
    SCOPED_TRACE(static_cast<int>(c));
    Stage s;
    BaseObject* parent = BaseObject::Alloc(5140);
    s.doc->InsertObject(parent);
    PolygonObject* sq = s.Square(Vector(0, 0, 100), 30, parent);
    if (c == Control::Object) sq->SetBit(0x200);
    if (c == Control::Parent) parent->SetBit(0x200);
    auto bmp = s.Bitmap();
    ASSERT_EQ(s.Render(bmp.get()), RENDERRESULT_OK);
    EXPECT_EQ(Red(bmp.get(), kW / 2, kH / 2), c == Control::Object ? 0 : 255);
  }
}

// Seen along each axis, with an omni light at the camera, the cube shows a face of grey 0.8.
TEST_F(RenderDocumentTest, CubeHasSixFaces) {
  const Vector dirs[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const Vector& d : dirs) {
    SCOPED_TRACE(testing::Message() << d.x << d.y << d.z);
    Stage s;
    BaseObject* cube = BaseObject::Alloc(5159);
    s.doc->InsertObject(cube);
    // Camera 400 units out along -d, looking at the origin.
    Matrix m;
    m.v3 = d;
    m.v1 = std::abs(d.y) > 0.5 ? Vector(1, 0, 0) : Cross(Vector(0, 1, 0), d);
    m.v2 = Cross(m.v3, m.v1);
    m.off = d * -400;
    s.camera->SetMg(m);
    BaseObject* light = BaseObject::Alloc(5102);
    light->GetDataInstance()->SetInt32(90002, 0);
    light->GetDataInstance()->SetFloat(90001, 1.0);
    light->GetDataInstance()->SetVector(90000, Vector(1, 1, 1));
    light->SetMg(m);
    s.doc->InsertObject(light);
    auto bmp = s.Bitmap();
    ASSERT_EQ(s.Render(bmp.get()), RENDERRESULT_OK);
    EXPECT_NEAR(Red(bmp.get(), kW / 2, kH / 2), 204, 1);
    EXPECT_EQ(Red(bmp.get(), 0, 0), 0);
  }
}

TEST_F(RenderDocumentTest, EqualBytesOnAnyThreadCount) {
  Stage s;
  s.settings.SetInt32(5002, 2);
  s.Square(Vector(3.3, 1.7, 120), 25);
  s.Square(Vector(-20, -9, 90), 7);
  std::vector<std::vector<UInt16>> pictures;
  for (int n : {1, 2, 8}) {
    cinema_test::RenderControl::SetThreads(n);
    auto bmp = s.Bitmap();
    ASSERT_EQ(s.Render(bmp.get()), RENDERRESULT_OK);
    pictures.push_back(Bytes(bmp.get()));
  }
  EXPECT_EQ(pictures[0], pictures[1]);
  EXPECT_EQ(pictures[0], pictures[2]);
}

class RecordingProgress : public RenderProgress {
 public:
  void Report(Float fraction) override { seen.push_back(fraction); }
  std::vector<Float> seen;
};

// A module's own break test: stops once the host clock passed its limit.
class ClockBreak : public BaseThread {
 public:
  explicit ClockBreak(Float64 limitMs) : limit_(limitMs) {}
  Bool TestBreak() override { return GeGetMilliSeconds() >= limit_; }

 private:
  Float64 limit_;
};

TEST_F(RenderDocumentTest, BreakTestsStopTheRenderAndProgressEndsAtOne) {
  Stage s;
  s.Square(Vector(0, 0, 100), 30);
  cinema_test::RenderControl::SetThreads(4);
  {
    RecordingProgress progress;
    auto bmp = s.Bitmap();
    ASSERT_EQ(s.Render(bmp.get(), nullptr, &progress), RENDERRESULT_OK);
    ASSERT_EQ(progress.seen.size(), static_cast<size_t>(kH));
    EXPECT_EQ(progress.seen.back(), 1.0);
  }
  {
    BaseThread* scripted = cinema_test::Threads::MakeBreakThread(5);
    auto bmp = s.Bitmap();
    EXPECT_EQ(s.Render(bmp.get(), scripted), RENDERRESULT_USERBREAK);
    EXPECT_EQ(cinema_test::Threads::Polls(scripted), 5);
    EXPECT_EQ(Red(bmp.get(), kW / 2, kH / 2), 0);  // nothing written
  }
  {
    // A render scripted to take 50 s stops under a 45 s break test.
    cinema_test::RenderControl::SetRowTime(50000.0 / kH);
    const Float64 start = GeGetMilliSeconds();
    ClockBreak limit(start + 45000);
    auto bmp = s.Bitmap();
    EXPECT_EQ(s.Render(bmp.get(), &limit), RENDERRESULT_USERBREAK);
    EXPECT_GE(GeGetMilliSeconds() - start, 45000);
    EXPECT_LT(GeGetMilliSeconds() - start, 50000);
  }
}

// The caller's document never changes; the log names the settings, camera and projector values.
TEST_F(RenderDocumentTest, CallerDocumentUnchangedAndInputsLogged) {
  Stage s;
  PolygonObject* sq = s.Square(Vector(0, 0, 100), 30);
  BaseObject* projector = BaseObject::Alloc(5140);
  projector->SetName(String("Left"));
  BaseContainer* pc = projector->GetDataInstance();
  pc->SetInt32(9100, 1);
  pc->SetInt32(9102, 0);
  pc->SetVector(9103, Vector(1, 0.5, 0));
  pc->SetString(4012, String("slide.png"));
  s.doc->InsertObject(projector);
  s.settings.SetInt32(5300, 1036219);
  const std::string before = cinema_test::Trees::Dump(s.doc->GetFirstObject());
  const UInt32 dirty = sq->GetDirty(DIRTYFLAGS_DATA | DIRTYFLAGS_MATRIX);
  auto bmp = s.Bitmap();
  Host::ClearLog();
  ASSERT_EQ(s.Render(bmp.get()), RENDERRESULT_OK);
  EXPECT_EQ(cinema_test::Trees::Dump(s.doc->GetFirstObject()), before);
  EXPECT_EQ(sq->GetDirty(DIRTYFLAGS_DATA | DIRTYFLAGS_MATRIX), dirty);
  std::vector<std::string> lines;
  for (const auto& e : Host::Log("render")) lines.push_back(e.text);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_NE(lines[1].find("settings 5300=1036219 5002=0 5008=64 5009=48"), std::string::npos) << lines[1];
  EXPECT_EQ(lines[2].rfind("camera off=(0, 0, 0)", 0), 0u) << lines[2];
  bool projectorLine = false;
  for (const auto& l : lines)
    projectorLine = projectorLine || l == "projector Left 9100=1 9102=0 9103=(1, 0.5, 0) 4012=slide.png";
  EXPECT_TRUE(projectorLine);
  EXPECT_EQ(lines.back(), "result 0");
}

// Every call's record ends with its wall time on the real clock, then its result, a refused call's
// too; a scripted row time moves the host's clock (48 rows x 1 s), not the wall time.
TEST_F(RenderDocumentTest, EveryCallRecordsItsWallTimeBeforeItsResult) {
  Stage s;
  s.Square(Vector(0, 0, 100), 30);
  auto bmp = s.Bitmap();
  cinema_test::RenderControl::SetRowTime(1000);
  Host::ClearLog();
  const Int32 hostStart = GeGetTimer();
  ASSERT_EQ(s.Render(bmp.get()), RENDERRESULT_OK);
  EXPECT_GE(GeGetTimer() - hostStart, kH * 1000);
  ASSERT_EQ(s.Render(nullptr), RENDERRESULT_INVALIDINPUT);
  std::vector<std::string> lines;
  for (const auto& e : Host::Log("render")) lines.push_back(e.text);
  const std::regex wall("wall ([0-9]+\\.[0-9]{3}) ms");
  std::vector<std::string> results;
  for (size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].rfind("result ", 0) != 0) continue;
    results.push_back(lines[i]);
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[i - 1], match, wall)) << lines[i - 1];
    EXPECT_LT(std::stod(match[1].str()), kH * 1000.0) << lines[i - 1];
  }
  EXPECT_EQ(results, (std::vector<std::string>{"result 0", "result " + std::to_string(RENDERRESULT_INVALIDINPUT)}));
  EXPECT_EQ(lines.back(), results.back());
}

// Without a texture tag an object shows its display colour (907 = 2) under the light; an object with
// a non-finite point is left out and logged.
TEST_F(RenderDocumentTest, DisplayColourAndNonFiniteObjectSkipped) {
  Stage s;
  PolygonObject* coloured = s.Square(Vector(-12, 0, 100), 6);
  coloured->KillTag(Ttexture);
  coloured->GetDataInstance()->SetInt32(907, 2);
  coloured->GetDataInstance()->SetVector(908, Vector(1, 0.5, 0));
  PolygonObject* broken = s.Square(Vector(12, 0, 100), 6);
  broken->SetName(String("Broken"));
  broken->GetPointW()[0].x = std::nan("");
  BaseObject* light = BaseObject::Alloc(5102);
  light->SetRelPos(Vector(-12, 0, 0));  // straight in front of the coloured square
  s.doc->InsertObject(light);
  auto bmp = s.Bitmap();
  Host::ClearLog();
  ASSERT_EQ(s.Render(bmp.get()), RENDERRESULT_OK);
  UInt16 r, g, b;
  bmp->GetPixel(kW / 2 - 8, kH / 2, &r, &g, &b);
  EXPECT_EQ(r, 255);
  EXPECT_NEAR(g, 128, 1);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(Red(bmp.get(), kW / 2 + 8, kH / 2), 0);
  bool logged = false;
  for (const auto& e : Host::Log("render")) logged = logged || e.text == "skipped object Broken";
  EXPECT_TRUE(logged);
}

}  // namespace
