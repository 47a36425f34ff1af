// Fuzz target: catalogue rows of one brand as records (name length byte, name, series length byte,
// series, ISO lumens and ANSI lumens as 8 raw bytes each) ordered, grouped and shortened as a
// rebuild does, and their lumens formatted for the card. Both orderings must be strict weak orders
// (sorted results check as sorted, no row before itself), every model must sit in the "All" row and
// in exactly one other row, and a shortened name of valid UTF-8 must be valid UTF-8 taken from
// whole characters of its label.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ui/panel/model_list_data.h"
#include "ui/panel/card_lines.h"

namespace {

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool Text(std::string& out) {
    if (at >= size) return false;
    const size_t wanted = data[at];
    ++at;
    const size_t length = std::min(wanted, size - at);
    out.assign(reinterpret_cast<const char*>(data + at), length);
    at += length;
    return true;
  }
  double Number() {
    double value = -1;
    if (size - at >= sizeof value) {
      std::memcpy(&value, data + at, sizeof value);
      at += sizeof value;
    } else {
      at = size;
    }
    return value;
  }
};

bool ValidUtf8(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cinema;
  Reader reader{data, size};
  ModelListData list;
  std::string name, series;
  while (list.models.size() < 256 && reader.Text(name) && reader.Text(series)) {
    const double iso = reader.Number();
    const double ansi = reader.Number();
    ModelListRow row;
    row.projectorId = static_cast<int32_t>(list.models.size()) + 1;
    row.name = name.empty() ? "Projector" : name;
    row.seriesLabel = series;
    row.lumenKey = ModelLumenKey(iso, ansi);
    list.models.push_back(row);
    // The card formats the same values whole, whatever they are (1e300 included).
    if (!ValidUtf8(FormatCardLumenPair(iso, ansi, " lm")) || !ValidUtf8(FormatCardValue(ansi, "%.1f"))) {
      __builtin_trap();
    }
    // A size reads N.C (empty) rather than "inf" or "nan".
    const std::string size = FormatCardSize(iso, ansi, iso);
    if (size.find_first_of("in") != std::string::npos) __builtin_trap();
  }

  std::sort(list.models.begin(), list.models.end(), CompareModelRows);
  for (size_t i = 0; i < list.models.size(); ++i) {
    if (CompareModelRows(list.models[i], list.models[i])) __builtin_trap();
    if (i > 0 && CompareModelRows(list.models[i], list.models[i - 1])) __builtin_trap();
  }

  list.BuildSeriesRows();
  for (size_t i = 0; i < list.seriesRows.size(); ++i) {
    if (CompareSeriesRows(list.seriesRows[i], list.seriesRows[i])) __builtin_trap();
    if (i > 1 && CompareSeriesRows(list.seriesRows[i], list.seriesRows[i - 1])) __builtin_trap();
  }
  if (!list.seriesRows.empty()) {
    if (list.firstSeries != 1 || list.seriesRows[0].modelIndices.size() != list.models.size()) __builtin_trap();
    std::vector<int> seen(list.models.size(), 0);
    for (size_t r = 1; r < list.seriesRows.size(); ++r) {
      for (int32_t index : list.seriesRows[r].modelIndices) ++seen[static_cast<size_t>(index)];
    }
    for (int count : seen) {
      if (count != 1) __builtin_trap();
    }
  }

  list.ShortenSeriesLabels();
  for (const SeriesListRow& row : list.seriesRows) {
    const size_t at = row.keyLabel.find(row.displayLabel);
    if (row.displayLabel.empty() || at == std::string::npos) __builtin_trap();
    if (ValidUtf8(row.keyLabel) && !ValidUtf8(row.displayLabel)) __builtin_trap();
  }

  if (!list.models.empty()) list.SelectModel(list.models[size % list.models.size()].projectorId);
  if (list.VisibleModels().size() > list.models.size()) __builtin_trap();
  return 0;
}
