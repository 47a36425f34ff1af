// Video posts: which passes run and in what order, the picture buffer and region they get, the
// fragments kept for them, and failures of their line buffer, their own answers and exceptions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "render_control.h"
#include "video_post_control.h"

namespace {

using namespace cinema;
using cinema_test::SyntheticFrame;
using cinema_test::VideoPosts;

// Container keys of the test pass: how it answers and what it does.
enum : Int32 {
  kInfo = 1,         // GetRenderInfo's answer
  kRefuseEngine = 2, // RenderEngineCheck is false for this engine id
  kCloseResult = 3,  // Execute's answer on the close call
  kAction = 4,       // what the close call does (Action)
  kThrow = 5,        // Execute throws on the close call
};
// Tests store these under kAction. A missing key reads as 0, so a pass with no set-up matches
// kNone, falls to the default case and does nothing on close.
enum Action : Int32 {
  kNone = 0,
  kPaintRegion = 1,
  kSumFragments = 2,
  kLineBuffer = 3,
  kKeepFragments = 4,
  kAllFragments = 5,  // every row: coverage and mean depth per pixel into gCoverage
};

// Global because TestPass objects come from the static Alloc and hold no link to the fixture. The
// order of entries matters: tests compare the whole list.
std::vector<std::string> gCalls;
std::vector<std::string> gFragmentSums;  // per pixel of row 0 on kSumFragments: "x:sum" or "x:-"
struct Coverage {
  Int32 sum = -1;  // -1: no fragment
  Float z = 0;     // first fragment's mean world z
};
std::vector<Coverage> gCoverage;  // kAllFragments: per pixel, rows top first

// One class serves each pass id. Its behaviour comes from the node's own container, so a test has
// to set the keys before it runs the frame, and the log tells passes apart by node type.
class TestPass : public VideoPostData {
 public:
  static NodeData* Alloc() { return new TestPass(); }
  Int32 GetRenderInfo(BaseVideoPost* node) override {
    gCalls.push_back("info " + std::to_string(node->GetType()));
    return node->GetDataInstance()->GetInt32(kInfo);
  }
  Bool RenderEngineCheck(const BaseVideoPost* node, Int32 engine) const override {
    gCalls.push_back("check " + std::to_string(node->GetType()) + " " + std::to_string(engine));
    // The default of -1 lets a pass without the key accept engine ids such as 0 and 1036219.
    const Int32 refused = node->GetDataInstance()->GetInt32(kRefuseEngine, -1);
    return engine != refused;
  }
  // Runs twice per frame, told apart by vps->open. The picture is read and changed only on the
  // close call; each call is logged first, so one that throws still leaves its entry.
  Int32 Execute(BaseVideoPost* node, VideoPostStruct* vps) override {
    const BaseContainer& bc = *node->GetDataInstance();
    gCalls.push_back(std::string(vps->open ? "open " : "close ") + std::to_string(node->GetType()) + " " +
                     std::to_string(vps->vp));
    // Leaves before kThrow and kCloseResult are read, so a configured failure can only come from
    // the close call, after the open calls are done.
    if (vps->open) return 0;
    if (bc.GetInt32(kThrow)) throw std::runtime_error("pass failed");
    VPBuffer* buf = vps->render->GetBuffer(VPBUFFER_RGBA, -1);
    Int32 l = 0, t = 0, r = 0, b = 0;
    // Without a buffer or region the action is skipped but the configured answer is still given,
    // so such a case shows up in the test's data, not in the result.
    if (!buf || !vps->render->GetRenderRegion(l, t, r, b)) return bc.GetInt32(kCloseResult);
    // Region edges are inclusive, hence the + 1: left 1 and right 3 give 3 pixels. The row loop
    // below runs to y <= b for the same reason.
    const Int32 w = r - l + 1;
    switch (bc.GetInt32(kAction)) {
      case kPaintRegion: {
        std::vector<Float32> line(static_cast<size_t>(w) * 4);
        for (Int32 y = t; y <= b; ++y) {
          // 99 is an answer no test expects, so a refused read or write fails the result check.
          // The line is read first because only component 0 of each pixel is raised by 0.5; the
          // other three go back as they came.
          if (!buf->GetLine(l, y, w, line.data(), 32, true)) return 99;
          for (Int32 x = 0; x < w; ++x) line[static_cast<size_t>(x) * 4] += 0.5f;
          if (!buf->SetLine(l, y, w, line.data(), 32, false)) return 99;
        }
        break;
      }
      case kSumFragments:
      case kKeepFragments: {
        // Asks for row 0 over the full buffer width, not the region. The answer is an array
        // indexed by x whose entries head linked lists, null where nothing was hit. If the whole
        // array is null the loop is skipped and gFragmentSums stays empty.
        VPFragment** frags = vps->vd->GetFragments(0, 0, buf->GetBw());
        for (Int32 x = 0; frags && x < buf->GetBw(); ++x) {
          Int32 sum = 0;
          std::string text = std::to_string(x) + ":";
          for (VPFragment* f = frags[x]; f; f = f->next) {
            sum += f->cnt;
            // Each fragment is written as object/polygon@x-position x count. lround takes halves
            // away from zero, so a mean of 11.5 prints as 12.
            text += " " + std::to_string(f->object) + "/" + std::to_string(f->polygon) + "@" +
                    std::to_string(static_cast<int>(std::lround(f->p.x))) + "x" + std::to_string(f->cnt);
          }
          // On a covered pixel the sum replaces the x prefix: "1: 1/0@21x128 2/5@41x128" becomes
          // "256: 1/0@21x128 2/5@41x128". An empty pixel keeps its index, as in "2:-".
          gFragmentSums.push_back(frags[x] ? std::to_string(sum) + text.substr(text.find(':')) : text + "-");
        }
        // The one difference between the two actions: kKeepFragments leaves the array unfreed, so
        // that the host has something to count.
        if (bc.GetInt32(kAction) == kSumFragments) vps->vd->FreeFragments(frags);
        break;
      }
      case kAllFragments: {
        // Resets each entry to sum -1, which the pixels skipped below keep. That is how a test
        // tells an uncovered pixel from one whose counts add up to 0.
        gCoverage.assign(static_cast<size_t>(buf->GetBw()) * buf->GetBh(), Coverage());
        for (Int32 y = 0; y < buf->GetBh(); ++y) {
          VPFragment** frags = vps->vd->GetFragments(0, y, buf->GetBw());
          for (Int32 x = 0; frags && x < buf->GetBw(); ++x) {
            if (!frags[x]) continue;
            Coverage& c = gCoverage[static_cast<size_t>(y) * buf->GetBw() + x];
            // Has to be cleared before adding, or the -1 marker would make a full pixel come out
            // as 255.
            c.sum = 0;
            c.z = frags[x]->p.z;
            for (VPFragment* f = frags[x]; f; f = f->next) c.sum += f->cnt;
          }
          // Freed row by row, since each row had its own GetFragments call; the render test
          // expects no unfreed entry in the log.
          vps->vd->FreeFragments(frags);
        }
        break;
      }
      case kLineBuffer: {
        // The buffer is never written; the allocation is there so that a fault armed on
        // MemAllocClear has something to hit. For a region 4 pixels wide it asks for 4 * 4 * 4 =
        // 64 bytes.
        void* mem = MemAllocClear(static_cast<Int64>(w) * 4 * sizeof(Float32));
        if (!mem) return VIDEOPOSTRESULT_OUTOFMEMORY;
        DeleteMem(mem);
        break;
      }
      default:
        break;
    }
    return bc.GetInt32(kCloseResult);
  }
};

class VideoPostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cinema_test::Host::Reset();
    gCalls.clear();
    gFragmentSums.clear();
    doc_ = BaseDocument::Alloc();
    ASSERT_NE(doc_, nullptr);
  }
  void TearDown() override {
    BaseDocument::Free(doc_);
    cinema_test::Host::Reset();
  }
  // Registers pass type `id` at `priority` and appends a node of it to the active render data.
  BaseVideoPost* AddPass(Int32 id, Int32 priority) {
    // The type has to be registered before a node can be allocated by its id. The failure test
    // calls this again with the same ids in each round.
    RegisterVideoPostPlugin(id, String("Pass"), 0, TestPass::Alloc, String(""), 0, priority);
    BaseVideoPost* vp = BaseVideoPost::Alloc(id);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a pointer.
    EXPECT_NE(vp, nullptr);
    RenderData* rd = doc_->GetActiveRenderData();
    // Walks to the tail so that nodes stay in the order of the AddPass calls, which decides
    // between equal priorities. In an empty list last stays null and is passed on as the
    // predecessor.
    BaseVideoPost* last = rd->GetFirstVideoPost();
    while (last && last->GetNext()) last = last->GetNext();
    rd->InsertVideoPost(vp, last);
    return vp;
  }
  SyntheticFrame Frame(Int32 w, Int32 h) {
    SyntheticFrame f;
    f.doc = doc_;
    f.width = w;
    f.height = h;
    return f;
  }
  BaseDocument* doc_ = nullptr;
};

