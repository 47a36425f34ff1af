// The projector's scene build, step by step: change test, aim upkeep, model and derived values, the
// body builders, the lens and body frames, publishing, cameras, and the per-machine light set-up.
#include "scene/generated_hierarchy.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/projector_prefs.h"
#include "objects/openbox.h"
#include "optics/aim_geometry.h"
#include "projector/derived_values.h"
#include "projector/orientation.h"
#include "projector/parameter_sanitising.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector/stacking_and_envelope.h"
#include "projector/stacking_behaviour.h"
#include "scene/aim_pivot_upkeep.h"
#include "scene/catalogue_body.h"
#include "scene/generated_build_state.h"
#include "scene/gobo_cache.h"
#include "scene/projection_lights.h"
#include "scene/projector_cameras.h"
#include "shader/testpattern_shader.h"

namespace cinema {

namespace {

// Rebuilds the projector's generated objects when something they depend on has changed and
// otherwise returns the existing cache. BuildGeneratedHierarchy first brings aim, parameters and
// derived values up to date, because the body builder reads them from the same container. It then
// turns the new root so that its lens axis meets the aim direction, stores the resulting frames in
// the generator and publishes the world positions. The light set-up comes last and works on the
// finished root, or on the stack units below it. GeneratedBuildState carries the render mode and
// shader count from one build to the next change test.
constexpr Int32 kNullObjectId = 5140;
constexpr Int32 kTargetHandle = 2;
// A mask of two bits: a build counts as a render build when either is set, so it is tested with &
// and not by equality.
constexpr Int32 kRenderBuildFlags = 6;

// Also protects the clamps below, since std::clamp passes a NaN through unchanged.
Float Finite(Float value) { return std::isfinite(value) ? value : 0; }

// Asks whether the entry exists and not what it holds, so a unit in row 0 is still recognised.
Bool Carries(const BaseObject* op, Int32 id) {
  const BaseContainer* data = op->GetDataInstance();
  return data && data->FindIndex(id) >= 0;
}

Bool IsStackUnit(const BaseObject* op) { return op->IsInstanceOf(kNullObjectId) && Carries(op, kStackUnitIdFirst); }

// MatrixFromDirection as a host rotation (offset zero).
Matrix FrameFromDirection(const Vector& direction, const Vector& up, Float roll) {
  return RotationPart(ToHostMatrix(vellum_core::MatrixFromDirection(ToVec3(direction), ToVec3(up), roll)));
}

// The change test: true when the cache must be built again. A move or turn of the object since the
// last build counts through its data: the host asks CheckDirty right before this build, and it marks
// the data dirty then. Stores the render mode and the Test Pattern's change count in every case.
Bool CacheIsStale(BaseObject* object, ProjectorGenerator& generator, const HierarchyHelp* hh) {
  Bool stale = object->CheckCache(hh) || object->IsDirty(DIRTYFLAGS_DATA);
  BaseDocument* document = object->GetDocument();
  GeneratedBuildState& state = generator.BuildState();
  const Int32 mode = CurrentRenderMode(document, hh);
  if (mode != state.lastRenderMode) stale = true;
  // Stays 0 without Redshift, where an edit of the pattern causes no rebuild. Going back to
  // Redshift is caught by the mode comparison.
  UInt32 count = 0;
  if (mode != 0) {
    if (const BaseShader* pattern = FindSlideTestPattern(object, document)) count = pattern->GetDirty(DIRTYFLAGS_DATA);
    if (count != state.lastTestPatternChangeCount) stale = true;
  }
  // Stored after both comparisons; stored earlier they would find no difference, and not stored at
  // all they would report the same change at every call.
  state.lastRenderMode = mode;
  state.lastTestPatternChangeCount = count;
  return stale;
}

// The lens axis direction normalised, (0, 0, -1) for a zero one, and the up vector of its frames.
void LensAxisFrame(const Vector& direction, Vector& d, Vector& up) {
  const Float squared = direction.GetSquaredLength();
  // The finite test is needed beside the threshold because a NaN is not below 1e-20.
  d = squared < 1e-20 || !std::isfinite(squared) ? Vector(0, 0, -1) : direction.GetNormalized();
  up = Vector(0, 1, 0);
  // For a nearly vertical axis the y axis would be parallel to it and define no frame. An axis of
  // (0, 1, 0) takes (0, 0, 1) as up, and (0, -1, 0) takes (0, 0, -1).
  if (d.x * d.x + d.z * d.z <= 1e-12 * d.GetSquaredLength()) up = Vector(0, 0, d.y >= 0 ? 1 : -1);
}

// Both frames are equal when no roll is applied, which includes every build with free orientation.
struct BodyOrientation {
  Matrix frame;              // B
  Matrix frameWithoutBanking;
};

// The body's frame in the object's frame from the aim, the banking and the pivot.
BodyOrientation OrientBody(ProjectorGenerator& generator, BaseContainer* data, const Matrix& global, Bool aiming,
                           Float banking, const Vector& body) {
  // These defaults hold for free orientation: straight along +z, without roll. Banking counts only
  // while aiming.
  Vector direction(0, 0, 1);
  Vector reference(0, 1, 0);
  Float roll = 0;
  if (aiming) {
    reference = Vector(1, 0, 0);
    roll = banking;
    if (generator.HasTargetPoint()) {
      // The inverse matrix brings the world target into the object's frame, where `body` is
      // already given.
      const Vector toTarget = ~global * generator.GetStoredTargetPoint() - body;
      // A target within 0.001 of the body gives no usable direction; +z stays and the stored aim
      // reference is left as it was.
      if (toTarget.GetLength() > 0.001) {
        direction = toTarget.GetNormalized();
        // The reference is read from the data, passed through the side axis calculation and
        // written back, so the next build continues from it. The calculation works in world space,
        // hence the turned direction.
        vellum_core::AimReference aimReference = ReadAimReference(data);
        reference = ComputeAimSideAxis(global.sqmat() * direction, aimReference);
        WriteAimReference(data, aimReference);
      }
    }
    // Turns the world axis into the object's frame, using the rotation alone so that the object's
    // scale does not distort it.
    reference = (~RotationPart(global)).sqmat() * reference;
    if (reference.GetSquaredLength() < 1e-12) reference = Vector(0, 1, 0);
  }
  BodyOrientation out;
  out.frame = FrameFromDirection(-direction, reference, roll);
  out.frameWithoutBanking = roll != 0 ? FrameFromDirection(-direction, reference, 0) : out.frame;
  return out;
}

// The light set-up of the root, or of every stack unit with its map camera.
void SetupMachines(BaseObject* object, BaseContainer* data, BaseObject* root, const ModelRecord* model,
                   const Vector& lensAxis, const HierarchyHelp* hh) {
  const Float ratioParam = Finite(data->GetFloat(PROJECTOR_THROW_RATIO));
  // A ratio of 0, a negative one or a NaN becomes 1, since the light geometry needs a positive
  // value.
  const Float ratio = ratioParam > 0 ? ratioParam : 1;
  const Int32 width = data->GetInt32(PROJECTOR_EFFECTIVE_PIXELS_H);
  const Int32 height = data->GetInt32(PROJECTOR_EFFECTIVE_PIXELS_V);
  const Float aspect = width >= 1 && height >= 1 ? static_cast<Float>(height) / width : 1;
  const Float centreX = Finite(data->GetFloat(PROJECTOR_LENS_CENTRE_X));
  const Float centreY = Finite(data->GetFloat(PROJECTOR_LENS_CENTRE_Y));
  const Float shiftX = Finite(data->GetFloat(PROJECTOR_SHIFT_X));
  const Float shiftY = Finite(data->GetFloat(PROJECTOR_SHIFT_Y));
  BaseDocument* document = object->GetDocument();
  const Int32 mode = CurrentRenderMode(document, hh);
  const Bool renderBuild = hh && (hh->GetBuildFlags() & kRenderBuildFlags) != 0;
  // The slide brightness affects viewport builds alone; a render build uses the full 1.0. A NaN in
  // the viewport ends up as 0.
  const Float brightness =
      renderBuild ? 1.0 : std::clamp(Finite(data->GetFloat(PROJECTOR_SLIDE_BRIGHTNESS, 1.0)), 0.0, 1.0);
  const Float volumeLength = std::clamp(Finite(data->GetFloat(PROJECTOR_DISPLAY_SCALE)), 2.0, 25.0);

  GoboRequest gobo;
  gobo.projector = object;
  gobo.document = document;
  gobo.resolutionH = width < 1 ? 1920 : width;
  gobo.renderMode = mode;
  // Points at the local request, so the unit key set in the loop below reaches the lights through
  // it. Without Redshift no gobo is requested.
  const GoboRequest* request = mode != 0 ? &gobo : nullptr;

  const vellum_core::StackInfo stack = ResolveStacking(object, model);
  // Raising both counts to 1 lets 0 x 3 count as 3 and stops two negative counts from multiplying
  // into a stack.
  if (!stack.enabled || std::max(stack.rows, 1) * std::max(stack.columns, 1) < 2) {
    SetupProjectionLights(root, lensAxis, ratio, aspect, centreX + shiftX, centreY + shiftY, volumeLength, request,
                          brightness);
    return;
  }
  std::vector<StackUnit> slots;
  // An absent entry counts as true, matching the default BuildCustomBody uses when it computes the
  // slots.
  const Bool skipEnvelope = data->FindIndex(PROJECTOR_STACK_FEASIBLE) < 0 || data->GetBool(PROJECTOR_STACK_FEASIBLE);
  StackUnitOffsets(object, model, stack, std::max(Finite(data->GetFloat(PROJECTOR_IMAGE_WIDTH)), 0.001), skipEnvelope,
                   slots);
  const Bool mapCameras = GetPrefCameraMappedProjection() && !data->GetBool(PROJECTOR_KEEP_REAL_LIGHT);
  for (BaseObject* unit = root->GetDown(); unit; unit = unit->GetNext()) {
    // Body, lens and other children of the root are passed over.
    if (!IsStackUnit(unit)) continue;
    const BaseContainer* unitData = unit->GetDataInstance();
    const Int32 row = unitData->GetInt32(kStackUnitIdFirst);
    const Int32 column = unitData->GetInt32(kStackUnitIdSecond);
    // Matched by the row and column stored in the unit, so the order of the children does not
    // matter. A unit without a slot gets no lights.
    const auto slot = std::find_if(slots.begin(), slots.end(),
                                   [&](const StackUnit& s) { return s.row == row && s.column == column; });
    if (slot == slots.end()) continue;
    // Distinct for each machine while the columns span fewer than 64: row 0, column 0 gives 33,
    // and row 1, column 0 gives 97.
    const Int32 key = row * 64 + column + 33;
    // The slot's shift takes the place of the projector's own shift, which is added for a single
    // machine only.
    const Float unitShiftX = centreX + slot->shiftX;
    const Float unitShiftY = centreY + slot->shiftY;
    gobo.unitKey = key;
    SetupProjectionLights(unit, lensAxis, ratio, aspect, unitShiftX, unitShiftY, volumeLength, request, brightness);
    if (mapCameras) BuildStackMapCamera(unit, lensAxis, ratio, aspect, unitShiftX, unitShiftY, key);
  }
}

// Brackets one viewport build for the gobo pictures: what the build did not ask for goes at its end.
// Render builds leave the viewport pictures alone.
class ViewportGoboBuild {
 public:
  // A render build is marked by a null document, and the opening and closing calls both receive
  // it.
  ViewportGoboBuild(BaseObject* object, const HierarchyHelp* hh)
      : document_(hh && (hh->GetBuildFlags() & kRenderBuildFlags) != 0 ? nullptr : object->GetDocument()),
        object_(object) {
    GoboCache::BeginViewportBuild(document_, object_);
  }
  ~ViewportGoboBuild() { GoboCache::EndViewportBuild(document_, object_); }
  // A copy would close the same build a second time.
  ViewportGoboBuild(const ViewportGoboBuild&) = delete;
  ViewportGoboBuild& operator=(const ViewportGoboBuild&) = delete;

