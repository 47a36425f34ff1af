// The scene hook's registry, its passes, the change tracking and the jobs it posts. Relies on the
// projector's access helpers, the scene's slide material and Test Pattern upkeep, the material
// upkeep, the render follow and the camera-mapping jobs of the same folder.
#include "scenehook/projector_scenehook.h"

#include <thread>

#include "core/projector_prefs.h"
#include "projector/execution_passes.h"
#include "viewport/hud_layout.h"
#include "projector/material_upkeep.h"
#include "projector/projector_access.h"
#include "projector/projector_generator.h"
#include "projector/projector_names.h"
#include "projector/projector_params.h"
#include "projector/projector_state.h"
#include "scenehook/render_follow.h"
#include "scenehook/viewport_input.h"
#include "scene/slide_material.h"
#include "scene/test_pattern_sync.h"

namespace cinema {

namespace {

constexpr UInt64 kFnvOffsetBasis = 0xcbf29ce484222325ULL;
constexpr UInt64 kFnvPrime = 0x100000001b3ULL;
constexpr UInt64 kGoldenRatio = 0x9e3779b97f4a7c15ULL;
constexpr UInt64 kSignatureSeedMappingOn = 0xe2f4a48df31771fbULL;
constexpr UInt64 kSignatureSeedMappingOff = 0xe2f4a38df3177048ULL;
constexpr Int32 kSignatureDirtyFlags = DIRTYFLAGS_MATRIX | DIRTYFLAGS_DATA | DIRTYFLAGS_CACHE;

// The label refresh job's pending flag: one for the process, not per hook.
std::atomic<Bool> labelRefreshPending{false};
// Raised at the module's end: a job posted before does nothing but clear its flag.
std::atomic<UInt64> hookJobGeneration{0};

UInt64 MixSignature(UInt64 h, UInt64 v) { return (h ^ v) * kFnvPrime + kGoldenRatio; }

// Travels with a posted hook job: when the host drops the job without running it, the flag is
// cleared all the same, so a later pass can post again.
struct PostedJobToken {
  std::shared_ptr<HookJobState> state;
  std::atomic<Bool> HookJobState::*flag = nullptr;
  Bool ran = false;
  ~PostedJobToken() {
    if (!ran && state) (state.get()->*flag).store(false);
  }
};

// Posts `body` for the hook's document unless the flag is set already; a refused post clears the
// flag. The job clears the flag and stops when its hook is gone; otherwise `body` runs (it clears
// the flag itself). A live hook means a live document: the host frees the hook with it.
void PostHookJob(ProjectorInteractionHook* hook, BaseDocument* document, std::atomic<Bool> HookJobState::*flag,
                 void (*body)(ProjectorInteractionHook*, BaseDocument*)) {
  if (!hook || !document) return;
  std::shared_ptr<HookJobState> state = hook->jobs;
  if ((state.get()->*flag).exchange(true)) return;
  auto token = std::make_shared<PostedJobToken>();
  token->state = state;
  token->flag = flag;
  const UInt64 generation = hookJobGeneration.load();
  const Bool posted = PostMainThreadJob([token, document, body, generation] {
    token->ran = true;
    HookJobState& shared = *token->state;
    ProjectorInteractionHook* live = shared.hook.load();
    if (!live || generation != hookJobGeneration.load()) {
      (shared.*(token->flag)).store(false);
      return;
    }
    body(live, document);
  });
  if (!posted) {
    token->ran = true;
    (state.get()->*flag).store(false);
  }
}

// The tracking job: the writes an evaluation thread found due, made on the main thread.
void RunTrackingJob(ProjectorInteractionHook* hook, BaseDocument* document) {
  hook->jobs->trackingJobPending.store(false);
  if (document != GetActiveDocument()) return;
  SyncRenderResolution(hook, document);
  TrackProjectorChanges(hook, document);
}

// True when ApplySoloRule would change a projector of the list (it reads as ApplySoloRule does).
Bool SoloRuleWouldChange(const std::vector<BaseObject*>& projectors) {
  Bool anySolo = false;
  for (BaseObject* op : projectors) {
    const BaseContainer* data = op->GetDataInstance();
    if (data && data->GetBool(PROJECTOR_STATE_SOLO)) anySolo = true;
  }
  for (BaseObject* op : projectors) {
    const BaseContainer* data = op->GetDataInstance();
    if (!data) continue;
    const Bool muted = anySolo && !data->GetBool(PROJECTOR_STATE_SOLO);
    if (data->GetBool(PROJECTOR_STATE_MUTED) != muted) return true;
  }
  return false;
}

Bool DirtyDiffers(const std::unordered_map<UInt64, TrackedDirty>& map, UInt64 key, const BaseObject* op) {
  auto it = map.find(key);
  return it == map.end() || it->second.serial != op->GetSerial() || it->second.dirty != op->GetDirty(DIRTYFLAGS_DATA);
}

Bool NameDiffers(const std::unordered_map<UInt64, String>& map, UInt64 key, const BaseObject* op) {
  auto it = map.find(key);
  return it == map.end() || it->second != op->GetName();
}

// Off the main thread: compares what the main-thread tracking would write, writes nothing.
Bool TrackingWouldWrite(ProjectorInteractionHook* hook, const std::vector<BaseObject*>& projectors) {
  {
    std::lock_guard lock(hook->trackingMutex);
    if (projectors.empty()) return !hook->dirtyMap.empty() || !hook->nameMap.empty();
    for (BaseObject* op : projectors) {
      const UInt64 key = HashObjectUniqueId(op);
      if (DirtyDiffers(hook->dirtyMap, key, op) || NameDiffers(hook->nameMap, key, op)) return true;
    }
  }
  return SoloRuleWouldChange(projectors);
}

}  // namespace

// ---- Unique-id hash ----

UInt64 HashObjectUniqueId(const BaseList2D* object) {
  if (!object) return 0;
  UInt64 key = kFnvOffsetBasis;
  for (const char c : object->GetUniqueMarker()) key = (key ^ static_cast<unsigned char>(c)) * kFnvPrime;
  return key;
}

// ---- Registry ----

// Holds the spin lock for its scope: compare-and-swap 0 -> 1, yielding while it fails.
class ProjectorRegistry::Guard {
 public:
  explicit Guard(std::atomic<Int32>& lock) : lock_(lock) {
    Int32 expected = 0;
    while (!lock_.compare_exchange_weak(expected, 1, std::memory_order_acquire)) {
      expected = 0;
      std::this_thread::yield();
    }
  }
  ~Guard() { lock_.store(0, std::memory_order_release); }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

