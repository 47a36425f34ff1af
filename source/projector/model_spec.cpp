// Filling the model record: projector row, body geometry (mesh or procedural casing), relation and
// lens geometry (mesh or procedural lens), the procedural placement and the catalogue frame.
#include "projector/model_spec.h"

#include <algorithm>
#include <cmath>

#include "catalogue_handle.h"
#include "projector/projector_params.h"

namespace cinema {

namespace {

// The double-precision cosine of 90 degrees: the catalogue's marker nodes are turned a quarter
// turn about the vertical axis into body space.
constexpr double kQuarterTurnCos = 6.123233995736766e-17;

// Zero, negative and NaN input all fail the test and give 0, the record's value for no ratio;
// anything else goes to the nearest whole number, so 15.9 gives 16, but 0.4 also ends as 0.
Int32 RoundedRatio(double value) {
  if (!(value > 0)) return 0;
  return static_cast<Int32>(std::lround(value));
}

// A marker node position (metres, file space) in body space (cm).
Vector NodeToBodySpace(const std::array<double, 3>& p) {
  // With the cosine practically zero this amounts to (-100 z, 100 y, -100 x): the marker (0.5,
  // 0.2, -0.1) lands at (10, 20, -50).
  return Vector(100 * (p[0] * kQuarterTurnCos - p[2]), 100 * p[1], -100 * (p[0] + p[2] * kQuarterTurnCos));
}

// The ISO figure wins over the ANSI one. With neither, the 0 returned here replaces the record's
// default of 5000, so a reader has to expect a brightness of zero.
Float RatedLumens(const vellum_core::ProjectorRecord& row) {
  if (row.LumensNormalISO > 0) return row.LumensNormalISO;
  if (row.LumensNormalANSI > 0) return row.LumensNormalANSI;
  return 0;
}

void ApplyRelationRange(const vellum_core::RelationRecord& relation, ModelSpec& spec) {
  // The two ratios may come in either order: 1.8 and 1.2 give the range 1.2 to 1.8. The floor of
  // 0.01 keeps the minimum positive, and the maximum is held at or above it, so two zeros give
  // 0.01 to 0.01.
  spec.throwRatioMin = std::max(std::min(relation.CommercialRatioMin, relation.CommercialRatioMax), 0.01);
  spec.throwRatioMax = std::max(std::max(relation.CommercialRatioMin, relation.CommercialRatioMax), spec.throwRatioMin);
  spec.lossWide = relation.LuminosityLossW;
  spec.lossTele = relation.LuminosityLossT;
}

// Both the full fill and FillSpecEssentials go through here, which keeps their limits and
// brightness equal for the same row.
void ApplyProjectorRow(const vellum_core::ProjectorRecord& row, ModelSpec& spec) {
  spec.ratedLumens = RatedLumens(row);
  spec.stackMaxWNF = row.StackMaxWNF;
  spec.stackHeightWNF = row.StackHeightWNF;
  spec.weight = row.Weight;
  spec.powerNormal = row.PowerNormal220;
}

// Body: catalogue mesh or procedural casing; sizes from the casing, else the mesh's box, else the
// defaults (the catalogue's Width/Height/Depth columns are not used).
void FillBody(const vellum_core::ProjectorDatabase& db, const vellum_core::ProjectorRecord& row,
              const vellum_core::ModelAssetInfo& asset, ModelSpec& spec) {
  // Zero marks a size as not yet known. Left at their defaults of 80, 40 and 110, the sizes would
  // fail the "at most 1" test below and the mesh's box would never be used.
  spec.bodyWidth = spec.bodyHeight = spec.bodyDepth = 0;
  const vellum_core::Model3DGeometry* geometry = row.Model3DName.empty() ? nullptr : db.GetModel3DGeometry(row.Model3DName);
  if (geometry) {
    if (geometry->isProcedural && geometry->procedural.kind == vellum_core::kPresetKindProjector) {
      const vellum_core::ProceduralModel& m = geometry->procedural.model;
      spec.proceduralBody = true;
      // The factor 100 turns metres into the record's centimetres. The lens fields of the
      // procedural model are left alone here; FillLensModel sets them if the catalogue lens is
      // procedural.
      spec.procedural.width = 100 * m.width;
      spec.procedural.height = 100 * m.height;
      spec.procedural.depth = 100 * m.depth;
      spec.procedural.mountX = 100 * m.mountX;
      spec.procedural.mountY = 100 * m.mountY;
      spec.bodyWidth = spec.procedural.width;
      spec.bodyHeight = spec.procedural.height;
      spec.bodyDepth = spec.procedural.depth;
    }
    // Not an alternative to the branch above: a procedural geometry that also has points gets its
    // mesh converted too, and PlaceProcedural later clears hasBodyMesh for it.
    if (!geometry->points.empty()) {
      vellum_core::ConvertModel3DMesh(*geometry, spec.bodyMesh);
      spec.bodyParts = BuildMeshParts(asset, *geometry);
    }
    if (!spec.bodyMesh.polygons.empty()) {
      spec.hasBodyMesh = true;
      Float x0, x1, y0, y1, z0, z1;
      if (BoundsOfPoints(spec.bodyMesh.points, x0, x1, y0, y1, z0, z1)) {
        const Float extents[3] = {std::abs(x1 - x0), std::abs(y1 - y0), std::abs(z1 - z0)};
        Float* sizes[3] = {&spec.bodyWidth, &spec.bodyHeight, &spec.bodyDepth};
        for (int i = 0; i < 3; ++i) {
          // The box fills a size only where the casing gave none, axis by axis, and extents of 1
          // cm or less count as missing. A casing 60 wide keeps 60 even if its mesh measures 62.
          if (extents[i] > 1 && *sizes[i] <= 1) *sizes[i] = extents[i];
        }
        spec.bodyCentre = Vector((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2);
        spec.hasBodyCentre = true;
        spec.bodyBase = Vector(spec.bodyCentre.x, y0, spec.bodyCentre.z);
        spec.hasBodyBase = true;
      }
    }
  }
  // Each axis falls back separately, so a flat mesh of 50 x 0.5 x 70 ends as 50 x 40 x 70.
  if (spec.bodyWidth <= 1) spec.bodyWidth = 80;
  if (spec.bodyHeight <= 1) spec.bodyHeight = 40;
  if (spec.bodyDepth <= 1) spec.bodyDepth = 110;
}

// Lens model: a procedural lens gives its shape only; a mesh lens gives its mesh, parts, sizes and
// the marker nodes that place its exit and direction.
void FillLensModel(const vellum_core::ProjectorDatabase& db, const vellum_core::ModelAssetInfo& asset, ModelSpec& spec) {
  // Reads the lens id from the record, so the caller must have settled it first. Each early return
  // leaves hasLensMesh false, which PlaceProcedural takes into account.
  const vellum_core::LensRecord* lens = db.FindLens(spec.lensId);
  if (!lens || lens->Model3DName.empty()) return;
  const vellum_core::Model3DGeometry* geometry = db.GetModel3DGeometry(lens->Model3DName);
  if (!geometry) return;
  if (geometry->isProcedural && geometry->procedural.kind == vellum_core::kPresetKindLens) {
    const vellum_core::ProceduralModel& m = geometry->procedural.model;
    spec.catalogueProceduralLens = true;
    spec.procedural.lensType = m.lensType;
    spec.procedural.diameter = 100 * m.diameter;
    spec.procedural.l1 = 100 * m.l1;
    spec.procedural.l2 = 100 * m.l2;
    spec.procedural.l3 = 100 * m.l3;
    spec.procedural.rotationDeg = m.rotationDeg;
    // Exit, direction and size of a procedural lens depend on the body it sits on, so they are
    // left to PlaceProcedural.
    return;
  }
  if (!geometry->points.empty()) {
    vellum_core::ConvertModel3DMesh(*geometry, spec.lensMesh);
    spec.lensParts = BuildMeshParts(asset, *geometry);
  }
  if (spec.lensMesh.polygons.empty()) return;
  spec.hasLensMesh = true;
  Float x0, x1, y0, y1, z0, z1;
  if (BoundsOfPoints(spec.lensMesh.points, x0, x1, y0, y1, z0, z1)) {
    // The smaller side of the box counts as the diameter: a box of 14 x 12 x 30 gives diameter 12
    // and length 30. The lower bounds keep both sizes above zero for a flat mesh.
    spec.lensDiameter = std::max(std::min(std::abs(x1 - x0), std::abs(y1 - y0)), 1.0);
    spec.lensLength = std::max(std::abs(z1 - z0), 0.001);
    spec.hasLensSize = true;
  }
  if (geometry->hasBoxOrigin) {
    const Vector origin = NodeToBodySpace(geometry->boxOrigin);
    spec.lensOffset = -origin;
    spec.hasLensOffset = true;
    if (geometry->hasLensDirection) {
      // The direction marker is a point, not a vector; the direction runs from the exit marker to
      // it, which is why both are converted first.
      const Vector d = NodeToBodySpace(geometry->lensDirection) - origin;
      // Markers closer than 0.0001 cm give no usable direction. Skipping them avoids a division by
      // almost zero and leaves the default (0, 0, 1) with its flag off.
      if (d.GetSquaredLength() > 1e-8) {
        spec.lensDirection = d / d.GetLength();
        spec.hasLensDirection = true;
      }
    }
  }
}

// Procedural lens choice and placement, and where a procedural body sits relative to its lens.
void PlaceProcedural(ModelSpec& spec) {
  // A procedural body also takes a procedural lens when no lens mesh was found, with the default
  // lens shape if the catalogue gave none. A body that is not procedural gets one only when the
  // catalogue's lens is procedural.
  if (spec.proceduralBody) {
    spec.useProceduralLens = spec.catalogueProceduralLens || !spec.hasLensMesh;
  } else {
    spec.useProceduralLens = spec.catalogueProceduralLens;
    if (spec.useProceduralLens) {
      // The placement is computed from the procedural model, so that model has to take on the real
      // body's size, with the lens mounted at the centre of the front.
      spec.procedural.width = spec.bodyWidth;
      spec.procedural.height = spec.bodyHeight;
      spec.procedural.depth = spec.bodyDepth;
      spec.procedural.mountX = spec.procedural.mountY = 0;
    }
  }
  // Without a procedural part, the offset and direction that FillLensModel took from the markers
  // stand as they are.
  if (!spec.proceduralBody && !spec.useProceduralLens) return;

  // The placement must be computed from the normalised values, since the code below combines it
  // with the same model's depth, height and diameter.
  vellum_core::NormaliseProceduralModel(spec.procedural);
  spec.lensPlacement = vellum_core::ComputeLensPlacement(spec.procedural);
  spec.lensMeshOffset = {0, 0};
  spec.lensMeshFront = 0;
  if (spec.proceduralBody) {
    Float x0, x1, y0, y1, z0, z1;
    if (!spec.useProceduralLens && BoundsOfPoints(spec.lensMesh.points, x0, x1, y0, y1, z0, z1)) {
      // Sets the body's centre so that its mount point meets the middle of the lens mesh: a lens
      // centred at (12, 5) with a mount of (10, 0) puts the body's centre at (2, 5). The body's
      // front face goes to the lens's largest z, and the body extends from there towards +z.
      spec.lensMeshOffset = {(x0 + x1) / 2 - spec.lensPlacement.mountX, (y0 + y1) / 2 - spec.lensPlacement.mountY};
      spec.lensMeshFront = z1;
    }
    const vellum_core::ProceduralModel& p = spec.procedural;
    // Any mesh converted by FillBody stays in the record but no longer counts, and its centre and
    // base are replaced by those of the casing.
    spec.hasBodyMesh = false;
    spec.bodyCentre = Vector(spec.lensMeshOffset[0], spec.lensMeshOffset[1], spec.lensMeshFront + p.depth / 2);
    spec.bodyBase = Vector(spec.lensMeshOffset[0], spec.lensMeshOffset[1] - p.height / 2, spec.lensMeshFront + p.depth / 2);
    spec.hasBodyCentre = spec.hasBodyBase = true;
  } else if (spec.hasBodyCentre) {
    // The body mesh stays where it is and the lens goes to it: centred on the body in x and y,
    // with the front plane half a depth before the centre. A body centred at z = 0 with depth 110
    // has its front at -55.
    spec.lensMeshOffset = {spec.bodyCentre.x, spec.bodyCentre.y};
    spec.lensMeshFront = spec.bodyCentre.z - spec.bodyDepth / 2;
  }
  if (spec.useProceduralLens) {
    const auto& exit = spec.lensPlacement.exitPoint;
    const auto& dir = spec.lensPlacement.exitDirection;
    spec.hasLensMesh = false;
    // The exit point is relative to the middle of the front face, so the face's position is added
    // before negating. A face at (2, 5, -55) with exit (0, 0, -5) gives the offset (-2, -5, 60).
    spec.lensOffset = -Vector(spec.lensMeshOffset[0] + exit[0], spec.lensMeshOffset[1] + exit[1], spec.lensMeshFront + exit[2]);
    spec.lensDirection = Vector(dir[0], dir[1], dir[2]);
    spec.lensDiameter = spec.procedural.diameter;
    spec.lensLength = std::max(spec.lensPlacement.baseLength, 0.001);
    spec.hasLensOffset = spec.hasLensDirection = spec.hasLensSize = true;
  }
}

}  // namespace

// Width, height and depth repeat the fallback sizes in FillBody and the record's defaults; change
// them together.
vellum_core::ProceduralModel ModelSpec::DefaultSceneProceduralModel() {
  vellum_core::ProceduralModel m;
  m.width = 80;
  m.height = 40;
  m.depth = 110;
  m.mountX = m.mountY = 0;
  m.lensType = vellum_core::kLensTypeStraight;
  m.diameter = 10;
  m.l1 = 5;
  m.l2 = 20;
  m.l3 = 15;
  m.rotationDeg = 0;
  return m;
}

// The local pointer keeps the snapshot alive during the fill, as the overload receives only a raw
// pointer.
Bool FillSpecFromCatalogue(const BaseObject* object, ModelSpec& spec) {
  const std::shared_ptr<const vellum_core::ProjectorDatabase> db = vellum_core::GetDatabase();
  return FillSpecFromCatalogue(object, db.get(), spec);
}

// Returns false with the record untouched. Custom mode is not tested here, so that is up to the
// caller. The record must be a fresh one: image circle points are appended and several flags are
// only ever switched on.
Bool FillSpecFromCatalogue(const BaseObject* object, const vellum_core::ProjectorDatabase* db, ModelSpec& spec) {
  const BaseContainer* data = ProjectorData(object);
  if (!data || !db) return false;
  const Int32 projectorId = data->GetInt32(PROJECTOR_CATALOGUE_ID);
  if (projectorId < 1) return false;
  const vellum_core::ProjectorRecord* row = db->FindProjector(projectorId);
  if (!row) return false;

  spec.projectorId = projectorId;
  const Int32 askedLens = data->GetInt32(PROJECTOR_LENS_ID);
  const vellum_core::ProjectorLensModelInfo info = vellum_core::GetProjectorLensModelInfo(*db, projectorId, askedLens, false);
  spec.projectorMaterialId = info.projectorAsset.materialId;

  spec.colour = data->GetVector(PROJECTOR_COLOUR, Vector(1, 1, 1));
  // At least 1 each, so the aspect division further down cannot divide by zero.
  spec.resolutionH = std::max(row->MatrixH, 1);
  spec.resolutionV = std::max(row->MatrixV, 1);
  spec.nativeRatioH = RoundedRatio(row->ImageRatioH);
  spec.nativeRatioV = RoundedRatio(row->ImageRatioV);
  spec.quadPixelDrive = row->HasQuadPixelDrive;

  FillBody(*db, *row, info.projectorAsset, spec);
  ApplyProjectorRow(*row, spec);
  // Valid from here on, even if no relation is found below; lensValid reports that separately.
  spec.valid = true;

  // Without a relation the record keeps the lens asked for, and its model is still loaded below.
  // With one, the relation's lens replaces it.
  spec.lensId = askedLens;
  const vellum_core::RelationRecord* relation =
      info.resolvedLensId > 0 ? db->FindRelation(projectorId, info.resolvedLensId) : nullptr;
  if (relation) {
    spec.lensId = relation->IdLens;
    ApplyRelationRange(*relation, spec);
    spec.shiftLimits = {-1, 1, -1, 1};
    spec.formulaLWSW = relation->FormulaRatioLWSW;
    spec.formulaLTSW = relation->FormulaRatioLTSW;
    spec.formulaLWL = relation->FormulaRatioLWL;
    spec.formulaLTL = relation->FormulaRatioLTL;
    spec.lensCentreX = relation->CenterLensX;
    spec.lensCentreY = relation->CenterLensY;
    spec.lensValid = true;
    if (spec.lensId > 0) {
      spec.imageCircle.insert(spec.imageCircle.end(), relation->ImageCirclePoints.begin(), relation->ImageCirclePoints.end());
      // The cast prevents integer division, which would turn 1200 / 1920 into 0 instead of 0.625.
      spec.aspect = static_cast<Float>(spec.resolutionV) / spec.resolutionH;
    }
  }

  if (spec.lensId > 0) {
    spec.lensMaterialId = info.lensAsset.materialId;
    FillLensModel(*db, info.lensAsset, spec);
  }
  // Needs the body sizes and centre from FillBody and the lens mesh or shape from FillLensModel,
  // so it has to follow both.
  PlaceProcedural(spec);
  ResolveFrame(object, *db, projectorId, spec.lensId, spec, true);
  return spec.valid;
}

void FillSpecEssentials(const BaseObject* object, ModelSpec& spec) {
  const BaseContainer* data = ProjectorData(object);
  if (!data || IsCustomProjector(data)) return;
  const Int32 projectorId = data->GetInt32(PROJECTOR_CATALOGUE_ID);
  if (projectorId < 1) return;
  const std::shared_ptr<const vellum_core::ProjectorDatabase> db = vellum_core::GetDatabase();
  if (!db) return;
  const vellum_core::ProjectorRecord* row = db->FindProjector(projectorId);
  if (!row) return;

  spec.valid = true;
  spec.projectorId = projectorId;
  ApplyProjectorRow(*row, spec);
  Int32 lensId = data->GetInt32(PROJECTOR_LENS_ID);
  const vellum_core::RelationRecord* relation = lensId > 0 ? db->FindRelation(projectorId, lensId) : nullptr;
  // A missing or unknown lens falls back to the projector's default relation, so range and losses
  // can still be given.
  if (!relation) relation = db->GetDefaultRelation(projectorId);
  if (relation) {
    ApplyRelationRange(*relation, spec);
    spec.imageCircle.insert(spec.imageCircle.end(), relation->ImageCirclePoints.begin(), relation->ImageCirclePoints.end());
    // The raw matrix sizes are tested instead of clamped, so a row without them keeps the default
    // aspect of 0.5625.
    if (row->MatrixH > 0 && row->MatrixV > 0) spec.aspect = static_cast<Float>(row->MatrixV) / row->MatrixH;
    lensId = relation->IdLens;
    spec.lensId = lensId;
  }
  // The frame's conflict is looked up for the relation's lens, or for the stored one if there was
  // no relation.
  ResolveFrame(object, *db, projectorId, lensId, spec, false);
}

void ResolveFrame(const BaseObject* object, const vellum_core::ProjectorDatabase& db, Int32 projectorId, Int32 lensId,
                  ModelSpec& spec, Bool copyMesh) {
  // Cleared first, so each early return below reports no frame or no mesh. The other frame fields
  // keep what they held and mean nothing while hasCatalogueFrame is false.
  spec.hasCatalogueFrame = false;
  spec.hasFrameMesh = false;
  const BaseContainer* data = ProjectorData(object);
  if (!data) return;
  const Int32 choice = data->GetInt32(PROJECTOR_FRAME_CHOICE);
  // Catalogue frames are stored as 1000 plus the accessory id, so 1042 means accessory 42; values
  // up to 1000 are not catalogue frames.
  if (choice <= 1000) return;
  const Int32 accessoryId = choice - 1000;
  bool listed = false;
  for (const vellum_core::ProjectorAccessoryRecord* pa : db.GetProjectorAccessories(projectorId)) {
    if (pa->IdAccessory == accessoryId) listed = true;
  }
  const vellum_core::AccessoryRecord* accessory = db.FindAccessory(accessoryId);
  const vellum_core::AccessoryFrameRecord* frame = db.FindAccessoryFrame(accessoryId);
  // The accessory must belong to this projector and have both its general and its frame row. A
  // choice left over from another projector therefore gives no frame.
  if (!listed || !accessory || !frame) return;

  spec.hasCatalogueFrame = true;
  spec.frameAccessoryId = accessoryId;
  spec.frameName = accessory->Label.empty() ? accessory->Ref : accessory->Label;
  spec.frameTypeId = frame->IdFrameType;
  spec.frameStackMaxTable = frame->StackMaxTableMount;
  spec.frameStackMaxCeiling = frame->StackMaxCeilingMount;
  spec.frameStackHeight = frame->StackHeight;
  spec.frameWeight = accessory->Weight;
  spec.frameConflict = lensId > 0 ? db.GetAccessoryConflict(projectorId, lensId, accessoryId) : 0;
  spec.frameMaterialId = vellum_core::DescribeAccessoryModel(db, *accessory).materialId;

  if (accessory->Model3DName.empty()) return;
  const vellum_core::Model3DGeometry* geometry = db.GetModel3DGeometry(accessory->Model3DName);
  // The frame itself stays resolved without a usable mesh; only its box and mesh flag are missing.
  if (!geometry || geometry->isProcedural || geometry->points.empty()) return;
  vellum_core::SceneMesh mesh;
  vellum_core::ConvertModel3DMesh(*geometry, mesh);
  Float x0, x1, y0, y1, z0, z1;
  if (BoundsOfPoints(mesh.points, x0, x1, y0, y1, z0, z1)) {
    spec.frameBox = Vector(std::abs(x1 - x0), std::abs(y1 - y0), std::abs(z1 - z0));
  }
  if (!mesh.polygons.empty()) {
    // Set even without copyMesh, when frameMesh stays unfilled: the flag tells that the catalogue
    // has a mesh, not that the record holds it. The box is measured in both cases, before the move
    // empties the local mesh.
    spec.hasFrameMesh = true;
    if (copyMesh) spec.frameMesh = std::move(mesh);
  }
}

std::vector<MeshPart> BuildMeshParts(const vellum_core::ModelAssetInfo& assetDescription,
                                     const vellum_core::Model3DGeometry& geometry) {
  std::vector<MeshPart> parts;
  // The position in faceMaterials serves as the polygon's index, so lists of different length
  // could not be matched up.
  if (!assetDescription.HasUsedSlot() || geometry.faceMaterials.size() != geometry.polygons.size()) return parts;
  for (const vellum_core::ModelAssetSlot& slot : assetDescription.slots) {
    if (!slot.used) continue;
    MeshPart part{slot.slotIndex, slot.offMaterialId, slot.onMaterialId, {}};
    // One pass per used slot. Materials {0, 2, 0} give slot 0 the polygons {0, 2} and slot 2 the
    // polygon {1}; a polygon whose slot is not used ends up in no part.
    for (size_t i = 0; i < geometry.faceMaterials.size(); ++i) {
      if (geometry.faceMaterials[i] == slot.slotIndex) part.polygons.push_back(static_cast<Int32>(i));
    }
    if (!part.polygons.empty()) parts.push_back(std::move(part));
  }
  return parts;
}

Bool BoundsOfPoints(const std::vector<std::array<double, 3>>& points, Float& minX, Float& maxX, Float& minY,
                    Float& maxY, Float& minZ, Float& maxZ) {
  if (points.empty()) return false;
  // Starts from the first point and not from zero, which would pull the origin into the box:
  // points between x = 5 and x = 9 must give 5 to 9. Minimum and maximum of axis a sit at 2a and
  // 2a + 1.
  Float b[6] = {points[0][0], points[0][0], points[0][1], points[0][1], points[0][2], points[0][2]};
  for (const auto& p : points) {
    for (int a = 0; a < 3; ++a) {
      b[2 * a] = std::min(b[2 * a], p[a]);
      b[2 * a + 1] = std::max(b[2 * a + 1], p[a]);
    }
  }
  minX = b[0], maxX = b[1], minY = b[2], maxY = b[3], minZ = b[4], maxZ = b[5];
  return true;
}

}  // namespace cinema
