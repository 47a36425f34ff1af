// The Test Pattern synchronisation of a projector's slide: source values, the layout migration and
// the writes made only where a value differs.
#include "scene/test_pattern_sync.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "core/projector_prefs.h"
#include "projector/projector_generator.h"
#include "projector/projector_names.h"
#include "projector/projector_params.h"
#include "projector/test_pattern_proxies.h"
#include "scene/slide_material.h"
#include "shader/test_pattern_ids.h"
#include "shader/testpattern_shader.h"

namespace cinema {

namespace {

// The first label's size in the older layout (the current layout sizes it by 1188).
constexpr Int32 kOldLabelSizeId = 1130;
// The older layout's label positions and sizes.
constexpr Float kOldLabelX = 0.08;
constexpr Float kOldLabelY = 0.04;
constexpr Float kOldLabelSize = 0.12;
constexpr Float kOldLineX = 0.96;
constexpr Float kOldLineY = 0.06;
constexpr Float kOldLineSize = 0.05;

// Tells an untouched old default from a user's value; the tolerance absorbs rounding, and a NaN
// matches nothing.
Bool Near(Float a, Float b) { return std::abs(a - b) < 1e-6; }

// What the card shows of a projector: resolution, pixel-shift factor, image ratio and the names.
struct PatternSource {
  // These defaults remain when the projector is not custom and has no valid model record.
  Int32 width = 1920;
  Int32 height = 1080;
  Int32 factor = 1;
  Int32 ratioH = 0;
  Int32 ratioV = 0;
  std::string modelName;
  std::string lensName;
};

// A custom projector takes its pixels from its own container, a catalogue one from its model
// record. Sizes are raised to at least 1 and ratios to at least 0, so later divisions by the
// stored height hold.
PatternSource ReadPatternSource(ProjectorGenerator* projector, BaseObject* object, const BaseContainer& data) {
  PatternSource source;
  if (IsCustomProjector(&data)) {
    source.width = std::max<Int32>(1, data.GetInt32(PROJECTOR_CUSTOM_PIXELS_H));
    source.height = std::max<Int32>(1, data.GetInt32(PROJECTOR_CUSTOM_PIXELS_V));
    // Leaves before the names are read, so a custom projector has empty model and lens labels,
    // factor 1 and ratio 0:0.
    return source;
  }
  const std::shared_ptr<const ModelRecord> model = projector ? projector->GetModelRecord(object) : nullptr;
  if (model && model->valid) {
    source.width = std::max<Int32>(1, model->resolutionH);
    source.height = std::max<Int32>(1, model->resolutionV);
    // Both the model's drive and the user's switch are needed for 2; a 1920 x 1080 model then
    // shows as 3840 x 2160.
    source.factor = model->quadPixelDrive && data.GetBool(PROJECTOR_USE_XPR) ? 2 : 1;
    source.ratioH = std::max<Int32>(0, model->nativeRatioH);
    source.ratioV = std::max<Int32>(0, model->nativeRatioV);
  }
  const CatalogueNames names = GetCatalogueNames(object);
  source.modelName = names.modelName;
  source.lensName = names.lensName;
  return source;
}

// Int32 products that stay inside the type: a resolution times the factor, at least 1.
Int32 ScaledResolution(Int32 pixels, Int32 factor) {
  // Multiplied in 64 bits so the product cannot wrap: 2000000000 times 2 is 4000000000, which the
  // clamp brings down to 2147483647.
  const Int64 value = static_cast<Int64>(pixels) * factor;
  return static_cast<Int32>(std::clamp<Int64>(value, 1, 0x7fffffff));
}

// Falls back only when the entry is absent; a stored 0 is returned as 0.
Float ReadFloat(const BaseContainer& bc, Int32 id, Float fallback) {
  return bc.GetData(id) ? bc.GetFloat(id) : fallback;
}

// Moves a card of the older layout (1190 at most 1) to the current one. Returns the old version.
Int32 MigrateLayout(BaseContainer& bc) {
  const Int32 oldVersion = bc.GetInt32(TESTPATTERN_LAYOUT_VERSION);
  if (oldVersion > 1) return oldVersion;
  const BaseContainer& defaults = EnsureTestPatternDefaults();
  // Moving either coordinate is enough to count as customised, and then both are kept.
  const Bool customised =
      !(Near(bc.GetFloat(TESTPATTERN_LABEL_X), kOldLabelX) && Near(bc.GetFloat(TESTPATTERN_LABEL_Y), kOldLabelY));
  // The old size entry shows that the first label was really stored in the older layout; without
  // it the label's position and height are left alone.
  if (bc.GetData(kOldLabelSizeId)) {
    if (!customised) {
      bc.SetFloat(TESTPATTERN_LABEL_X, defaults.GetFloat(TESTPATTERN_LABEL_X));
      bc.SetFloat(TESTPATTERN_LABEL_Y, defaults.GetFloat(TESTPATTERN_LABEL_Y));
    }
    const Float oldSize = bc.GetFloat(kOldLabelSizeId);
    if (!Near(oldSize, kOldLabelSize)) {
      const Float w = std::max<Float>(1, ReadFloat(bc, TESTPATTERN_WIDTH, 1920));
      const Float h = std::max<Float>(1, ReadFloat(bc, TESTPATTERN_HEIGHT, 1080));
      // Width over height turns a share of the width into a share of the height: an old size of
      // 0.2 on a 1920 x 1080 card gives 0.2 * 0.63 * 1.778, about 0.224. The result is capped at
      // the full height.
      bc.SetFloat(TESTPATTERN_LABEL_HEIGHT, std::min<Float>(1, oldSize * 0.63 * w / h));
    }
  }
  // All three must still be the old defaults; one changed value keeps the whole set as the user
  // left it.
  if (Near(bc.GetFloat(TESTPATTERN_LINE_X), kOldLineX) && Near(bc.GetFloat(TESTPATTERN_LINE_Y), kOldLineY) &&
      Near(bc.GetFloat(TESTPATTERN_LINE_SIZE), kOldLineSize)) {
    for (Int32 id : {TESTPATTERN_LINE_X, TESTPATTERN_LINE_Y, TESTPATTERN_LINE_SIZE}) bc.SetFloat(id, defaults.GetFloat(id));
  }
  // Written even when nothing was moved, so the next run returns early and cannot convert the size
  // twice.
  bc.SetInt32(TESTPATTERN_LAYOUT_VERSION, kTestPatternLayoutVersion);
  return oldVersion;
}

// Writes the value when the stored one differs (host data equality); true when it wrote.
Bool WriteIfDifferent(BaseContainer& bc, Int32 id, const GeData& value) {
  // A missing entry counts as different, so a value equal to the type's default is still stored
  // once.
  const GeData* current = bc.GetData(id);
  if (current && *current == value) return false;
  bc.SetData(id, value);
  return true;
}

// Walks the material's own shader list without descending into child shaders; a null material
// gives null.
BaseShader* FirstTestPattern(const BaseMaterial* material) {
  for (BaseShader* shader = material ? material->GetFirstShader() : nullptr; shader; shader = shader->GetNext()) {
    if (shader->IsInstanceOf(kTestPatternShaderId)) return shader;
  }
  return nullptr;
}

}  // namespace

// Brings the slide material, its name and its shaders up to date first, then migrates the card,
// then writes the projector's values. Migration has to precede the writes because it converts the
// label size with the width and height still stored in the card.
void ProjectorGenerator::SyncTestPattern(BaseObject* object, BaseDocument* document) {
  BaseContainer* data = object ? object->GetDataInstance() : nullptr;
  if (!data) return;
  if (!document) document = object->GetDocument();
  if (!document) return;
  // Materials and shaders change on the main thread only; elsewhere there is nothing to do.
  if (!GeIsMainThread()) return;
  const PatternSource source = ReadPatternSource(this, object, *data);

  BaseMaterial* material = GetOrCreateSlideMaterial(object, document);
  if (!material) return;
  const String name = SlideMaterialName(object);
  // Renames only on a difference, so repeated runs leave an up-to-date material's name untouched.
  if (!(material->GetName() == name)) material->SetName(name);
  SetupSlideShader(object, material);
  BaseShader* pattern = FirstTestPattern(material);
  BaseContainer* bc = pattern ? pattern->GetDataInstance() : nullptr;
  if (!bc) return;

  const Int32 oldVersion = MigrateLayout(*bc);
  // A migration alone must also trigger the update below, even if every value already matches.
  Bool changed = bc->GetInt32(TESTPATTERN_LAYOUT_VERSION) != oldVersion;

  const String objectName = object->GetName();
  const std::string nameBytes = objectName.ToUtf8();
  // Keeps the model from showing twice: an object named "X200 left" of model "X200" gets an empty
  // second label. The search is case-sensitive.
  const Bool nameHasModel = !source.modelName.empty() && nameBytes.find(source.modelName) != std::string::npos;
  const std::string secondLabel = nameHasModel ? std::string() : source.modelName;
  const GeData values[] = {
      GeData(objectName),
      GeData(String(secondLabel)),
      GeData(String(source.lensName)),
      GeData(ScaledResolution(source.width, source.factor)),
      GeData(ScaledResolution(source.height, source.factor)),
      GeData(source.ratioH),
      GeData(source.ratioV),
      GeData(source.factor),
      GeData(data->GetVector(PROJECTOR_COLOUR, Vector(1, 1, 1))),
      GeData(GetPrefPatternLogoFile()),
      GeData(GetPrefPatternLogoSize()),
      GeData(GetPrefPatternScale()),
  };
  // Entry i here receives entry i of `values`. The assertion below checks only that the counts
  // agree, so a new pair must go at the same place in both lists.
  const Int32 ids[] = {TESTPATTERN_LABEL_TEXT, TESTPATTERN_TITLE_TEXT, TESTPATTERN_LINE_TEXT, TESTPATTERN_WIDTH,
                       TESTPATTERN_HEIGHT,     TESTPATTERN_ASPECT_A,   TESTPATTERN_ASPECT_B,  TESTPATTERN_SCALE,
                       TESTPATTERN_BACKGROUND, TESTPATTERN_PICTURE_FILE, TESTPATTERN_PICTURE_WIDTH,
                       TESTPATTERN_LABEL_HEIGHT_FACTOR};
  static_assert(std::size(ids) == std::size(values));
  // The write stands left of the || on purpose: the other way round, the first change would
  // short-circuit and skip every later write.
  for (size_t i = 0; i < std::size(ids); ++i) changed = WriteIfDifferent(*bc, ids[i], values[i]) || changed;
  // Without this exit each call would refresh the material, even with nothing new to show.
  if (!changed) return;
  pattern->Message(MSG_UPDATE);
  material->Message(MSG_UPDATE);
  material->Update(true, true);
}

// Cheap check before the full synchronisation: it reads the linked material without creating one,
// and compares only layout version and name. A change of resolution or colour alone is not noticed
// here.
void SyncTestPatternLabel(BaseObject* object) {
  if (!object || !object->IsInstanceOf(kProjectorId) || !GeIsMainThread()) return;
  BaseDocument* document = object->GetDocument();
  const BaseContainer* data = object->GetDataInstance();
  ProjectorGenerator* projector = ProjectorGenerator::From(object);
  if (!document || !data || !projector) return;
  auto* material = static_cast<BaseMaterial*>(data->GetLink(PROJECTOR_SLIDE_MATERIAL, document, Mbase));
  BaseShader* pattern = FirstTestPattern(material);
  const BaseContainer* bc = pattern ? pattern->GetDataInstance() : nullptr;
  if (!bc) return;
  // The version test matches the one in MigrateLayout, so a card that still needs moving is never
  // skipped.
  if (bc->GetInt32(TESTPATTERN_LAYOUT_VERSION) > 1 && bc->GetString(TESTPATTERN_LABEL_TEXT) == object->GetName()) return;
  // With a null document the synchronisation takes the object's own.
  projector->SyncTestPattern(object, nullptr);
}

// Unlike SyncTestPatternLabel it does not test for staleness first, so a projector without a slide
// material can get one here.
void RefreshProjectorMaterials(BaseObject* object) {
  ProjectorGenerator* projector = object && object->IsInstanceOf(kProjectorId) ? ProjectorGenerator::From(object) : nullptr;
  if (!projector) return;
  projector->SyncTestPattern(object, nullptr);
  if (BaseDocument* document = object->GetDocument()) ProjectorGenerator::EnsureBodyMaterials(object, document);
}

}  // namespace cinema
