// Frame rendering: the picture size of a frame, the top view's box and camera, every failure text
// with the one message a frame without camera gets, the projector switches the renderer sees on the
// copy while the user's document stays as it was, and the render step over the cache's queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host_control.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "scenehook/projector_scenehook.h"
#include "render_control.h"
#include "report/editor/rb_render_cache.h"
#include "report/editor/rb_render_frame.h"
#include "report/editor/report_builder_dialog.h"
#include "report/layout/report_frame_blocks.h"
#include "report/model/report_scene_reader.h"
#include "report/model/report_storage.h"
#include "report/report_builder_command.h"
#include "report_test_support.h"

using namespace cinema;
using cinema_test::Faults;
using cinema_test::Host;
using cinema_test::Nodes;
using cinema_test::RenderControl;

namespace {

constexpr Int32 kCancelPassId = 1079001;

// A video post that cancels every render it opens, as a user's break would.
class CancelPass : public VideoPostData {
 public:
  static NodeData* Alloc() { return new CancelPass(); }
  Int32 Execute(BaseVideoPost*, VideoPostStruct*) override { return RENDERRESULT_USERBREAK; }
};

constexpr Int32 kCameraChildrenPassId = 1079002;

// A video post that records, before each frame, how many children the camera the renderer looks
// through has in the document it renders (-1: no camera).
class CameraChildrenPass : public VideoPostData {
 public:
  static NodeData* Alloc() { return new CameraChildrenPass(); }
  static std::vector<int>& Seen() {
    static std::vector<int> seen;
    return seen;
  }
  Int32 Execute(BaseVideoPost*, VideoPostStruct* vps) override {
    if (!vps || !vps->open || !vps->doc) return RENDERRESULT_OK;
    BaseDraw* view = vps->doc->GetRenderBaseDraw();
    BaseObject* camera = view ? view->GetSceneCamera(vps->doc) : nullptr;
    int children = camera ? 0 : -1;
    for (BaseObject* child = camera ? camera->GetDown() : nullptr; child; child = child->GetNext()) ++children;
    Seen().push_back(children);
    return RENDERRESULT_OK;
  }
};

std::vector<std::string> RenderLines(const std::string& prefix) {
  std::vector<std::string> lines;
  for (const auto& entry : Host::Log("render"))
    if (entry.text.rfind(prefix, 0) == 0) lines.push_back(entry.text);
  return lines;
}

class RenderFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    ASSERT_TRUE(RegisterProjectorGenerator());
    doc = BaseDocument::Alloc();
    ASSERT_NE(doc, nullptr);
  }
  void TearDown() override {
    EXPECT_EQ(Host::CountOf("fatal"), 0);
    BaseDocument::Free(doc);
    RenderControl::Reset();
    Host::Reset();
  }

  // A custom projector inserted last at the top level, at `x` on the floor.
  BaseObject* AddProjector(const char* name, double x = 0) {
    BaseObject* op = BaseObject::Alloc(kProjectorId);
    EXPECT_NE(op, nullptr);
    op->SetName(String(name));
    op->GetDataInstance()->SetInt32(PROJECTOR_CUSTOM_MODE, 1);
    op->SetRelPos(Vector(x, 0, 0));
    BaseObject* last = doc->GetFirstObject();
    while (last && last->GetNext()) last = last->GetNext();
    doc->InsertObject(op, nullptr, last);
    return op;
  }
  static std::string Id(const BaseObject* projector) { return "proj:" + ObjectHexId(HashObjectUniqueId(projector)); }
  // Gives the projector a generated scene holding its camera at `position`.
  static BaseObject* BuildCamera(BaseObject* projector, const Vector& position) {
    BaseObject* root = BaseObject::Alloc(Onull);
    BaseObject* camera = BaseObject::Alloc(Ocamera);
    camera->SetName(String("ProjectorCamera"));
    camera->SetRelPos(position);
    camera->InsertUnder(root);
    BaseObject* child = BaseObject::Alloc(Onull);
    child->InsertUnder(camera);
    Nodes::SetCache(projector, root);
    return camera;
  }
  cinema::BaseBitmap* Render(const std::string& camera, std::string& error, int w = 32, int h = 20, int quality = 0,
                     double timeout = 120, const std::vector<std::string>& pattern = {},
                     const std::string& solo = "", const std::vector<std::string>& content = {}) {
    return RenderFrame(doc, camera, w, h, quality, pattern, error, timeout, -1, solo, content);
  }

  BaseDocument* doc = nullptr;
};

}  // namespace

