// Adding a catalogue projector: the automatic name from a snapshot and the inserted object. Relies on
// the projector's parameters, its protection tag, body materials and axis-centre handle.
#include "catalog/catalogue_projector.h"

#include <string>

#include "catalogue/catalogue_handle.h"
#include "catalogue/projector_database.h"
#include "projector/pivot_handles.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "scene/cache_lookups.h"
#include "scene/test_pattern_sync.h"
#include "search/display_names.h"

namespace cinema {

namespace {

constexpr Int32 kUndoTypeNewObject = 44;
// The largest signed 32-bit value: all 31 value bits set, the sign bit clear.
constexpr Int32 kAllSectionsMask = 2147483647;
constexpr Int32 kCatalogueChoiceFlag = 1010;

}  // namespace

String MakeProjectorObjectName(const vellum_core::ProjectorDatabase* snapshot, Int32 brandId, Int32 projectorId,
                               Int32 lensId) {
  if (!snapshot) return String("Projector");
  std::string text;
  // The separating space is added together with the label, so an unknown brand leaves no leading
  // blank.
  if (const auto* brand = snapshot->FindBrand(brandId)) {
    text += brand->Label;
    text += ' ';
  }
  const auto* model = snapshot->FindProjector(projectorId);
  text += model ? vellum_core::ProjectorDisplayName(*model) : std::string("Projector");
  if (lensId > 0) {
    if (const auto* lens = snapshot->FindLens(lensId)) {
      // The escapes are the UTF-8 bytes of an en dash. Brand "A", model "B" and lens "C" give "A B
      // – C".
      text += " \xE2\x80\x93 ";
      text += vellum_core::LensDisplayName(*lens);
    }
  }
  return String(text);
}

bool CreateCatalogueProjector(BaseDocument* document, const String& name, Int32 brandId, Int32 projectorId,
                              Int32 lensId, Float throwRatio) {
  if (!document) return false;
  BaseObject* object = BaseObject::Alloc(kProjectorId);
  if (!object) {
    MessageDialog(String(kProjectorNotCreatedText));
    return false;
  }
  object->SetName(name);
  // The name, tag and parameters are all set before insertion, so the one new-object undo step
  // below covers the finished projector.
  EnsureProtectionTag(object);

  BaseContainer* data = object->GetDataInstance();
  data->SetInt32(PROJECTOR_CUSTOM_MODE, 0);
  data->SetInt32(kCatalogueChoiceFlag, 1);
  data->SetInt32(PROJECTOR_BRAND_FILTER, brandId);
  data->SetInt32(PROJECTOR_CATALOGUE_ID, projectorId);
  // A lens id or throw ratio of zero or less is not written, which leaves whatever the new object
  // already holds under that key. A ratio of 1.5 is stored, 0 is skipped.
  if (lensId > 0) data->SetInt32(PROJECTOR_LENS_ID, lensId);
  if (throwRatio > 0) data->SetFloat(PROJECTOR_THROW_RATIO, throwRatio);
  data->SetInt32(PROJECTOR_VISIBILITY_MASK, kAllSectionsMask);
  // 1005 from the very string the name was set from, so both compare equal.
  data->SetString(PROJECTOR_AUTO_NAME, name);

  document->StartUndo();
  document->InsertObject(object, nullptr, nullptr);
  // A new-object undo is recorded after the insertion, unlike undo steps for changes, which come
  // before the change.
  document->AddUndo(kUndoTypeNewObject, object);
  document->EndUndo();

  RefreshProjectorMaterials(object);
  document->SetActiveObject(object, SELECTION_NEW);
  // Runs expressions and caches but no animation, so the projector has been evaluated before its
  // handle is activated.
  document->ExecutePasses(nullptr, false, true, true, 0);
  ActivateAxisCentreHandle(object);
  EventAdd(0);
  return true;
}

bool AddProjectorToScene(BaseDocument* document, Int32 brandId, Int32 projectorId, Int32 lensId, Float throwRatio) {
  if (!document) return false;
  // Declared outside the block so that the snapshot is released before the object is created and
  // the passes run. The name is built from a local string and does not depend on the snapshot.
  String name;
  {
    const auto snapshot = vellum_core::GetDatabase();
    name = MakeProjectorObjectName(snapshot.get(), brandId, projectorId, lensId);
  }
  return CreateCatalogueProjector(document, name, brandId, projectorId, lensId, throwRatio);
}

}  // namespace cinema