TEST_F(VideoPostTest, EnabledAcceptingPassesRunInPriorityOrderOpenedBeforeAndClosedAfterTheFrame) {
  AddPass(2001, 300);
  AddPass(2002, 100);
  AddPass(2003, 200)->SetBit(BIT_VPDISABLED);
  AddPass(2004, 50)->GetDataInstance()->SetInt32(kRefuseEngine, 1036219);
  AddPass(2005, 100);  // same priority as 2002: list order
  // The check calls below are expected to receive this number. 2004 refuses it, so its priority of
  // 50, the lowest, never puts it first.
  doc_->GetActiveRenderData()->GetDataInstance()->SetInt32(5300, 1036219);

  SyntheticFrame frame = Frame(4, 2);
  auto result = VideoPosts::RunFrame(frame);
  EXPECT_EQ(result.result, 0);
  EXPECT_EQ(result.passes, (std::vector<Int32>{2002, 2005, 2001}));
  EXPECT_FALSE(result.fragmentsKept);
  // Phases do not interleave. Checks go in list order and skip the disabled 2003; info, open and
  // close then follow priority: 2002 and 2005 at 100, 2001 at 300.
  EXPECT_EQ(gCalls, (std::vector<std::string>{
                        "check 2001 1036219", "check 2002 1036219", "check 2004 1036219", "check 2005 1036219",
                        "info 2002", "info 2005", "info 2001",
                        "open 2002 4", "open 2005 4", "open 2001 4",
                        "close 2002 4", "close 2005 4", "close 2001 4"}));
}

