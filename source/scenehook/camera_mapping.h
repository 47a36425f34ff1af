// Camera-mapped projection: every projector unit looks through a marked map camera, and every scene
// object inside that camera's view volume carries one marked texture tag (5616) that projects the
// projector's slide material through it. The work runs in main-thread jobs that the scene hook
// posts; its state lives in the hook (`CameraMappingState`). Relies on the map cameras, the mapping
// candidates and the light budget of the same folder, and on the host-free frustum test.
//
// Identity: everything kept between runs (bounds cache, camera states, inside and departed sets,
// dirty set, last document) is keyed by node serials, never addresses, so a deleted object is
// skipped and a new object at a reused address is not taken for it.
#pragma once

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cinema/cinema.h"
#include "optics/mapping_frustum.h"
#include "scenehook/mapping_candidates.h"

namespace cinema {

class ProjectorInteractionHook;

// Marker (container id, value 1) of every map camera and texture tag made here.
inline constexpr Int32 kCameraMappingMarkerId = 1067157;
inline constexpr Int32 kTextureTagId = 5616;
inline constexpr Int32 kMaterialTypeId = 5702;
// Texture-tag parameters written to each tag made here.
inline constexpr Int32 kTextureTagMaterial = 1010;     // link to the slide material
inline constexpr Int32 kTextureTagProjection = 1004;   // 8: through a camera
inline constexpr Int32 kTextureTagCamera = 1017;       // link to the map camera
inline constexpr Int32 kTextureTagAspect = 1018;       // image aspect (Float)
inline constexpr Int32 kProjectionThroughCamera = 8;

// Bounds of a candidate (by its serial), valid while its change stamp holds. The entry keeps what
// the stamp is made of rather than the stamp: equal inputs mean an equal stamp, and comparing them
// spares a run the hashing of every candidate.
struct ObjectBoundsEntry {
  UInt64 serial = 0;
  ObjectChangeInputs change{};
  vellum_core::CornerSet corners{};  // world space
};

// Kept per map camera (by its serial) between runs. Sets hold object serials.
struct MapCameraState {
  UInt64 frustumHash = 0;  // of the last full recomputation
  UInt64 paramHash = 0;    // of the last run
  std::unordered_set<UInt64> inside;    // candidates whose corners touch the frustum
  std::unordered_set<UInt64> departed;  // left inside at a full recomputation, still tagged
  Int32 stableRuns = 0;    // runs in a row with an unchanged frustum hash since then
};

// One map camera of the current run; pointers are valid for that run only.
struct MappingUnit {
  BaseObject* generator = nullptr;
  BaseObject* mapCamera = nullptr;
  BaseMaterial* material = nullptr;  // the slide material (link 9010), or null
  Float aspect = 16.0 / 9.0;
  Bool mapping = false;              // projecting and mapping through cameras
  vellum_core::MappingFrustum frustum{};
  UInt64 frustumHash = 0;
  UInt64 paramHash = 0;
  BaseTag* templateTag = nullptr;    // made at most once per run, freed at its end
  MapCameraState* state = nullptr;   // inside cameraStates
};

// The camera-mapping members of the scene hook. Main thread only (the mapping job).
struct CameraMappingState {
  std::vector<BaseObject*> generators;    // projectors of the current run
  std::vector<MappingUnit> units;         // rebuilt every run
  std::vector<BaseObject*> sceneObjects;  // visited by CollectMappingCandidates this run
  std::vector<BaseObject*> candidates;    // mapping candidates of this run
  // The bounds cache, flat: after a run's comparison boundsCache[k] belongs to candidates[k], and
  // boundsIndex maps each candidate's serial to its position. A run whose candidates come in the
  // same order as the last run's (the usual case) checks each entry in place, with no lookup and
  // no allocation; any other order rebuilds both, reusing entries by serial.
  std::vector<ObjectBoundsEntry> boundsCache;
  std::unordered_map<UInt64, UInt32> boundsIndex;           // object serial -> position
  std::unordered_map<UInt64, MapCameraState> cameraStates;  // map-camera serial -> state
  std::vector<BaseObject*> changedObjects;  // candidates new or changed this run
  std::vector<UInt32> changedPositions;     // their positions in candidates
  std::unordered_set<UInt64> dirtyObjects;  // serials whose tags the tag pass visits
  std::vector<UInt64> dirtyList;            // dirtyObjects as a list; visited in document order
  Bool forceFullPass = true;
  UInt64 lastDocument = 0;  // serial of the document of the last tag pass; 0 none
};

// Body of the mapping job: clears the pending flag, then (active document only) handles a mode
// toggle, tears down (mode off) or updates (mode on) and stores the scene signature (0 after a
// change, so the hook schedules another run). Main thread.
void RunCameraMappingJob(ProjectorInteractionHook* hook, BaseDocument* document);

// After the mode toggled: marks every projector's data dirty, refreshes its slide shader and posts
// one update event. Main thread.
void ApplyCameraMappingModeSwitch(BaseDocument* document);

// One incremental run: map cameras, light budget, bounds, membership and the tag pass. True when
// a further run is needed (something changed, or a departure is pending). Main thread.
Bool UpdateCameraMapping(ProjectorInteractionHook* hook, BaseDocument* document);

// Maps a document that no hook job serves (a copy made for a render), whose projectors' caches are
// built, in one full pass from a fresh state: map cameras follow their unit cameras, every marked
// texture tag is checked against this pass's units (tags of projectors that do not project or keep
// their light go) and the missing tags are made. The projectors keep the light budget's choice
// (9021) as the document holds it. With the mode off every marked camera and tag goes. Posts no
// event. Main thread.
void MapDocumentForRender(BaseDocument* document);

// Removes every marked map camera and texture tag of the document, refreshes the slide shaders and
// forgets the caches; the next update makes a full pass. Main thread.
void TearDownCameraMapping(ProjectorInteractionHook* hook, BaseDocument* document);

// Removes and frees the marked cameras (their children first move up to the camera's place) and
// the marked texture tags of the tree from `first` (siblings included, caches not), adding their
// number to `count`. Unmarked cameras and tags are never touched. Main thread.
void RemovePluginMappings(BaseObject* first, Int32& count);

// True when the unit's mapping flag is on and the object is in its inside or departed set.
Bool IsMappedByUnit(const CameraMappingState& state, Int32 unitIndex, const BaseObject* object);

// Writes `value` to the tag's Float parameter when it differs by 1e-9 or more (or the stored value
// is not a number); true when it wrote.
Bool SetTagRealIfChanged(BaseTag* tag, Int32 parameterId, Float value);

// Body of the redraw job: clears the pending flag; redraws the active view (flags 1026) when the
// document is still the active one. Main thread.
void RunRedrawJob(ProjectorInteractionHook* hook, BaseDocument* document);

}  // namespace cinema
