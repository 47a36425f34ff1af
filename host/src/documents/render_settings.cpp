// Render settings: a document's render data list with the active one, default settings, and each
// render data's video posts.
#include <mutex>
#include <string>
#include <vector>

#include "cinema/threads.h"
#include "core/host_state.h"
#include "core/node_access.h"
#include "host_control.h"
#include "raster/picture_codecs.h"

namespace cinema {

namespace host {

namespace {

// Guards g_writes, which is appended to by whichever thread writes a setting and is read and
// cleared by the test functions below.
std::mutex g_writesMutex;
std::vector<cinema_test::RenderSettings::Write> g_writes;
// A depth and not a flag, so scopes can nest and the end of an inner one does not end the outer
// one. Being per thread, it leaves writes by other threads recorded.
thread_local int t_hostWrites = 0;

}  // namespace

HostWriteScope::HostWriteScope() { ++t_hostWrites; }
HostWriteScope::~HostWriteScope() { --t_hostWrites; }

void RecordRenderSettingsWrite(UInt64 renderData, Int32 parent, Int32 key) {
  if (t_hostWrites > 0) return;
  // Taken on the writing thread at the time of the write, since the list may be read later from a
  // different thread.
  const bool main = GeIsMainThread();
  std::lock_guard lock(g_writesMutex);
  g_writes.push_back({renderData, parent, key, main});
}

void ResetRenderSettingsWrites() {
  std::lock_guard lock(g_writesMutex);
  g_writes.clear();
}

}  // namespace host

namespace {

// The root is given its owner so that BaseVideoPost::GetRenderData can get from a post in the list
// back to the render data.
GeListNode* MakeOwnedVideoPostRoot(RenderData* owner) {
  auto* root = new OwnedListRoot(owner);
  HostNodeAccess::MakeRoot(root, nullptr);
  return root;
}

// Copies what a clone keeps of a node besides its node data.
void CopyIdentity(const BaseList2D* src, BaseList2D* dst, Int32 flags) {
  dst->SetName(src->GetName());
  HostNodeAccess::SetBits(dst, HostNodeAccess::Bits(src));
  HostNodeAccess::CopyNBits(dst, src);
  if (const BaseContainer* bc = src->GetDataInstance(); bc && dst->GetDataInstance()) *dst->GetDataInstance() = *bc;
  // Only a document copy takes over the marker and GUID. Otherwise the clone keeps its own, so the
  // original and the clone are not both found under one GUID.
  if (flags & COPYFLAGS_DOCUMENT) {
    dst->SetUniqueMarker(src->GetUniqueMarker());
    dst->SetGUID(src->GetGUID());
  }
}

}  // namespace

RenderData::RenderData() : BaseList2D(RDATA_TYPE) {}

RenderData::~RenderData() {
  delete videoPostRoot_;  // frees the video posts
  videoPostRoot_ = nullptr;
}

// Sets each entry whether or not it exists already. To complete a filled container without losing
// its values, go through CompleteRenderData in the scene loader, which fills a separate one.
void RenderData::FillDefaults(BaseContainer& bc) {
  bc.SetInt32(5300, 0);
  bc.SetInt32(5002, 1);
  bc.SetInt32(5008, 640);
  bc.SetInt32(5009, 360);
  // About 1.778, from the width and height set just above; change all three together.
  bc.SetFloat(6006, 640.0 / 360.0);
  bc.SetFloat(6008, 1.0);
  bc.SetInt32(6002, 0);
  bc.SetInt32(5016, 1);
  bc.SetBool(6014, false);
  bc.SetBool(5076, false);
  bc.SetBool(5036, false);
  bc.SetBool(5202, false);
  bc.SetBool(RENDERSETTING_LINEAR_WORKFLOW, false);
}

RenderData* HostNodeAccess::NewRenderData() {
  auto* rd = new RenderData();
  if (BaseContainer* bc = rd->GetDataInstance()) {
    RenderData::FillDefaults(*bc);
    MarkWrites(*bc, rd->GetSerial());
  }
  return rd;
}

void HostNodeAccess::MakeRenderDataList(BaseDocument* doc) {
  // The root has to exist first, because InsertRenderData inserts under it. The first render data
  // inserted also becomes the active one.
  doc->renderDataRoot_ = new ListRoot();
  MakeRoot(doc->renderDataRoot_, doc);
  doc->InsertRenderData(NewRenderData());
}

void HostNodeAccess::DropRenderData(BaseDocument* doc) {
  // Cleared before the nodes are deleted so it does not point at freed memory. The empty root
  // stays, and the next InsertRenderData sets a new active one.
  doc->renderData_ = nullptr;
  while (GeListNode* n = doc->renderDataRoot_ ? doc->renderDataRoot_->GetDown() : nullptr) {
    n->Remove();
    delete n;
  }
}

// The fault site is here and not in NewRenderData, so the default render data that the host makes
// for a document does not count as a hit.
RenderData* RenderData::Alloc() {
  if (host::FaultHit("RenderData.Alloc")) return nullptr;
  return HostNodeAccess::NewRenderData();
}

void RenderData::Free(RenderData*& rd) {
  if (!rd) return;
  // Needs the document, which is found through the list, so this must happen before Remove takes
  // the node out of it.
  HostNodeAccess::ForgetActiveRenderData(rd->GetDocument(), rd);
  rd->Remove();
  delete rd;
  rd = nullptr;
}

BaseDocument* RenderData::GetDocument() const { return GeListNode::GetDocument(); }

BaseVideoPost* RenderData::GetFirstVideoPost() const {
  // The root is made on the first insertion, so a null root simply means there are no video posts.
  return videoPostRoot_ ? static_cast<BaseVideoPost*>(videoPostRoot_->GetDown()) : nullptr;
}

void RenderData::InsertVideoPost(BaseVideoPost* pvp, BaseVideoPost* pred) {
  // A post that is already in a list is left where it is, and the caller gets no sign of it. A
  // pred that belongs to other render data is ignored further down.
  if (!pvp || HostNodeAccess::RawUp(pvp) || pvp->GetPred() || pvp == pred) return;
  if (pred && pred->GetRenderData() == this) {
    pvp->InsertAfter(pred);
    return;
  }
  if (!videoPostRoot_) videoPostRoot_ = MakeOwnedVideoPostRoot(this);
  pvp->InsertUnder(videoPostRoot_);
}

// Gives a complete copy or null: if one video post cannot be allocated or copied, everything made
// so far is freed. Each post goes after the last one, which keeps their order.
RenderData* RenderData::GetClone(Int32 flags) const {
  host::HostWriteScope hostWrites;  // the copy's writes are the host's own
  RenderData* copy = Alloc();
  if (!copy) return nullptr;
  CopyIdentity(this, copy, flags);
  BaseVideoPost* last = nullptr;
  for (BaseVideoPost* src = GetFirstVideoPost(); src; src = src->GetNext()) {
    BaseVideoPost* vp = BaseVideoPost::Alloc(src->GetType());
    bool copied = vp != nullptr;
    if (copied) {
      CopyIdentity(src, vp, flags);
      if (NodeData* data = src->GetNodeData()) {
        try {
          copied = data->CopyTo(vp->GetNodeData(), src, vp, flags);
        } catch (...) {
          host::LogEvent("fatal", "exception escaped CopyTo", src->GetType());
          // CopyTo is plugin code, so an exception from it is logged and handled as an ordinary
          // failed copy.
          copied = false;
        }
      }
    }
    if (!copied) {
      // The post is not yet in the copy's list, so freeing the copy would not free it. Free
      // accepts the null left by a failed Alloc.
      BaseVideoPost::Free(vp);
      RenderData::Free(copy);
      return nullptr;
    }
    copy->InsertVideoPost(vp, last);
    last = vp;
  }
  return copy;
}

BaseVideoPost* BaseVideoPost::Alloc(Int32 type) {
  if (host::AllocFaultHit("BaseVideoPost.Alloc", type)) return nullptr;
  // Filled under the lock, but its alloc function is called after the lock is released, so plugin
  // code does not run while the state mutex is held. An unregistered type leaves alloc empty and
  // gives null.
  host::ObjectPluginEntry entry;
  {
    auto& st = host::GetState();
    std::lock_guard lock(st.mutex);
    auto it = st.nodePlugins.find(type);
    if (it != st.nodePlugins.end()) entry = it->second;
  }
  if (!entry.alloc || entry.kind != "videopost") return nullptr;
  auto* pvp = new BaseVideoPost(type);
  if (!HostNodeAccess::AttachNodeData(pvp, entry.alloc())) {
    delete pvp;
    return nullptr;
  }
  return pvp;
}

void BaseVideoPost::Free(BaseVideoPost*& pvp) {
  if (!pvp) return;
  pvp->Remove();
  delete pvp;
  pvp = nullptr;
}

RenderData* BaseVideoPost::GetRenderData() const {
  const GeListNode* n = this;
  while (n->GetPred()) n = n->GetPred();
  // Asked of the first post in the list, reached by the walk above. The type is checked before the
  // cast because the owner may be another kind of node, or null.
  BaseList2D* owner = ListOwner(n);
  return owner && owner->GetType() == RenderData::RDATA_TYPE ? static_cast<RenderData*>(owner) : nullptr;
}

BaseDocument* BaseVideoPost::GetDocument() const {
  RenderData* rd = GetRenderData();
  return rd ? rd->GetDocument() : nullptr;
}

RenderData* BaseDocument::GetFirstRenderData() const { return static_cast<RenderData*>(renderDataRoot_->GetDown()); }

void BaseDocument::InsertRenderData(RenderData* rd, RenderData* parent, RenderData* pred) {
  if (!rd || HostNodeAccess::RawUp(rd) || rd->GetPred() || rd == pred) return;
  if (pred && pred->GetDocument() == this) rd->InsertAfter(pred);
  else rd->InsertUnder(renderDataRoot_);
  if (!renderData_) renderData_ = rd;
}

void BaseDocument::SetActiveRenderData(RenderData* rd) {
  // Null or render data of another document is ignored, which keeps the active one within this
  // document's own list.
  if (rd && rd->GetDocument() == this) renderData_ = rd;
}

Bool RenderSizeAllowed(Int32 width, Int32 height) { return host::PictureSizeAllowed(width, height); }

}  // namespace cinema

