// Registration of the Attribute-Manager gadgets and their data types: allocation with defaults,
// copy and comparison. The GUIs that draw the values come with the gadgets subsystem.
#include "ui/am_gadgets.h"

#include <algorithm>
#include <cstring>

namespace cinema {

namespace {

constexpr Int32 kGuiLibraryVersion = 1000;

// Three-way comparison for a field. A NaN is neither equal nor less, so it gives 1 whichever side
// it is on.
template <typename T>
Int32 CompareField(const T& a, const T& b) {
  if (a == b) return 0;
  return a < b ? -1 : 1;
}

// A data type class over a plain value struct.
template <typename Data>
class GadgetDataType : public CustomDataTypeClass {
 public:
  using Compare3 = Int32 (*)(const Data*, const Data*);
  GadgetDataType(Int32 id, const char* symbol, Compare3 compare) : id_(id), symbol_(symbol), compare_(compare) {}
  Int32 GetId() const override { return id_; }
  // AllocData and FreeData belong together: the object is created as Data and must be deleted as
  // Data, hence the cast there.
  CustomDataType* AllocData() override { return new Data(); }
  void FreeData(CustomDataType* data) override { delete static_cast<Data*>(data); }
  Bool CopyData(const CustomDataType* src, CustomDataType* dst) override {
    if (!src || !dst) return false;
    *static_cast<Data*>(dst) = *static_cast<const Data*>(src);
    return true;
  }
  // Null pointers pass through the casts unchanged; the compare functions given to the instances
  // below answer 0 for them.
  Int32 Compare(const CustomDataType* a, const CustomDataType* b) override {
    return compare_(static_cast<const Data*>(a), static_cast<const Data*>(b));
  }
  const char* GetResourceSym() override { return symbol_; }

 private:
  Int32 id_;
  const char* symbol_;
  Compare3 compare_;
};

// Ties a GUI id to the one data type it edits. The host receives the address of a member, so the
// object has to live as long as that pointer is used.
class GadgetGui : public CustomGuiData {
 public:
  GadgetGui(Int32 id, Int32 dataType) : id_(id), dataType_(dataType) {}
  Int32 GetId() const override { return id_; }
  const Int32* GetResourceDataType(Int32& count) const override {
    count = 1;
    return &dataType_;
  }

 private:
  Int32 id_;
  Int32 dataType_;
};

// Tells equal from different but gives no order: two unequal values yield 1 in either direction.
Int32 CompareThrowRatioScale(const ThrowRatioScaleData* a, const ThrowRatioScaleData* b) {
  if (!a || !b) return 0;
  return ThrowRatioScaleDataEqual(*a, *b) ? 0 : 1;
}

bool BarsEqual(const LensBar& a, const LensBar& b) {
  return a.trMin == b.trMin && a.trMax == b.trMax && a.red == b.red && a.green == b.green && a.blue == b.blue &&
         a.current == b.current;
}

// Registration takes the addresses of these objects, so they are globals that last as long as the
// module, and one instance serves all values of its type.
GadgetDataType<InfoSheetData> g_infoSheetType(CUSTOMDATATYPE_INFOSHEET, "QVINFOSHEET", CompareInfoSheetData);
GadgetDataType<CalcBlockData> g_calcBlockType(CUSTOMDATATYPE_CALCBLOCK, "QVCALCBLOCK", CompareCalcBlockData);
GadgetDataType<ThrowRatioScaleData> g_scaleType(CUSTOMDATATYPE_TRSCALE, "QVTRSCALE", CompareThrowRatioScale);

struct GadgetRow {
  const char* name;
  CustomDataTypeClass* type;
  Int32 guiId;
  Int32 diskLevel;
};

}  // namespace

// The first field that differs decides: with equal projectors, lens 1 against lens 3 gives -1
// whatever the frame keys are.
Int32 CompareInfoSheetData(const InfoSheetData* a, const InfoSheetData* b) {
  if (!a || !b) return 0;
  if (Int32 c = CompareField(a->projectorId, b->projectorId)) return c;
  if (Int32 c = CompareField(a->lensId, b->lensId)) return c;
  return CompareField(a->frameKey, b->frameKey);
}

Int32 CompareCalcBlockData(const CalcBlockData* a, const CalcBlockData* b) {
  if (!a || !b) return 0;
  if (Int32 c = CompareField(a->drivingMode, b->drivingMode)) return c;
  // Fields are compared in the order of this list. A field added to the struct must be added here
  // too, or a change in it would count as equal.
  const Float64 CalcBlockData::*fields[] = {&CalcBlockData::width, &CalcBlockData::distanceInLensRange,
                                            &CalcBlockData::pixelSize, &CalcBlockData::illuminance,
                                            &CalcBlockData::targetWidth, &CalcBlockData::targetPixelSize,
                                            &CalcBlockData::targetIlluminance, &CalcBlockData::distance};
  for (auto field : fields)
    if (Int32 c = CompareField(a->*field, b->*field)) return c;
  return 0;
}

bool ThrowRatioScaleDataEqual(const ThrowRatioScaleData& a, const ThrowRatioScaleData& b) {
  if (!(a.value == b.value && a.scaleMin == b.scaleMin && a.scaleMax == b.scaleMax && a.editable == b.editable &&
        a.barCount == b.barCount))
    return false;
  // Only bars in use are compared, so leftovers behind barCount do not matter. The count is
  // limited to the range from 0 to kMaxLensBars, which keeps a bad value from reading past the
  // array.
  const Int32 bars = std::max(0, std::min(a.barCount, kMaxLensBars));
  for (Int32 i = 0; i < bars; ++i)
    if (!BarsEqual(a.bars[i], b.bars[i])) return false;
  // The comparison stops at the terminator or after kLensLabelBytes, so a label that fills its
  // buffer is not read beyond it.
  return strncmp(a.label, b.label, kLensLabelBytes) == 0;
}

Bool RegisterAmGadgets() {
  const GadgetRow rows[] = {
      {"Projector Info Sheet", &g_infoSheetType, CUSTOMGUI_INFOSHEET, 1},
      {"Projector Calculation Block", &g_calcBlockType, CUSTOMGUI_CALCBLOCK, 0},
      {"Projector Throw Ratio Scale", &g_scaleType, CUSTOMGUI_TRSCALE, 0},
  };
  // Each row installs its library, then its data type, then the GUI that refers to that type's id.
  // The first failure ends the loop, and what was registered before it stays registered.
  for (const GadgetRow& row : rows) {
    if (!InstallLibrary(row.guiId, kGuiLibraryVersion)) return false;
    if (!RegisterCustomDataTypePlugin(String(row.name), CUSTOMDATATYPE_INFO_DEFAULT, row.type, row.diskLevel))
      return false;
    if (!RegisterCustomGuiPlugin(String(row.name), 0, new GadgetGui(row.guiId, row.type->GetId()))) return false;
  }
  return true;
}

}  // namespace cinema
