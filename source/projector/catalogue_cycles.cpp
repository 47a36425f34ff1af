// Building and ordering the catalogue choice lists of the projector's description.
#include "projector/catalogue_cycles.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "projector/lens_ranges.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"

namespace cinema {

namespace {

// Turns database records into the choice lists shown by the projector's parameters.
// FillCatalogueChoiceCycles drives it: for each list parameter present in the description, entries
// are collected, sorted, packed into a container and written as its cycle. Brand and model lists
// come from a locked cache shared by all projectors, while lens and frame lists are rebuilt on
// each call because they depend on the projector's own settings. Frame ids are shifted by this
// offset to stay clear of the fixed entries 0 and 1: accessory 25 becomes 1025.
constexpr Int32 kFrameIdOffset = 1000;

// The fallback keeps a record with neither text from showing up as a blank entry.
std::string LabelOrRef(const std::string& label, const std::string& ref, const char* fallback) {
  if (!label.empty()) return label;
  if (!ref.empty()) return ref;
  return fallback;
}

void WriteCycle(Description* description, Int32 id, const GeData& cycle) {
  if (BaseContainer* settings = description->GetParameterI(DescID(id))) settings->SetData(DESC_CYCLE, cycle);
}

// The brand list and the model lists of one snapshot, made once: they depend on nothing else, and
// the Attribute Manager asks for the description on every redraw. A new snapshot drops them.
class SnapshotCycles {
 public:
  // The lock is held while the list is built, so a second thread waits and reuses the result. The
  // list is returned by value because a later Refresh may drop the stored one.
  GeData Brands(const std::shared_ptr<const vellum_core::ProjectorDatabase>& db) {
    std::lock_guard lock(mutex_);
    Refresh(db);
    if (!brands_) brands_ = CycleData(BuildBrandCycle(*db));
    return *brands_;
  }
  GeData Models(const std::shared_ptr<const vellum_core::ProjectorDatabase>& db, Int32 brandId) {
    // Folding the ids below 1 together lets -1 and 0 share one cached list.
    if (brandId < 1) brandId = 0;  // every model
    std::lock_guard lock(mutex_);
    Refresh(db);
    // The list is built only when the key was newly added; otherwise the stored one is returned.
    const auto [it, added] = models_.try_emplace(brandId);
    if (added) it->second = CycleData(BuildModelCycle(*db, brandId));
    return it->second;
  }

 private:
  void Refresh(const std::shared_ptr<const vellum_core::ProjectorDatabase>& db) {
    // An expired snapshot locks to null and so differs from a live database, even one placed at
    // the same address. For the same reason db must not be null: it would match an expired
    // snapshot and skip the reset.
    if (snapshot_.lock() == db) return;
    snapshot_ = db;
    brands_.reset();
    models_.clear();
  }

