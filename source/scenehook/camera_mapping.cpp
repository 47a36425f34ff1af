// Camera-mapping jobs, the incremental update with its tag pass, and the teardown. Everything runs
// in main-thread jobs; state kept between runs names objects by serial and resolves them through
// the current run's walks, so a deleted object is skipped and a reused address means nothing.
#include "scenehook/camera_mapping.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "projector/execution_passes.h"
#include "scenehook/light_budget.h"
#include "scenehook/map_cameras.h"
#include "scenehook/mapping_candidates.h"
#include "projector/projector_access.h"
#include "projector/projector_params.h"
#include "scenehook/projector_scenehook.h"
#include "projector/projector_state.h"
#include "scene/active_view_redraw.h"
#include "scene/cache_lookups.h"
#include "scene/slide_material.h"
#include "scene/test_pattern_sync.h"

namespace cinema {

namespace {

using vellum_core::DoubleBits;
using vellum_core::kMappingHashSeed;
using vellum_core::MappingHashStep;

constexpr Int32 kNodeBitHiddenInViewport = NBIT_EHIDE;   // 78
constexpr Int32 kNodeBitHiddenInManagers = NBIT_OHIDE;   // 63
constexpr Int32 kTextureTagTileFlag = 1009;
constexpr Int32 kTextureTagSeamless = 1007;
constexpr Int32 kTextureTagSideFlag = 1005;
constexpr Int32 kTextureTagStrength = 1020;
constexpr Int32 kCameraFilmOffsetX = 1118;
constexpr Int32 kCameraFilmOffsetY = 1119;

Bool HasMarker(const BaseList2D* node) {
  const BaseContainer* data = node->GetDataInstance();
  return data && data->GetInt32(kCameraMappingMarkerId) == 1;
}

Bool IsMarkedTextureTag(const BaseTag* tag) { return tag->GetType() == kTextureTagId && HasMarker(tag); }

Bool IsMarkedCamera(const BaseObject* object) {
  return object->GetType() == kCameraObjectId && HasMarker(object);
}

Float ReadFloat(BaseList2D* node, Int32 id) {
  GeData value;
  if (!node->GetParameter(DescID(id), value)) return 0;
  return value.GetFloat();
}

UInt64 MixMatrix(UInt64 h, const Matrix& m) {
  for (const Vector* v : {&m.off, &m.v1, &m.v2, &m.v3}) {
    h = MappingHashStep(h, DoubleBits(v->x));
    h = MappingHashStep(h, DoubleBits(v->y));
    h = MappingHashStep(h, DoubleBits(v->z));
  }
  return h;
}

// Image width over height of the projector, 16/9 without a usable resolution.
Float ProjectorAspect(const BaseObject* projector) {
  const BaseContainer* data = projector->GetDataInstance();
  const Int32 width = data ? data->GetInt32(PROJECTOR_EFFECTIVE_PIXELS_H) : 0;
  const Int32 height = data ? data->GetInt32(PROJECTOR_EFFECTIVE_PIXELS_V) : 0;
  if (width > 0 && height > 0) return static_cast<Float>(width) / static_cast<Float>(height);
  return 16.0 / 9.0;
}

BaseMaterial* SlideMaterialOf(BaseObject* projector, BaseDocument* document) {
  const BaseContainer* data = projector->GetDataInstance();
  if (!data) return nullptr;
  return static_cast<BaseMaterial*>(data->GetLink(PROJECTOR_SLIDE_MATERIAL, document, kMaterialTypeId));
}

Bool AnyDeparture(const CameraMappingState& state) {
  for (const auto& [camera, cameraState] : state.cameraStates) {
    if (!cameraState.departed.empty()) return true;
  }
  return false;
}

BaseTag* LastTag(BaseObject* object) {
  BaseTag* last = nullptr;
  for (BaseTag* tag = object->GetFirstTag(); tag; tag = tag->GetNext()) last = tag;
  return last;
}

void SetNodeBitOnce(GeListNode* node, Int32 bit) {
  if (!node->GetNBit(bit)) node->ChangeNBit(bit, true);
}

// The tag every new tag of the unit is cloned from; null when allocation fails.
BaseTag* MakeTemplateTag(const MappingUnit& unit) {
  BaseTag* tag = BaseTag::Alloc(kTextureTagId);
  if (!tag) return nullptr;
  GeData material;
  material.SetLink(unit.material);
  GeData camera;
  camera.SetLink(unit.mapCamera);
  tag->SetParameter(DescID(kTextureTagMaterial), material);
  tag->SetParameter(DescID(kTextureTagProjection), GeData(kProjectionThroughCamera));
  tag->SetParameter(DescID(kTextureTagCamera), camera);
  tag->SetParameter(DescID(kTextureTagTileFlag), GeData(Int32(1)));
  tag->SetParameter(DescID(kTextureTagSeamless), GeData(Int32(0)));
  tag->SetParameter(DescID(kTextureTagSideFlag), GeData(Int32(1)));
  tag->SetParameter(DescID(kTextureTagStrength), GeData(Float(1.0)));
  tag->SetParameter(DescID(kTextureTagAspect), GeData(unit.aspect));
  if (BaseContainer* data = tag->GetDataInstance()) data->SetInt32(kCameraMappingMarkerId, 1);
  SetNodeBitOnce(tag, kNodeBitHiddenInViewport);
  SetNodeBitOnce(tag, kNodeBitHiddenInManagers);
  return tag;
}

// Hash of a (unit index, object serial) pair for the kept set.
struct UnitObjectHash {
  size_t operator()(const std::pair<Int32, UInt64>& p) const {
    return std::hash<UInt64>()(p.second * 0x9e3779b97f4a7c15ULL + static_cast<UInt64>(p.first));
  }
};

// Appends, in document order, the objects of the tree from `first` (caches not) whose serial is in
// `wanted`; objects deleted since they were noted are simply not found.
void ResolveSerials(BaseObject* first, const std::unordered_set<UInt64>& wanted, std::vector<BaseObject*>& out) {
  for (BaseObject* object = first; object && out.size() < wanted.size(); object = object->GetNext()) {
    if (wanted.count(object->GetSerial())) out.push_back(object);
    ResolveSerials(object->GetDown(), wanted, out);
  }
}

// The dirty objects, in document order. Those that are candidates of this run are found through
// the bounds index; only when some serial is not a candidate (the object was deleted, or moved
// where no candidate is) does the tree get walked, to find the ones still in the document.
void ResolveDirtyObjects(const CameraMappingState& state, BaseDocument* document, std::vector<BaseObject*>& out) {
  std::vector<UInt32> positions;
  positions.reserve(state.dirtyList.size());
  for (const UInt64 serial : state.dirtyList) {
    const auto entry = state.boundsIndex.find(serial);
    if (entry == state.boundsIndex.end()) {
      ResolveSerials(document->GetFirstObject(), state.dirtyObjects, out);
      return;
    }
    positions.push_back(entry->second);
  }
  std::sort(positions.begin(), positions.end());
  out.reserve(positions.size());
  for (const UInt32 position : positions) out.push_back(state.candidates[position]);
}

// Full recomputation of a unit's membership (its frustum changed or it is new).
void RecomputeMembership(const MappingUnit& unit, CameraMappingState& state) {
  MapCameraState& camera = *unit.state;
  std::unordered_set<UInt64> oldInside;
  oldInside.swap(camera.inside);
  if (unit.mapping) {
    for (const ObjectBoundsEntry& entry : state.boundsCache) {
      if (BoxTouchesFrustum(unit.frustum, entry.corners)) camera.inside.insert(entry.serial);
    }
  }
  camera.stableRuns = 0;
  for (UInt64 serial : oldInside) {
    if (!camera.inside.count(serial)) camera.departed.insert(serial);
  }
  for (UInt64 serial : camera.inside) {
    camera.departed.erase(serial);
    if (!oldInside.count(serial)) state.dirtyObjects.insert(serial);
  }
}

// Membership of the changed objects against an unchanged frustum; departures due after two stable
// runs are marked for the tag pass.
void UpdateMembership(const MappingUnit& unit, CameraMappingState& state) {
  MapCameraState& camera = *unit.state;
  const Int32 old = camera.stableRuns;
  camera.stableRuns = old + 1;
  if (old > 0 && !camera.departed.empty()) {
    state.dirtyObjects.insert(camera.departed.begin(), camera.departed.end());
    camera.departed.clear();
  }
  for (const UInt32 position : state.changedPositions) {
    const ObjectBoundsEntry& entry = state.boundsCache[position];
    const UInt64 serial = entry.serial;
    const Bool now = unit.mapping && BoxTouchesFrustum(unit.frustum, entry.corners);
    const Bool was = camera.inside.count(serial) != 0;
    if (now && !was) {
      camera.inside.insert(serial);
      state.dirtyObjects.insert(serial);
    } else if (!now && was) {
      camera.inside.erase(serial);
      state.dirtyObjects.insert(serial);
    }
  }
}

// Stamps every candidate and recomputes the corners of those that are new or changed (noted in
// changedObjects and changedPositions); entries of objects that are no candidates any more go.
void CompareBounds(CameraMappingState& state) {
  state.changedObjects.clear();
  state.changedPositions.clear();
  const std::vector<BaseObject*>& candidates = state.candidates;
  std::vector<ObjectBoundsEntry>& cache = state.boundsCache;
  const size_t count = candidates.size();
  const auto noteChanged = [&](BaseObject* candidate, size_t position) {
    state.changedObjects.push_back(candidate);
    state.changedPositions.push_back(static_cast<UInt32>(position));
  };

  // In place while the candidates come in the last run's order (one pass over the objects).
  size_t inPlace = 0;
  if (cache.size() == count) {
    for (; inPlace < count; ++inPlace) {
      BaseObject* candidate = candidates[inPlace];
      ObjectBoundsEntry& entry = cache[inPlace];
      if (entry.serial != candidate->GetSerial()) break;
      const ObjectChangeInputs stamp = ReadObjectChangeInputs(candidate);
      if (entry.change == stamp) continue;
      entry.change = stamp;
      entry.corners = ComputeWorldCorners(candidate);
      noteChanged(candidate, inPlace);
    }
    if (inPlace == count) return;
  }

  // The order differs from position `inPlace` on: the entries before it stay, the rest are found
  // by serial among the last run's entries, and the index is rebuilt.
  std::vector<ObjectBoundsEntry> next(cache.begin(), cache.begin() + static_cast<std::ptrdiff_t>(inPlace));
  next.reserve(count);
  std::unordered_map<UInt64, UInt32> nextIndex;
  nextIndex.reserve(count);
  for (size_t k = 0; k < inPlace; ++k) nextIndex.emplace(next[k].serial, static_cast<UInt32>(k));
  for (size_t k = inPlace; k < count; ++k) {
    BaseObject* candidate = candidates[k];
    const UInt64 serial = candidate->GetSerial();
    const ObjectChangeInputs stamp = ReadObjectChangeInputs(candidate);
    nextIndex.emplace(serial, static_cast<UInt32>(k));
    const auto old = state.boundsIndex.find(serial);
    if (old != state.boundsIndex.end() && cache[old->second].change == stamp) {
      next.push_back(cache[old->second]);
      continue;
    }
    next.push_back({serial, stamp, ComputeWorldCorners(candidate)});
    noteChanged(candidate, k);
  }
  cache.swap(next);
  state.boundsIndex.swap(nextIndex);
}

// Visits the objects whose tags may be wrong: keeps one valid marked tag per unit and object,
// removes every other marked tag and adds the missing ones.
void RunTagPass(CameraMappingState& state, BaseDocument* document, Bool full, Bool& changed) {
  const std::unordered_map<UInt64, UInt32>& candidatePositions = state.boundsIndex;  // this run's candidates
  std::unordered_map<UInt64, Int32> unitIndex;
  for (size_t i = 0; i < state.units.size(); ++i) {
    unitIndex.emplace(state.units[i].mapCamera->GetSerial(), static_cast<Int32>(i));
  }
  std::unordered_set<std::pair<Int32, UInt64>, UnitObjectHash> kept;

  std::vector<BaseObject*> resolved;
  if (!full) {
    state.dirtyList.assign(state.dirtyObjects.begin(), state.dirtyObjects.end());
    ResolveDirtyObjects(state, document, resolved);
  }
  const std::vector<BaseObject*>& visit = full ? state.sceneObjects : resolved;

  std::vector<BaseTag*> removals;
  for (BaseObject* object : visit) {
    const UInt64 serial = object->GetSerial();
    const Bool candidate = candidatePositions.count(serial) != 0;
    for (BaseTag* tag = object->GetFirstTag(); tag; tag = tag->GetNext()) {
      if (!IsMarkedTextureTag(tag)) continue;
      const BaseContainer* data = tag->GetDataInstance();
      const BaseList2D* camera = data->GetLink(kTextureTagCamera, document);
      const auto unit = camera ? unitIndex.find(camera->GetSerial()) : unitIndex.end();
      if (unit == unitIndex.end() || !candidate || !IsMappedByUnit(state, unit->second, object) ||
          !kept.emplace(unit->second, serial).second) {
        removals.push_back(tag);
        continue;
      }
      const MappingUnit& owner = state.units[unit->second];
      if (SetTagRealIfChanged(tag, kTextureTagAspect, owner.aspect)) changed = true;
      if (owner.material && data->GetLink(kTextureTagMaterial, document) != owner.material) {
        GeData material;
        material.SetLink(owner.material);
        tag->SetParameter(DescID(kTextureTagMaterial), material);
        changed = true;
      }
    }
  }
  for (BaseTag* tag : removals) {
    tag->Remove();
    BaseTag::Free(tag);
    changed = true;
  }

  for (BaseObject* object : visit) {
    const UInt64 serial = object->GetSerial();
    if (!candidatePositions.count(serial)) continue;
    for (size_t i = 0; i < state.units.size(); ++i) {
      MappingUnit& unit = state.units[i];
      if (!unit.mapping || !unit.material || !unit.state->inside.count(serial) ||
          kept.count({static_cast<Int32>(i), serial})) {
        continue;
      }
      if (!unit.templateTag) unit.templateTag = MakeTemplateTag(unit);
      if (!unit.templateTag) continue;
      BaseTag* clone = unit.templateTag->GetClone();
      if (!clone) continue;
      object->InsertTag(clone, LastTag(object));
      changed = true;
    }
  }

  for (MappingUnit& unit : state.units) {
    if (unit.templateTag) BaseTag::Free(unit.templateTag);
  }
  // Tags just added or removed must not count as a change of their object in the next run.
  for (BaseObject* object : visit) {
    const auto entry = state.boundsIndex.find(object->GetSerial());
    if (entry != state.boundsIndex.end()) {
      state.boundsCache[entry->second].change = ReadObjectChangeInputs(object);
    }
  }
}

}  // namespace

Bool IsMappedByUnit(const CameraMappingState& state, Int32 unitIndex, const BaseObject* object) {
  if (!object || unitIndex < 0 || static_cast<size_t>(unitIndex) >= state.units.size()) return false;
  const MappingUnit& unit = state.units[unitIndex];
  if (!unit.mapping || !unit.state) return false;
  const UInt64 serial = object->GetSerial();
  return unit.state->inside.count(serial) != 0 || unit.state->departed.count(serial) != 0;
}

Bool SetTagRealIfChanged(BaseTag* tag, Int32 parameterId, Float value) {
  if (!tag) return false;
  const Float stored = ReadFloat(tag, parameterId);
  if (std::fabs(stored - value) < 1e-9) return false;
  tag->SetParameter(DescID(parameterId), GeData(value));
  return true;
}

void RemovePluginMappings(BaseObject* first, Int32& count) {
  BaseObject* object = first;
  while (object) {
    if (IsMarkedCamera(object)) {
      // The camera's children (a user's objects) take its place and are walked next.
      BaseObject* resume = object->GetDown() ? object->GetDown() : object->GetNext();
      RemoveMapCamera(object);
      ++count;
      object = resume;
      continue;
    }
    for (BaseTag* tag = object->GetFirstTag(); tag;) {
      BaseTag* next = tag->GetNext();
      if (IsMarkedTextureTag(tag)) {
        tag->Remove();
        BaseTag::Free(tag);
        ++count;
      }
      tag = next;
    }
    RemovePluginMappings(object->GetDown(), count);
    object = object->GetNext();
  }
}

namespace {

// The bodies of the mode switch, teardown and update; each sets `eventDue` where it would post an
// update event, so one job posts one event however many of them ran.
void SwitchMode(BaseDocument* document, Bool& eventDue) {
  std::vector<BaseObject*> projectors;
  CollectGenerators(document->GetFirstObject(), projectors);
  for (BaseObject* projector : projectors) {
    projector->SetDirty(DIRTYFLAGS_DATA);
    RefreshSlideShader(projector);
  }
  eventDue = true;
}

void TearDown(ProjectorInteractionHook* hook, BaseDocument* document, Bool& eventDue) {
  Int32 count = 0;
  RemovePluginMappings(document->GetFirstObject(), count);
  std::vector<BaseObject*> projectors;
  CollectGenerators(document->GetFirstObject(), projectors);
  for (BaseObject* projector : projectors) RefreshSlideShader(projector);
  CameraMappingState& state = hook->mapping;
  state.boundsCache.clear();
  state.boundsIndex.clear();
  state.cameraStates.clear();
  hook->budget.previousSelection.clear();
  state.forceFullPass = true;
  state.lastDocument = 0;
  hook->jobs->tornDownDocument.store(document->GetSerial());
  if (count > 0) eventDue = true;
}

// One update of `state`'s mapping of the document. With `budget` the light budget chooses again
// first; without it the projectors keep the choice their 9021 holds.
Bool Update(CameraMappingState& state, LightBudgetState* budget, BaseDocument* document, Bool& eventDue) {
  BaseObject* first = document->GetFirstObject();
  Bool changed = false;

  // One walk gives the projectors and, for the bounds below, the scene objects and candidates:
  // the light budget and the map cameras in between change nothing outside the projectors' own
  // subtrees, which the candidate walk skips.
  state.generators.clear();
  state.sceneObjects.clear();
  state.candidates.clear();
  CollectMappingCandidatesAndGenerators(first, state.sceneObjects, state.candidates, state.generators);
  if (budget) UpdateLightBudget(*budget, state.generators, document, changed);

  // Units: one per map camera, in projector and unit order.
  state.units.clear();
  std::vector<std::pair<Int32, BaseObject*>> cameras;
  std::vector<std::pair<BaseObject*, BaseObject*>> pairs;
  for (BaseObject* projector : state.generators) {
    CollectProjectorCameras(projector->GetCache(), cameras);
    if (cameras.empty()) continue;
    SyncMapCameras(projector, cameras, pairs, changed);
    const Bool mapping = IsProjectorProjecting(projector) && UsesCameraMapping(projector);
    const Float aspect = ProjectorAspect(projector);
    for (const auto& [mapCamera, unitCamera] : pairs) {
      MappingUnit unit;
      unit.generator = projector;
      unit.mapCamera = mapCamera;
      unit.mapping = mapping;
      unit.aspect = aspect;
      const MappingFrustumBuild build = BuildMappingFrustum(mapCamera, aspect);
      unit.frustum = build.frustum;
      UInt64 h = MappingHashStep(kMappingHashSeed, mapCamera->GetSerial());
      h = MappingHashStep(h, mapping ? 1 : 2);
      h = MixMatrix(h, mapCamera->GetMg());
      h = MappingHashStep(h, DoubleBits(build.tanW));
      h = MappingHashStep(h, DoubleBits(build.tanH));
      h = MappingHashStep(h, DoubleBits(ReadFloat(mapCamera, kCameraFilmOffsetX)));
      h = MappingHashStep(h, DoubleBits(ReadFloat(mapCamera, kCameraFilmOffsetY)));
      unit.frustumHash = h;
      state.units.push_back(unit);
    }
  }
  for (MappingUnit& unit : state.units) {
    unit.material = SlideMaterialOf(unit.generator, document);
    if (!unit.material) {
      RefreshProjectorMaterials(unit.generator);
      unit.material = SlideMaterialOf(unit.generator, document);
    }
    const UInt64 materialId = unit.material ? unit.material->GetSerial() : 0;
    unit.paramHash = MappingHashStep(MappingHashStep(0, materialId ^ unit.mapCamera->GetSerial()),
                                     DoubleBits(unit.aspect));
  }

  const UInt64 documentId = document->GetSerial();
  if (documentId != state.lastDocument) {
    state.boundsCache.clear();
    state.boundsIndex.clear();
    state.cameraStates.clear();
  }
  state.dirtyObjects.clear();

  // Bounds of the candidates that are new or changed.
  CompareBounds(state);

  // Membership per unit.
  std::unordered_set<UInt64> currentCameras;
  for (MappingUnit& unit : state.units) {
    const UInt64 cameraId = unit.mapCamera->GetSerial();
    currentCameras.insert(cameraId);
    auto found = state.cameraStates.find(cameraId);
    if (found == state.cameraStates.end()) {
      MapCameraState& created = state.cameraStates[cameraId];
      created.frustumHash = unit.frustumHash;
      created.paramHash = unit.paramHash;
      unit.state = &created;
      RecomputeMembership(unit, state);
      continue;
    }
    MapCameraState& camera = found->second;
    unit.state = &camera;
    if (camera.paramHash != unit.paramHash) {
      state.dirtyObjects.insert(camera.inside.begin(), camera.inside.end());
      camera.paramHash = unit.paramHash;
    }
    if (camera.frustumHash != unit.frustumHash) {
      camera.frustumHash = unit.frustumHash;
      RecomputeMembership(unit, state);
    } else {
      UpdateMembership(unit, state);
    }
  }
  // A camera that is no unit's map camera any more: every object it tagged, inside or departed, is
  // revisited, so no tag is left pointing at a camera that may be freed.
  std::erase_if(state.cameraStates, [&](const auto& entry) {
    if (currentCameras.count(entry.first)) return false;
    state.dirtyObjects.insert(entry.second.inside.begin(), entry.second.inside.end());
    state.dirtyObjects.insert(entry.second.departed.begin(), entry.second.departed.end());
    return true;
  });

  const Bool full = state.forceFullPass || documentId != state.lastDocument;
  state.forceFullPass = false;
  if (!changed && !full && state.dirtyObjects.empty()) return AnyDeparture(state);

  RunTagPass(state, document, full, changed);
  state.lastDocument = documentId;
  if (changed) eventDue = true;
  return changed || AnyDeparture(state);
}

}  // namespace

void ApplyCameraMappingModeSwitch(BaseDocument* document) {
  if (!document) return;
  Bool eventDue = false;
  SwitchMode(document, eventDue);
  if (eventDue) EventAdd();
}

void TearDownCameraMapping(ProjectorInteractionHook* hook, BaseDocument* document) {
  if (!hook || !document) return;
  Bool eventDue = false;
  TearDown(hook, document, eventDue);
  if (eventDue) EventAdd();
}

Bool UpdateCameraMapping(ProjectorInteractionHook* hook, BaseDocument* document) {
  if (!hook || !document) return false;
  Bool eventDue = false;
  const Bool more = Update(hook->mapping, &hook->budget, document, eventDue);
  if (eventDue) EventAdd();
  return more;
}

void MapDocumentForRender(BaseDocument* document) {
  if (!document || !GeIsMainThread()) return;
  if (!IsCameraMappingMode()) {
    Int32 count = 0;
    RemovePluginMappings(document->GetFirstObject(), count);
    return;
  }
  // A fresh state: the pass is a full one, and no tag outlives its unit as a departure would.
  CameraMappingState state;
  Bool eventDue = false;
  Update(state, nullptr, document, eventDue);
}

void RunCameraMappingJob(ProjectorInteractionHook* hook, BaseDocument* document) {
  if (!hook) return;
  HookJobState& jobs = *hook->jobs;
  jobs.mappingJobPending.store(false);
  if (!document || document != GetActiveDocument()) return;

  const Int32 mode = IsCameraMappingMode() ? 1 : 0;
  const Int32 last = jobs.lastMode.load();
  const Bool toggled = last >= 0 && last != mode;
  // One update event for the whole job, however many of its steps ask for one.
  Bool eventDue = false;
  if (toggled) SwitchMode(document, eventDue);
  jobs.lastMode.store(mode);

  Bool again = toggled;
  if (mode == 0) {
    TearDown(hook, document, eventDue);
  } else {
    jobs.tornDownDocument.store(0);
    if (Update(hook->mapping, &hook->budget, document, eventDue)) again = true;
  }
  if (again) {
    // A zero signature makes the next evaluation pass see a change, so another run follows.
    jobs.storedSignature.exchange(0);
    eventDue = true;
  } else {
    jobs.storedSignature.exchange(ComputeSceneSignature(document));
  }
  if (eventDue) EventAdd();
}

void RunRedrawJob(ProjectorInteractionHook* hook, BaseDocument* document) {
  if (!hook) return;
  hook->jobs->redrawJobPending.store(false);
  if (document && document == GetActiveDocument()) DrawViews(kActiveViewRedrawFlags);
}

}  // namespace cinema
