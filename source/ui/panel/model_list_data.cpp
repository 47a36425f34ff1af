// One brand's models and series rows for the configuration panel's lists: built from a catalogue
// snapshot, ordered by lumens and label bytes, series names shortened on whole UTF-8 characters.
#include "ui/panel/model_list_data.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "catalogue/catalogue_handle.h"
#include "projector/catalogue_cycles.h"

namespace cinema {

namespace {

// Turns one brand's catalogue records into a model array, brightest first, and a set of series
// rows that refer to it by index. RebuildFrom runs the steps in a fixed order: collect, sort,
// group, shorten the labels, then find the selected model's row. Sorting the models again after
// grouping would leave the indices pointing at the wrong models. The remaining methods answer from
// this state, together with the selected row and model, which the dialog also writes directly.
constexpr const char* kAllRowLabel = "All";
constexpr const char* kUnnamedModel = "Projector";

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool IsTrimmedByte(char c) { return c == ' ' || c == '-' || c == '_'; }

// The result is never empty, so a model can be drawn, sorted and used as a row key even when the
// catalogue names it nowhere.
std::string ModelName(const vellum_core::ProjectorRecord& record) {
  if (!record.Label.empty()) return record.Label;
  if (!record.Ref.empty()) return record.Ref;
  return kUnnamedModel;
}

}  // namespace

// An ISO figure of zero or more wins; a negative or NaN one falls back to ANSI. Because NaN never
// comes out, the comparisons below stay a valid ordering for std::sort.
double ModelLumenKey(double lumensIso, double lumensAnsi) {
  if (lumensIso >= 0) return lumensIso;
  return lumensAnsi > 0 ? lumensAnsi : 0.0;  // NaN fails both tests and reads 0
}

bool CompareModelRows(const ModelListRow& a, const ModelListRow& b) {
  if (a.lumenKey != b.lumenKey) return a.lumenKey > b.lumenKey;
  return LabelLess(a.name, b.name);
}

bool CompareSeriesRows(const SeriesListRow& a, const SeriesListRow& b) {
  // Models without a series come before the series whatever their brightness: a lone model at 2000
  // precedes a series that reaches 9000.
  if (a.isSeries != b.isSeries) return !a.isSeries;
  if (a.maxLumenKey != b.maxLumenKey) return a.maxLumenKey > b.maxLumenKey;
  return LabelLess(a.keyLabel, b.keyLabel);
}

void ModelListData::Rebuild(int32_t brandId, int32_t modelId) {
  const std::shared_ptr<const vellum_core::ProjectorDatabase> database = vellum_core::GetDatabase();
  RebuildFrom(database.get(), brandId, modelId);
}

void ModelListData::RebuildFrom(const vellum_core::ProjectorDatabase* database, int32_t brandId, int32_t modelId) {
  models.clear();
  seriesRows.clear();
  selectedSeries = 0;
  firstSeries = 0;
  selectedModelId = modelId;
  // Without a catalogue or a positive brand id the lists stay empty, yet selectedModelId keeps the
  // id passed in.
  if (database == nullptr || brandId <= 0) return;

  for (const vellum_core::ProjectorRecord& record : database->GetProjectors()) {
    if (record.IdBrand != brandId) continue;
    ModelListRow row;
    row.projectorId = record.IdProjector;
    row.name = ModelName(record);
    row.lumenKey = ModelLumenKey(record.LumensNormalISO, record.LumensNormalANSI);
    if (record.IdSerie > 0) {
      // A series id the catalogue does not know leaves the label empty, and the model is then
      // treated as having no series.
      if (const vellum_core::SeriesItem* series = database->FindSeries(record.IdSerie)) row.seriesLabel = series->Label;
    }
    models.push_back(std::move(row));
  }
  std::sort(models.begin(), models.end(), CompareModelRows);
  BuildSeriesRows();
  ShortenSeriesLabels();
  if (selectedModelId != 0) SelectModel(selectedModelId);
}

void ModelListData::BuildSeriesRows() {
  seriesRows.clear();
  firstSeries = 0;
  bool anySeries = false;
  for (size_t m = 0; m < models.size(); ++m) {
    const ModelListRow& model = models[m];
    SeriesListRow* row = nullptr;
    if (!model.seriesLabel.empty()) {
      anySeries = true;
      for (SeriesListRow& candidate : seriesRows) {
        // Grouping goes by label, not id, so two series with the same label share one row. A model
        // without a series gets a row of its own, even if another has the same name.
        if (candidate.isSeries && candidate.keyLabel == model.seriesLabel) {
          row = &candidate;
          break;
        }
      }
    }
    if (row == nullptr) {
      SeriesListRow fresh;
      fresh.isSeries = !model.seriesLabel.empty();
      fresh.keyLabel = fresh.isSeries ? model.seriesLabel : model.name;
      seriesRows.push_back(std::move(fresh));
      // Taken after push_back, which may move the vector's elements and invalidate earlier
      // pointers.
      row = &seriesRows.back();
    }
    // Models are visited brightest first, so each row's indices keep that order.
    row->modelIndices.push_back(static_cast<int32_t>(m));
    if (model.lumenKey > row->maxLumenKey) row->maxLumenKey = model.lumenKey;
  }
  // With no series at all, there would be one row per model, repeating the model list. With no
  // rows, VisibleModels returns every model.
  if (!anySeries) {
    seriesRows.clear();
    return;
  }
  std::sort(seriesRows.begin(), seriesRows.end(), CompareSeriesRows);
  // One series holding the whole brand offers nothing to filter. Five models in one series give no
  // rows; four in a series and one outside give "All", the lone model and the series.
  if (seriesRows.size() == 1 && seriesRows[0].modelIndices.size() == models.size()) {
    seriesRows.clear();
    return;
  }
  SeriesListRow all;
  all.keyLabel = kAllRowLabel;
  all.modelIndices.resize(models.size());
  std::iota(all.modelIndices.begin(), all.modelIndices.end(), 0);
  seriesRows.insert(seriesRows.begin(), std::move(all));
  // Makes SelectModel skip the "All" row, which contains every model and would match first each
  // time.
  firstSeries = 1;
}

// Cuts what all series labels share at both ends. "Pro A10 Series" and "Pro B25 Series" share 4
// bytes in front and 7 behind, leaving "A10" and "B25". Just displayLabel changes; keyLabel stays
// whole for sorting and grouping.
void ModelListData::ShortenSeriesLabels() {
  std::vector<SeriesListRow*> series;
  for (SeriesListRow& row : seriesRows) {
    row.displayLabel = row.keyLabel;
    if (row.isSeries) series.push_back(&row);
  }
  // A single label would share its whole length with itself.
  if (series.size() < 2) return;

  const std::string& first = series[0]->keyLabel;
  size_t prefix = first.size();
  size_t suffix = first.size();
  for (size_t i = 1; i < series.size(); ++i) {
    const std::string& label = series[i]->keyLabel;
    size_t p = 0;
    while (p < prefix && p < label.size() && label[p] == first[p]) ++p;
    prefix = p;
    size_t s = 0;
    while (s < suffix && s < label.size() && label[label.size() - 1 - s] == first[first.size() - 1 - s]) ++s;
    suffix = s;
  }
  // Both cuts must fall between whole characters in every label: a cut before a continuation
  // byte moves outwards until it no longer does.
  auto cutsCharacter = [&](size_t at, bool fromEnd) {
    // One label is enough to reject a cut. "é" and "è" share their first byte in UTF-8, but a cut
    // after it lands on a continuation byte, so the prefix drops to 0.
    for (const SeriesListRow* row : series) {
      const std::string& label = row->keyLabel;
      const size_t pos = fromEnd ? label.size() - at : at;
      if (pos < label.size() && IsContinuationByte(label[pos])) return true;
    }
    return false;
  };
  while (prefix > 0 && cutsCharacter(prefix, false)) --prefix;
  while (suffix > 0 && cutsCharacter(suffix, true)) --suffix;

  if (prefix == 0 && suffix == 0) return;
  for (const SeriesListRow* row : series) {
    // Shared ends can overlap in a short label: "Pro A" and "Pro A A" share 5 bytes in front and 2
    // behind, but the first has only 5. All labels then stay whole, so that the list does not mix
    // short and full names.
    if (row->keyLabel.size() < prefix + suffix + 1) return;
  }
  for (SeriesListRow* row : series) {
    size_t begin = prefix;
    size_t end = row->keyLabel.size() - suffix;
    while (begin < end && IsTrimmedByte(row->keyLabel[begin])) ++begin;
    while (end > begin && IsTrimmedByte(row->keyLabel[end - 1])) --end;
    // If trimming leaves nothing, the full label set above remains.
    if (end > begin) row->displayLabel = row->keyLabel.substr(begin, end - begin);
  }
}

// The reference points into a row or into allModels, so it holds until the next rebuild. A
// selection outside the rows, or no rows, gives every model.
const std::vector<int32_t>& ModelListData::VisibleModels() {
  if (!seriesRows.empty() && selectedSeries >= 0 && static_cast<size_t>(selectedSeries) < seriesRows.size()) {
    return seriesRows[static_cast<size_t>(selectedSeries)].modelIndices;
  }
  allModels.resize(models.size());
  std::iota(allModels.begin(), allModels.end(), 0);
  return allModels;
}

int32_t ModelListData::SeriesCount() const {
  return static_cast<int32_t>(
      std::count_if(seriesRows.begin(), seriesRows.end(), [](const SeriesListRow& row) { return row.isSeries; }));
}

void ModelListData::SelectModel(int32_t modelId) {
  selectedModelId = modelId;
  // Row 0 is the fallback for id 0 and for a model the brand does not contain.
  selectedSeries = 0;
  if (modelId == 0) return;
  for (size_t i = firstSeries; i < seriesRows.size(); ++i) {
    for (int32_t index : seriesRows[i].modelIndices) {
      if (models[static_cast<size_t>(index)].projectorId == modelId) {
        selectedSeries = static_cast<int32_t>(i);
        return;
      }
    }
  }
}

int32_t ModelListData::FirstModelId() const {
  for (const SeriesListRow& row : seriesRows) {
    // With rows present the first is "All", whose first index is 0, so both paths lead to the
    // brightest model; 0 means the brand has none.
    if (!row.modelIndices.empty()) return models[static_cast<size_t>(row.modelIndices.front())].projectorId;
  }
  return models.empty() ? 0 : models.front().projectorId;
}

}  // namespace cinema
