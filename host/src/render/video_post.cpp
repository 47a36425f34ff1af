// Video posts: picking and running a frame's passes, the picture buffer and region they get, the
// host's memory call for their working buffers, and the synthetic frame driver of the tests.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "core/host_state.h"
#include "render/video_post_hooks.h"
#include "video_post_control.h"

namespace cinema {

// Picks the video posts that accept the frame's engine, sorts them by registered priority and
// calls them in that order, once with the open flag on and once with it off. VideoPostRun settles
// the list of passes when it is constructed; Execute then wraps the caller's pixels, region,
// lights, camera and fragments in short-lived objects that all passes of that call share. Passes
// read and write pixels through VPBuffer's line calls, which work directly on the caller's memory,
// so a later pass sees what an earlier one wrote. RunFrame drives the same sequence from test
// data, and must build the fragment store between choosing the passes and the open call.
class VideoPostAccess {
 public:
  static void SetBuffer(VPBuffer& buf, Int32 w, Int32 h, Float32* rgba) {
    buf.width_ = w;
    buf.height_ = h;
    buf.rgba_ = rgba;
  }
  static void SetRender(Render& r, VPBuffer* buf, const Int32 region[4]) {
    r.buffer_ = buf;
    std::copy(region, region + 4, r.region_);
  }
  static void SetFragments(VolumeData& vd, render::FragmentStore* store) { vd.fragmentStore_ = store; }
  static VPBuffer MakeBuffer() { return VPBuffer(); }
  static Render MakeRender() { return Render(); }
};

namespace {

constexpr const char* kMemAllocSite = "MemAllocClear";

// True when `cnt` pixels from (x, y) lie inside a w x h picture.
bool SpanInside(Int32 x, Int32 y, Int32 cnt, Int32 w, Int32 h) {
  // The sum is taken in 64 bits so that a large x plus cnt cannot wrap. In a picture 1920 wide, x
  // = 1900 takes cnt = 20 (1920 <= 1920) but not 21.
  return cnt >= 1 && x >= 0 && y >= 0 && y < h && static_cast<Int64>(x) + cnt <= w;
}

// Looks the type up under the host state's mutex; the first matching registration wins, and an
// unregistered type sorts as priority 0.
Int32 RegisteredPriority(Int32 type) {
  auto& st = host::GetState();
  std::lock_guard lock(st.mutex);
  for (const auto& r : st.registrations)
    if (r.kind == "videopost" && r.id == type) return r.priority;
  return 0;
}

// Null when the node's data is not a VideoPostData. The constructor drops such nodes, which is why
// later calls on passes_ use the result unchecked.
VideoPostData* PassData(BaseVideoPost* node) { return dynamic_cast<VideoPostData*>(node->GetNodeData()); }

}  // namespace

// ---- buffer and render ------------------------------------------------------------------------

Bool VPBuffer::GetLine(Int32 x, Int32 y, Int32 cnt, void* data, Int32 bitdepth, Bool dithering) {
  host::LogEvent("vpBufferLine", dithering ? "get dither" : "get", y);
  if (!data || bitdepth != 32 || !rgba_ || !SpanInside(x, y, cnt, width_, height_)) return false;
  // Rows are tightly packed with four floats per pixel: at width 100, pixel (5, 2) starts at float
  // (2 * 100 + 5) * 4 = 820.
  const Float32* src = rgba_ + (static_cast<size_t>(y) * width_ + x) * 4;
  std::memcpy(data, src, static_cast<size_t>(cnt) * 4 * sizeof(Float32));
  return true;
}

// Mirror of GetLine: a refused call writes nothing, and dithering changes only the log text, not
// the stored values.
Bool VPBuffer::SetLine(Int32 x, Int32 y, Int32 cnt, const void* data, Int32 bitdepth, Bool dithering) {
  host::LogEvent("vpBufferLine", dithering ? "set dither" : "set", y);
  if (!data || bitdepth != 32 || !rgba_ || !SpanInside(x, y, cnt, width_, height_)) return false;
  Float32* dst = rgba_ + (static_cast<size_t>(y) * width_ + x) * 4;
  std::memcpy(dst, data, static_cast<size_t>(cnt) * 4 * sizeof(Float32));
  return true;
}

VPBuffer* Render::GetBuffer(Int32 id, Int32 subid) {
  return id == VPBUFFER_RGBA && subid == -1 ? buffer_ : nullptr;
}

// Bounds are inclusive. Without a picture buffer it returns false and leaves the four outputs
// untouched.
Bool Render::GetRenderRegion(Int32& left, Int32& top, Int32& right, Int32& bottom) const {
  if (!buffer_) return false;
  left = region_[0];
  top = region_[1];
  right = region_[2];
  bottom = region_[3];
  return true;
}

void* MemAllocClear(Int64 bytes) {
  if (host::FaultHit(kMemAllocSite)) return nullptr;
  // Sizes from 1 byte up to and including 2^31 are served; zero and negative sizes give null, as a
  // failed calloc does.
  if (bytes < 1 || bytes > (Int64(1) << 31)) return nullptr;
  return std::calloc(static_cast<size_t>(bytes), 1);
}

// ---- running passes ---------------------------------------------------------------------------

namespace render {

VideoPostRun::VideoPostRun(BaseVideoPost* first, Int32 engine) {
  std::vector<std::pair<Int32, BaseVideoPost*>> ordered;
  for (BaseVideoPost* vp = first; vp; vp = vp->GetNext()) {
    VideoPostData* data = PassData(vp);
    if (!data || vp->GetBit(BIT_VPDISABLED)) continue;
    bool accepts = false;
    try {
      accepts = data->RenderEngineCheck(vp, engine);
    } catch (const std::exception& e) {
      host::LogEvent("fatal", std::string("RenderEngineCheck: ") + e.what(), vp->GetType());
    } catch (...) {
      host::LogEvent("fatal", "RenderEngineCheck: unknown exception", vp->GetType());
    }
    if (accepts) ordered.emplace_back(RegisteredPriority(vp->GetType()), vp);
  }
  // Comparing the priority alone lets the stable sort keep list order among equals: A(10), B(0),
  // C(10) run as B, A, C.
  std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [priority, vp] : ordered) {
    passes_.push_back(vp);
    Int32 info = 0;
    try {
      info = PassData(vp)->GetRenderInfo(vp);
    } catch (const std::exception& e) {
      host::LogEvent("fatal", std::string("GetRenderInfo: ") + e.what(), vp->GetType());
    } catch (...) {
      host::LogEvent("fatal", "GetRenderInfo: unknown exception", vp->GetType());
    }
    if (info & VIDEOPOSTINFO_STOREFRAGMENTS) wantsFragments_ = true;
  }
}

VideoPostRun::~VideoPostRun() = default;

Int32 VideoPostRun::Execute(VideoPostFrame& frame, Bool open) {
  if (passes_.empty()) return VIDEOPOSTRESULT_OK;
  // Both objects live on this call's stack, so the pointers a pass receives through them end with
  // the call and must not be kept for the close call.
  VPBuffer buffer = VideoPostAccess::MakeBuffer();
  Render render = VideoPostAccess::MakeRender();
  const bool hasPicture = frame.rgba && frame.width > 0 && frame.height > 0;
  Int32 region[4] = {0, 0, frame.width - 1, frame.height - 1};
  // The default right of -1 with left 0 fails this test and keeps the whole frame, 0..639 by
  // 0..479 at 640 x 480.
  if (frame.regionRight >= frame.regionLeft && frame.regionBottom >= frame.regionTop) {
    // A test-set region, kept inside the frame.
    region[0] = std::clamp(frame.regionLeft, 0, std::max(0, frame.width - 1));
    region[1] = std::clamp(frame.regionTop, 0, std::max(0, frame.height - 1));
    // The lower bound is the already clamped left edge, so the region keeps at least one column:
    // at width 100, 120..150 becomes 99..99. The inner max keeps clamp's bounds ordered for an
    // empty frame.
    region[2] = std::clamp(frame.regionRight, region[0], std::max(0, frame.width - 1));
    region[3] = std::clamp(frame.regionBottom, region[1], std::max(0, frame.height - 1));
  }
  VideoPostAccess::SetBuffer(buffer, frame.width, frame.height, frame.rgba);
  VideoPostAccess::SetRender(render, hasPicture ? &buffer : nullptr, region);
  VolumeData vd;
  // The lights are copied once per Execute, and this one VolumeData serves every pass.
  if (frame.lights) vd.lights = *frame.lights;
  vd.camera = frame.camera;
  VideoPostAccess::SetFragments(vd, frame.fragments);

  for (BaseVideoPost* vp : passes_) {
    // Built afresh for each pass, so an error or other field one pass sets does not reach the
    // next.
    VideoPostStruct vps;
    vps.vp = VIDEOPOSTCALL_RENDER;
    vps.open = open;
    vps.error = 0;
    vps.thread = frame.thread;
    vps.render = &render;
    vps.vd = &vd;
    vps.doc = frame.doc;
    vps.linearWorkflow = frame.linearWorkflow;
    host::LogEvent("videoPostCall", open ? "open" : "close", vp->GetType());
    Int32 result = VIDEOPOSTRESULT_OK;
    try {
      result = PassData(vp)->Execute(vp, &vps);
    } catch (const std::exception& e) {
      host::LogEvent("fatal", std::string("VideoPost Execute: ") + e.what(), vp->GetType());
      result = VIDEOPOSTRESULT_EXCEPTION;
    } catch (...) {
      host::LogEvent("fatal", "VideoPost Execute: unknown exception", vp->GetType());
      result = VIDEOPOSTRESULT_EXCEPTION;
    }
    if (result != VIDEOPOSTRESULT_OK) {
      host::LogEvent("videoPostResult", open ? "open" : "close", result);
      return result;
    }
  }
  return VIDEOPOSTRESULT_OK;
}

}  // namespace render
}  // namespace cinema

