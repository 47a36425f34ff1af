// The data behind the configuration panel's series and model lists: one brand's catalogue models
// in lumen order, the series rows with their shortened names, and the selection. Reads the shared
// catalogue (catalogue/catalogue_handle.h) and nothing of the host, so it is tested directly.
// Catalogue values are outside data: a NaN lumen value counts as 0 so the orderings stay strict,
// and shortened names never cut a UTF-8 character. Main thread (the panel's).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/projector_database.h"

namespace cinema {

// One catalogue model of the chosen brand.
struct ModelListRow {
  int32_t projectorId = 0;  // IdProjector
  std::string name;         // Label, else Ref, else "Projector"
  std::string seriesLabel;  // the series' Label; empty without a known series
  double lumenKey = 0;      // ISO lumens when 0 or more, else ANSI raised to 0; NaN reads 0
};

// One row of the series list.
struct SeriesListRow {
  std::string keyLabel;      // series label, the model name for a model without series, or "All"
  std::string displayLabel;  // what the list shows (ShortenSeriesLabels)
  bool isSeries = false;     // the row stands for a catalogue series
  double maxLumenKey = 0;    // highest lumenKey of its models
  std::vector<int32_t> modelIndices;  // into models, in models order
};

// Higher lumen key first, then names in byte order (unsigned bytes, the shorter first).
bool CompareModelRows(const ModelListRow& a, const ModelListRow& b);
// Rows without series first, then higher maxLumenKey, then keyLabel in byte order.
bool CompareSeriesRows(const SeriesListRow& a, const SeriesListRow& b);
// The lumen key of a record: LumensNormalISO when 0 or more, else max(0, LumensNormalANSI); 0 for
// NaN.
double ModelLumenKey(double lumensIso, double lumensAnsi);

class ModelListData {
 public:
  std::vector<ModelListRow> models;
  std::vector<SeriesListRow> seriesRows;
  std::vector<int32_t> allModels;  // scratch 0 .. models - 1 for VisibleModels
  int32_t selectedSeries = 0;
  int32_t selectedModelId = 0;  // 0 = none
  uint8_t firstSeries = 0;      // 1 when seriesRows[0] is "All"

  // Refills everything for brandId from the shared catalogue (GetDatabase), selecting modelId.
  // Without a catalogue or with brandId <= 0 both lists are empty.
  void Rebuild(int32_t brandId, int32_t modelId);
  // The same from a given catalogue (null: no catalogue).
  void RebuildFrom(const vellum_core::ProjectorDatabase* database, int32_t brandId, int32_t modelId);
  // Groups models into series rows, sorted, with the "All" row in front when there are any.
  void BuildSeriesRows();
  // Sets every displayLabel, leaving out what all series labels share at the start and end.
  void ShortenSeriesLabels();
  // The model indices the model list shows, in display order.
  const std::vector<int32_t>& VisibleModels();
  // Number of rows that stand for a series (the series list's header count).
  int32_t SeriesCount() const;

  // selectedModelId = modelId, and selectedSeries = the first row from firstSeries on that holds
  // it (0 when none does).
  void SelectModel(int32_t modelId);
  // The first model of the first non-empty series row, or without series rows the first model;
  // 0 when the brand has none. What a brand change makes the working model.
  int32_t FirstModelId() const;
};

}  // namespace cinema