TEST(RenderFramePixels, FrameRectanglesBecomePixelSizes) {
  struct Case {
    double w, h;
    int pw, ph;
  };
  const Case cases[] = {{200, 100, 500, 250}, {1200, 300, 2400, 600}, {4, 2, 16, 16},
                        {100, 1000, 240, 2400}, {300.2, 100.2, 751, 251}, {10, 500, 25, 1250}};
  for (const Case& c : cases) {
    const RbPixelSize size = RbFramePixelSize(c.w, c.h);
    EXPECT_EQ(size.width, c.pw) << c.w << " x " << c.h;
    EXPECT_EQ(size.height, c.ph) << c.w << " x " << c.h;
  }
}

TEST_F(RenderFrameTest, TheBreakTestStopsOnlyAfterItsTimeOut) {
  Host::SetClock(1000);
  RbRenderThread thread;
  EXPECT_STREQ(thread.GetThreadName(), "Installation report render");
  thread.start = GeGetMilliSeconds();
  EXPECT_FALSE(thread.TestBreak());  // no time-out
  thread.timeout = 500;
  GeSleep(500);
  EXPECT_FALSE(thread.TestBreak());
  GeSleep(1);
  EXPECT_TRUE(thread.TestBreak());
  thread.timeout = 0;
  EXPECT_FALSE(thread.TestBreak());
}

TEST_F(RenderFrameTest, AnEmptySceneIsSeenFromAboveTheDefaultBox) {
  std::string error;
  cinema::BaseBitmap* picture = Render("top", error, 40, 40);
  ASSERT_NE(picture, nullptr) << error;
  EXPECT_EQ(picture->GetBw(), 40);
  EXPECT_EQ(picture->GetBh(), 40);
  cinema::BaseBitmap::Free(picture);
  EXPECT_EQ(error, "");
  EXPECT_EQ(LastRenderDiagnostic(),
            "bounds (-500, -500, -500) to (500, 500, 500), centre (0, 0, 0), camera at (0, 3500, 0) (3000 cm back), "
            "focal read back 100.0 mm, aperture 36.0 mm, looking along (0, -100, 0)");
  EXPECT_EQ(RenderLines("camera").back().substr(0, 28), "camera off=(0, 3500, 0) v1=(");

  picture = Render("top", error, 48, 30);  // 1.6 wide
  ASSERT_NE(picture, nullptr) << error;
  cinema::BaseBitmap::Free(picture);
  EXPECT_NE(LastRenderDiagnostic().find("camera at (0, 5300, 0) (4800 cm back)"), std::string::npos)
      << LastRenderDiagnostic();
  EXPECT_EQ(RenderLines("settings").back(),
            "settings 5300=0 5002=1 5008=48 5009=30 6006=1.6 6008=1 6002=0 5016=1 6014=0 5076=0 5036=0 5202=0 linear=0");
}

