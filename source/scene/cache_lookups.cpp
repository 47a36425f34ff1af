// Protection tag, projection lights and generated cameras of a projector's hierarchy.
#include "scene/cache_lookups.h"

#include <cmath>
#include <string>

#include "objects/openbox.h"

namespace cinema {

namespace {

// Keeps a projector's protection tag unlocked for position and rotation, and searches its
// generated hierarchy for lights, cameras and boxes. The searches are recursive walks over a node,
// its children and its following siblings, and match by object type or by part of the name.
// FollowCacheCameras builds on them: it pairs each marked child camera with a cache camera by unit
// key, works out where that camera stands in the scene and copies placement and camera parameters
// across where they differ.
constexpr Int32 kPositionLock = 1000;
constexpr Int32 kScaleLock = 1001;
constexpr Int32 kRotationLock = 1002;
// Camera parameters the map cameras copy: aperture, focal length, film offsets.
constexpr Int32 kFollowedCameraParams[] = {1006, 500, 1118, 1119};

// A case-sensitive substring test, so a name with a prefix or a number added still matches.
Bool NameContains(const BaseObject* op, const char* part) { return op->GetName().ToUtf8().find(part) != std::string::npos; }

BaseTag* FirstProtectionTag(BaseObject* object) {
  for (BaseTag* tag = object->GetFirstTag(); tag; tag = tag->GetNext()) {
    if (tag->IsInstanceOf(kProtectionTagId)) return tag;
  }
  return nullptr;
}

void SetInt(BaseList2D* node, Int32 id, Int32 value) { node->SetParameter(DescID(id), GeData(value)); }

// The cache camera's matrix as it would stand in the scene: its local matrix through every parent
// up to the cache root, then the projector's global matrix.
Matrix SceneMatrixOfCacheObject(const BaseObject* projector, const BaseObject* cacheObject) {
  // Parents multiply from the left, up to and including the cache root, and the projector's global
  // matrix comes last. With unturned axes, a camera at z -5 under a root at z 10, for a projector
  // at x 100, ends at (100, 0, 5).
  Matrix m = cacheObject->GetMl();
  for (const BaseObject* up = cacheObject->GetUp(); up; up = up->GetUp()) m = up->GetMl() * m;
  return projector->GetMg() * m;
}

Bool MatricesApart(const Matrix& a, const Matrix& b) {
  // Axes get the tighter limit because their error grows with distance: 1e-7 on an axis is 1e-4 at
  // 1000 cm, the same as the position limit.
  if ((a.off - b.off).GetLength() > 1e-4) return true;
  return (a.v1 - b.v1).GetLength() > 1e-7 || (a.v2 - b.v2).GetLength() > 1e-7 || (a.v3 - b.v3).GetLength() > 1e-7;
}

}  // namespace

void RelaxProtectionTag(BaseObject* object) {
  BaseTag* tag = object ? FirstProtectionTag(object) : nullptr;
  if (!tag) return;
  GeData value;
  // A lock that cannot be read counts as set, so it is written. One that already reads 0 is left
  // alone.
  if (!tag->GetParameter(DescID(kRotationLock), value) || value.GetInt32() != 0) SetInt(tag, kRotationLock, 0);
}

void EnsureProtectionTag(BaseObject* object) {
  if (!object) return;
  if (FirstProtectionTag(object)) {
    RelaxProtectionTag(object);
    return;
  }
  BaseTag* tag = object->MakeTag(kProtectionTagId);
  if (!tag) return;
  SetInt(tag, kPositionLock, 0);
  SetInt(tag, kRotationLock, 0);
  SetInt(tag, kScaleLock, 1);
  tag->ChangeNBit(NBIT_OHIDE, true);
}

void HideProjectionLights(BaseObject* first) {
  for (BaseObject* op = first; op; op = op->GetNext()) {
    if (NameContains(op, "ProjectionLight") && !op->GetNBit(NBIT_EHIDE)) op->ChangeNBit(NBIT_EHIDE, true);
    // The walk goes below matching objects too; a null child ends the recursion at once.
    HideProjectionLights(op->GetDown());
  }
}

BaseObject* FindProjectorCamera(BaseObject* first) {
  for (BaseObject* op = first; op; op = op->GetNext()) {
    if (NameContains(op, "ProjectorCamera")) return op;
    if (BaseObject* found = FindProjectorCamera(op->GetDown())) return found;
  }
  return nullptr;
}

BaseObject* FindOpenBox(BaseObject* first) {
  for (BaseObject* op = first; op; op = op->GetNext()) {
    if (op->IsInstanceOf(kOpenBoxObjectId)) return op;
    if (BaseObject* found = FindOpenBox(op->GetDown())) return found;
  }
  return nullptr;
}

void CollectKeyedCameras(BaseObject* first, std::vector<std::pair<Int32, BaseObject*>>& out) {
  for (BaseObject* op = first; op; op = op->GetNext()) {
    const BaseContainer* data = op->GetDataInstance();
    if (op->IsInstanceOf(kCameraObjectId) && data && data->GetInt32(kCameraUnitKeyId) > 0) {
      out.emplace_back(data->GetInt32(kCameraUnitKeyId), op);
    }
    CollectKeyedCameras(op->GetDown(), out);
  }
}

void CollectProjectorCameras(BaseObject* cacheRoot, std::vector<std::pair<Int32, BaseObject*>>& out) {
  out.clear();
  BaseObject* main = FindProjectorCamera(cacheRoot);
  if (!main) return;
  CollectKeyedCameras(cacheRoot, out);
  // A map camera with no stored key reads 0, so it pairs with this single entry.
  if (out.empty()) out.emplace_back(0, main);
}

void FollowCacheCameras(BaseObject* projector) {
  if (!projector) return;
  std::vector<std::pair<Int32, BaseObject*>> cameras;
  Bool listed = false;
  for (BaseObject* child = projector->GetDown(); child; child = child->GetNext()) {
    const BaseContainer* data = child->GetDataInstance();
    if (!child->IsInstanceOf(kCameraObjectId) || !data || data->GetInt32(kMapCameraMarkerId) != 1) continue;
    // The cache is searched only at the first marked child, so a projector without map cameras
    // costs no tree walk.
    if (!listed) {
      listed = true;
      CollectProjectorCameras(projector->GetCache(), cameras);
      if (cameras.empty()) return;
    }
    const Int32 key = data->GetInt32(kCameraUnitKeyId);
    BaseObject* source = nullptr;
    // With duplicate keys the first camera in visiting order wins.
    for (const auto& [k, camera] : cameras) {
      if (k == key) {
        source = camera;
        break;
      }
    }
    // A map camera whose key has no counterpart in the cache stays as it is; the others still
    // follow.
    if (!source) continue;
    const Matrix wanted = SceneMatrixOfCacheObject(projector, source);
    if (MatricesApart(wanted, child->GetMg())) child->SetMg(wanted);
    for (Int32 id : kFollowedCameraParams) {
      GeData from, to;
      source->GetParameter(DescID(id), from);
      child->GetParameter(DescID(id), to);
      const Float a = from.GetFloat(), b = to.GetFloat();
      if (a != b || std::isnan(a) || std::isnan(b)) child->SetParameter(DescID(id), GeData(a));
    }
  }
}

}  // namespace cinema
