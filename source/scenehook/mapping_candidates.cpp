// Mapping candidates, change stamps, world corners and map-camera view volumes from host objects.
#include "scenehook/mapping_candidates.h"

#include "projector/projector_access.h"
#include "projector/projector_generator.h"

namespace cinema {
namespace {

vellum_core::Vec3 ToVec3(const Vector& v) { return {v.x, v.y, v.z}; }

vellum_core::Matrix4x4 ToMatrix4x4(const Matrix& m) {
  return vellum_core::Matrix4x4::FromAxes(ToVec3(m.off), ToVec3(m.v1), ToVec3(m.v2), ToVec3(m.v3));
}

// An object that has the generator flag but is also flagged as not solid does not count, so the
// walk goes on into its children instead of making it a candidate.
Bool IsGeneratorLike(const BaseObject* object) {
  const Int32 info = object->GetInfo();
  return (info & OBJECT_GENERATOR) != 0 && (info & OBJECT_NOT_SOLID) == 0;
}

Float ReadFloat(BaseObject* object, Int32 id) {
  GeData value;
  object->GetParameter(DescID(id), value);
  return value.GetFloat();
}

// The candidate walk; with `generators`, the subtrees it leaves out are still searched for
// projector objects, which are appended in tree order.
void WalkCandidates(BaseObject* first, std::vector<BaseObject*>& sceneObjects, std::vector<BaseObject*>& candidates,
                    std::vector<BaseObject*>* generators) {
  for (BaseObject* op = first; op; op = op->GetNext()) {
    // Nothing at or below a projector is a scene object or candidate, which keeps projectors from
    // being mapped onto their own parts. Their subtrees are searched only for nested projectors.
    if (op->IsInstanceOf(kProjectorId)) {
      if (generators) {
        generators->push_back(op);
        CollectGenerators(op->GetDown(), *generators);
      }
      continue;
    }
    sceneObjects.push_back(op);
    const Bool generatorLike = IsGeneratorLike(op);
    if (generatorLike || op->IsInstanceOf(Opolygon)) candidates.push_back(op);
    // The walk stops at a generator because its corners are measured from its cache, not its
    // children. For a null holding a generator that holds a polygon object, the scene objects are
    // the null and the generator, and the only candidate is the generator.
    if (!generatorLike) {
      WalkCandidates(op->GetDown(), sceneObjects, candidates, generators);
    } else if (generators) {
      CollectGenerators(op->GetDown(), *generators);
    }
  }
}

}  // namespace

void CollectMappingCandidates(BaseObject* first, std::vector<BaseObject*>& sceneObjects,
                              std::vector<BaseObject*>& candidates) {
  WalkCandidates(first, sceneObjects, candidates, nullptr);
}

void CollectMappingCandidatesAndGenerators(BaseObject* first, std::vector<BaseObject*>& sceneObjects,
                                           std::vector<BaseObject*>& candidates,
                                           std::vector<BaseObject*>& generators) {
  WalkCandidates(first, sceneObjects, candidates, &generators);
}

ObjectChangeInputs ReadObjectChangeInputs(BaseObject* object) {
  ObjectChangeInputs in;
  if (!object) return in;
  // Position first, then the three axes, with three components each: `i` ends at 12, so
  // `matrixBits` must hold at least twelve entries.
  const Matrix m = object->GetMg();
  size_t i = 0;
  for (const Vector* v : {&m.off, &m.v1, &m.v2, &m.v3}) {
    in.matrixBits[i++] = vellum_core::DoubleBits(v->x);
    in.matrixBits[i++] = vellum_core::DoubleBits(v->y);
    in.matrixBits[i++] = vellum_core::DoubleBits(v->z);
  }
  // The object's own dirty counts do not cover changes further down, so the hierarchy counts are
  // read as well; a generator's children are not candidates and would otherwise change unnoticed.
  in.dirty = object->GetDirty(DIRTYFLAGS_MATRIX | DIRTYFLAGS_DATA | DIRTYFLAGS_CACHE);
  in.hierarchyDirty =
      object->GetHDirty(HDIRTYFLAGS_OBJECT | HDIRTYFLAGS_OBJECT_MATRIX | HDIRTYFLAGS_OBJECT_HIERARCHY);
  // The flag separates an object without a deform cache from one whose cache has a dirty count of
  // zero, so gaining or losing a deformer shows up as a change.
  if (const BaseObject* deform = object->GetDeformCache()) {
    in.hasDeformCache = true;
    in.deformDirty = deform->GetDirty(DIRTYFLAGS_DATA | DIRTYFLAGS_CACHE);
  }
  return in;
}

// The stamp depends on the order of these steps. The deform count is folded in only when a deform
// cache exists, so each input that is hashed must also be one that ReadObjectChangeInputs fills.
UInt64 HashObjectChangeInputs(const ObjectChangeInputs& inputs) {
  using vellum_core::MappingHashStep;
  UInt64 h = vellum_core::kMappingHashSeed;
  for (const UInt64 bits : inputs.matrixBits) h = MappingHashStep(h, bits);
  h = MappingHashStep(h, inputs.dirty);
  h = MappingHashStep(h, inputs.hierarchyDirty);
  if (inputs.hasDeformCache) h = MappingHashStep(h, inputs.deformDirty);
  return h;
}

UInt64 ComputeObjectChangeStamp(BaseObject* object) {
  if (!object) return 0;
  return HashObjectChangeInputs(ReadObjectChangeInputs(object));
}

void AccumulateObjectBox(BaseObject* object, CornerAccumulator& accumulator) {
  if (!object) return;
  vellum_core::AccumulateBox(accumulator, ToMatrix4x4(object->GetMg()), ToVec3(object->GetMp()),
                             ToVec3(object->GetRad()));
}

// Visits `node`, its siblings and everything below them. For each object the deform cache wins
// over the plain cache, and either one replaces the object's own box, so the same geometry is not
// counted in two states.
void AccumulateCacheCorners(BaseObject* node, CornerAccumulator& accumulator) {
  for (BaseObject* op = node; op; op = op->GetNext()) {
    if (BaseObject* deform = op->GetDeformCache()) {
      AccumulateCacheCorners(deform, accumulator);
    } else if (BaseObject* cache = op->GetCache()) {
      // Control objects add no box of their own, since generated geometry stands in for them.
      AccumulateCacheCorners(cache, accumulator);
    } else if (!op->GetBit(BIT_CONTROLOBJECT)) {
      AccumulateObjectBox(op, accumulator);
    }
    // Runs after each of the branches above, so children still count when their parent was a
    // control object or was replaced by its cache.
    AccumulateCacheCorners(op->GetDown(), accumulator);
  }
}

CornerSet ComputeWorldCorners(BaseObject* object) {
  if (!object) return {};
  CornerAccumulator accumulator;
  // Starts from the cache and not from the object itself, because the cache walk follows siblings
  // and would take in the object's neighbours in the scene.
  BaseObject* root = object->GetDeformCache();
  if (!root) root = object->GetCache();
  if (root) AccumulateCacheCorners(root, accumulator);
  // The object's own box is the fallback both when there is no cache and when the cache yielded no
  // box, for example because it holds only control objects.
  if (accumulator.count == 0) AccumulateObjectBox(object, accumulator);
  return vellum_core::FinishCorners(accumulator, ToVec3(object->GetMg().off));
}

// A null camera is not rejected here: the default camera values go to the builder together with
// `aspect`. Position and axes come from the global matrix, so the camera's parents are accounted
// for.
MappingFrustumBuild BuildMappingFrustum(BaseObject* camera, Float aspect) {
  vellum_core::MappingCameraValues values;
  if (camera) {
    values.sensorSize = ReadFloat(camera, CAMERAOBJECT_APERTURE);
    values.focalLength = ReadFloat(camera, CAMERA_FOCUS);
    values.filmOffsetX = ReadFloat(camera, CAMERAOBJECT_FILM_OFFSET_X);
    values.filmOffsetY = ReadFloat(camera, CAMERAOBJECT_FILM_OFFSET_Y);
    const Matrix m = camera->GetMg();
    values.position = ToVec3(m.off);
    values.axisX = ToVec3(m.v1);
    values.axisY = ToVec3(m.v2);
    values.axisZ = ToVec3(m.v3);
  }
  return vellum_core::BuildMappingFrustum(values, aspect);
}

}  // namespace cinema
