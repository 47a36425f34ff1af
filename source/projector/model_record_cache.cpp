// The projector's model-record cache: the key read from the projector and the catalogue file, the
// rebuild when it changed, the envelope refresh and the lens prefetch after a rebuild.
#include <cmath>

#include "catalogue/catalogue_handle.h"
#include "catalogue/lens_prefetch.h"
#include "projector/datasheet_texts.h"
#include "projector/pass_snapshot.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"

namespace cinema {

namespace {

// The catalogue file's last write time as one number (seconds resolution); false when unreadable.
bool ReadWriteTime(const std::filesystem::path& path, Int64& out) {
  LocalFileTime t;
  if (!GeGetFileTime(Filename(path.string()), 0, &t)) return false;
  out = ((((Int64(t.year) * 100 + t.month) * 100 + t.day) * 100 + t.hour) * 100 + t.minute) * 100 + t.second;
  return true;
}

// The write time as ReadWriteTime gives it, read once per path in a pinned pass: the pass works
// on one snapshot, so a later write is picked up by the next pass.
bool PassWriteTime(const std::filesystem::path& path, Int64& out) {
  struct Read {
    uint64_t pass = 0;
    std::filesystem::path path;
    bool known = false;
    Int64 time = 0;
  };
  thread_local Read last;
  const uint64_t pass = CurrentPassNumber();
  if (pass == 0) return ReadWriteTime(path, out);
  if (last.pass != pass || last.path != path) {
    last.pass = pass;
    last.path = path;
    last.known = ReadWriteTime(path, last.time);
  }
  if (last.known) out = last.time;
  return last.known;
}

}  // namespace

ProjectorGenerator* ProjectorGenerator::From(BaseObject* object) {
  if (!object || !object->IsInstanceOf(kProjectorId)) return nullptr;
  return dynamic_cast<ProjectorGenerator*>(object->GetNodeData());
}

std::shared_ptr<const ModelRecord> ProjectorGenerator::GetModelRecord(BaseObject* object) {
  const BaseContainer* data = ProjectorData(object);
  if (!data) {
    cacheValid = false;
    return nullptr;
  }
  if (IsCustomProjector(data)) {
    cacheValid = false;
    UpdateCustomShiftEnvelope(object);
    return nullptr;
  }
  const Int32 projectorId = ReadInt32(*data, PROJECTOR_CATALOGUE_ID);
  const Int32 lensId = ReadInt32(*data, PROJECTOR_LENS_ID);
  const Vector colour = data->GetVector(PROJECTOR_COLOUR, Vector(1, 1, 1));
  const Int32 frameChoice = EffectiveFrameChoice(data);

  const std::shared_ptr<const vellum_core::ProjectorDatabase> db = CurrentSnapshot();
  if (!db) {
    cacheValid = false;
    return nullptr;
  }
  const std::filesystem::path path = vellum_core::GetDatabasePath();
  if (path.empty()) {
    cacheValid = false;
    return nullptr;
  }
  Int64 writeTime = 0;
  const bool writeTimeKnown = PassWriteTime(path, writeTime);

  const bool reuse = cacheValid && cachedRecord && rebuildRequested == 0 && cachedProjectorId == projectorId &&
                     cachedLensId == lensId && cachedPath == path && cachedColour == colour &&
                     cachedFrameChoice == frameChoice && (!writeTimeKnown || writeTime == cachedWriteTime);
  if (reuse) return cachedRecord;

  const Int32 previousProjectorId = cachedProjectorId;
  auto modelRecord = std::make_shared<ModelRecord>();
  FillSpecFromCatalogue(object, db.get(), *modelRecord);
  cachedRecord = std::move(modelRecord);
  cacheValid = true;
  rebuildRequested = 0;
  cachedProjectorId = projectorId;
  cachedLensId = lensId;
  cachedPath = path;
  cachedColour = colour;
  cachedFrameChoice = frameChoice;
  if (writeTimeKnown) cachedWriteTime = writeTime;
  UpdateShiftEnvelopeFromRecord();
  if (projectorId != previousProjectorId && cachedRecord->valid) {
    vellum_core::PrefetchProjectorAssets(projectorId, cachedRecord->lensId);
  }
  return cachedRecord;
}

}  // namespace cinema
