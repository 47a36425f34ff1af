// The three execution passes of the projector, the display scale and the scene-extent slot.
#include "projector/execution_passes.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "core/projector_prefs.h"
#include "projector/derived_values.h"
#include "projector/parameter_sanitising.h"
#include "projector/pivot_handles.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "scenehook/projector_scenehook.h"
#include "projector/projector_state.h"
#include "scene/active_view_redraw.h"
#include "scene/cache_lookups.h"

namespace cinema {

namespace {

constexpr Int32 kLightObjectId = 5102;
constexpr Int32 kNullObjectId = 5140;
// Floor, sky, environment and the host's other endless scene elements.
constexpr Int32 kEndlessObjectIds[] = {5104, 5105, 5106, 5121, 5122};
constexpr Float kMinDisplayScale = 2;
constexpr Float kMaxDisplayScale = 25;
// Also the unit of the hysteresis in NextDisplayScale, which squares it for its two steps, so
// another value here moves the point at which a shrinking scale is accepted as well.
constexpr Float kDisplayScaleStep = 1.15;

// The scene-extent slot. It is keyed by the document's serial, never its address, so a document
// allocated where a freed one lived does not inherit its extent. The same mutex also keeps the
// map cameras still while a refill walks the scene (both happen in the 5001 passes).
struct SceneExtentSlot {
  std::mutex mutex;
  UInt64 documentSerial = 0;
  Int32 filledAt = 0;
  // Set once a walk has been made, whereas `valid` says that the walk found a box. An empty scene
  // is filled but not valid, so it is not walked again on each request inside the 200 ms.
  Bool filled = false;
  Bool valid = false;
  Vector min, max;
};

SceneExtentSlot& ExtentSlot() {
  static SceneExtentSlot slot;
  return slot;
}

Bool IsEndless(const BaseObject* op) {
  return std::find(std::begin(kEndlessObjectIds), std::end(kEndlessObjectIds), op->GetType()) != std::end(kEndlessObjectIds);
}

// Recurses into children and loops over siblings, so `parentGlobal` must be the global matrix of
// the parent of `first`. A skipped object still passes its own matrix down, which keeps its
// children in the right place.
void AccumulateBelow(BaseObject* first, const Matrix& parentGlobal, Vector& min, Vector& max, Bool& valid) {
  for (BaseObject* op = first; op; op = op->GetNext()) {
    const Matrix global = parentGlobal * op->GetMl();
    const Vector rad = op->GetRad();
    // The sum of the radii lets a flat object through, such as a plane with one zero radius, and
    // drops objects with no size at all.
    if (op->GetEditorMode() != MODE_OFF && !IsEndless(op) && rad.x + rad.y + rad.z > 0) {
      const Vector centre = global * op->GetMp();
      // Half size of the world box around the turned local box: each world axis adds up the
      // absolute shares of the three local axes. With radii (100, 50, 10) and a quarter turn about
      // y, the x half becomes 10 and the z half 100.
      const Vector half(std::abs(global.v1.x) * rad.x + std::abs(global.v2.x) * rad.y + std::abs(global.v3.x) * rad.z,
                        std::abs(global.v1.y) * rad.x + std::abs(global.v2.y) * rad.y + std::abs(global.v3.y) * rad.z,
                        std::abs(global.v1.z) * rad.x + std::abs(global.v2.z) * rad.y + std::abs(global.v3.z) * rad.z);
      const Vector lo = centre - half, hi = centre + half;
      // The first box replaces what the caller passed in. Merging with the initial zero vectors
      // would pull the world origin into the extent.
      if (!valid) {
        min = lo;
        max = hi;
        valid = true;
      } else {
        min = Vector(std::min(min.x, lo.x), std::min(min.y, lo.y), std::min(min.z, lo.z));
        max = Vector(std::max(max.x, hi.x), std::max(max.y, hi.y), std::max(max.z, hi.z));
      }
    }
    AccumulateBelow(op->GetDown(), global, min, max, valid);
  }
}

void LightReachBelow(BaseObject* first, const Matrix& parentGlobal, const Vector& centre, const Vector& half, Float& best) {
  for (BaseObject* op = first; op; op = op->GetNext()) {
    const Matrix global = parentGlobal * op->GetMl();
    if (op->IsInstanceOf(kLightObjectId)) {
      // Normalised because a scaled light has a longer axis, which would stretch the reach
      // measured along it.
      const Vector dir = global.v3.GetNormalized();
      // Finds the farthest corner without testing all eight: the distance to the box centre along
      // the light's direction, plus the half sizes projected onto it. A light at the origin facing
      // +z, with a box centred at z = 300 and a z half of 200, gives 500.
      const Float reach = Dot(dir, centre - global.off) + std::abs(dir.x) * half.x + std::abs(dir.y) * half.y +
                          std::abs(dir.z) * half.z;
      if (reach > best) best = reach;
    }
    LightReachBelow(op->GetDown(), global, centre, half, best);
  }
}

// Used on the remembered body origin, where the zero vector counts as nothing remembered.
Bool IsZeroOrNonFinite(const Vector& v) {
  return v == Vector() || !std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z);
}

}  // namespace

