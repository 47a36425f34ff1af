// The scene hook "Projector Interaction" (1069639): one per document, priority 3000. It keeps the
// registry of the projectors evaluated in its document, tracks their data, name and solo changes,
// makes the render settings follow the projector the active view looks through, and schedules the
// camera-mapping, redraw and label refresh jobs on the main thread.
//
// Threads: the execution pass runs on evaluation threads or on the main thread. Off the main
// thread it only reads (scene, follow state, change maps) and, when something has to be written,
// posts one tracking job that does it on the main thread. Follow state and change maps change on
// the main thread only, under the hook's tracking mutex; the registry has its own spin lock.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "cinema/cinema.h"
#include "scenehook/camera_mapping.h"
#include "scenehook/light_budget.h"
#include "tools/luma_map_overlay.h"

namespace cinema {

inline constexpr Int32 kProjectorInteractionHookId = 1069639;
inline constexpr Int32 kProjectorInteractionPriority = 3000;

class ProjectorInteractionHook;

// FNV-1a 64 over the bytes of the object's unique marker: 0 for a null object, the offset basis
// 0xcbf29ce484222325 for an empty marker. Depends on the marker only, so it names the same object
// across evaluations, saving and loading. Pure; any thread.
UInt64 HashObjectUniqueId(const BaseList2D* object);

// Every projector evaluated in one document: key (HashObjectUniqueId) to a host link. Entries are
// never removed while the registry lives; a reader skips an entry whose link no longer resolves.
// One 32-bit spin lock (0 free, 1 held, taken by compare-and-swap) guards the map; it is held for
// one map operation, count or walk, released on every path (also when an exception leaves), and
// nothing that allocates a link or takes another lock of the hook runs under it. Any thread.
class ProjectorRegistry {
 public:
  ProjectorRegistry() = default;
  ~ProjectorRegistry();  // frees every link
  ProjectorRegistry(const ProjectorRegistry&) = delete;
  ProjectorRegistry& operator=(const ProjectorRegistry&) = delete;

  // Re-points the entry of the object's key at the object, or inserts a new link to it. The link
  // is allocated before the lock is taken; when allocation ("BaseLink.Alloc") or the insert fails,
  // the registry stays as it was. Nothing for a null object.
  void Add(const BaseObject* object);
  // Number of entries (live or not), under the lock.
  Int32 Count() const;
  // Walks the entries in map order under the lock; each link is resolved against `document` as a
  // projector object (type 1067157) and `visit` is called for those that resolve. `visit` returns
  // false to stop the walk. `visit` must not take the registry's lock or the hook's mutex.
  void ForEachProjector(const BaseDocument* document, const std::function<Bool(BaseObject*)>& visit) const;

 private:
  class Guard;
  mutable std::atomic<Int32> lock_{0};
  std::unordered_map<UInt64, BaseLink*> entries_;
};

// The state the hook shares with the jobs it posts: a job may run after its hook (and document)
// were freed, so the job holds this state, not the hook. `hook` is null once the hook is destroyed;
// a job that finds it null clears its pending flag and does nothing else. Documents are kept by
// serial (0: none), never by address.
struct HookJobState {
  std::atomic<Bool> mappingJobPending{false};
  std::atomic<Bool> redrawJobPending{false};
  std::atomic<Bool> trackingJobPending{false};
  // ComputeSceneSignature of the last quiet camera-mapping run, or 0; written by the mapping job.
  std::atomic<UInt64> storedSignature{0};
  // Serial of the document whose camera mapping was last removed; 0: none.
  std::atomic<UInt64> tornDownDocument{0};
  // -1 before the first camera-mapping job, then 0 (mode off) or 1 (on).
  std::atomic<Int32> lastMode{-1};
  // The hook while it lives; set and cleared on the main thread.
  std::atomic<ProjectorInteractionHook*> hook{nullptr};
};

// The data dirty count the change tracking last saw of a projector (by key), with the node's
// serial, so a new object with the same marker and an equal count is not taken for the old one.
struct TrackedDirty {
  UInt64 serial = 0;
  UInt32 dirty = 0;
};

class ProjectorInteractionHook : public SceneHookData {
 public:
  ProjectorInteractionHook();
  ~ProjectorInteractionHook() override;
  static NodeData* Alloc() { return new ProjectorInteractionHook(); }