  std::mutex mutex_;
  // Held weakly so that the cache does not keep a replaced database alive.
  std::weak_ptr<const vellum_core::ProjectorDatabase> snapshot_;
  std::optional<GeData> brands_;
  std::unordered_map<Int32, GeData> models_;
};

SnapshotCycles& SharedCycles() {
  static SnapshotCycles cycles;
  return cycles;
}

}  // namespace

// The order of the entries becomes the order of the choices, so sorting has to happen before this
// call. A repeated id overwrites the earlier label.
GeData CycleData(const std::vector<CycleEntry>& entries) {
  BaseContainer cycle;
  for (const CycleEntry& entry : entries) cycle.SetString(entry.id, String(entry.label));
  return GeData(cycle);
}

// Byte order, independent of the locale: "Zeta" comes before "alpha", since capitals have lower
// codes. When one label begins the other, the shorter leads, as "X1" before "X10".
Bool LabelLess(const std::string& a, const std::string& b) {
  const size_t common = std::min(a.size(), b.size());
  const int order = std::memcmp(a.data(), b.data(), common);  // memcmp compares unsigned bytes
  if (order != 0) return order < 0;
  return a.size() < b.size();
}

void SortBrandsByLabel(std::vector<const vellum_core::LookupItem*>& brands) {
  std::sort(brands.begin(), brands.end(), [](const vellum_core::LookupItem* a, const vellum_core::LookupItem* b) {
    if (LabelLess(a->Label, b->Label)) return true;
    if (LabelLess(b->Label, a->Label)) return false;
    // std::sort does not keep equal elements in order, so the id settles equal labels and the list
    // looks the same on each build.
    return a->id < b->id;
  });
}

void SortCycleEntriesByLabel(std::vector<CycleEntry>& entries) {
  std::sort(entries.begin(), entries.end(), [](const CycleEntry& a, const CycleEntry& b) {
    if (LabelLess(a.label, b.label)) return true;
    if (LabelLess(b.label, a.label)) return false;
    return a.id < b.id;
  });
}

void SortLensCycleEntries(std::vector<LensCycleEntry>& entries) {
  std::sort(entries.begin(), entries.end(), [](const LensCycleEntry& a, const LensCycleEntry& b) {
    const vellum_core::RelationRecord& ra = *a.relation;
    const vellum_core::RelationRecord& rb = *b.relation;
    if (ra.PriorityLensesRange != rb.PriorityLensesRange) return ra.PriorityLensesRange < rb.PriorityLensesRange;
    const bool aRanged = ra.CommercialRatioMin > 0;
    const bool bRanged = rb.CommercialRatioMin > 0;
    if (aRanged != bRanged) return aRanged;
    // Past the check above both lenses are ranged or both are not, so testing one is enough.
    if (aRanged) {
      if (ra.CommercialRatioMin != rb.CommercialRatioMin) return ra.CommercialRatioMin < rb.CommercialRatioMin;
      if (ra.CommercialRatioMax != rb.CommercialRatioMax) return ra.CommercialRatioMax < rb.CommercialRatioMax;
    }
    if (LabelLess(a.label, b.label)) return true;
    if (LabelLess(b.label, a.label)) return false;
    return a.id < b.id;
  });
}

// A real range is strict at both ends, while a single value gets 2 percent of tolerance: a fixed
// 1.5 accepts 1.52 (1.3 percent off) and rejects 1.54 (2.7 percent). Equal or reversed limits
// count as the single value min. Without limits nothing is rejected.
Bool LensRangeRejects(Float min, Float max, Float t) {
  if (min > 0 && max > 0 && max - min > 1e-9) return t < min || t > max;
  if (min > 0) return std::abs(t - min) / min > 0.02;
  if (max > 0) return std::abs(t - max) / max > 0.02;
  return false;
}

std::vector<CycleEntry> BuildBrandCycle(const vellum_core::ProjectorDatabase& db) {
  std::vector<const vellum_core::LookupItem*> brands;
  for (const vellum_core::LookupItem& brand : db.GetBrands()) brands.push_back(&brand);
  SortBrandsByLabel(brands);
  std::vector<CycleEntry> entries;
  for (const vellum_core::LookupItem* brand : brands) entries.push_back({brand->id, brand->Label});
  return entries;
}

std::vector<CycleEntry> BuildModelCycle(const vellum_core::ProjectorDatabase& db, Int32 brandId) {
  std::vector<CycleEntry> entries;
  for (const vellum_core::ProjectorRecord& p : db.GetProjectors()) {
    if (brandId >= 1 && p.IdBrand != brandId) continue;
    entries.push_back({p.IdProjector, LabelOrRef(p.Label, p.Ref, "Projector")});
  }
  SortCycleEntriesByLabel(entries);
  return entries;
}

std::vector<CycleEntry> BuildLensCycle(const vellum_core::ProjectorDatabase& db, Int32 modelId, Int32 currentLens,
                                       Bool filterOn, Float throwRatio,
                                       const std::vector<vellum_core::LensThrowRange>& ranges) {
  std::vector<CycleEntry> entries{{0, "(auto)"}};
  if (modelId < 1) return entries;
  std::vector<LensCycleEntry> lenses;
  for (const vellum_core::RelationRecord* relation : db.GetRelationsOfProjector(modelId)) {
    const vellum_core::LensRecord* lens = db.FindLens(relation->IdLens);
    // A relation whose lens is not in the database has no label to show and is left out.
    if (!lens) continue;
    lenses.push_back({relation->IdLens, LabelOrRef(lens->Label, lens->Ref, "Lens"), relation});
  }
  SortLensCycleEntries(lenses);
  std::unordered_map<Int32, const vellum_core::LensThrowRange*> byLens;
  // emplace keeps the first range when a lens occurs twice.
  for (const vellum_core::LensThrowRange& range : ranges) byLens.emplace(range.lensId, &range);
  for (const LensCycleEntry& lens : lenses) {
    // The current lens is exempt from the filter; otherwise the stored value could have no
    // matching entry in the list.
    if (filterOn && lens.id != currentLens) {
      auto found = byLens.find(lens.id);
      // A lens without a known range stays listed, so an empty range list filters nothing.
      if (found != byLens.end() && LensRangeRejects(found->second->throwRatioMin, found->second->throwRatioMax, throwRatio)) {
        continue;
      }
    }
    entries.push_back({lens.id, lens.label});
  }
  return entries;
}

std::vector<CycleEntry> BuildFrameCycle(const vellum_core::ProjectorDatabase& db, Int32 modelId, Int32 lensId) {
  std::vector<CycleEntry> entries{{0, "No frame"}, {1, "Custom frame"}};
  if (modelId < 1) return entries;
  std::vector<CycleEntry> frames;
  for (const vellum_core::ProjectorAccessoryRecord* row : db.GetProjectorAccessories(modelId)) {
    if (!row) continue;
    const vellum_core::AccessoryRecord* accessory = db.FindAccessory(row->IdAccessory);
    const vellum_core::AccessoryFrameRecord* frame = db.FindAccessoryFrame(row->IdAccessory);
    // Accessories without a frame record are not frames and are skipped.
    if (!accessory || !frame) continue;
    if (accessory->IdAccessory > INT_MAX - kFrameIdOffset) continue;  // its entry id would overflow
    std::string label = LabelOrRef(accessory->Label, accessory->Ref, "Frame");
    const vellum_core::LookupItem* type = db.FindFrameType(frame->IdFrameType);
    if (type && !type->Label.empty()) label += " (" + type->Label + ")";
    // A conflict only adds a note to the label; the frame can still be chosen.
    if (lensId > 0) {
      const int32_t conflict = db.GetAccessoryConflict(modelId, lensId, accessory->IdAccessory);
      if (conflict == 1) label += " -- shadowed by the lens";
      if (conflict == 2) label += " -- collides with the lens";
    }
    frames.push_back({accessory->IdAccessory + kFrameIdOffset, std::move(label)});
  }
  // Only the catalogue frames are sorted, which keeps the two fixed entries at the top.
  SortCycleEntriesByLabel(frames);
  entries.insert(entries.end(), frames.begin(), frames.end());
  return entries;
}

void FillCatalogueChoiceCycles(ProjectorGenerator& generator, BaseObject* object, const BaseContainer& data,
                               Description* description, const std::shared_ptr<const vellum_core::ProjectorDatabase>& db) {
  if (!description || !db) return;
  const Int32 modelId = data.GetInt32(PROJECTOR_CATALOGUE_ID);
  // The parameter is looked up before the list is made, so one absent from the description costs
  // no list building.
  if (description->GetParameterI(DescID(PROJECTOR_BRAND_FILTER))) {
    WriteCycle(description, PROJECTOR_BRAND_FILTER, SharedCycles().Brands(db));
  }
  if (description->GetParameterI(DescID(PROJECTOR_CATALOGUE_ID))) {
    WriteCycle(description, PROJECTOR_CATALOGUE_ID, SharedCycles().Models(db, data.GetInt32(PROJECTOR_BRAND_FILTER)));
  }
  if (description->GetParameterI(DescID(PROJECTOR_LENS_ID))) {
    Bool filterOn = false;
    Float throwRatio = 0;
    std::vector<vellum_core::LensThrowRange> ranges;
    if (modelId >= 1) {
      throwRatio = data.GetFloat(PROJECTOR_THROW_RATIO);
      const std::shared_ptr<const ModelRecord> modelData = generator.GetModelRecord(object);
      const Int32 h = modelData && modelData->valid ? std::max(1, modelData->resolutionH) : 1920;
      const Int32 v = modelData && modelData->valid ? std::max(1, modelData->resolutionV) : 1080;
      // Filtering needs an automatic lens and a usable ratio; with a locked lens the full list is
      // offered.
      filterOn = !data.GetBool(PROJECTOR_LENS_LOCKED) && throwRatio > 0.001;
      if (filterOn && !CollectLensCandidates(object, std::max(data.GetFloat(PROJECTOR_IMAGE_WIDTH), 0.001), h, v, ranges)) {
        // Ranges from a failed collection are thrown away, which leaves the list unfiltered rather
        // than filtered by partial data.
        ranges.clear();
      }
    }
    WriteCycle(description, PROJECTOR_LENS_ID,
               CycleData(BuildLensCycle(*db, modelId, data.GetInt32(PROJECTOR_LENS_ID), filterOn, throwRatio, ranges)));
  }
  if (description->GetParameterI(DescID(PROJECTOR_FRAME_CHOICE))) {
    const std::shared_ptr<const ModelRecord> cached = generator.CachedModelRecord();
    // The resolved record is preferred because the stored id can be 0 for the automatic choice,
    // and BuildFrameCycle adds no conflict notes for lens 0.
    const Int32 lensId = cached && cached->valid ? cached->lensId : data.GetInt32(PROJECTOR_LENS_ID);
    WriteCycle(description, PROJECTOR_FRAME_CHOICE, CycleData(BuildFrameCycle(*db, modelId, lensId)));
  }
}

}  // namespace cinema