TEST_F(RenderFrameTest, TheTopViewFramesProjectorsWidenedElseTheObjects) {
  // Objects only: a 400 cm box at (1000, 100, 0); the light, the camera and a null count for
  // nothing whatever their box, a child of the camera does.
  BaseObject* box = BaseObject::Alloc(Ocube);
  Nodes::SetBoundingBox(box, Vector(0, 0, 0), Vector(200, 100, 200));
  box->SetRelPos(Vector(1000, 100, 0));
  doc->InsertObject(box);
  BaseObject* light = BaseObject::Alloc(Olight);
  Nodes::SetBoundingBox(light, Vector(), Vector(5000, 5000, 5000));
  doc->InsertObject(light);
  BaseObject* camera = BaseObject::Alloc(Ocamera);
  Nodes::SetBoundingBox(camera, Vector(), Vector(5000, 5000, 5000));
  doc->InsertObject(camera, nullptr, light);
  BaseObject* child = BaseObject::Alloc(Ocube);
  Nodes::SetBoundingBox(child, Vector(0, 0, 0), Vector(10, 10, 10));
  child->SetRelPos(Vector(0, 0, -1000));
  child->InsertUnder(camera);
  BaseObject* null = BaseObject::Alloc(Onull);
  Nodes::SetBoundingBox(null, Vector(), Vector(5000, 5000, 5000));
  null->InsertUnder(child);
  BaseObject* flat = BaseObject::Alloc(Ocube);
  Nodes::SetBoundingBox(flat, Vector(9000, 0, 0), Vector(0, 0, 0));  // no positive half-size
  doc->InsertObject(flat);

  Vector min, max;
  bool found = false;
  RenderSceneBounds(doc->GetFirstObject(), min, max, found);
  ASSERT_TRUE(found);
  EXPECT_EQ(min, Vector(-10, -10, -1010));
  EXPECT_EQ(max, Vector(1200, 200, 200));

  std::string error;
  cinema::BaseBitmap* picture = Render("top", error, 20, 20);
  cinema::BaseBitmap::Free(picture);
  EXPECT_EQ(LastRenderDiagnostic().substr(0, 69),
            "bounds (-10, -10, -1010) to (1200, 200, 200), centre (595, 95, -405),");

  // Projectors: lens points (60016; the position when unset) and a valid aim point, widened in X
  // and Z by 15 % of the extent, at least 200.
  BaseObject* left = AddProjector("Left", -1000);
  BaseObject* right = AddProjector("Right", 1000);
  right->GetDataInstance()->SetVector(PROJECTOR_BODY_ORIGIN_WORLD, Vector(1000, 300, 0));
  right->GetDataInstance()->SetVector(PROJECTOR_TARGET_WORLD, Vector(0, 150, 3000));
  right->GetDataInstance()->SetBool(PROJECTOR_TARGET_WORLD_VALID, true);
  left->GetDataInstance()->SetVector(PROJECTOR_TARGET_WORLD, Vector(0, 0, 9000));  // not valid
  picture = Render("top", error, 20, 20);
  cinema::BaseBitmap::Free(picture);
  EXPECT_EQ(LastRenderDiagnostic(),
            "bounds (-1300, 0, -450) to (1300, 300, 3450), centre (0, 150, 1500), camera at (0, 12000, 1500) "
            "(11700 cm back), focal read back 100.0 mm, aperture 36.0 mm, looking along (0, -100, 0)");
}

TEST_F(RenderFrameTest, EachFailureGivesItsOneMessageAndLeaksNothing) {
  BaseObject* built = AddProjector("Built");
  BuildCamera(built, Vector(0, 200, -500));
  BaseObject* unbuilt = AddProjector("Unbuilt");
  BaseObject* camera = BaseObject::Alloc(Ocamera);
  camera->SetGUID(0xabcdef0123456789ull);
  doc->InsertObject(camera);
  RegisterVideoPostPlugin(kCancelPassId, String("Cancel"), 0, CancelPass::Alloc, String(""), 0, 100);

  struct Case {
    const char* what;
    std::string camera;
    const char* fault;
    std::string message;
    int width = 32;
  };
  const std::vector<Case> cases = {
      {"no size", "top", "", "Nothing to render.", 0},
      {"unbuilt projector", Id(unbuilt), "", "This projector has no camera yet: select it once so it is built."},
      {"unknown projector", "proj:0000000000000001", "", "The camera of this frame is no longer in the scene."},
      {"unknown object", "cam:0000000000000001", "", "The camera of this frame is no longer in the scene."},
      {"other form", "camera", "", "The camera of this frame is no longer in the scene."},
      {"top camera", "top", "BaseObject.Alloc:5103", "Out of memory."},
      {"top light", "top", "BaseObject.Alloc:5102", "Out of memory."},
      {"camera copy", "cam:abcdef0123456789", "BaseObject.GetClone", "Out of memory."},
      {"document copy", Id(built), "BaseDocument.GetClone", "Out of memory."},
      {"bitmap", "top", "BaseBitmap.Alloc", "Out of memory."},
      {"bitmap size", "view", "BaseBitmap.Init", "Out of memory."},
      {"renderer", "top", "RenderDocument", "The render failed (code 11)."},
      {"renderer memory", "view", "RenderDocument.Alloc", "The render failed (code 1)."},
  };
  const long long bitmaps = Host::LiveBitmaps();
  for (const Case& c : cases) {
    Faults::Clear();
    if (*c.fault) Faults::Arm(c.fault);
    std::string error = "an older message";
    EXPECT_EQ(Render(c.camera, error, c.width), nullptr) << c.what;
    EXPECT_EQ(error, c.message) << c.what;
    EXPECT_EQ(Host::LiveBitmaps(), bitmaps) << c.what;
  }
  Faults::Clear();

  std::string error;
  EXPECT_EQ(RenderFrame(nullptr, "top", 16, 16, 0, {}, error, 0, -1, "", {}), nullptr);
  EXPECT_EQ(error, "Nothing to render.");
  Host::SetMainThreadAnswer(false);
  error.clear();
  EXPECT_EQ(Render("top", error), nullptr);
  EXPECT_EQ(error, "Nothing to render.");
  Host::SetMainThreadAnswer(std::nullopt);

  // A view without camera, then none at all.
  cinema_test::Views::RemoveAll(doc);
  error.clear();
  EXPECT_EQ(Render("view", error), nullptr);
  EXPECT_EQ(error, "The camera of this frame is no longer in the scene.");
  cinema_test::Views::Add(doc);

  // The renderer's cancel, and a render that ran over its time-out (that message wins).
  BaseVideoPost* pass = BaseVideoPost::Alloc(kCancelPassId);
  doc->GetActiveRenderData()->InsertVideoPost(pass);
  error.clear();
  EXPECT_EQ(Render("top", error), nullptr);
  EXPECT_EQ(error, "Render cancelled.");
  BaseVideoPost::Free(pass);
  RenderControl::SetRowTime(7000);  // 20 rows: 140 s
  error.clear();
  EXPECT_EQ(Render("top", error), nullptr);
  EXPECT_EQ(error, "The render took longer than 120 s and was stopped.");
  error.clear();
  cinema::BaseBitmap* picture = Render("top", error, 32, 20, 1, 0);  // no time-out
  EXPECT_NE(picture, nullptr) << error;
  cinema::BaseBitmap::Free(picture);
  EXPECT_EQ(Host::LiveBitmaps(), bitmaps);
}

