// The configuration panel's series list (gadget 1009) and model list (gadget 1006), drawn from the
// panel's ModelListData, and the filling of its brand combobox from the shared catalogue. A click
// on a series row posts action 1 with the row index, on a model row action 2 with its projector
// id. Main thread, inside the host's dialog callbacks.
#pragma once

#include "cinema/cinema.h"
#include "cinema/custom_gui.h"
#include "ui/panel/model_list_data.h"
#include "ui/panel/panel_list_area.h"

namespace cinema {

// Actions the two lists post ('psac'); the value ('psvl') is the series row index or the model's
// projector id.
enum : Int32 { kSeriesRowAction = 1, kModelRowAction = 2 };

// Empty-list messages of the model list.
inline constexpr const char* kNoModelInBrand = "No model in this brand.";
inline constexpr const char* kNoModelInGroup = "No model in this group.";

class SeriesListArea : public ConfigListArea {
 public:
  // 150/7 dw wide; header plus the series rows (capped by the screen and 16, at least 3) high.
  Bool GetMinSize(Int32& w, Int32& h) override;
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
};

class ModelListArea : public ConfigListArea {
 public:
  // 170/7 dw wide; header plus the visible models (capped by the screen and 16, at least 3) high.
  Bool GetMinSize(Int32& w, Int32& h) override;
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
};

// Adds one child per catalogue brand to combobox comboId (value = brand id, text = label), the
// brands ordered by SortBrandsByLabel. Adds nothing without a catalogue; does not empty the
// combobox first (callers create it fresh or free its children).
void FillBrandCombo(GeDialog& dialog, Int32 comboId);

}  // namespace cinema