namespace cinema_test {

void RenderSettings::Remove(cinema::BaseDocument* doc) {
  if (doc) cinema::HostNodeAccess::DropRenderData(doc);
}

cinema::RenderData* RenderSettings::Restore(cinema::BaseDocument* doc) {
  if (!doc) return nullptr;
  // Adds default render data only when none is active, so calling this twice does not add a second
  // one.
  if (!doc->GetActiveRenderData()) doc->InsertRenderData(cinema::HostNodeAccess::NewRenderData());
  return doc->GetActiveRenderData();
}

std::vector<RenderSettings::Write> RenderSettings::Writes() {
  // The list is copied while the lock is held, so the caller can walk the result while other
  // threads keep recording.
  std::lock_guard lock(cinema::host::g_writesMutex);
  return cinema::host::g_writes;
}

int RenderSettings::OffMainThreadWrites() {
  std::lock_guard lock(cinema::host::g_writesMutex);
  int n = 0;
  for (const Write& w : cinema::host::g_writes) n += w.mainThread ? 0 : 1;
  return n;
}

void RenderSettings::ClearWrites() { cinema::host::ResetRenderSettingsWrites(); }

std::string RenderSettings::SizeProblem(Int32 width, Int32 height) {
  if (cinema::RenderSizeAllowed(width, height)) return "";
  const std::string size = "render size " + std::to_string(width) + " x " + std::to_string(height);
  // Separates the two reasons for a refusal: 0 x 360 fails here on a side, while a size with both
  // sides in range gets the message about the total number of pixels.
  if (width < 1 || height < 1 || width > cinema::kBitmapMaxSide || height > cinema::kBitmapMaxSide)
    return size + " is outside 1 to " + std::to_string(cinema::kBitmapMaxSide) + " pixels a side";
  return size + " is more than " + std::to_string(cinema::kBitmapMaxPixels) + " pixels";
}

}  // namespace cinema_test
