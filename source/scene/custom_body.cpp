// The custom casing: procedural body and lens from the generator's own parameters, shifted by minus
// the lens exit point, the casing material only once the casing has settled, the catalogue's lens
// and glass materials, an optional custom frame, then the shared body assembly.
#include "scene/custom_body.h"

#include <cmath>
#include <vector>

#include "catalogue/catalogue_handle.h"
#include "catalogue/model_asset_info.h"
#include "objects/frame.h"
#include "objects/plugin_materials.h"
#include "objects/procedural_casing_objects.h"
#include "objects/scene_meshes.h"
#include "projector/projector_params.h"
#include "projector/projector_state.h"
#include "projector/stacking_and_envelope.h"
#include "scene/catalogue_body.h"
#include "scene/projection_parts.h"
#include "scene/stack_units.h"

namespace cinema {
namespace {

// Turns the custom parameters in a generator's container into a root Null with casing, lens and
// optional frame. ReadCustomCasing replaces unusable numbers and derives the lens placement from
// them; the offset it returns is applied to casing, lens and frame alike, so they keep their
// positions relative to one another. BuildCustomBody reads that casing once, builds the parts from
// it and finally hands them with a ProjectionPartsContext to AssembleBody. A part that cannot be
// made stays null and the build goes on; only a missing container or root ends it.
constexpr Int32 kNullObjectId = 5140;
const Vector kWhite(1, 1, 1);

// The finite test comes first because infinity would pass the comparison with 0. A typed width of
// 0 or -5 gives the fallback 80.
Float PositiveOr(Float value, Float fallback) { return std::isfinite(value) && value > 0 ? value : fallback; }
// Zero and negative values pass, as a mount position or a rotation may well be either.
Float FiniteOr(Float value, Float fallback) { return std::isfinite(value) ? value : fallback; }

// Adds the body material first and the glass after it, because the glass tag is restricted to the
// "Glass" selection and has to lie over the unrestricted one. Without a database the lens keeps no
// material; a missing material leaves out just its own tag.
void AddLensMaterials(BaseObject* lens, BaseObject* generator, BaseDocument* document) {
  const std::shared_ptr<const vellum_core::ProjectorDatabase> database = vellum_core::GetDatabase();
  if (!database) return;
  const Int32 lensBody = vellum_core::FindLensBodyMaterial(*database);
  if (lensBody > 0) {
    if (BaseMaterial* material = GetOrCreateCatalogueMaterial(document, lensBody, false, kWhite)) {
      AddTextureTag(lens, material, String(), nullptr);
    }
  }
  const Int32 lensOn = vellum_core::FindLensOnMaterial(*database);
  BaseMaterial* glass = nullptr;
  // The off material also serves when the catalogue has no lit one. A projecting lens takes the
  // material linked to this generator first and the shared catalogue one as its substitute.
  if (lensOn < 1 || !IsProjectorProjecting(generator)) {
    glass = GetOrCreateCatalogueMaterial(document, vellum_core::FindLensOffMaterial(*database), false, kWhite);
  } else {
    glass = GetLensOnMaterial(generator, document);
    if (!glass) glass = GetOrCreateCatalogueMaterial(document, lensOn, false, kWhite);
  }
  if (!glass) return;
  // Finds the end of the tag list; `last` stays null when the lens has no tag yet.
  BaseTag* last = lens->GetFirstTag();
  while (last && last->GetNext()) last = last->GetNext();
  AddTextureTag(lens, glass, String("Glass"), last);
}

}  // namespace

CustomCasing ReadCustomCasing(const BaseContainer& data) {
  CustomCasing casing;
  vellum_core::ProceduralModel& model = casing.model;
  model.width = PositiveOr(data.GetFloat(PROJECTOR_CUSTOM_BODY_WIDTH), 80);
  model.height = PositiveOr(data.GetFloat(PROJECTOR_CUSTOM_BODY_HEIGHT), 40);
  model.depth = PositiveOr(data.GetFloat(PROJECTOR_CUSTOM_BODY_DEPTH), 110);
  model.mountX = FiniteOr(data.GetFloat(PROJECTOR_CUSTOM_MOUNT_X), 0);
  model.mountY = FiniteOr(data.GetFloat(PROJECTOR_CUSTOM_MOUNT_Y), 0);
  model.lensType = data.GetInt32(PROJECTOR_CUSTOM_LENS_TYPE);
  model.diameter = PositiveOr(data.GetFloat(PROJECTOR_CUSTOM_LENS_DIAMETER), 10);
  model.l1 = PositiveOr(data.GetFloat(PROJECTOR_CUSTOM_LENS_L1), 5);
  model.l2 = PositiveOr(data.GetFloat(PROJECTOR_CUSTOM_LENS_L2), 20);
  model.l3 = PositiveOr(data.GetFloat(PROJECTOR_CUSTOM_LENS_L3), 15);
  model.rotationDeg = FiniteOr(data.GetFloat(PROJECTOR_CUSTOM_LENS_ROTATION), 0);
  // Needs the complete model, so it follows the last field assignment.
  casing.placement = vellum_core::ComputeLensPlacement(model);
  const auto& exit = casing.placement.exitPoint;
  // An exit at (0, 5, -20) gives the offset (0, -5, 20), which brings the exit to the origin.
  casing.originOffset = -Vector(exit[0], exit[1], exit[2]);
  return casing;
}

BaseObject* BuildCustomBody(BaseObject* generator, Vector* lensDirection) {
  BaseContainer* data = generator ? generator->GetDataInstance() : nullptr;
  if (!data) return nullptr;
  BaseObject* root = BaseObject::Alloc(kNullObjectId);
  if (!root) return nullptr;
  root->SetName(String("BoxOrigin"));
  root->GetDataInstance()->SetInt32(1000, 14);
  root->GetDataInstance()->SetFloat(1001, 10.0);

  const CustomCasing casing = ReadCustomCasing(*data);
  const vellum_core::ProceduralModel& model = casing.model;
  const Vector& offset = casing.originOffset;
  // Written only once the root exists, so a caller that gets null keeps its own direction.
  if (lensDirection) {
    const auto& direction = casing.placement.exitDirection;
    *lensDirection = Vector(direction[0], direction[1], direction[2]);
  }
  BaseDocument* document = generator->GetDocument();
  // Lives until the function returns and so spans the casing, the lens and AssembleBody.
  const PluginMaterialLookupScope materialLookups(document);
  const Vector colour = data->GetVector(kProjectorColour, kWhite);

  BaseObject* body = CreateProceduralBodyObject(model, offset);
  if (body) {
    body->SetName(String("Body (Custom)"));
    body->InsertUnder(root);
    CasingKey current;
    current.width = model.width;
    current.height = model.height;
    current.depth = model.depth;
    // The key takes the mount from the placement, where it is clamped, so two mounts typed beyond
    // the same limit compare as equal.
    current.lensX = casing.placement.mountX;
    current.lensY = casing.placement.mountY;
    current.lensDiameter = model.diameter;
    current.branded = true;
    current.colour = colour;
    const CasingKey stored = GetCasingKey(data);
    // While the dimensions or the colour differ from the stored key, for example during an edit,
    // the casing shows a plain display colour and no material is requested for the passing values.
    BaseMaterial* material =
        document && SameCasing(stored, current) ? GetOrCreateCasingMaterial(document, stored) : nullptr;
    if (material) {
      AddTextureTag(body, material, String(), nullptr);
    } else {
      SetDisplayColour(body, colour);
    }
  } else {
    // The substitute cube uses the same model and offset, so lens and frame still fit it. If it
    // fails too, `body` goes on as null.
    body = CreateBodyCube(model, offset);
    if (body) {
      body->SetName(String("Body (Custom)"));
      body->InsertUnder(root);
    }
  }

  BaseObject* lens = CreateLensObject(model, casing.placement, offset);
  if (lens) {
    lens->InsertUnder(root);
    if (document) AddLensMaterials(lens, generator, document);
  }

  BaseObject* chassis = nullptr;
  const Int32 frameChoice = data->GetInt32(PROJECTOR_FRAME_CHOICE);
  // Choice 1 forces the frame, 0 leaves it to the switch, and another value such as 2 gives none
  // even with the switch on.
  if (frameChoice == 1 || (frameChoice == 0 && data->GetBool(PROJECTOR_CUSTOM_FRAME_ON))) {
    chassis = BaseObject::Alloc(kFrameObjectId);
    if (chassis) {
      chassis->SetName(String("Chassis (Custom)"));
      BaseContainer* frame = chassis->GetDataInstance();
      // Unset sizes follow the casing with 20 percent to spare: a casing of 80 x 40 x 110 gets a
      // frame of 96 x 48 x 132.
      frame->SetFloat(kFrameWidth, PositiveOr(data->GetFloat(PROJECTOR_CUSTOM_FRAME_WIDTH), model.width * 1.2));
      frame->SetFloat(kFrameHeight, PositiveOr(data->GetFloat(PROJECTOR_CUSTOM_FRAME_HEIGHT), model.height * 1.2));
      frame->SetFloat(kFrameDepth, PositiveOr(data->GetFloat(PROJECTOR_CUSTOM_FRAME_DEPTH), model.depth * 1.2));
      frame->SetFloat(kFrameThickness, PositiveOr(data->GetFloat(PROJECTOR_CUSTOM_FRAME_BAR), 3));
      // Half the depth along z, 55 for a depth of 110, plus the common offset; without the offset
      // the frame would not follow the casing when the lens moves.
      chassis->SetRelPos(Vector(0, 0, model.depth / 2) + offset);
      chassis->InsertUnder(root);
    }
  }

  ProjectionPartsContext context;
  context.projecting = IsProjectorProjecting(generator);
  context.activeLens = IsProjectorActive(generator);
  context.generator = generator;
  context.document = document;
  // The cast comes before the division to keep the fraction: 1080 / 1920 gives 0.5625 and not 0.
  context.aspect = static_cast<Float>(ReadCustomPixels(*data, PROJECTOR_CUSTOM_PIXELS_V)) /
                   ReadCustomPixels(*data, PROJECTOR_CUSTOM_PIXELS_H);
  context.throwRatio = PositiveOr(data->GetFloat(PROJECTOR_THROW_RATIO), 1);
  context.slideOnVolume = data->GetBool(PROJECTOR_SHOW_PICTURE, true);
  const vellum_core::StackInfo stack = ResolveStacking(generator, nullptr);
  std::vector<StackUnit> slots;
  const Float width = data->GetFloat(PROJECTOR_IMAGE_WIDTH);
  // The image width is kept at 0.001 or more, and the finite test catches a NaN, which would
  // otherwise reach the unit offsets.
  StackUnitOffsets(generator, nullptr, stack, std::isfinite(width) && width > 0.001 ? width : 0.001,
                   data->GetBool(PROJECTOR_STACK_FEASIBLE, true), slots);

  AssembleBody(root, body, lens, chassis, slots, context, AddCustomProjectionParts);
  return root;
}

}  // namespace cinema
