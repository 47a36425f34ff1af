// The three Attribute-Manager gadgets: custom data types the projector fills and the custom GUIs
// that show them, registered as pairs.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

class iCustomGui;

enum : Int32 {
  CUSTOMDATATYPE_INFOSHEET = 1070179,
  CUSTOMGUI_INFOSHEET = 1070180,
  CUSTOMDATATYPE_CALCBLOCK = 1069936,
  CUSTOMGUI_CALCBLOCK = 1070178,
  CUSTOMDATATYPE_TRSCALE = 1070177,
  CUSTOMGUI_TRSCALE = 1070175,
};

// Which catalogue entries the info sheet describes.
struct InfoSheetData : CustomDataType {
  Int32 projectorId = 0;
  Int32 lensId = 0;
  Int32 frameKey = 0;  // -1 custom frame, 0 none, above 0 a catalogue frame's IdAccessory
};

// The projector's throw values and the Calculation Block's targets.
struct CalcBlockData : CustomDataType {
  Int32 drivingMode = 1;
  Float64 width = 0;
  Float64 distanceInLensRange = 0;
  Float64 pixelSize = 0;
  Float64 illuminance = 0;
  Float64 targetWidth = 0;
  Float64 targetPixelSize = 0;
  Float64 targetIlluminance = 0;
  Float64 distance = 0;
};

struct LensBar {
  Float64 trMin = 0;
  Float64 trMax = 0;
  Float64 red = 1, green = 1, blue = 1;
  Int32 current = 0;
};

inline constexpr Int32 kMaxLensBars = 24;
inline constexpr Int32 kLensLabelBytes = 64;

// The throw-ratio scale: the value, the ruler's range, lens bars and the lens label.
struct ThrowRatioScaleData : CustomDataType {
  Float64 value = 1.0;
  Float64 scaleMin = 0.5;
  Float64 scaleMax = 2.0;
  Int32 editable = 0;
  Int32 barCount = 0;
  LensBar bars[kMaxLensBars];
  char label[kLensLabelBytes] = {};
};

// Each GUI's maker, defined beside its GUI: a new GUI for a description element's settings, owned
// by the host, which frees it through the plugin. `plugin` is the GUI plugin class that made it.
iCustomGui* NewInfoSheetGui(const BaseContainer& settings, CustomGuiData* plugin);
iCustomGui* NewCalcBlockGui(const BaseContainer& settings, CustomGuiData* plugin);
iCustomGui* NewThrowRatioScaleGui(const BaseContainer& settings, CustomGuiData* plugin);

// Scene-file form of the three types. Write: false unless every value was written; read with the
// file's level: false unless every value it reads was read (fields not read keep their values).
// Null data or stream: false.
Bool WriteInfoSheetData(const InfoSheetData* data, HyperFile* hf);
Bool ReadInfoSheetData(InfoSheetData* data, HyperFile* hf, Int32 level);
Bool WriteCalcBlockData(const CalcBlockData* data, HyperFile* hf);
Bool ReadCalcBlockData(CalcBlockData* data, HyperFile* hf, Int32 level);
// Defined beside the scale's GUI: the value alone; a negative level reads nothing and succeeds.
Bool WriteThrowRatioScaleData(const ThrowRatioScaleData* data, HyperFile* hf);
Bool ReadThrowRatioScaleData(ThrowRatioScaleData* data, HyperFile* hf, Int32 level);
// Defined beside the scale's GUI: 0 when equal (or either missing), -1 when b's value is greater.
Int32 CompareThrowRatioScaleData(const ThrowRatioScaleData* a, const ThrowRatioScaleData* b);

// Compare two values of a gadget type: 0 equal, -1 when a's first differing field is smaller,
// else 1; a missing value on either side compares equal.
Int32 CompareInfoSheetData(const InfoSheetData* a, const InfoSheetData* b);
Int32 CompareCalcBlockData(const CalcBlockData* a, const CalcBlockData* b);
// Equal: value, range, editable and bar count, the bars within the count, labels up to NUL.
bool ThrowRatioScaleDataEqual(const ThrowRatioScaleData& a, const ThrowRatioScaleData& b);

// For each gadget: installs its GUI library, registers the data type and the GUI; false at the
// first refusal (the gadgets before it stay registered).
Bool RegisterAmGadgets();

// Lays out a gadget GUI as one user area `areaId` that fills it without a border and receives core
// messages; false when the host refuses either step.
Bool LayoutSingleArea(GeDialog& gui, GeUserArea& area, Int32 areaId);

}  // namespace cinema