  // Adds the hook at priority 3000 (no flags) when list and node are given; true.
  Bool AddToExecution(BaseSceneHook* node, PriorityList* list) override;
  // The execution pass: render follow, change tracking, then on the main thread material upkeep
  // and the camera-mapping job, elsewhere the redraw job when the scene signature changed. Does
  // nothing unless `doc` is the active document. Always EXECUTIONRESULT_OK.
  Int32 Execute(BaseSceneHook* node, BaseDocument* doc, BaseThread* thread, Int32 priority, Int32 flags) override;
  // With bit 0 in the document's active view: the luma map overlay. Always ends the view's
  // heads-up frame (`EndHudFrame`), so the next frame collects the heads-up list again. True.
  Bool Draw(BaseSceneHook* node, BaseDocument* doc, BaseDraw* bd, BaseDrawHelp* bh, BaseThread* thread,
            Int32 flags) override;
  // Presses in a view: panels with Ctrl, the shift map, body drags with the Move tool (viewport_input.h).
  Bool MouseInput(BaseSceneHook* node, BaseDocument* doc, BaseDraw* bd, EditorWindow* win,
                  const BaseContainer& msg) override;
  // The move and sizing cursors over panels and shift maps (viewport_input.h).
  Bool GetCursorInfo(BaseSceneHook* node, BaseDocument* doc, BaseDraw* bd, Float x, Float y,
                     BaseContainer& bc) override;

  // Camera-mapping lists and caches; main thread only (the mapping job).
  CameraMappingState mapping;

  // Job flags, stored signature, torn-down document and last mode, shared with posted jobs.
  std::shared_ptr<HookJobState> jobs;

  // Light budget's previous selection and warning flag; main thread only (the mapping job).
  LightBudgetState budget;

  // Change tracking (main thread writes, under trackingMutex): the projectors of the last
  // TrackProjectorChanges, and per key the data dirty count and name last seen.
  std::mutex trackingMutex;
  std::vector<BaseObject*> trackedProjectors;
  std::unordered_map<UInt64, TrackedDirty> dirtyMap;
  std::unordered_map<UInt64, String> nameMap;

  ProjectorRegistry registry;
  LumaMapOverlay lumaMapOverlay;

  // The projector of the last plain click on a heads-up shift map, kept as a link (null or linking
  // nothing: none), and its time on the host's clock (ms). Main thread (viewport input).
  BaseLink* lastShiftClick = nullptr;
  Float64 lastShiftClickTime = 0.0;
  void RememberShiftClick(BaseObject* projector, Float64 time);
  void ForgetShiftClick();

  // Render follow state (under trackingMutex): the followed projector's serial (0: none) and the
  // width and height last applied; -1 at creation so that the first pass always acts.
  UInt64 followedProjector = 0;
  Int32 followedWidth = -1;
  Int32 followedHeight = -1;
};

// Registers the scene hook; the host's result.
Bool RegisterProjectorInteractionHook();

// The document's hook data; null for a null document, no hook or a hook without data. Any thread.
ProjectorInteractionHook* GetProjectorInteractionHook(const BaseDocument* document);
// The registry of the document's hook; null when GetProjectorInteractionHook is null.
ProjectorRegistry* GetProjectorRegistry(const BaseDocument* document);

// Adds the projector to its document's registry; nothing for a null object, no document, no hook.
// Called by the projector's execution pass at 4999 on evaluation threads.
void RegisterProjectorWithHook(BaseObject* object);

// Posts the camera-mapping job for the hook's document unless one is pending; a refused post
// ("Job.Post") clears the flag again. The job runs RunCameraMappingJob when its hook still lives.
void ScheduleCameraMappingJob(ProjectorInteractionHook* hook, BaseDocument* document);

// Signature of what the camera mapping depends on: mode, light budget, and per projector
// (CollectGenerators order) its serial, its selection and its matrix, data and cache counts.
// Any thread; reads only.
UInt64 ComputeSceneSignature(BaseDocument* document);

// Main thread: auto names, slide shader refresh on data changes, label re-sync on name changes,
// the maps' clearing rule and the solo rule. Elsewhere: compares only, and posts one tracking job
// when the main thread has something to write.
void TrackProjectorChanges(ProjectorInteractionHook* hook, BaseDocument* document);

// Posts the tracking job unless one is pending: on the main thread, when its document is still
// the active one and its hook lives, it runs SyncRenderResolution and TrackProjectorChanges. A
// refused post clears the flag. Any thread.
void ScheduleTrackingJob(ProjectorInteractionHook* hook, BaseDocument* document);

// Posts the label refresh job unless one is pending (one process-wide flag). Any thread.
void ScheduleTestPatternLabelRefresh();
// At the module's end: every hook job posted before does nothing when it runs but clear its
// pending flag (module code must not run after the module ended). Main thread.
void EndSceneHookJobs();

// The label refresh job's body: clears the flag, re-synchronises every projector's Test Pattern
// label in the active document and sends the redraw event. Main thread.
void RefreshTestPatternLabels();

}  // namespace cinema