TEST_F(RenderFrameTest, ChosenCamerasAreCopiedWithoutChildrenAndLookAsTheyDo) {
  BaseObject* projector = AddProjector("P1");
  BaseObject* projectorCamera = BuildCamera(projector, Vector(10, 200, -500));
  BaseObject* holder = BaseObject::Alloc(Onull);
  holder->SetRelPos(Vector(0, 100, 0));
  doc->InsertObject(holder);
  BaseObject* camera = BaseObject::Alloc(Ocamera);
  camera->SetGUID(0x00000000000000ffull);
  camera->SetRelPos(Vector(5, 0, -800));
  camera->InsertUnder(holder);
  BaseObject* cameraChild = BaseObject::Alloc(Ocube);
  cameraChild->InsertUnder(camera);
  RegisterVideoPostPlugin(kCameraChildrenPassId, String("Camera children"), 0, CameraChildrenPass::Alloc, String(""), 0,
                          100);
  BaseVideoPost* pass = BaseVideoPost::Alloc(kCameraChildrenPassId);
  doc->GetActiveRenderData()->InsertVideoPost(pass);
  CameraChildrenPass::Seen().clear();
  const UInt32 dirty = doc->GetFirstObject()->GetDirty(0xff);

  std::string error;
  for (const auto& [id, position] : {std::pair{Id(projector), std::string("(10, 200, -500)")},
                                     std::pair{std::string("cam:00000000000000ff"), std::string("(5, 100, -800)")}}) {
    cinema::BaseBitmap* picture = Render(id, error);
    ASSERT_NE(picture, nullptr) << id << ": " << error;
    cinema::BaseBitmap::Free(picture);
    EXPECT_EQ(RenderLines("camera").back().substr(0, 11 + position.size()), "camera off=" + position) << id;
  }
  EXPECT_EQ(FindObjectByHexId(doc->GetFirstObject(), "00000000000000ff"), camera);
  EXPECT_EQ(FindObjectByHexId(doc->GetFirstObject(), "00000000000000FF"), nullptr);
  // The renderer looked through copies without children; the user's cameras keep theirs.
  EXPECT_EQ(CameraChildrenPass::Seen(), (std::vector<int>{0, 0}));
  EXPECT_EQ(doc->GetFirstObject()->GetDirty(0xff), dirty);
  EXPECT_NE(projectorCamera->GetDown(), nullptr);
  EXPECT_EQ(camera->GetDown(), cameraChild);
  BaseVideoPost::Free(pass);
}