// ---- synthetic frame driver -------------------------------------------------------------------

namespace cinema_test {

SyntheticFrameResult VideoPosts::RunFrame(SyntheticFrame& frame) {
  using namespace cinema;
  SyntheticFrameResult out;
  const Int32 w = std::max(0, frame.width), h = std::max(0, frame.height);
  // Resizing keeps pixels the test already supplied and fills only added floats with 0.
  frame.rgba.resize(static_cast<size_t>(w) * h * 4, 0.0f);
  RenderData* rd = frame.doc ? frame.doc->GetActiveRenderData() : nullptr;
  if (!rd) return out;
  const BaseContainer* bc = rd->GetDataInstance();
  const Int32 engine = bc ? bc->GetInt32(5300) : 0;
  render::VideoPostRun run(rd->GetFirstVideoPost(), engine);
  for (BaseVideoPost* vp : run.Passes()) out.passes.push_back(vp->GetType());

  std::unique_ptr<render::FragmentStore> store;
  // The store exists only if a pass asked for it, and is filled before the open call so that
  // passes can fetch fragments from then on.
  if (run.WantsFragments()) {
    store = std::make_unique<render::FragmentStore>(w, h, frame.samplesPerPixel);
    for (const auto& f : frame.fragments) store->AddFragment(f.x, f.y, f.object, f.polygon, f.p, f.cnt);
    for (const auto& s : frame.samples) store->AddSample(s.x, s.y, s.object, s.polygon, s.p);
    out.fragmentsKept = true;
  }
  render::VideoPostFrame vf;
  vf.doc = frame.doc;
  vf.thread = frame.thread;
  vf.width = w;
  vf.height = h;
  vf.rgba = frame.rgba.empty() ? nullptr : frame.rgba.data();
  vf.linearWorkflow = frame.linearWorkflow;
  vf.regionLeft = frame.regionLeft;
  vf.regionTop = frame.regionTop;
  vf.regionRight = frame.regionRight;
  vf.regionBottom = frame.regionBottom;
  vf.fragments = store.get();
  out.result = run.Execute(vf, true);
  // Close runs only when the whole open round answered OK, so the result is the first other answer
  // from either round.
  if (out.result == VIDEOPOSTRESULT_OK) out.result = run.Execute(vf, false);
  // Counted after the last pass call, since a pass may hold its fragment lists until close.
  if (store) out.unfreedFragments = store->Finish();
  return out;
}

}  // namespace cinema_test