TEST_F(VideoPostTest, SetLineReachesThePictureInsideTheRegionOnly) {
  AddPass(2001, 100)->GetDataInstance()->SetInt32(kAction, kPaintRegion);
  SyntheticFrame frame = Frame(5, 4);
  frame.regionLeft = 1;
  frame.regionTop = 2;
  frame.regionRight = 3;
  frame.regionBottom = 3;
  ASSERT_EQ(VideoPosts::RunFrame(frame).result, 0);
  for (Int32 y = 0; y < 4; ++y)
    for (Int32 x = 0; x < 5; ++x) {
      // No upper test on y is needed: the region's bottom, 3, is also the last of the 4 rows.
      const bool inside = x >= 1 && x <= 3 && y >= 2;
      EXPECT_FLOAT_EQ(frame.rgba[(static_cast<size_t>(y) * 5 + x) * 4], inside ? 0.5f : 0.0f) << x << "," << y;
    }
  // Reads asked for dithering, writes did not; both recorded per line.
  auto lines = cinema_test::Host::Log("vpBufferLine");
  // The region has two rows, 2 and 3, each with one read and one write. Entry 2 is thus the read
  // of the second row, and its id is that row's y, 3.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].text, "get dither");
  EXPECT_EQ(lines[1].text, "set");
  EXPECT_EQ(lines[2].id, 3);
}