namespace {

// What the user's document holds that a render must not change: each top-level tree with the
// projector keys, and every object's dirty counters.
std::string DocumentState(BaseDocument* doc) {
  cinema_test::TreeDumpOptions options;
  options.keys = {PROJECTOR_STATE_ACTIVE, PROJECTOR_STATE_SHOW_SLIDE, PROJECTOR_STATE_FLAT_COLOUR, PROJECTOR_SLIDE_FILE};
  std::string state = "document " + std::to_string(doc->GetDirty(0xffff)) + "\n";
  for (BaseObject* op = doc->GetFirstObject(); op; op = op->GetNext())
    state += cinema_test::Trees::Dump(op, options) + "dirty " + std::to_string(op->GetDirty(0xffff)) + " " +
             std::to_string(op->GetHDirty(14)) + "\n";
  return state;
}

// The renderer's line for one projector in the last render.
std::string ProjectorLine(const std::string& name) {
  std::string line;
  for (const std::string& text : RenderLines("projector " + name + " ")) line = text;
  return line;
}

}  // namespace

TEST_F(RenderFrameTest, SwitchesActOnTheCopyAndTheRendererSeesThem) {
  BaseObject* pattern = AddProjector("P1", -500);  // would show its test pattern
  BaseObject* picture = AddProjector("P2", 0);     // shows a picture file
  BaseObject* dark = AddProjector("P3", 500);      // no slide
  pattern->GetDataInstance()->SetBool(PROJECTOR_STATE_SHOW_SLIDE, true);
  picture->GetDataInstance()->SetBool(PROJECTOR_STATE_SHOW_SLIDE, true);
  picture->GetDataInstance()->SetFilename(PROJECTOR_SLIDE_FILE, Filename("slide.png"));
  dark->GetDataInstance()->SetBool(PROJECTOR_STATE_SHOW_SLIDE, false);
  const std::vector<std::string> all = {Id(pattern), Id(picture), Id(dark)};
  const std::string before = DocumentState(doc);

  std::string error;
  auto render = [&](const std::vector<std::string>& patternIds, const std::string& solo,
                    const std::vector<std::string>& content) {
    cinema::BaseBitmap* bmp = Render("top", error, 16, 16, 0, 120, patternIds, solo, content);
    EXPECT_NE(bmp, nullptr) << error;
    cinema::BaseBitmap::Free(bmp);
    return std::vector<std::string>{ProjectorLine("P1"), ProjectorLine("P2"), ProjectorLine("P3")};
  };
  const std::vector<std::string> plain = render({}, "", {});
  ASSERT_EQ(plain[1], "projector P2 9100=1 9102=1 9103=" + plain[1].substr(plain[1].find("9103=") + 5));
  EXPECT_NE(plain[1].find("4012=slide.png"), std::string::npos) << plain[1];

  // Content: the test pattern becomes flat white; a picture and a dark slide stay.
  std::vector<std::string> seen = render({}, "", all);
  EXPECT_NE(seen[0].find("9102=0 9103=(1, 1, 1) 4012="), std::string::npos) << seen[0];
  EXPECT_EQ(seen[1], plain[1]);
  EXPECT_EQ(seen[2], plain[2]);
  // Pattern: the slide is switched on without its picture.
  seen = render({Id(picture)}, "", {});
  EXPECT_EQ(seen[0], plain[0]);
  EXPECT_EQ(seen[1].substr(0, 24), "projector P2 9100=1 9102");
  EXPECT_EQ(seen[1].substr(seen[1].size() - 5), "4012=") << seen[1];
  EXPECT_EQ(seen[2], plain[2]);
  // Solo: every other projector is switched off, the viewed one keeps its state.
  seen = render({}, Id(picture), {Id(picture)});
  EXPECT_EQ(seen[0].substr(0, 20), "projector P1 9100=0 ");
  EXPECT_EQ(seen[1], plain[1]);
  EXPECT_EQ(seen[2].substr(0, 20), "projector P3 9100=0 ");

  EXPECT_EQ(DocumentState(doc), before);
}

