// The model record of a catalogue projector (`ModelRecord`): what the rest of the projector reads
// instead of the catalogue, filled from the shared catalogue snapshot, its geometry and the
// procedural casing. Filling runs on the caller's thread and takes no lock of its own.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "cinema/cinema.h"
#include "catalogue/model3d_geometry.h"
#include "catalogue/model_asset_info.h"
#include "catalogue/procedural_model.h"
#include "catalogue/projector_database.h"
#include "models/scene_mesh.h"

namespace cinema {

// The polygons of a catalogue mesh that use one material slot.
struct MeshPart {
  Int32 slotIndex = 0;
  Int32 offMaterialId = 0;  // the slot's material without light
  Int32 onMaterialId = 0;   // the slot's material when lit
  std::vector<Int32> polygons;  // ascending
};

// The resolved model record. Lengths in cm unless stated; meshes in scene space. Copies are deep.
struct ModelRecord {
  Bool valid = false;      // the catalogue projector was found and the record filled
  Bool lensValid = false;  // a relation of the projector with the chosen lens was found
  Int32 projectorId = 0;
  Int32 lensId = 0;
  Int32 projectorMaterialId = 0;
  Int32 lensMaterialId = 0;
  std::vector<MeshPart> bodyParts;
  std::vector<MeshPart> lensParts;
  Vector colour{1, 1, 1};
  Int32 resolutionH = 1920;
  Int32 resolutionV = 1080;
  Int32 nativeRatioH = 0;
  Int32 nativeRatioV = 0;
  Bool quadPixelDrive = false;
  Float bodyWidth = 80;
  Float bodyHeight = 40;
  Float bodyDepth = 110;
  Bool hasBodyCentre = false;
  Vector bodyCentre;
  Bool hasBodyBase = false;
  Vector bodyBase;  // centre x, bottom y, centre z: the point the body stands on
  Bool hasBodyMesh = false;
  vellum_core::SceneMesh bodyMesh;
  Float ratedLumens = 5000;
  Float lossWide = -1;  // percent; negative where the catalogue gives none
  Float lossTele = -1;
  Int32 stackMaxWNF = 0;
  Float stackHeightWNF = -1;  // metres
  Bool hasCatalogueFrame = false;
  Int32 frameAccessoryId = 0;
  std::string frameName;
  Int32 frameTypeId = 0;
  Int32 frameStackMaxTable = -1;
  Int32 frameStackMaxCeiling = -1;
  Float frameStackHeight = -1;  // metres
  Float frameWeight = -1;       // kilograms
  Int32 frameConflict = 0;      // 0 none, 1 shadow, 2 body
  Int32 frameMaterialId = 0;
  Bool hasFrameMesh = false;
  vellum_core::SceneMesh frameMesh;  // filled only when asked
  Vector frameBox;                   // width, height, depth of the frame mesh's bounding box
  Float weight = -1;
  Float powerNormal = -1;
  Float throwRatioMin = 0.8;
  Float throwRatioMax = 1.5;
  std::array<Float, 4> shiftLimits{-1, 1, -1, 1};  // horizontal min, max, vertical min, max
  std::string formulaLWSW;
  std::string formulaLTSW;
  std::string formulaLWL;
  std::string formulaLTL;
  Float lensCentreX = 0;
  Float lensCentreY = 0;
  Bool hasLensOffset = false;
  Vector lensOffset;  // moving the body by it brings the lens exit to the projector's origin
  Bool hasLensDirection = false;
  Vector lensDirection{0, 0, 1};
  Bool hasLensSize = false;
  Float lensDiameter = 10;
  Float lensLength = 5;
  Bool proceduralBody = false;
  Bool catalogueProceduralLens = false;
  Bool useProceduralLens = false;
  vellum_core::ProceduralModel procedural = DefaultSceneProceduralModel();
  vellum_core::LensPlacement lensPlacement;
  std::array<Float, 2> lensMeshOffset{0, 0};
  Float lensMeshFront = 0;
  Bool hasLensMesh = false;
  vellum_core::SceneMesh lensMesh;
  std::vector<std::array<double, 2>> imageCircle;  // image widths around the lens axis
  Float aspect = 0.5625;                           // image height / width

  // The procedural casing of a record that nothing has filled, in centimetres.
  static vellum_core::ProceduralModel DefaultSceneProceduralModel();
};

// Fills a default record completely from the shared catalogue; returns `valid`. The snapshot
// overload uses the given snapshot (may be null: nothing is filled).
Bool FillSpecFromCatalogue(const BaseObject* object, ModelRecord& modelRecord);
Bool FillSpecFromCatalogue(const BaseObject* object, const vellum_core::ProjectorDatabase* snapshot, ModelRecord& modelRecord);

// Everything a fill reads from the projector: with the snapshot it decides the whole record, so
// projectors with equal keys can share one filled record.
struct ModelRecordFillKey {
  Int32 projectorId = 0;   // 1002
  Int32 lensId = 0;        // 1003
  Int32 frameChoice = 0;   // 7030 as stored
  Vector colour{1, 1, 1};  // 4010
  bool operator==(const ModelRecordFillKey& other) const = default;
};
ModelRecordFillKey ReadModelRecordFillKey(const BaseContainer& data);

// Fills only what the stacking texts and the report need (limits, brightness, range, losses, image
// circle, frame without its mesh). Nothing in custom mode, without a catalogue or without the
// projector's row; the caller tests `valid`.
void FillSpecEssentials(const BaseObject* object, ModelRecord& modelRecord);

// Fills the frame fields from the frame choice 7030 (catalogue frames only); the frame mesh is
// stored only with `copyMesh`.
void ResolveFrame(const BaseObject* object, const vellum_core::ProjectorDatabase& snapshot, Int32 projectorId,
                  Int32 lensId, ModelRecord& modelRecord, Bool copyMesh);

// The material parts of a geometry: one per used slot of the description that owns polygons; empty
// unless some slot is used and the geometry has one face material per polygon.
std::vector<MeshPart> BuildMeshParts(const vellum_core::ModelAssetInfo& assetDescription,
                                     const vellum_core::Model3DGeometry& geometry);

// The offset every part of the catalogue body is built at, so that the lens exit lies on the
// projector's origin. The record's lens offset when it has one; otherwise the lens looks along -Z
// and the offset is minus its exit: the centre of the lens mesh's front (smallest z) for a lens mesh,
// or (0, 0, -lens length) for the straight Lens Generator that stands in for a missing lens mesh
// (it starts at the front face, z = 0).
Vector ModelOriginOffset(const ModelRecord& modelRecord);

// Bounding box of a point list; false, nothing written, for an empty list.
Bool BoundsOfPoints(const std::vector<std::array<double, 3>>& points, Float& minX, Float& maxX, Float& minY,
                    Float& maxY, Float& minZ, Float& maxZ);

}  // namespace cinema