TEST_F(VideoPostTest, FragmentsGroupSamplesByPolygonSumTo256OnCoveredPixelsAndAreKeptOnlyWhenAsked) {
  BaseVideoPost* vp = AddPass(2001, 100);
  vp->GetDataInstance()->SetInt32(kAction, kSumFragments);
  // Builds a new frame for each run, so both start from the same samples whatever the first run
  // did to its frame.
  auto frameWithSamples = [&] {
    SyntheticFrame frame = Frame(3, 1);
    frame.samplesPerPixel = 4;
    // Pixel 0: four samples on polygon 0 of object 1; pixel 1: two on each of two polygons;
    // pixel 2: background (no sample hit).
    for (int i = 0; i < 4; ++i) frame.samples.push_back({0, 0, 1, 0, Vector(10.0 + i, 0, 0)});
    // The two polygons alternate, so grouping has to work across samples that are not neighbours.
    // With 4 samples per pixel each weighs 256 / 4 = 64, giving 2 * 64 = 128 per polygon; the
    // means are (20 + 22) / 2 = 21 and (40 + 42) / 2 = 41.
    frame.samples.push_back({1, 0, 1, 0, Vector(20, 0, 0)});
    frame.samples.push_back({1, 0, 2, 5, Vector(40, 0, 0)});
    frame.samples.push_back({1, 0, 1, 0, Vector(22, 0, 0)});
    frame.samples.push_back({1, 0, 2, 5, Vector(42, 0, 0)});
    return frame;
  };

  SyntheticFrame frame = frameWithSamples();
  auto result = VideoPosts::RunFrame(frame);
  EXPECT_FALSE(result.fragmentsKept);
  EXPECT_TRUE(gFragmentSums.empty());  // GetFragments answered null: the pass did not ask

  vp->GetDataInstance()->SetInt32(kInfo, VIDEOPOSTINFO_STOREFRAGMENTS);
  frame = frameWithSamples();
  result = VideoPosts::RunFrame(frame);
  EXPECT_TRUE(result.fragmentsKept);
  EXPECT_EQ(result.unfreedFragments, 0);
  // Means 11.5, 21 and 41 round to 12, 21, 41.
  EXPECT_EQ(gFragmentSums, (std::vector<std::string>{"256: 1/0@12x256", "256: 1/0@21x128 2/5@41x128", "2:-"}));
}

TEST_F(VideoPostTest, FragmentsAPassLeavesUnfreedAreCounted) {
  BaseVideoPost* vp = AddPass(2001, 100);
  vp->GetDataInstance()->SetInt32(kAction, kKeepFragments);
  vp->GetDataInstance()->SetInt32(kInfo, VIDEOPOSTINFO_STOREFRAGMENTS);
  SyntheticFrame frame = Frame(2, 1);
  // A ready-made fragment at x 1 in place of samples. Its count of 200 is expected back unchanged,
  // not scaled up to 256.
  frame.fragments.push_back({1, 0, 3, 4, Vector(7, 8, 9), 200});
  auto result = VideoPosts::RunFrame(frame);
  EXPECT_EQ(result.unfreedFragments, 1);
  EXPECT_EQ(gFragmentSums, (std::vector<std::string>{"0:-", "200: 3/4@7x200"}));
  auto logged = cinema_test::Host::Log("fragmentsUnfreed");
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].id, 1);
}

