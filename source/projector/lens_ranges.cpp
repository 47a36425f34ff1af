// Throw-ratio ranges and lens candidates: the projector's parameters and record turned into the
// queries of the pure lens-range code.
#include "projector/lens_ranges.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include "catalogue/catalogue_handle.h"
#include "projector/datasheet_texts.h"
#include "projector/pass_snapshot.h"
#include "projector/projector_params.h"

namespace cinema {

namespace {

vellum_core::LensFormulaDriver FormulaDriver(const BaseContainer& data, Float widthCm, Int32 resolutionH,
                                             Int32 resolutionV) {
  vellum_core::LensFormulaDriver driver;
  driver.distanceMode = ReadInt32(data, PROJECTOR_INPUT_MODE) == 2;
  driver.widthCm = widthCm;
  driver.distanceCm = ReadFloat(data, PROJECTOR_THROW_DISTANCE);
  driver.resolutionH = resolutionH;
  driver.resolutionV = resolutionV;
  return driver;
}

// A projector's relations in candidate order with their formulas compiled, made once per snapshot
// and projector on this thread: the pass collects candidates at several widths every time it runs.
// The relations of another snapshot are dropped as soon as a new one is seen.
const std::vector<vellum_core::PreparedRelation>& PreparedRelationsOf(
    const std::shared_ptr<const vellum_core::ProjectorDatabase>& snapshot, Int32 projectorId) {
  struct Memo {
    std::weak_ptr<const vellum_core::ProjectorDatabase> snapshot;
    std::unordered_map<Int32, std::vector<vellum_core::PreparedRelation>> relations;
  };
  thread_local Memo memo;
  // Same owner as the live snapshot means the same snapshot, still alive: no lock needed.
  const bool same = !memo.snapshot.owner_before(snapshot) && !snapshot.owner_before(memo.snapshot);
  if (!same || memo.relations.size() >= 4096) {
    memo.snapshot = snapshot;
    memo.relations.clear();
  }
  const auto [it, added] = memo.relations.try_emplace(projectorId);
  if (added) it->second = vellum_core::PrepareRelations(snapshot->GetRelationsOfProjector(projectorId));
  return it->second;
}

// The candidate list as CollectLensCandidates makes it: the one remembered for this pass when there
// is one (read in place, valid until the pass remembers another), else `scratch` filled. Null where
// CollectLensCandidates returns false.
const std::vector<vellum_core::LensThrowRange>* CandidatesAt(const BaseObject* object, Float widthCm, Int32 resolutionH,
                                                             Int32 resolutionV,
                                                             std::vector<vellum_core::LensThrowRange>& scratch) {
  scratch.clear();
  const BaseContainer* data = ProjectorData(object);
  if (!data) return nullptr;
  const Int32 projectorId = ReadInt32(*data, PROJECTOR_CATALOGUE_ID);
  if (projectorId < 1) return nullptr;
  const std::shared_ptr<const vellum_core::ProjectorDatabase> db = CurrentSnapshot();
  if (!db) return nullptr;
  const vellum_core::LensFormulaDriver driver = FormulaDriver(*data, widthCm, resolutionH, resolutionV);
  const CandidateKey key{object, projectorId, widthCm, resolutionH, resolutionV, driver.distanceMode,
                         driver.distanceMode ? driver.distanceCm : 0};
  if (const std::vector<vellum_core::LensThrowRange>* remembered = FindPassCandidates(key)) return remembered;
  if (!vellum_core::CollectLensCandidates(PreparedRelationsOf(db, projectorId), projectorId, driver, scratch)) {
    return nullptr;
  }
  RememberPassCandidates(key, scratch);
  return &scratch;
}

}  // namespace

Bool CollectLensCandidates(const BaseObject* object, Float widthCm, Int32 resolutionH, Int32 resolutionV,
                           std::vector<vellum_core::LensThrowRange>& out) {
  const std::vector<vellum_core::LensThrowRange>* list = CandidatesAt(object, widthCm, resolutionH, resolutionV, out);
  if (list && list != &out) out = *list;
  return list != nullptr;
}

Bool ThrowRatioRangeAtWidth(const BaseObject* object, const ModelRecord* modelRecord, Float widthCm, Float& outMin, Float& outMax) {
  const BaseContainer* data = ProjectorData(object);
  if (!data) {
    outMin = outMax = 1;
    return false;
  }
  vellum_core::ThrowRangeQuery query;
  query.custom = IsCustomProjector(data);
  query.customMin = ReadFloat(*data, PROJECTOR_CUSTOM_THROW_MIN);
  query.customMax = ReadFloat(*data, PROJECTOR_CUSTOM_THROW_MAX);
  query.lensLocked = ReadBool(*data, PROJECTOR_LENS_LOCKED);
  query.useFormulas = ReadBool(*data, PROJECTOR_USE_LENS_FORMULAS);

  ModelRecord filled;
  const ModelRecord* record = nullptr;
  if (!query.custom) {
    if (modelRecord) {
      record = modelRecord;
    } else {
      FillSpecFromCatalogue(object, filled);
      record = &filled;
    }
  }
  std::vector<vellum_core::LensThrowRange> candidates;
  if (record && record->valid) {
    const Int32 h = std::max(record->resolutionH, 1);
    const Int32 v = std::max(record->resolutionV, 1);
    query.catalogueRecord = true;
    query.lensValid = record->lensValid;
    query.recordMin = record->throwRatioMin;
    query.recordMax = record->throwRatioMax;
    // The formulas are read only for a locked lens; an automatic one takes the candidates.
    if (query.lensLocked) query.formulas = {record->formulaLWSW, record->formulaLTSW, record->formulaLWL, record->formulaLTL};
    query.driver = FormulaDriver(*data, widthCm, h, v);
    if (!query.lensLocked) {
      const std::vector<vellum_core::LensThrowRange>* list = CandidatesAt(object, widthCm, h, v, candidates);
      query.candidates = list ? list : &candidates;
    }
  }
  return vellum_core::ThrowRatioRangeAtWidth(query, outMin, outMax);
}

}  // namespace cinema
