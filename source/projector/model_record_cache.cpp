// The projector's model-record cache: the key read from the projector and the catalogue file, the
// rebuild when it changed, the envelope refresh and the lens prefetch after a rebuild. The records
// themselves are shared: projectors of one model, lens, colour and frame on one catalogue snapshot
// hold one record (its meshes are the bulk of it) instead of a copy each.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <unordered_map>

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

// The records in use, by snapshot and fill key. An entry holds neither: the record lives while a
// projector holds it, and the snapshot's address counts only while that snapshot lives (a later
// snapshot may be allocated where a freed one lay).
class SharedModelRecords {
 public:
  // The record for `key` on `snapshot`: one that a projector still holds, else a new fill (made
  // outside the lock; when two threads fill the same key at once, the first one stored wins). With
  // `fresh` the fill is always made and replaces the shared one.
  std::shared_ptr<const ModelRecord> Get(const BaseObject* object, const ModelRecordFillKey& key,
                                         const std::shared_ptr<const vellum_core::ProjectorDatabase>& snapshot,
                                         bool fresh) {
    const Key full{snapshot.get(), key};
    if (!fresh) {
      if (std::shared_ptr<const ModelRecord> held = Find(full, snapshot)) return held;
    }
    auto filled = std::make_shared<ModelRecord>();
    FillSpecFromCatalogue(object, snapshot.get(), *filled);
    std::lock_guard lock(mutex_);
    Entry& entry = entries_[full];
    if (std::shared_ptr<const ModelRecord> held = entry.record.lock();
        !fresh && held && entry.snapshot.lock() == snapshot) {
      return held;
    }
    entry.snapshot = snapshot;
    entry.record = filled;
    SweepLocked();
    return filled;
  }

 private:
  struct Key {
    const vellum_core::ProjectorDatabase* snapshot;
    ModelRecordFillKey fill;
    bool operator==(const Key& other) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& key) const {
      uint64_t h = 0xcbf29ce484222325ULL;
      const auto mix = [&h](uint64_t v) { h = (h ^ v) * 0x100000001b3ULL; };
      mix(reinterpret_cast<uintptr_t>(key.snapshot));
      mix(static_cast<uint32_t>(key.fill.projectorId));
      mix(static_cast<uint32_t>(key.fill.lensId));
      mix(static_cast<uint32_t>(key.fill.frameChoice));
      for (Float c : {key.fill.colour.x, key.fill.colour.y, key.fill.colour.z}) {
        const Float v = c == 0 ? 0.0 : c;  // 0 and -0 are equal keys
        uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        mix(bits);
      }
      return static_cast<size_t>(h);
    }
  };
  struct Entry {
    std::weak_ptr<const vellum_core::ProjectorDatabase> snapshot;
    std::weak_ptr<const ModelRecord> record;
  };

  std::shared_ptr<const ModelRecord> Find(const Key& key,
                                          const std::shared_ptr<const vellum_core::ProjectorDatabase>& snapshot) {
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(key);
    if (found == entries_.end()) return nullptr;
    std::shared_ptr<const ModelRecord> held = found->second.record.lock();
    return held && found->second.snapshot.lock() == snapshot ? held : nullptr;
  }

  // Drops the entries nobody holds any more once the map has doubled since the last sweep, so the
  // map stays within twice the records in use.
  void SweepLocked() {
    if (entries_.size() < sweepAt_) return;
    for (auto it = entries_.begin(); it != entries_.end();) {
      it = it->second.record.expired() || it->second.snapshot.expired() ? entries_.erase(it) : std::next(it);
    }
    sweepAt_ = std::max<size_t>(kFirstSweep, 2 * entries_.size());
  }

  static constexpr size_t kFirstSweep = 64;
  std::mutex mutex_;
  std::unordered_map<Key, Entry, KeyHash> entries_;
  size_t sweepAt_ = kFirstSweep;
};

SharedModelRecords& SharedRecords() {
  static SharedModelRecords records;
  return records;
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
  cachedRecord = SharedRecords().Get(object, ReadModelRecordFillKey(*data), db, freshRecordWanted);
  freshRecordWanted = false;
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