 private:
  BaseDocument* document_;
  BaseObject* object_;
};

}  // namespace

// Returns 0 when the document, its render data or the settings are absent or name another engine.
// Without build help a Redshift scene counts as a viewport build, 1.
Int32 CurrentRenderMode(const BaseDocument* document, const HierarchyHelp* hh) {
  const RenderData* render = document ? document->GetActiveRenderData() : nullptr;
  const BaseContainer* settings = render ? render->GetDataInstance() : nullptr;
  if (!settings || settings->GetInt32(kRenderEngineParam) != kRedshiftEngineId) return 0;
  return hh && (hh->GetBuildFlags() & kRenderBuildFlags) != 0 ? 2 : 1;
}

// Goes through the root's children and one level into stack units. The rotation is relative to the
// parent, so the same angles suit both levels.
void OrientProjectionVolumes(BaseObject* root, const Matrix& frame) {
  if (!root) return;
  const Vector hpb = MatrixToHPB(RotationPart(frame));
  for (BaseObject* child = root->GetDown(); child; child = child->GetNext()) {
    if (child->IsInstanceOf(kOpenBoxObjectId)) {
      child->SetRelRot(hpb);
    } else if (IsStackUnit(child)) {
      for (BaseObject* part = child->GetDown(); part; part = part->GetNext()) {
        if (part->IsInstanceOf(kOpenBoxObjectId)) {
          part->SetRelRot(hpb);
          // Only the first volume of a unit is turned.
          break;
        }
      }
    }
  }
}

// Follows generator, slide material and shader link in turn and gives null at the first gap. The
// type is tested because the link may hold a different shader.
BaseShader* FindSlideTestPattern(const BaseObject* object, const BaseDocument* document) {
  const BaseContainer* data = object ? object->GetDataInstance() : nullptr;
  if (!data || !document) return nullptr;
  BaseList2D* material = data->GetLink(PROJECTOR_SLIDE_MATERIAL, document);
  const BaseContainer* channels = material ? material->GetDataInstance() : nullptr;
  BaseList2D* shader = channels ? channels->GetLink(kSlideMaterialShaderLink, document) : nullptr;
  return shader && shader->IsInstanceOf(kTestPatternShaderId) ? dynamic_cast<BaseShader*>(shader) : nullptr;
}

BaseObject* BuildGeneratedHierarchy(BaseObject* object, const HierarchyHelp* hh) {
  ProjectorGenerator* generator = ProjectorGenerator::From(object);
  BaseContainer* data = ProjectorDataForWrite(object);
  if (!generator || !data) return nullptr;
  if (!CacheIsStale(object, *generator, hh)) return object->GetCache();
  // Opened after the cache test: a reused cache requests no pictures, and closing a bracket around
  // it would discard those still in use. The destructor also covers the early return below.
  const ViewportGoboBuild goboBuild(object, hh);

  const Bool aiming = !data->GetBool(PROJECTOR_FREE_ORIENTATION);
  const Float banking = ReadBanking(data);
  AimUpkeepBeforeModel(object);

  const std::shared_ptr<const ModelRecord> record = generator->GetModelRecord(object);
  // An invalid record is no model for the light set-up, though the calls below still receive the
  // record itself.
  const ModelRecord* model = record && record->valid ? record.get() : nullptr;
  const Bool targetHandle = generator->GetActiveHandle() == kTargetHandle;
  StoreTargetDistance(object, !aiming);
  // Skipped while the target handle is active; the derived values are told of that too.
  if (!targetHandle) SanitizeProjectorParams(object, record.get());
  UpdateDerivedValues(object, record.get(), targetHandle);
  if (aiming) AimUpkeepTarget(object);

  LensReference lens;
  BaseObject* root = BuildCatalogueBody(object, record.get(), &lens);
  if (!root) {
    // The matrix is recorded for a failed build as well, while the stored body and lens frames
    // keep their former values.
    generator->SetBuildMatrix(ComputeGlobalMatrix(object));
    return nullptr;
  }

  Vector d, up;
  LensAxisFrame(lens.direction, d, up);
  const Matrix volumeFrame = FrameFromDirection(-d, up, 0);
  const Matrix global = ComputeGlobalMatrix(object);
  const Bool anchored = generator->IsPivotAnchored();
  // The body's position in the object's frame: an anchor is a world point and is brought in by the
  // inverse, while a pivot offset of (0, 10, 0) puts the body at (0, -10, 0).
  const Vector body = anchored ? ~global * generator->GetAnchorPoint() : -generator->GetStoredPivotOffset();
  const BodyOrientation orientation = OrientBody(*generator, data, global, aiming, banking, body);
  const Matrix& bodyFrame = orientation.frame;
  // Undoes the lens's own direction and then applies the aim. Both frames start from negated
  // directions, so the product carries `d` onto the aim direction.
  root->SetRelRot(MatrixToHPB(RotationPart(bodyFrame * ~volumeFrame)));
  GeneratedBuildState& state = generator->BuildState();
  state.bodyFrame = bodyFrame;
  state.bodyFrameWithoutBanking = orientation.frameWithoutBanking;

  data->SetVector(PROJECTOR_BODY_ORIGIN_WORLD, global * body);
  const Bool published = aiming && generator->HasTargetPoint();
  if (published) data->SetVector(PROJECTOR_TARGET_WORLD, generator->GetStoredTargetPoint());
  // Without a target the old world point stays in the data, so readers have to check this flag
  // first.
  data->SetBool(PROJECTOR_TARGET_WORLD_VALID, published);

  KeepImageOnLensSwitch(object, bodyFrame, volumeFrame, lens.direction, lens.point, lens.known);
  RecordBuiltLens(object, bodyFrame, volumeFrame, lens.direction, lens.point, lens.known);
  Matrix lensFrame = bodyFrame;
  // The lens point is given in the root's frame and is turned by the root's rotation. A custom
  // body leaves it unknown, which gives a zero offset.
  lensFrame.off = RotationPart(bodyFrame * ~volumeFrame).sqmat() * (lens.known ? lens.point : Vector());
  generator->SetLensFrame(lensFrame);

  // The volumes take the lens frame inside the root; together with the root's rotation this yields
  // exactly `bodyFrame`.
  OrientProjectionVolumes(root, volumeFrame);
  // The anchor is asked for again, so a change made by the calls since `anchored` was read still
  // counts.
  if (aiming && generator->IsPivotAnchored()) {
    root->SetRelPos(~global * generator->GetAnchorPoint());
  } else if (generator->GetStoredPivotOffset().GetSquaredLength() > 1e-6) {
    // Subtracted from the present position to keep any placement the body builder made. Offsets up
    // to 0.001 long are ignored, as the threshold applies to the square.
    root->SetRelPos(root->GetRelPos() - generator->GetStoredPivotOffset());
  }
  generator->SetBuildMatrix(ComputeGlobalMatrix(object));

  // Follows the final rotation and position of the root, which it receives along with the
  // normalised axis.
  PlaceProjectorCamera(object, root, d);
  SetupMachines(object, data, root, model, d, hh);
  return root;
}

}  // namespace cinema