Float WantedDisplayScale(Float reach) {
  const Float b = std::max(reach / 2000.0, 1.0) * 1.1;
  // A reach of 5000 gives b = 2.5 x 1.1 = 2.75, so c climbs 2, 2.3, 2.645 and stops at about 3.04.
  Float c = kMinDisplayScale;
  while (b > c && c < kMaxDisplayScale) c *= kDisplayScaleStep;
  // The loop can step past the cap: from about 24.75 the next value is about 28.46, which is cut
  // to 25 here.
  return std::min(c, kMaxDisplayScale);
}

Bool NextDisplayScale(Float wanted, Bool present, Float stored, Float& next) {
  const Float current = std::clamp(present ? stored : 0.0, kMinDisplayScale, kMaxDisplayScale);
  // A larger wanted scale passes straight on, a smaller one has to beat the margin of about 1.336.
  // With 4 stored, a wanted 3 is refused (3 x 1.336 = 4.007), while 2.645 is taken (3.53). This
  // keeps small scene changes from making the scale flip back and forth.
  if (present && wanted <= current && !(current > wanted * kDisplayScaleStep * kDisplayScaleStep * 1.01)) return false;
  if (present && std::abs(wanted - current) < 1e-6) return false;
  next = wanted;
  return true;
}

void ForgetCachedSceneExtent() {
  SceneExtentSlot& slot = ExtentSlot();
  std::lock_guard lock(slot.mutex);
  slot.filled = false;
  slot.valid = false;
  slot.documentSerial = 0;
}

void AccumulateSceneExtent(BaseObject* first, Vector& min, Vector& max, Bool& valid) {
  if (first) AccumulateBelow(first, first->GetUpMg(), min, max, valid);
}

Bool GetCachedSceneExtent(BaseDocument* document, Vector& min, Vector& max) {
  if (!document) return false;
  SceneExtentSlot& slot = ExtentSlot();
  // Held during the walk too, so projectors that ask at the same moment wait and then share the
  // one result.
  std::lock_guard lock(slot.mutex);
  const Int32 now = GeGetTimer();
  if (!slot.filled || slot.documentSerial != document->GetSerial() || now < slot.filledAt ||
      now - slot.filledAt > kSceneExtentValidMs) {
    slot.filled = true;
    slot.documentSerial = document->GetSerial();
    slot.filledAt = now;
    // Must be cleared before the walk, because the accumulation widens an extent that is already
    // valid and the old box would survive in the new one.
    slot.valid = false;
    slot.min = slot.max = Vector();
    AccumulateSceneExtent(document->GetFirstObject(), slot.min, slot.max, slot.valid);
  }
  min = slot.min;
  max = slot.max;
  return slot.valid;
}

Float MaxLightReachInBox(BaseObject* first, const Vector& min, const Vector& max) {
  if (!first) return 0;
  Float best = 0;
  LightReachBelow(first, first->GetUpMg(), (min + max) * 0.5, (max - min) * 0.5, best);
  return best;
}

void UpdateSceneDisplayScale(BaseObject* object, BaseDocument* document) {
  BaseContainer* data = ProjectorDataForWrite(object);
  if (!data || !document) return;
  Vector min, max;
  if (!GetCachedSceneExtent(document, min, max)) return;
  // Without a generated tree the reach is 0 and the stored scale is left alone.
  const Float reach = MaxLightReachInBox(object->GetCache(), min, max);
  if (!(reach > 0)) return;
  const Bool present = data->GetData(PROJECTOR_DISPLAY_SCALE) != nullptr;
  const Float stored = data->GetFloat(PROJECTOR_DISPLAY_SCALE);
  Float next = 0;
  if (!NextDisplayScale(WantedDisplayScale(reach), present, stored, next)) return;
  data->SetFloat(PROJECTOR_DISPLAY_SCALE, next);
  // Repeats the clamping of NextDisplayScale, so an absent scale counts as 2. Storing a first
  // value of 2 therefore neither marks the object dirty nor asks for a redraw.
  const Float current = std::clamp(present ? stored : 0.0, kMinDisplayScale, kMaxDisplayScale);
  if (std::abs(next - current) >= 1e-6) {
    object->SetDirty(DIRTYFLAGS_DATA);
    RequestActiveViewRedraw();
  }
}

