// The choice lists (cycles) of the projector's four catalogue parameters, built from the shared
// catalogue snapshot for a description request: brands, the chosen brand's models, the lenses
// the model accepts (filtered by the throw ratio for an automatic lens) and the model's frames.
// The orders are plain functions over plain entries; equal labels are ordered by id so every
// request gives the same list.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cinema/cinema.h"
#include "catalogue/projector_database.h"
#include "optics/lens_candidates.h"

namespace cinema {

class ProjectorGenerator;

// One entry of the model or frame list.
struct CycleEntry {
  Int32 id = 0;
  std::string label;  // UTF-8
};

// One entry of the lens list, with the relation it is sorted by.
struct LensCycleEntry {
  Int32 id = 0;
  std::string label;
  const vellum_core::RelationRecord* relation = nullptr;
};

// Byte order of labels: unsigned bytes over the common length, then the shorter first.
Bool LabelLess(const std::string& a, const std::string& b);
// Brands by label ascending (equal labels by id).
void SortBrandsByLabel(std::vector<const vellum_core::LookupItem*>& brands);
// Entries by label ascending (equal labels by id).
void SortCycleEntriesByLabel(std::vector<CycleEntry>& entries);
// Lenses by priority, then lenses with a commercial range first, by minimum then maximum, then by
// label (equal labels by id).
void SortLensCycleEntries(std::vector<LensCycleEntry>& entries);
// Whether a lens range (min, max) at the current width cannot make throw ratio t (zoom: outside
// the range; fixed: more than 2 % away; neither bound known: never).
Bool LensRangeRejects(Float min, Float max, Float t);

// The four lists in the order they are shown (fixed entries included).
std::vector<CycleEntry> BuildBrandCycle(const vellum_core::ProjectorDatabase& db);
std::vector<CycleEntry> BuildModelCycle(const vellum_core::ProjectorDatabase& db, Int32 brandId);
// `ranges` holds the candidates' ranges at the current width (empty: nothing filtered); the
// filter applies only when `filterOn`, and never to `currentLens`.
std::vector<CycleEntry> BuildLensCycle(const vellum_core::ProjectorDatabase& db, Int32 modelId, Int32 currentLens,
                                       Bool filterOn, Float throwRatio,
                                       const std::vector<vellum_core::LensThrowRange>& ranges);
// Frames of the model with their type and their conflict with lens `lensId` (none when 0 or below);
// an accessory whose id + 1000 would not fit an Int32 is left out.
std::vector<CycleEntry> BuildFrameCycle(const vellum_core::ProjectorDatabase& db, Int32 modelId, Int32 lensId);

// The cycle container of a list (id -> label, in the list's order), held in a GeData so that every
// description it goes into shares it. Costs about one step per entry (the host's container appends
// a new key without scanning the others).
GeData CycleData(const std::vector<CycleEntry>& entries);

// Writes the four cycles (brand, model, lens, frame) into the description, each only when the
// description holds that parameter. The brand and model lists are made once per snapshot (and
// brand filter) and shared by every description they go into. Any thread; reads the projector's
// cached model. Nothing without a description or a snapshot.
void FillCatalogueChoiceCycles(ProjectorGenerator& generator, BaseObject* object, const BaseContainer& data,
                               Description* description, const std::shared_ptr<const vellum_core::ProjectorDatabase>& db);

}  // namespace cinema