TEST_F(RenderFrameTest, ACopyWithoutRenderDataRendersWithTheFrameSettingsAlone) {
  cinema_test::RenderSettings::Remove(doc);
  ASSERT_EQ(doc->GetActiveRenderData(), nullptr);
  std::string error;
  cinema::BaseBitmap* picture = Render("top", error, 20, 16, 1, 0);
  ASSERT_NE(picture, nullptr) << error;
  cinema::BaseBitmap::Free(picture);
  EXPECT_EQ(RenderLines("settings").back(),
            "settings 5300=0 5002=1 5008=20 5009=16 6006=1.25 6008=1 6002=0 5016=1 6014=0 5076=0 5036=0 5202=0 linear=0");
}

namespace {

RbBlock FramesBlock(int id, int layout = 0, int quality = 0) {
  RbBlock block;
  block.id = id;
  block.kind = kRbBlockRenderFrames;
  block.layout = layout;
  block.aspect = 1;  // 16:9
  block.quality = quality;
  block.cameras = {"top"};
  return block;
}

RbReport ReportOf(const std::vector<RbBlock>& blocks) {
  RbReport report = NewReport();
  RbSection section;
  section.id = 100;
  section.blocks = blocks;
  report.sections.push_back(section);
  return report;
}

bool IsHoursMinutes(const std::string& text) {
  return text.size() == 5 && std::isdigit(static_cast<unsigned char>(text[0])) && std::isdigit(static_cast<unsigned char>(text[1])) &&
         text[2] == ':' && std::isdigit(static_cast<unsigned char>(text[3])) && std::isdigit(static_cast<unsigned char>(text[4]));
}

// A status of the same form that no clock ever shows, so a new time always differs from it.
constexpr const char* kNoClockTime = "99:99";

}  // namespace

TEST_F(RenderFrameTest, TheStepSizesTheFrameAndStopsOnlyViewportRendersAfter120Seconds) {
  doc->GetActiveRenderData()->GetDataInstance()->SetInt32(5002, 0);  // one sample: a quick render
  RbReport report = ReportOf({FramesBlock(2, 0, 1)});
  const RbSceneData scene;
  const RbRect rect = FrameRectsPt(report.sections[0].blocks[0], scene)[0];
  const RbPixelSize size = RbFramePixelSize(rect.w, rect.h);
  RbRenderCache cache;
  RenderControl::SetRowTime(1000);  // every row one second

  cache.Enqueue(report.sections[0].blocks[0], scene);
  std::string status = "earlier text";
  EXPECT_TRUE(cache.RenderNext(doc, report, scene, status));
  EXPECT_EQ(status, "earlier text");  // success leaves it
  cinema::BaseBitmap* realistic = cache.Picture(2, 0);
  ASSERT_NE(realistic, nullptr);
  EXPECT_EQ(realistic->GetBw(), size.width);
  EXPECT_EQ(realistic->GetBh(), size.height);
  EXPECT_GT(size.height, 121);  // the render ran longer than 120 s
  const std::string sizes =
      "settings 5300=0 5002=0 5008=" + std::to_string(size.width) + " 5009=" + std::to_string(size.height) + " ";
  EXPECT_EQ(RenderLines("settings").back().substr(0, sizes.size()), sizes);
  EXPECT_TRUE(IsHoursMinutes(cache.Status(2))) << cache.Status(2);

  // Viewport: stopped after 120 s; the older picture stays.
  report.sections[0].blocks[0].quality = 0;
  cache.Enqueue(report.sections[0].blocks[0], scene);
  EXPECT_EQ(cache.FrameState(2, 0), 1);
  EXPECT_TRUE(cache.RenderNext(doc, report, scene, status));
  EXPECT_EQ(status, "The render took longer than 120 s and was stopped.");
  EXPECT_EQ(cache.Picture(2, 0), realistic);
  EXPECT_EQ(cache.FrameState(2, 0), 2);
  EXPECT_FALSE(cache.RenderNext(doc, report, scene, status));
}