 private:
  std::atomic<Int32>& lock_;
};

ProjectorRegistry::~ProjectorRegistry() {
  for (auto& entry : entries_) BaseLink::Free(entry.second);
}

void ProjectorRegistry::Add(const BaseObject* object) {
  if (!object) return;
  const UInt64 key = HashObjectUniqueId(object);
  {
    Guard guard(lock_);
    auto it = entries_.find(key);
    if (it != entries_.end()) {
      it->second->SetLink(object);
      return;
    }
  }
  // A new entry: the link is made outside the lock; another thread may insert the key meanwhile.
  BaseLink* link = BaseLink::Alloc();
  if (!link) return;
  link->SetLink(object);
  Bool inserted = false;
  {
    Guard guard(lock_);
    try {
      auto [it, fresh] = entries_.try_emplace(key, link);
      if (fresh) {
        inserted = true;
      } else {
        it->second->SetLink(object);
      }
    } catch (...) {
      // The map is left as it was (a single insert is all or nothing).
    }
  }
  if (!inserted) BaseLink::Free(link);
}

Int32 ProjectorRegistry::Count() const {
  Guard guard(lock_);
  return static_cast<Int32>(entries_.size());
}

void ProjectorRegistry::ForEachProjector(const BaseDocument* document,
                                         const std::function<Bool(BaseObject*)>& visit) const {
  Guard guard(lock_);
  for (const auto& entry : entries_) {
    auto* op = static_cast<BaseObject*>(entry.second->GetLink(document, kProjectorId));
    if (op && !visit(op)) return;
  }
}

// ---- The hook ----

ProjectorInteractionHook::ProjectorInteractionHook() : jobs(std::make_shared<HookJobState>()) {
  jobs->hook.store(this);
}

ProjectorInteractionHook::~ProjectorInteractionHook() {
  jobs->hook.store(nullptr);
  BaseLink::Free(lastShiftClick);
}

void ProjectorInteractionHook::RememberShiftClick(BaseObject* projector, Float64 time) {
  if (!lastShiftClick) lastShiftClick = BaseLink::Alloc();
  if (!lastShiftClick) return;
  lastShiftClick->SetLink(projector);
  lastShiftClickTime = time;
}

void ProjectorInteractionHook::ForgetShiftClick() {
  if (lastShiftClick) lastShiftClick->SetLink(nullptr);
}

Bool ProjectorInteractionHook::AddToExecution(BaseSceneHook* node, PriorityList* list) {
  if (list && node) list->Add(node, kProjectorInteractionPriority, 0);
  return true;
}

Int32 ProjectorInteractionHook::Execute(BaseSceneHook*, BaseDocument* doc, BaseThread*, Int32, Int32) {
  if (!doc || doc != GetActiveDocument()) return EXECUTIONRESULT_OK;
  SyncRenderResolution(this, doc);
  TrackProjectorChanges(this, doc);
  if (GeIsMainThread()) {
    ReapplyMaterialPreferences(doc);
    PurgePluginMaterials(doc);
    if (IsCameraMappingMode() || jobs->tornDownDocument.load() != doc->GetSerial() || jobs->lastMode.load() != 0)
      ScheduleCameraMappingJob(this, doc);
    return EXECUTIONRESULT_OK;
  }
  if (ComputeSceneSignature(doc) != jobs->storedSignature.load())
    PostHookJob(this, doc, &HookJobState::redrawJobPending, RunRedrawJob);
  return EXECUTIONRESULT_OK;
}

Bool ProjectorInteractionHook::Draw(BaseSceneHook*, BaseDocument* doc, BaseDraw* bd, BaseDrawHelp*, BaseThread*,
                                    Int32 flags) {
  if (doc && bd && (flags & 1) && bd == doc->GetActiveBaseDraw()) lumaMapOverlay.Draw(doc, bd);
  if (bd) EndHudFrame(bd);
  return true;
}

Bool ProjectorInteractionHook::MouseInput(BaseSceneHook*, BaseDocument* doc, BaseDraw* bd, EditorWindow* win,
                                          const BaseContainer& msg) {
  return ProjectorMouseInput(*this, doc, bd, win, msg);
}

Bool ProjectorInteractionHook::GetCursorInfo(BaseSceneHook*, BaseDocument* doc, BaseDraw* bd, Float x, Float y,
                                             BaseContainer& bc) {
  return ProjectorCursorInfo(*this, doc, bd, x, y, bc);
}

Bool RegisterProjectorInteractionHook() {
  return RegisterSceneHookPlugin(kProjectorInteractionHookId, String("Projector Interaction"), 0,
                                 ProjectorInteractionHook::Alloc, kProjectorInteractionPriority, 1);
}

ProjectorInteractionHook* GetProjectorInteractionHook(const BaseDocument* document) {
  BaseSceneHook* node = document ? document->FindSceneHook(kProjectorInteractionHookId) : nullptr;
  return node ? dynamic_cast<ProjectorInteractionHook*>(node->GetNodeData()) : nullptr;
}

ProjectorRegistry* GetProjectorRegistry(const BaseDocument* document) {
  ProjectorInteractionHook* hook = GetProjectorInteractionHook(document);
  return hook ? &hook->registry : nullptr;
}

void RegisterProjectorWithHook(BaseObject* object) {
  if (!object) return;
  if (ProjectorRegistry* registry = GetProjectorRegistry(object->GetDocument())) registry->Add(object);
}

// ---- Jobs ----

void ScheduleCameraMappingJob(ProjectorInteractionHook* hook, BaseDocument* document) {
  PostHookJob(hook, document, &HookJobState::mappingJobPending, RunCameraMappingJob);
}

void ScheduleTrackingJob(ProjectorInteractionHook* hook, BaseDocument* document) {
  PostHookJob(hook, document, &HookJobState::trackingJobPending, RunTrackingJob);
}

void ScheduleTestPatternLabelRefresh() {
  if (labelRefreshPending.exchange(true)) return;
  const UInt64 generation = hookJobGeneration.load();
  const Bool posted = PostMainThreadJob([generation] {
    if (generation == hookJobGeneration.load()) {
      RefreshTestPatternLabels();
    } else {
      labelRefreshPending.store(false);
    }
  });
  if (!posted) labelRefreshPending.store(false);
}

void EndSceneHookJobs() {
  hookJobGeneration.fetch_add(1);
  labelRefreshPending.store(false);
}

void RefreshTestPatternLabels() {
  labelRefreshPending.store(false);
  BaseDocument* doc = GetActiveDocument();
  if (!doc) return;
  std::vector<BaseObject*> projectors;
  CollectGenerators(doc->GetFirstObject(), projectors);
  for (BaseObject* op : projectors) SyncTestPatternLabel(op);
  EventAdd();
}

// ---- Signature and change tracking ----

UInt64 ComputeSceneSignature(BaseDocument* document) {
  UInt64 h = IsCameraMappingMode() ? kSignatureSeedMappingOn : kSignatureSeedMappingOff;
  h = MixSignature(h, static_cast<UInt64>(static_cast<Int64>(GetPrefLightBudget())));
  if (!document) return h;
  std::vector<BaseObject*> projectors;
  CollectGenerators(document->GetFirstObject(), projectors);
  for (BaseObject* op : projectors) {
    // The serial stands for the object: a new projector at a freed one's address changes it.
    h = MixSignature(h, op->GetSerial());
    h = MixSignature(h, op->GetBit(BIT_ACTIVE) ? 1 : 2);
    h = MixSignature(h, static_cast<UInt64>(op->GetDirty(kSignatureDirtyFlags)));
  }
  return h;
}

void TrackProjectorChanges(ProjectorInteractionHook* hook, BaseDocument* document) {
  if (!hook || !document) return;
  if (!GeIsMainThread()) {
    std::vector<BaseObject*> projectors;
    CollectGenerators(document->GetFirstObject(), projectors);
    if (TrackingWouldWrite(hook, projectors)) ScheduleTrackingJob(hook, document);
    return;
  }
  std::vector<BaseObject*> projectors;
  Bool nameChanged = false;
  {
    std::lock_guard lock(hook->trackingMutex);
    hook->trackedProjectors.clear();
    CollectGenerators(document->GetFirstObject(), hook->trackedProjectors);
    projectors = hook->trackedProjectors;
    if (projectors.empty()) {
      hook->dirtyMap.clear();
      hook->nameMap.clear();
      return;
    }
    for (BaseObject* op : projectors) {
      AutoNameProjector(op, true);
      const UInt64 key = HashObjectUniqueId(op);
      const UInt32 dirty = op->GetDirty(DIRTYFLAGS_DATA);
      if (DirtyDiffers(hook->dirtyMap, key, op)) {
        RefreshSlideShader(op);
        hook->dirtyMap[key] = TrackedDirty{op->GetSerial(), dirty};
      }
      if (NameDiffers(hook->nameMap, key, op)) {
        hook->nameMap[key] = op->GetName();
        nameChanged = true;
      }
    }
    const size_t limit = 4 * projectors.size() + 16;
    if (hook->dirtyMap.size() > limit) hook->dirtyMap.clear();
    if (hook->nameMap.size() > limit) hook->nameMap.clear();
  }
  if (nameChanged) {
    for (BaseObject* op : projectors) SyncTestPatternLabel(op);
  }
  if (ApplySoloRule(projectors)) EventAdd();
}

}  // namespace cinema
