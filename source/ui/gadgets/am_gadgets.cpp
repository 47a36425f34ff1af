// Registration of the Attribute-Manager gadgets: their data types (allocation with defaults, copy,
// comparison, scene-file form) and GUI plugin classes. The GUIs themselves live beside each gadget.
#include "ui/gadgets/am_gadgets.h"

#include "cinema/custom_gui.h"

#include <algorithm>
#include <cstring>

namespace cinema {

namespace {

// Connects each gadget's plain value struct to the host as a registered data type paired with a
// GUI class. GadgetDataType supplies allocation and copying for any such struct and forwards
// comparing, writing and reading to the plain functions it was built with. GadgetGui passes the
// host's request for a GUI to a maker function. RegisterAmGadgets walks one table that ties these
// pieces together, so the data type objects must live as long as the host may call them, which is
// why they sit at file scope.
constexpr Int32 kGuiLibraryVersion = 1000;

// Three-way result from == and < alone, so one template serves the Int32 ids and the Float64
// values: 3 against 5 gives -1, 5 against 3 gives 1.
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
  using Write = Bool (*)(const Data*, HyperFile*);
  using Read = Bool (*)(Data*, HyperFile*, Int32);
  // The symbol pointer is kept rather than its text, so it must outlive the object; the callers
  // below pass string literals.
  GadgetDataType(Int32 id, const char* symbol, Compare3 compare, Write write, Read read)
      : id_(id), symbol_(symbol), compare_(compare), write_(write), read_(read) {}
  Int32 GetId() const override { return id_; }
  CustomDataType* AllocData() override { return new Data(); }
  // The cast restores the type AllocData created, so delete works on the whole struct and not on
  // its base.
  void FreeData(CustomDataType* data) override { delete static_cast<Data*>(data); }
  // Plain struct assignment copies every field, including those the scene file leaves out. A Data
  // type that owned memory through a raw pointer would need its own copy assignment first.
  Bool CopyData(const CustomDataType* src, CustomDataType* dst) override {
    if (!src || !dst) return false;
    *static_cast<Data*>(dst) = *static_cast<const Data*>(src);
    return true;
  }
  Int32 Compare(const CustomDataType* a, const CustomDataType* b) override {
    return compare_(static_cast<const Data*>(a), static_cast<const Data*>(b));
  }
  Bool WriteData(const CustomDataType* data, HyperFile* hf) override {
    return write_(static_cast<const Data*>(data), hf);
  }
  Bool ReadData(CustomDataType* data, HyperFile* hf, Int32 level) override {
    return read_(static_cast<Data*>(data), hf, level);
  }
  const char* GetResourceSym() override { return symbol_; }

 private:
  Int32 id_;
  const char* symbol_;
  Compare3 compare_;
  Write write_;
  Read read_;
};

using GuiMaker = iCustomGui* (*)(const BaseContainer& settings, CustomGuiData* plugin);

// A GUI plugin class: makes its gadget's GUI (the host frees it through the base's Free), names
// its symbol and its one data type, and has no properties.
class GadgetGui : public CustomGuiData {
 public:
  GadgetGui(Int32 id, Int32 dataType, const char* symbol, GuiMaker maker)
      : id_(id), dataType_(dataType), symbol_(symbol), maker_(maker) {}
  Int32 GetId() const override { return id_; }
  iCustomGui* Alloc(const BaseContainer& settings) override { return maker_ ? maker_(settings, this) : nullptr; }
  const char* GetResourceSym() const override { return symbol_; }
  // The host receives the address of a member, so the returned array of one id is valid only while
  // this plugin object exists.
  const Int32* GetResourceDataType(Int32& count) const override {
    count = 1;
    return &dataType_;
  }

 private:
  Int32 id_;
  Int32 dataType_;
  const char* symbol_;
  GuiMaker maker_;
};

bool BarsEqual(const LensBar& a, const LensBar& b) {
  return a.trMin == b.trMin && a.trMax == b.trMax && a.red == b.red && a.green == b.green && a.blue == b.blue &&
         a.current == b.current;
}

// These three objects are registered by address, so they have static lifetime instead of being
// created inside RegisterAmGadgets.
GadgetDataType<InfoSheetData> g_infoSheetType(CUSTOMDATATYPE_INFOSHEET, "QVINFOSHEET", CompareInfoSheetData,
                                              WriteInfoSheetData, ReadInfoSheetData);
GadgetDataType<CalcBlockData> g_calcBlockType(CUSTOMDATATYPE_CALCBLOCK, "QVCALCBLOCK", CompareCalcBlockData,
                                              WriteCalcBlockData, ReadCalcBlockData);
GadgetDataType<ThrowRatioScaleData> g_scaleType(CUSTOMDATATYPE_TRSCALE, "QVTRSCALE", CompareThrowRatioScaleData,
                                                    WriteThrowRatioScaleData, ReadThrowRatioScaleData);

// One registration: the data type object and the GUI that shows it. diskLevel is the version of
// the stored form, the number a Read function uses to recognise older files.
struct GadgetRow {
  const char* name;
  CustomDataTypeClass* type;
  Int32 guiId;
  const char* guiSymbol;
  GuiMaker maker;
  Int32 diskLevel;
};

}  // namespace