TEST_F(RenderFrameTest, FramesWithoutTheirBlockAreSkippedInTheSameCall) {
  const RbSceneData scene;
  RbBlock removed = FramesBlock(2, 2);
  RbBlock nowText = FramesBlock(3);
  RbBlock shrunk = FramesBlock(4, 2);
  RbBlock kept = FramesBlock(5);
  RbRenderCache cache;
  for (const RbBlock* block : {&removed, &nowText, &kept, &shrunk}) cache.Enqueue(*block, scene);
  nowText.kind = kRbBlockText;
  shrunk.layout = 0;  // one frame left of three
  const RbReport report = ReportOf({nowText, kept, shrunk});
  Faults::Arm("RenderDocument", 1, 10);  // quick failed renders

  std::string status;
  EXPECT_TRUE(cache.RenderNext(doc, report, scene, status));
  EXPECT_EQ(RenderLines("call").size(), 1u);
  EXPECT_EQ(status, "The render failed (code 11).");
  EXPECT_TRUE(IsHoursMinutes(cache.Status(5)));
  EXPECT_EQ(cache.Status(2) + cache.Status(3), "");
  EXPECT_EQ(cache.Queue(), (std::vector<std::pair<int, int>>{{4, 0}, {4, 1}, {4, 2}}));
  EXPECT_TRUE(cache.RenderNext(doc, report, scene, status));
  EXPECT_EQ(RenderLines("call").size(), 2u);
  EXPECT_FALSE(cache.RenderNext(doc, report, scene, status));  // frames 1 and 2 no longer exist
  EXPECT_TRUE(cache.QueueEmpty());
  EXPECT_EQ(RenderLines("call").size(), 2u);
}

TEST_F(RenderFrameTest, TheStatusWaitsForTheBlocksLastQueuedFrame) {
  const RbSceneData scene;
  const RbReport report = ReportOf({FramesBlock(2, 2), FramesBlock(3)});
  RbRenderCache cache;
  cache.Enqueue(report.sections[0].blocks[0], scene);
  cache.Enqueue(report.sections[0].blocks[1], scene);
  cache.SetStatus(2, kNoClockTime);
  Faults::Arm("RenderDocument", 1, 10);
  std::string status;
  for (int call = 0; call < 2; ++call) {
    EXPECT_TRUE(cache.RenderNext(doc, report, scene, status));
    EXPECT_EQ(cache.Status(2), kNoClockTime);
  }
  EXPECT_TRUE(cache.RenderNext(doc, report, scene, status));
  EXPECT_NE(cache.Status(2), kNoClockTime);
  EXPECT_TRUE(IsHoursMinutes(cache.Status(2)));
  EXPECT_EQ(cache.Status(3), "");
  EXPECT_EQ(cache.FrameState(2, 0), 0);  // failed without an older picture
}

TEST_F(RenderFrameTest, TheStepLightsTheSceneAsTheFrameAsks) {
  std::vector<BaseObject*> projectors;
  for (const char* name : {"P1", "P2", "P3"}) {
    projectors.push_back(AddProjector(name));
    projectors.back()->GetDataInstance()->SetBool(PROJECTOR_STATE_SHOW_SLIDE, true);
    BuildCamera(projectors.back(), Vector(0, 100, -400));
  }
  const RbSceneData scene = ReadSceneData(doc);
  ASSERT_EQ(scene.projectors.size(), 3u);
  const std::string before = DocumentState(doc);
  RbBlock views;
  views.id = 7;
  views.kind = kRbBlockAllViews;
  views.columns = 3;
  views.patternOnAll = false;
  views.soloOnAll = true;
  RbReport report = ReportOf({views});
  RbRenderCache cache;
  cache.Enqueue(views, scene);
  std::string status;

  // Frame 0 through P1 alone, lit as content: P1's test pattern becomes white, the others are off.
  ASSERT_TRUE(cache.RenderNext(doc, report, scene, status));
  ASSERT_NE(cache.Picture(7, 0), nullptr) << status;
  EXPECT_NE(ProjectorLine("P1").find("9100=1 9102=0 9103=(1, 1, 1)"), std::string::npos) << ProjectorLine("P1");
  EXPECT_EQ(ProjectorLine("P2").substr(0, 20), "projector P2 9100=0 ");
  EXPECT_EQ(ProjectorLine("P3").substr(0, 20), "projector P3 9100=0 ");
  // Frame 1 with the test pattern on all, no solo: every projector shows its test pattern.
  report.sections[0].blocks[0].patternOnAll = true;
  report.sections[0].blocks[0].soloOnAll = false;
  ASSERT_TRUE(cache.RenderNext(doc, report, scene, status));
  for (const char* name : {"P1", "P2", "P3"})
    EXPECT_EQ(ProjectorLine(name), std::string("projector ") + name + " 9100=1 9102=1 " +
                                       ProjectorLine(name).substr(ProjectorLine(name).find("9103=")))
        << name;
  EXPECT_EQ(DocumentState(doc), before);
}

