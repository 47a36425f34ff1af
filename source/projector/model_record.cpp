// Filling the model record: projector row, body geometry (mesh or procedural casing), relation and
// lens geometry (mesh or procedural lens), the procedural placement and the catalogue frame.
#include "projector/model_record.h"

#include <algorithm>
#include <cmath>

#include "catalogue/catalogue_handle.h"
#include "projector/pass_snapshot.h"
#include "projector/projector_params.h"

namespace cinema {

namespace {

// The double-precision cosine of 90 degrees: the catalogue's marker nodes are turned a quarter
// turn about the vertical axis into body space.
constexpr double kQuarterTurnCos = 6.123233995736766e-17;

// The negated test maps zero, negative and NaN ratios to 0; others go to the nearest whole number,
// so 15.6 becomes 16.
Int32 RoundedRatio(double value) {
  if (!(value > 0)) return 0;
  return static_cast<Int32>(std::lround(value));
}

// A marker node position (metres, file space) in body space (cm).
Vector NodeToBodySpace(const std::array<double, 3>& p) {
  // With the cosine practically zero this maps (x, y, z) in metres to (-100z, 100y, -100x) in cm:
  // (0.2, 0.1, 0.5) becomes (-50, 10, -20).
  return Vector(100 * (p[0] * kQuarterTurnCos - p[2]), 100 * p[1], -100 * (p[0] + p[2] * kQuarterTurnCos));
}

// The ISO figure wins over the ANSI one whenever it is positive; 0 means the row gives neither.
Float RatedLumens(const vellum_core::ProjectorRecord& row) {
  if (row.LumensNormalISO > 0) return row.LumensNormalISO;
  if (row.LumensNormalANSI > 0) return row.LumensNormalANSI;
  return 0;
}

void ApplyRelationRange(const vellum_core::RelationRecord& relation, ModelRecord& modelRecord) {
  modelRecord.throwRatioMin = std::max(std::min(relation.CommercialRatioMin, relation.CommercialRatioMax), 0.01);
  modelRecord.throwRatioMax = std::max(std::max(relation.CommercialRatioMin, relation.CommercialRatioMax), modelRecord.throwRatioMin);
  modelRecord.lossWide = relation.LuminosityLossW;
  modelRecord.lossTele = relation.LuminosityLossT;
}

// Shared by the full fill and the essentials fill, so both kinds of record carry the same light,
// stacking, weight and power figures.
void ApplyProjectorRow(const vellum_core::ProjectorRecord& row, ModelRecord& modelRecord) {
  modelRecord.ratedLumens = RatedLumens(row);
  modelRecord.stackMaxWNF = row.StackMaxWNF;
  modelRecord.stackHeightWNF = row.StackHeightWNF;
  modelRecord.weight = row.Weight;
  modelRecord.powerNormal = row.PowerNormal220;
}

// Body: catalogue mesh or procedural casing; sizes from the casing, else the mesh's box, else the
// defaults (the catalogue's Width/Height/Depth columns are not used).
void FillBody(const vellum_core::ProjectorDatabase& db, const vellum_core::ProjectorRecord& row,
              const vellum_core::ModelAssetInfo& asset, ModelRecord& modelRecord) {
  // Zero marks a size as not yet known; the tests against 1 cm further down rely on it.
  modelRecord.bodyWidth = modelRecord.bodyHeight = modelRecord.bodyDepth = 0;
  const vellum_core::Model3DGeometry* geometry = row.Model3DName.empty() ? nullptr : db.GetModel3DGeometry(row.Model3DName);
  if (geometry) {
    // Only a preset of the projector kind counts as a casing. Its sizes are in metres, so a width
    // of 0.5 is stored as 50 cm.
    if (geometry->isProcedural && geometry->procedural.kind == vellum_core::kPresetKindProjector) {
      const vellum_core::ProceduralModel& m = geometry->procedural.model;
      modelRecord.proceduralBody = true;
      modelRecord.procedural.width = 100 * m.width;
      modelRecord.procedural.height = 100 * m.height;
      modelRecord.procedural.depth = 100 * m.depth;
      modelRecord.procedural.mountX = 100 * m.mountX;
      modelRecord.procedural.mountY = 100 * m.mountY;
      modelRecord.bodyWidth = modelRecord.procedural.width;
      modelRecord.bodyHeight = modelRecord.procedural.height;
      modelRecord.bodyDepth = modelRecord.procedural.depth;
    }
    // Not an else branch: a procedural model that also has points gets its mesh read here, and
    // PlaceProcedural later switches that mesh off in favour of the casing.
    if (!geometry->points.empty()) {
      vellum_core::ConvertModel3DMesh(*geometry, modelRecord.bodyMesh);
      modelRecord.bodyParts = BuildMeshParts(asset, *geometry);
    }
    if (!modelRecord.bodyMesh.polygons.empty()) {
      modelRecord.hasBodyMesh = true;
      Float x0, x1, y0, y1, z0, z1;
      if (BoundsOfPoints(modelRecord.bodyMesh.points, x0, x1, y0, y1, z0, z1)) {
        const Float extents[3] = {std::abs(x1 - x0), std::abs(y1 - y0), std::abs(z1 - z0)};
        Float* sizes[3] = {&modelRecord.bodyWidth, &modelRecord.bodyHeight, &modelRecord.bodyDepth};
        for (int i = 0; i < 3; ++i) {
          // The box fills only sizes still at 1 cm or less, so a casing width of 50 stands against
          // a box of 60. Box extents of 1 cm or less are ignored as well.
          if (extents[i] > 1 && *sizes[i] <= 1) *sizes[i] = extents[i];
        }
        modelRecord.bodyCentre = Vector((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2);
        modelRecord.hasBodyCentre = true;
        // The base is the point at the lowest height, below the centre of the box.
        modelRecord.bodyBase = Vector(modelRecord.bodyCentre.x, y0, modelRecord.bodyCentre.z);
        modelRecord.hasBodyBase = true;
      }
    }
  }
  // Each size falls back on its own, so a flat mesh can keep its measured width and depth and take
  // only the default height.
  if (modelRecord.bodyWidth <= 1) modelRecord.bodyWidth = 80;
  if (modelRecord.bodyHeight <= 1) modelRecord.bodyHeight = 40;
  if (modelRecord.bodyDepth <= 1) modelRecord.bodyDepth = 110;
}

// Lens model: a procedural lens gives its shape only; a mesh lens gives its mesh, parts, sizes and
// the marker nodes that place its exit and direction.
void FillLensModel(const vellum_core::ProjectorDatabase& db, const vellum_core::ModelAssetInfo& asset, ModelRecord& modelRecord) {
  const vellum_core::LensRecord* lens = db.FindLens(modelRecord.lensId);
  if (!lens || lens->Model3DName.empty()) return;
  const vellum_core::Model3DGeometry* geometry = db.GetModel3DGeometry(lens->Model3DName);
  if (!geometry) return;
  if (geometry->isProcedural && geometry->procedural.kind == vellum_core::kPresetKindLens) {
    const vellum_core::ProceduralModel& m = geometry->procedural.model;
    // Only the shape is stored before returning. Exit point, direction and sizes follow in
    // PlaceProcedural, which needs the body as well.
    modelRecord.catalogueProceduralLens = true;
    modelRecord.procedural.lensType = m.lensType;
    modelRecord.procedural.diameter = 100 * m.diameter;
    modelRecord.procedural.l1 = 100 * m.l1;
    modelRecord.procedural.l2 = 100 * m.l2;
    modelRecord.procedural.l3 = 100 * m.l3;
    modelRecord.procedural.rotationDeg = m.rotationDeg;
    return;
  }
  if (!geometry->points.empty()) {
    vellum_core::ConvertModel3DMesh(*geometry, modelRecord.lensMesh);
    modelRecord.lensParts = BuildMeshParts(asset, *geometry);
  }
  if (modelRecord.lensMesh.polygons.empty()) return;
  modelRecord.hasLensMesh = true;
  Float x0, x1, y0, y1, z0, z1;
  if (BoundsOfPoints(modelRecord.lensMesh.points, x0, x1, y0, y1, z0, z1)) {
    // The smaller of width and height is taken as the diameter, so a lens box of 12 by 18 cm
    // counts as 12. The floors keep both sizes above zero.
    modelRecord.lensDiameter = std::max(std::min(std::abs(x1 - x0), std::abs(y1 - y0)), 1.0);
    modelRecord.lensLength = std::max(std::abs(z1 - z0), 0.001);
    modelRecord.hasLensSize = true;
  }
  if (geometry->hasBoxOrigin) {
    const Vector origin = NodeToBodySpace(geometry->boxOrigin);
    // The offset is the exit position negated: added to a point of the model, it brings the lens
    // exit to the origin.
    modelRecord.lensOffset = -origin;
    modelRecord.hasLensOffset = true;
    if (geometry->hasLensDirection) {
      // The direction node is a position too, so the direction is its difference from the origin
      // node, with both first turned into body space.
      const Vector d = NodeToBodySpace(geometry->lensDirection) - origin;
      // Nodes closer than 0.0001 cm give no usable direction; dividing by such a length would
      // yield noise or NaN.
      if (d.GetSquaredLength() > 1e-8) {
        modelRecord.lensDirection = d / d.GetLength();
        modelRecord.hasLensDirection = true;
      }
    }
  }
}

// Procedural lens choice and placement, and where a procedural body sits relative to its lens.
void PlaceProcedural(ModelRecord& modelRecord) {
  // A procedural body takes the procedural lens unless a lens mesh is the only lens model at hand.
  // A mesh body takes it only when the catalogue lens itself is procedural.
  if (modelRecord.proceduralBody) {
    modelRecord.useProceduralLens = modelRecord.catalogueProceduralLens || !modelRecord.hasLensMesh;
  } else {
    modelRecord.useProceduralLens = modelRecord.catalogueProceduralLens;
    if (modelRecord.useProceduralLens) {
      // The placement is computed from a casing, so a mesh body lends its sizes as one, with the
      // lens mounted at the centre.
      modelRecord.procedural.width = modelRecord.bodyWidth;
      modelRecord.procedural.height = modelRecord.bodyHeight;
      modelRecord.procedural.depth = modelRecord.bodyDepth;
      modelRecord.procedural.mountX = modelRecord.procedural.mountY = 0;
    }
  }
  // With body and lens both free of procedural shapes, the values set by FillBody and
  // FillLensModel stand as they are.
  if (!modelRecord.proceduralBody && !modelRecord.useProceduralLens) return;

  // Normalising comes first because the placement and the depth, height and diameter read below
  // must all come from the same adjusted shape.
  vellum_core::NormaliseProceduralModel(modelRecord.procedural);
  modelRecord.lensPlacement = vellum_core::ComputeLensPlacement(modelRecord.procedural);
  modelRecord.lensMeshOffset = {0, 0};
  modelRecord.lensMeshFront = 0;
  if (modelRecord.proceduralBody) {
    Float x0, x1, y0, y1, z0, z1;
    if (!modelRecord.useProceduralLens && BoundsOfPoints(modelRecord.lensMesh.points, x0, x1, y0, y1, z0, z1)) {
      // Shifts the casing so that its mount point meets the centre of the lens mesh: a mesh from x
      // = 2 to 6 has its centre at 4, and with a mount at 1 the shift is 3.
      modelRecord.lensMeshOffset = {(x0 + x1) / 2 - modelRecord.lensPlacement.mountX, (y0 + y1) / 2 - modelRecord.lensPlacement.mountY};
      // The lens looks along -Z, so its largest z is its rear, and the casing's front is set
      // there.
      modelRecord.lensMeshFront = z1;
    }
    const vellum_core::ProceduralModel& p = modelRecord.procedural;
    // The casing replaces any body mesh, so the centre and base taken from the mesh box are
    // overwritten too. With a front at z = 0 and a depth of 110 the centre lies at z = 55.
    modelRecord.hasBodyMesh = false;
    modelRecord.bodyCentre = Vector(modelRecord.lensMeshOffset[0], modelRecord.lensMeshOffset[1], modelRecord.lensMeshFront + p.depth / 2);
    modelRecord.bodyBase = Vector(modelRecord.lensMeshOffset[0], modelRecord.lensMeshOffset[1] - p.height / 2, modelRecord.lensMeshFront + p.depth / 2);
    modelRecord.hasBodyCentre = modelRecord.hasBodyBase = true;
  } else if (modelRecord.hasBodyCentre) {
    // For a mesh body the mesh stays put and the lens is moved to it: sideways to the body's
    // centre, and in depth to its front, half the depth before the centre.
    modelRecord.lensMeshOffset = {modelRecord.bodyCentre.x, modelRecord.bodyCentre.y};
    modelRecord.lensMeshFront = modelRecord.bodyCentre.z - modelRecord.bodyDepth / 2;
  }
  if (modelRecord.useProceduralLens) {
    const auto& exit = modelRecord.lensPlacement.exitPoint;
    const auto& dir = modelRecord.lensPlacement.exitDirection;
    // From here on the procedural lens stands in for any lens mesh, and the offset, direction and
    // sizes below replace those the mesh gave.
    modelRecord.hasLensMesh = false;
    // The exit point is relative to the casing, so the casing's shift is added before the sum is
    // negated.
    modelRecord.lensOffset = -Vector(modelRecord.lensMeshOffset[0] + exit[0], modelRecord.lensMeshOffset[1] + exit[1], modelRecord.lensMeshFront + exit[2]);
    modelRecord.lensDirection = Vector(dir[0], dir[1], dir[2]);
    modelRecord.lensDiameter = modelRecord.procedural.diameter;
    modelRecord.lensLength = std::max(modelRecord.lensPlacement.baseLength, 0.001);
    modelRecord.hasLensOffset = modelRecord.hasLensDirection = modelRecord.hasLensSize = true;
  }
}

}  // namespace

// Sizes here are already in cm, and the body matches the defaults of FillBody, so a scene without
// model data gets the same 80 by 40 by 110 box.
vellum_core::ProceduralModel ModelRecord::DefaultSceneProceduralModel() {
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

Bool FillSpecFromCatalogue(const BaseObject* object, ModelRecord& modelRecord) {
  // This local pointer keeps the catalogue alive for the whole fill, which works with raw pointers
  // into it.
  const std::shared_ptr<const vellum_core::ProjectorDatabase> db = vellum_core::GetDatabase();
  return FillSpecFromCatalogue(object, db.get(), modelRecord);
}

// The full fill takes its parameters through this key, and the frame choice read in ResolveFrame
// is part of it. A further parameter used by the fill belongs here too, or different settings
// would yield equal keys.
ModelRecordFillKey ReadModelRecordFillKey(const BaseContainer& data) {
  ModelRecordFillKey key;
  key.projectorId = data.GetInt32(PROJECTOR_CATALOGUE_ID);
  key.lensId = data.GetInt32(PROJECTOR_LENS_ID);
  key.frameChoice = data.GetInt32(PROJECTOR_FRAME_CHOICE);
  key.colour = data.GetVector(PROJECTOR_COLOUR, Vector(1, 1, 1));
  return key;
}

// Expects a fresh record: image-circle points are appended and most flags are only ever raised.
// Each false return comes before the first write, so a failed fill leaves the record as it was.
Bool FillSpecFromCatalogue(const BaseObject* object, const vellum_core::ProjectorDatabase* db, ModelRecord& modelRecord) {
  const BaseContainer* data = ProjectorData(object);
  if (!data || !db) return false;
  const ModelRecordFillKey key = ReadModelRecordFillKey(*data);
  const Int32 projectorId = key.projectorId;
  if (projectorId < 1) return false;
  const vellum_core::ProjectorRecord* row = db->FindProjector(projectorId);
  if (!row) return false;

  modelRecord.projectorId = projectorId;
  const Int32 askedLens = key.lensId;
  const vellum_core::ProjectorLensModelInfo info = vellum_core::GetProjectorLensModelInfo(*db, projectorId, askedLens, false);
  modelRecord.projectorMaterialId = info.projectorAsset.materialId;

  modelRecord.colour = key.colour;
  // The floor of 1 makes the later division for the aspect possible even when the row lacks a
  // resolution.
  modelRecord.resolutionH = std::max(row->MatrixH, 1);
  modelRecord.resolutionV = std::max(row->MatrixV, 1);
  modelRecord.nativeRatioH = RoundedRatio(row->ImageRatioH);
  modelRecord.nativeRatioV = RoundedRatio(row->ImageRatioV);
  modelRecord.quadPixelDrive = row->HasQuadPixelDrive;

  FillBody(*db, *row, info.projectorAsset, modelRecord);
  ApplyProjectorRow(*row, modelRecord);
  // Validity rests on the projector row alone. A projector without a matching lens relation stays
  // valid, and lensValid tells whether its lens data can be used.
  modelRecord.valid = true;

  modelRecord.lensId = askedLens;
  const vellum_core::RelationRecord* relation =
      info.resolvedLensId > 0 ? db->FindRelation(projectorId, info.resolvedLensId) : nullptr;
  if (relation) {
    // The relation found may belong to another lens than the one asked for, so its id replaces the
    // asked one before the lens model is loaded.
    modelRecord.lensId = relation->IdLens;
    ApplyRelationRange(*relation, modelRecord);
    // The limits are the same for every lens here; they are not read from the relation.
    modelRecord.shiftLimits = {-1, 1, -1, 1};
    modelRecord.formulaLWSW = relation->FormulaRatioLWSW;
    modelRecord.formulaLTSW = relation->FormulaRatioLTSW;
    modelRecord.formulaLWL = relation->FormulaRatioLWL;
    modelRecord.formulaLTL = relation->FormulaRatioLTL;
    modelRecord.lensCentreX = relation->CenterLensX;
    modelRecord.lensCentreY = relation->CenterLensY;
    modelRecord.lensValid = true;
    if (modelRecord.lensId > 0) {
      modelRecord.imageCircle.insert(modelRecord.imageCircle.end(), relation->ImageCirclePoints.begin(), relation->ImageCirclePoints.end());
      // Height over width: 1920 by 1080 gives 0.5625.
      modelRecord.aspect = static_cast<Float>(modelRecord.resolutionV) / modelRecord.resolutionH;
    }
  }

  if (modelRecord.lensId > 0) {
    modelRecord.lensMaterialId = info.lensAsset.materialId;
    FillLensModel(*db, info.lensAsset, modelRecord);
  }
  // Must follow both model fills, since its choice depends on which of body and lens came as a
  // mesh and which as a procedural shape.
  PlaceProcedural(modelRecord);
  ResolveFrame(object, *db, projectorId, modelRecord.lensId, modelRecord, true);
  return modelRecord.valid;
}

// The light version of the fill: figures, range, image circle and frame data, but no body or lens
// geometry, colour or resolution. Custom projectors and failed lookups leave the record untouched.
void FillSpecEssentials(const BaseObject* object, ModelRecord& modelRecord) {
  const BaseContainer* data = ProjectorData(object);
  if (!data || IsCustomProjector(data)) return;
  const Int32 projectorId = data->GetInt32(PROJECTOR_CATALOGUE_ID);
  if (projectorId < 1) return;
  const std::shared_ptr<const vellum_core::ProjectorDatabase> db = CurrentSnapshot();
  if (!db) return;
  const vellum_core::ProjectorRecord* row = db->FindProjector(projectorId);
  if (!row) return;

  modelRecord.valid = true;
  modelRecord.projectorId = projectorId;
  ApplyProjectorRow(*row, modelRecord);
  Int32 lensId = data->GetInt32(PROJECTOR_LENS_ID);
  const vellum_core::RelationRecord* relation = lensId > 0 ? db->FindRelation(projectorId, lensId) : nullptr;
  // Falls back to the projector's default relation when no lens is set or the set one has no
  // relation with this projector.
  if (!relation) relation = db->GetDefaultRelation(projectorId);
  if (relation) {
    ApplyRelationRange(*relation, modelRecord);
    modelRecord.imageCircle.insert(modelRecord.imageCircle.end(), relation->ImageCirclePoints.begin(), relation->ImageCirclePoints.end());
    // Resolutions are not floored here, so without both of them the aspect keeps its earlier value
    // instead of dividing by zero.
    if (row->MatrixH > 0 && row->MatrixV > 0) modelRecord.aspect = static_cast<Float>(row->MatrixV) / row->MatrixH;
    lensId = relation->IdLens;
    modelRecord.lensId = lensId;
  }
  // Passing false skips storing the frame mesh; its box and the flag that it exists are still set.
  ResolveFrame(object, *db, projectorId, lensId, modelRecord, false);
}

void ResolveFrame(const BaseObject* object, const vellum_core::ProjectorDatabase& db, Int32 projectorId, Int32 lensId,
                  ModelRecord& modelRecord, Bool copyMesh) {
  // Both flags are cleared first, so that any early return below reads as no catalogue frame, or
  // as a frame without a mesh.
  modelRecord.hasCatalogueFrame = false;
  modelRecord.hasFrameMesh = false;
  const BaseContainer* data = ProjectorData(object);
  if (!data) return;
  const Int32 choice = data->GetInt32(PROJECTOR_FRAME_CHOICE);  // part of ModelRecordFillKey
  if (choice <= 1000) return;
  const Int32 accessoryId = choice - 1000;
  // The accessory must be listed for this very projector, and must also have its own row and a
  // frame row; otherwise the choice has no effect.
  bool listed = false;
  for (const vellum_core::ProjectorAccessoryRecord* pa : db.GetProjectorAccessories(projectorId)) {
    if (pa->IdAccessory == accessoryId) listed = true;
  }
  const vellum_core::AccessoryRecord* accessory = db.FindAccessory(accessoryId);
  const vellum_core::AccessoryFrameRecord* frame = db.FindAccessoryFrame(accessoryId);
  if (!listed || !accessory || !frame) return;

  modelRecord.hasCatalogueFrame = true;
  modelRecord.frameAccessoryId = accessoryId;
  modelRecord.frameName = accessory->Label.empty() ? accessory->Ref : accessory->Label;
  modelRecord.frameTypeId = frame->IdFrameType;
  modelRecord.frameStackMaxTable = frame->StackMaxTableMount;
  modelRecord.frameStackMaxCeiling = frame->StackMaxCeilingMount;
  modelRecord.frameStackHeight = frame->StackHeight;
  modelRecord.frameWeight = accessory->Weight;
  // A conflict is a matter of projector, lens and accessory together, so without a lens it is 0.
  modelRecord.frameConflict = lensId > 0 ? db.GetAccessoryConflict(projectorId, lensId, accessoryId) : 0;
  modelRecord.frameMaterialId = vellum_core::DescribeAccessoryModel(db, *accessory).materialId;

  // From here on a return costs only the mesh: the frame's limits, weight and name are already
  // stored and stay in use.
  if (accessory->Model3DName.empty()) return;
  const vellum_core::Model3DGeometry* geometry = db.GetModel3DGeometry(accessory->Model3DName);
  if (!geometry || geometry->isProcedural || geometry->points.empty()) return;
  vellum_core::SceneMesh mesh;
  vellum_core::ConvertModel3DMesh(*geometry, mesh);
  Float x0, x1, y0, y1, z0, z1;
  if (BoundsOfPoints(mesh.points, x0, x1, y0, y1, z0, z1)) {
    // The box is stored in both kinds of fill, and is measured before the mesh may be moved away
    // below.
    modelRecord.frameBox = Vector(std::abs(x1 - x0), std::abs(y1 - y0), std::abs(z1 - z0));
  }
  if (!mesh.polygons.empty()) {
    modelRecord.hasFrameMesh = true;
    if (copyMesh) modelRecord.frameMesh = std::move(mesh);
  }
}

std::vector<MeshPart> BuildMeshParts(const vellum_core::ModelAssetInfo& assetDescription,
                                     const vellum_core::Model3DGeometry& geometry) {
  std::vector<MeshPart> parts;
  // Polygons are assigned by position, so there must be exactly one material entry per polygon;
  // otherwise the model gets no parts.
  if (!assetDescription.HasUsedSlot() || geometry.faceMaterials.size() != geometry.polygons.size()) return parts;
  for (const vellum_core::ModelAssetSlot& slot : assetDescription.slots) {
    if (!slot.used) continue;
    MeshPart part{slot.slotIndex, slot.offMaterialId, slot.onMaterialId, {}};
    // Collects the positions of this slot's polygons: materials 0, 1, 0 give slot 0 the polygons 0
    // and 2. Polygons whose slot is unused or not listed end up in no part.
    for (size_t i = 0; i < geometry.faceMaterials.size(); ++i) {
      if (geometry.faceMaterials[i] == slot.slotIndex) part.polygons.push_back(static_cast<Int32>(i));
    }
    if (!part.polygons.empty()) parts.push_back(std::move(part));
  }
  return parts;
}

Bool BoundsOfPoints(const std::vector<std::array<double, 3>>& points, Float& minX, Float& maxX, Float& minY,
                    Float& maxY, Float& minZ, Float& maxZ) {
  // Without points the outputs are not written, so callers must check the result before reading
  // them.
  if (points.empty()) return false;
  // Holds a minimum and maximum per axis, at 2a and 2a + 1. Starting from the first point instead
  // of zero keeps the origin out of the box.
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

// Gives the shift that brings the lens exit to the origin, from the best source at hand: a stored
// offset, then the front of the lens mesh, then an assumed lens length.
Vector ModelOriginOffset(const ModelRecord& modelRecord) {
  if (modelRecord.hasLensOffset) return modelRecord.lensOffset;
  if (modelRecord.useProceduralLens) return Vector();
  if (modelRecord.hasLensMesh) {
    // Without a box origin the lens looks along -Z: its exit is the centre of the mesh's front.
    Float x0, x1, y0, y1, z0, z1;
    if (!BoundsOfPoints(modelRecord.lensMesh.points, x0, x1, y0, y1, z0, z1)) return Vector();
    const Vector exit((x0 + x1) / 2, (y0 + y1) / 2, z0);
    // A single infinite or NaN coordinate would displace the whole model beyond use, so the shift
    // is dropped altogether.
    return std::isfinite(exit.x) && std::isfinite(exit.y) && std::isfinite(exit.z) ? -exit : Vector();
  }
  // With no lens model the exit is taken to lie one lens length along -Z, or 5 cm when no size is
  // known, which gives a shift of (0, 0, 5).
  const Float length = modelRecord.hasLensSize ? modelRecord.lensLength : 5;
  return Vector(0, 0, std::isfinite(length) ? length : 0);
}

}  // namespace cinema