// The order of the writes is the file format, and ReadInfoSheetData must follow it. The && chain
// stops at the first failed write.
Bool WriteInfoSheetData(const InfoSheetData* data, HyperFile* hf) {
  if (!data || !hf) return false;
  return hf->WriteInt32(data->projectorId) && hf->WriteInt32(data->lensId) && hf->WriteInt32(data->frameKey);
}

// With level 0 the two ids are read and frameKey keeps what the struct held, which is 0 in a newly
// allocated one. With level 1 a third integer is read.
Bool ReadInfoSheetData(InfoSheetData* data, HyperFile* hf, Int32 level) {
  if (!data || !hf) return false;
  if (!hf->ReadInt32(&data->projectorId) || !hf->ReadInt32(&data->lensId)) return false;
  // Level-0 files were written before the frame was stored.
  return level < 1 || hf->ReadInt32(&data->frameKey);
}

// Five values in a fixed order. A further field would have to go at the end, with a higher disk
// level in the registration table and a level check in the reader.
Bool WriteCalcBlockData(const CalcBlockData* data, HyperFile* hf) {
  if (!data || !hf) return false;
  return hf->WriteInt32(data->drivingMode) && hf->WriteFloat(data->width) &&
         hf->WriteFloat(data->distanceInLensRange) && hf->WriteFloat(data->pixelSize) &&
         hf->WriteFloat(data->illuminance);
}

// The targets and the distance are not stored: the projector's next derived-values pass fills them.
Bool ReadCalcBlockData(CalcBlockData* data, HyperFile* hf, Int32 level) {
  if (!data || !hf) return false;
  return hf->ReadInt32(&data->drivingMode) && hf->ReadFloat(&data->width) &&
         hf->ReadFloat(&data->distanceInLensRange) && hf->ReadFloat(&data->pixelSize) &&
         hf->ReadFloat(&data->illuminance);
}

Int32 CompareInfoSheetData(const InfoSheetData* a, const InfoSheetData* b) {
  if (!a || !b) return 0;
  if (Int32 c = CompareField(a->projectorId, b->projectorId)) return c;
  if (Int32 c = CompareField(a->lensId, b->lensId)) return c;
  return CompareField(a->frameKey, b->frameKey);
}

// The first differing field decides: mode 1 with width 9 sorts before mode 2 with width 3. The
// targets and the distance take part although they are not stored, so a change in them alone still
// counts as a difference.
Int32 CompareCalcBlockData(const CalcBlockData* a, const CalcBlockData* b) {
  if (!a || !b) return 0;
  if (Int32 c = CompareField(a->drivingMode, b->drivingMode)) return c;
  // Pointers to members let one loop compare all the floats in the listed order. A field added to
  // CalcBlockData goes unnoticed here until it is listed.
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
  // The counts are already known to be equal, so a's count serves both. Clamping keeps the loop
  // inside the array: a count of 30 compares 24 bars, and -1 compares none.
  const Int32 bars = std::max(0, std::min(a.barCount, kMaxLensBars));
  for (Int32 i = 0; i < bars; ++i)
    if (!BarsEqual(a.bars[i], b.bars[i])) return false;
  // Bytes after the terminator are ignored, and the limit stops the comparison at the end of a
  // label that has no terminator.
  return strncmp(a.label, b.label, kLensLabelBytes) == 0;
}

Bool RegisterAmGadgets() {
  const GadgetRow rows[] = {
      {"Projector Info Sheet", &g_infoSheetType, CUSTOMGUI_INFOSHEET, "QVINFOSHEETGUI", NewInfoSheetGui, 1},
      {"Projector Calculation Block", &g_calcBlockType, CUSTOMGUI_CALCBLOCK, "QVCALCBLOCKGUI", NewCalcBlockGui, 0},
      {"Projector Throw Ratio Scale", &g_scaleType, CUSTOMGUI_TRSCALE, "QVTRSCALEGUI", NewThrowRatioScaleGui, 0},
  };
  for (const GadgetRow& row : rows) {
    if (!InstallLibrary(row.guiId, kGuiLibraryVersion)) return false;
    // The info sheet registers level 1 because its stored form gained frameKey; the other two are
    // at level 0.
    if (!RegisterCustomDataTypePlugin(String(row.name), CUSTOMDATATYPE_INFO_DEFAULT, row.type, row.diskLevel))
      return false;
    // The GUI takes its data type id from the registered object itself, so the pair cannot drift
    // apart.
    if (!RegisterCustomGuiPlugin(String(row.name), 0, new GadgetGui(row.guiId, row.type->GetId(), row.guiSymbol, row.maker))) return false;
  }
  return true;
}

Bool LayoutSingleArea(GeDialog& gui, GeUserArea& area, Int32 areaId) {
  gui.GroupBorderSpace(0, 0, 0, 0);
  // The area must exist in the layout before it can be attached by id, so the && also keeps the
  // order.
  return gui.AddUserArea(areaId, BFH_SCALEFIT | BFV_SCALEFIT | BFH_FIT | BFV_FIT) &&
         gui.AttachUserArea(area, areaId, USERAREA_COREMESSAGE);
}

}  // namespace cinema