TEST_F(VideoPostTest, FailuresEndTheFrameWithThePassesAnswer) {
  struct Case {
    const char* name;
    Int32 action;
    Int32 closeResult;
    bool throws;
    bool armLineBuffer;
    Int32 expected;
  };
  const Case cases[] = {
      {"line buffer fault", kLineBuffer, 0, false, true, VIDEOPOSTRESULT_OUTOFMEMORY},
      {"line buffer made", kLineBuffer, 0, false, false, VIDEOPOSTRESULT_OK},
      {"pass answers 7", kNone, 7, false, false, 7},
      {"pass throws", kNone, 0, true, false, VIDEOPOSTRESULT_EXCEPTION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new document per case drops the passes of the case before. It is stored in doc_ because
    // AddPass and TearDown work on that member.
    BaseDocument::Free(doc_);
    doc_ = BaseDocument::Alloc();
    // Keeps the fault armed for the first case from reaching the second, which expects the same
    // allocation to succeed.
    cinema_test::Faults::Clear();
    cinema_test::Host::ClearLog();
    gCalls.clear();
    BaseVideoPost* first = AddPass(2001, 100);
    first->GetDataInstance()->SetInt32(kAction, c.action);
    first->GetDataInstance()->SetInt32(kCloseResult, c.closeResult);
    first->GetDataInstance()->SetInt32(kThrow, c.throws ? 1 : 0);
    // Has no action and answers 0; it is only there to show whether the frame went on after the
    // first pass.
    AddPass(2002, 200);
    // Armed last, so the document and both passes are set up with no fault pending.
    if (c.armLineBuffer) cinema_test::Faults::Arm("MemAllocClear");
    SyntheticFrame frame = Frame(4, 2);
    EXPECT_EQ(VideoPosts::RunFrame(frame).result, c.expected);
    // A failing pass ends the frame: the later pass gets no close call.
    const bool closed2002 = std::find(gCalls.begin(), gCalls.end(), "close 2002 4") != gCalls.end();
    EXPECT_EQ(closed2002, c.expected == 0);
    // The exception must not leave RunFrame: it becomes the result code plus one "fatal" log
    // entry. The other failures are plain answers and log none.
    EXPECT_EQ(cinema_test::Host::CountOf("fatal"), c.throws ? 1 : 0);
  }
}

// Through RenderDocument: a 64 x 48 frame of a square 100 units in front of a camera whose frame
// spans 64 units at that depth (s = W), 2 x 2 samples per pixel.
class VideoPostRenderTest : public VideoPostTest {
 protected:
  static constexpr Int32 kW = 64, kH = 48;
  // The base set-up has to come first, since it creates doc_, to which the camera and the square
  // are added.
  void SetUp() override {
    VideoPostTest::SetUp();
    cinema_test::RenderControl::Reset();
    BaseObject* camera = BaseObject::Alloc(5103);
    doc_->InsertObject(camera);
    BaseDraw* view = doc_->GetRenderBaseDraw();
    cinema_test::Views::SetFrame(view, 0, 0, kW, kH);
    view->SetSceneCamera(camera);
    PolygonObject* op = PolygonObject::Alloc(4, 1);
    Vector* p = op->GetPointW();
    p[0] = Vector(-20, 20, 0);
    p[1] = Vector(20, 20, 0);
    p[2] = Vector(20, -20, 0);
    p[3] = Vector(-20, -20, 0);
    op->GetPolygonW()[0] = CPolygon(0, 1, 2, 3);
    // The points lie at local z 0, so this offset alone gives the world z of 100 that the
    // fragments are checked against. At that depth the 40 unit side spans 40 * 64 / 100 = 25.6
    // pixels, or 12.8 each side of the centre.
    op->SetRelPos(Vector(0, 0, 100));
    doc_->InsertObject(op);
    settings_.SetInt32(5008, kW);
    settings_.SetInt32(5009, kH);
    settings_.SetInt32(5002, 1);
    // The cast keeps the division from being done in integers, which would give 1 instead of
    // 1.333.
    settings_.SetFloat(6006, static_cast<Float>(kW) / kH);
    bmp_ = BaseBitmap::Alloc();
    bmp_->Init(kW, kH);
  }
  void TearDown() override {
    BaseBitmap::Free(bmp_);
    cinema_test::RenderControl::Reset();
    VideoPostTest::TearDown();
  }
  Int32 Render(BaseThread* thread = nullptr) { return RenderDocument(doc_, settings_, nullptr, bmp_, 3, thread); }
  BaseContainer settings_;
  BaseBitmap* bmp_ = nullptr;
};

TEST_F(VideoPostRenderTest, FragmentsSumTo256OnCoveredPixelsAndNoneOnTheBackground) {
  BaseVideoPost* vp = AddPass(2001, 100);
  vp->GetDataInstance()->SetInt32(kAction, kAllFragments);
  vp->GetDataInstance()->SetInt32(kInfo, VIDEOPOSTINFO_STOREFRAGMENTS);
  ASSERT_EQ(Render(), RENDERRESULT_OK);
  // ASSERT, because the loops index gCoverage by these dimensions. It also shows that the close
  // call got as far as its fragment action.
  ASSERT_EQ(gCoverage.size(), static_cast<size_t>(kW) * kH);
  // The square covers x 19.2 .. 44.8 and y 11.2 .. 36.8.
  for (Int32 y = 0; y < kH; ++y)
    for (Int32 x = 0; x < kW; ++x) {
      const Coverage& c = gCoverage[static_cast<size_t>(y) * kW + x];
      // Columns 19 and 44 and rows 11 and 36 are cut by the edge and belong to neither group.
      // There any of the four samples may hit, at 64 each, so the sum can be 64, 128, 192 or 256.
      const bool inside = x >= 20 && x <= 43 && y >= 12 && y <= 35;
      const bool outside = x <= 18 || x >= 45 || y <= 10 || y >= 37;
      if (inside) {
        EXPECT_EQ(c.sum, 256) << x << "," << y;
        EXPECT_NEAR(c.z, 100, 1e-9);
      }
      if (outside) {
        EXPECT_EQ(c.sum, -1) << x << "," << y;
      }
      if (!inside && !outside) {
        EXPECT_TRUE(c.sum == 64 || c.sum == 128 || c.sum == 192 || c.sum == 256) << c.sum;
      }
    }
  EXPECT_EQ(cinema_test::Host::CountOf("fragmentsUnfreed"), 0);
}

TEST_F(VideoPostRenderTest, SetLineReachesTheBitmapAndARefusedPassIsNotCalled) {
  AddPass(2001, 100)->GetDataInstance()->SetInt32(kAction, kPaintRegion);
  AddPass(2002, 200)->GetDataInstance()->SetInt32(kRefuseEngine, 0);
  ASSERT_EQ(Render(), RENDERRESULT_OK);
  UInt16 r = 0, g = 0, b = 0;
  bmp_->GetPixel(2, 2, &r, &g, &b);  // background: black, plus 0.5 red from the pass
  // Half of 255 is 127.5, expected here as 128. Green stays 0 because the pass raises component 0
  // only.
  EXPECT_EQ(r, 128);
  EXPECT_EQ(g, 0);
  // Nothing sets an engine here, so the checks receive 0. 2002 refuses that value and shows up in
  // the log only for its check.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"check 2001 0", "check 2002 0", "info 2001", "open 2001 4",
                                              "close 2001 4"}));
}

TEST_F(VideoPostRenderTest, TheLineBufferFaultGivesThePassesOutOfMemoryAndABreakStillClosesThePasses) {
  AddPass(2001, 100)->GetDataInstance()->SetInt32(kAction, kLineBuffer);
  cinema_test::Faults::Arm("MemAllocClear");
  EXPECT_EQ(Render(), VIDEOPOSTRESULT_OUTOFMEMORY);

  gCalls.clear();
  // Without this the second render could still meet the fault, and its result would no longer
  // depend on the break alone.
  cinema_test::Faults::Clear();
  BaseThread* thread = cinema_test::Threads::MakeBreakThread(5);
  EXPECT_EQ(Render(thread), RENDERRESULT_USERBREAK);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"check 2001 0", "info 2001", "open 2001 4", "close 2001 4"}));
}

}  // namespace