// Frames rendered by the dialog's own render step, then again into a bitmap at the address of the
// other frame's freed picture: the page view shows each frame as it is now, never a scaled copy of
// the old picture.
TEST_F(RenderFrameTest, AReRenderAtAnOldPicturesAddressShowsTheNewFrameInThePageView) {
  Host::SetClock(0);
  BaseObject* cube = BaseObject::Alloc(Ocube);  // lit grey from above in the top view
  doc->InsertObject(cube);
  BaseObject* away = BaseObject::Alloc(Ocamera);  // looks into the empty distance: black
  away->SetGUID(0x42);
  away->SetRelPos(Vector(0, 0, -5000));
  away->SetRelRot(Vector(3.141592653589793, 0, 0));
  doc->InsertObject(away);
  BaseDocument* listed = doc;
  doc = nullptr;  // the host's document list owns it from here on
  InsertBaseDocument(listed);
  SetActiveDocument(listed);

  RbReport report = NewReport();
  RbSection section;
  section.id = report.nextId++;
  RbBlock block = MakeReportBlock(report, kRbBlockRenderFrames);
  block.layout = 1;  // two frames side by side, of one size
  block.aspect = 1;
  block.cameras = {"top", "cam:0000000000000042"};
  section.blocks.push_back(block);
  report.sections.push_back(section);
  SaveReport(listed, report);
  ReportBuilderCommand command;
  ASSERT_TRUE(command.Execute(listed, nullptr));
  ReportBuilderDialog& dialog = command.Dialog();
  RbEditor& editor = dialog.area.editor;
  cinema_test::UserAreas::SetSize(dialog.area, 900, 700);
  editor.mode = 1;

  // The frames' centres on the first page's picture, and whether that picture shows grey there.
  auto grey = [&](int frame) {
    const auto pictures = report_test::OpsOfKind(dialog.pages[0].ops, kRbOpPicture);
    EXPECT_EQ(pictures.size(), 2u);
    if (pictures.size() != 2u || editor.thumbnails.empty() || !editor.thumbnails[0]) return false;
    const double scale = 2 * editor.U(560) / 595.276;
    const RbPageOp& op = *pictures[static_cast<size_t>(frame)];
    UInt16 r = 0, g = 0, b = 0;
    editor.thumbnails[0]->GetPixel(static_cast<Int32>(scale * (op.x + op.w / 2)),
                                   static_cast<Int32>(scale * (op.y + op.h / 2)), &r, &g, &b);
    return r > 100 && r == g && g == b;
  };
  auto renderAll = [&] {
    dialog.Command(2, 0);
    Host::Advance(40);
    Host::Advance(40);
    ASSERT_TRUE(dialog.cache.QueueEmpty());
    ASSERT_TRUE(cinema_test::UserAreas::Paint(dialog.area));
  };
  renderAll();
  const cinema::BaseBitmap* firstTop = dialog.cache.Picture(block.id, 0);
  ASSERT_NE(firstTop, nullptr);
  EXPECT_TRUE(grey(0));
  EXPECT_FALSE(grey(1));

  // Again, step by step: the second frame's new picture takes the first one's freed storage.
  dialog.cache.Enqueue(dialog.report.sections[0].blocks[0], dialog.scene);
  Host::SetAddressReuse(true);
  std::string status;
  EXPECT_TRUE(dialog.cache.RenderNext(listed, dialog.report, dialog.scene, status));
  EXPECT_TRUE(dialog.cache.RenderNext(listed, dialog.report, dialog.scene, status));
  Host::SetAddressReuse(false);
  EXPECT_EQ(status, "");
  dialog.Relayout();
  ASSERT_TRUE(cinema_test::UserAreas::Paint(dialog.area));
  ASSERT_EQ(dialog.cache.Picture(block.id, 1), firstTop);  // the view into the distance took its address
  EXPECT_TRUE(grey(0));
  EXPECT_FALSE(grey(1));
  EXPECT_TRUE(dialog.renderErrors.empty());
  dialog.Close();
}