Bool IsCameraMappingMode() { return GetPrefCameraMappedProjection(); }

Bool UsesCameraMapping(const BaseObject* object) {
  if (!IsCameraMappingMode()) return false;
  const BaseContainer* data = ProjectorData(object);
  return !data || !data->GetBool(PROJECTOR_KEEP_REAL_LIGHT);
}

Int32 CountStackUnits(const BaseObject* object) {
  const BaseObject* root = object ? object->GetCache() : nullptr;
  if (!root) return 1;
  Int32 units = 0;
  for (const BaseObject* child = root->GetDown(); child; child = child->GetNext()) {
    const BaseContainer* data = child->GetDataInstance();
    if (child->IsInstanceOf(kNullObjectId) && data && data->GetData(kStackUnitIdFirst)) ++units;
  }
  return units < 2 ? 1 : units;
}

Bool ProjectorGenerator::AddToExecution(BaseObject* op, PriorityList* list) {
  if (!list || !op) return true;
  for (Int32 priority : {kPassBodyMaterials, kPassRegistryAndPivot, kPassViewport}) list->Add(op, priority, 0);
  return true;
}

Int32 ProjectorGenerator::Execute(BaseObject* op, BaseDocument* doc, BaseThread*, Int32 priority, Int32) {
  if (priority == kPassBodyMaterials) {
    if (!op || !doc) return EXECUTIONRESULT_OK;
    if (GeIsMainThread()) {
      EnsureBodyMaterials(op, doc);
    } else if (!bodyMaterialsReady) {
      // Materials are made on the main thread only; the redraw brings a pass there.
      RequestActiveViewRedraw();
    }
  } else if (priority == kPassRegistryAndPivot) {
    RegisterProjectorWithHook(op);
    if (op && pivotRestorePending) {
      // Cleared before the work so that the restore runs once, whichever of the three branches is
      // taken.
      pivotRestorePending = false;
      StoredPivotState stored;
      Vector wanted;
      if (ReadPivotState(ProjectorData(op), stored) && stored.hasBodyOrigin) {
        wanted = stored.bodyOrigin;
      } else if (!IsZeroOrNonFinite(storedBodyOrigin)) {
        wanted = storedBodyOrigin;
      } else {
        // Nothing usable was stored, so the object stays where it is and its present position
        // becomes the known origin.
        lastBodyOrigin = ComputeGlobalMatrix(op).off;
        bodyOriginKnown = true;
        return EXECUTIONRESULT_OK;
      }
      const BaseObject* parent = op->GetUp();
      // The wanted origin is a world point but the relative position is in the parent's space,
      // hence the inverse of the parent's global matrix.
      op->SetRelPos(parent ? ~ComputeGlobalMatrix(parent) * wanted : wanted);
      lastBodyOrigin = wanted;
      bodyOriginKnown = true;
    } else if (op && ReanchorStack(op)) {
      // Sanitising comes first so that the derived values are worked out from corrected inputs.
      // The local shared pointer keeps the record alive through both calls.
      const std::shared_ptr<const ModelRecord> modelData = GetModelRecord(op);
      SanitizeProjectorParams(op, modelData.get());
      UpdateDerivedValues(op, modelData.get(), false);
    }
  } else if (priority == kPassViewport && op) {
    BaseObject* cache = op->GetCache();
    if (BaseObject* camera = FindProjectorCamera(cache); camera && !camera->GetNBit(NBIT_EHIDE)) {
      camera->ChangeNBit(NBIT_EHIDE, true);
    }
    HideProjectionLights(cache);
    UpdateSceneDisplayScale(op, doc);
    const Bool hide = !IsProjectorActive(op);
    if (cache && cache->GetNBit(NBIT_EHIDE) != hide) cache->ChangeNBit(NBIT_EHIDE, hide);
    if (GetPrefCameraMappedProjection()) {
      // UpdateSceneDisplayScale must have returned before this point, since it takes the same
      // non-recursive mutex; locking around both calls would deadlock.
      std::lock_guard lock(ExtentSlot().mutex);
      FollowCacheCameras(op);
    }
  }
  return EXECUTIONRESULT_OK;
}

}  // namespace cinema
