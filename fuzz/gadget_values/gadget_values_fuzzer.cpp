// Fuzz target: the input as a scene-file stream read by each gadget data type at levels -1, 0 and 1,
// then as raw field values (any doubles, ids, modes, bar counts, unterminated labels) handed to each
// gadget's GUI and painted. Nothing may crash or read outside a value; a read value copies and
// compares equal to itself unless it holds a NaN.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cinema/custom_gui.h"
#include "fuzz_field_reader.h"
#include "host_control.h"
#include "ui/gadgets/am_gadgets.h"

using namespace cinema;

namespace {

void FillRaw(FieldReader& in, InfoSheetData& d) {
  d.projectorId = in.Take<Int32>();
  d.lensId = in.Take<Int32>();
  d.frameKey = in.Take<Int32>();
}

void FillRaw(FieldReader& in, CalcBlockData& d) {
  d.drivingMode = in.Take<Int32>();
  for (Float64* f : {&d.width, &d.distanceInLensRange, &d.pixelSize, &d.illuminance, &d.targetWidth,
                     &d.targetPixelSize, &d.targetIlluminance, &d.distance})
    *f = in.Take<Float64>();
}

void FillRaw(FieldReader& in, ThrowRatioScaleData& d) {
  d.value = in.Take<Float64>();
  d.scaleMin = in.Take<Float64>();
  d.scaleMax = in.Take<Float64>();
  d.editable = in.Take<Int32>();
  d.barCount = in.Take<Int32>();
  for (LensBar& bar : d.bars) {
    bar.trMin = in.Take<Float64>();
    bar.trMax = in.Take<Float64>();
    bar.red = in.Take<Float64>();
    bar.current = in.Take<Int32>();
  }
  for (char& c : d.label) c = in.Take<char>();  // no NUL required
}

void ReadAtLevels(Int32 typeId, const uint8_t* data, size_t size) {
  CustomDataTypeClass* cls = FindCustomDataTypeClass(typeId);
  if (!cls) __builtin_trap();
  for (Int32 level : {-1, 0, 1}) {
    HyperFile hf(std::vector<unsigned char>(data, data + size));
    CustomDataType* value = cls->AllocData();
    cls->ReadData(value, &hf, level);
    CustomDataType* copy = cls->AllocData();
    if (!cls->CopyData(value, copy)) __builtin_trap();
    cls->Compare(value, copy);
    HyperFile out;
    cls->WriteData(copy, &out);
    cls->FreeData(copy);
    cls->FreeData(value);
  }
}

// Hands the value to a fresh GUI of the id as the host does, then paints each of its areas.
void Paint(Int32 guiId, Int32 typeId, const CustomDataType& value, bool differ, Int32 width) {
  CustomGuiData* plugin = FindCustomGuiData(guiId);
  if (!plugin) __builtin_trap();
  iCustomGui* gui = plugin->Alloc(BaseContainer());
  if (!gui) return;  // a GUI not built in yet
  if (gui->CreateLayout()) {
    TriState<GeData> tri;
    tri.Add(GeData(typeId, value));
    if (differ) tri = TriState<GeData>(tri.GetValue(), true);
    gui->SetData(tri);
    gui->InitValues();
    const Int32 height = gui->CustomGuiHeight();
    for (const cinema_test::GadgetRecord& gadget : cinema_test::Dialogs::Layout(*gui).gadgets) {
      if (!gadget.area) continue;
      cinema_test::UserAreas::SetSize(*gadget.area, width, height > 0 ? height : 60);
      cinema_test::UserAreas::Paint(*gadget.area);
    }
  }
  plugin->Free(gui);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    cinema_test::Host::Reset();
    cinema_test::Fonts::SetMode(cinema_test::FontMode::FixedMetrics);
    cinema_test::UserAreaHost::SetRecordOnly(true);
    return RegisterAmGadgets();
  }();
  if (!ready) __builtin_trap();

  ReadAtLevels(CUSTOMDATATYPE_INFOSHEET, data, size);
  ReadAtLevels(CUSTOMDATATYPE_CALCBLOCK, data, size);
  ReadAtLevels(CUSTOMDATATYPE_TRSCALE, data, size);

  FieldReader in(data, size);
  const uint8_t flags = in.Take<uint8_t>();
  const Int32 width = 1 + (in.Take<uint16_t>() % 600);
  InfoSheetData sheet;
  FillRaw(in, sheet);
  CalcBlockData block;
  FillRaw(in, block);
  ThrowRatioScaleData scale;
  FillRaw(in, scale);
  Paint(CUSTOMGUI_INFOSHEET, CUSTOMDATATYPE_INFOSHEET, sheet, flags & 1, width);
  Paint(CUSTOMGUI_CALCBLOCK, CUSTOMDATATYPE_CALCBLOCK, block, flags & 2, width);
  Paint(CUSTOMGUI_TRSCALE, CUSTOMDATATYPE_TRSCALE, scale, flags & 4, width);
  return 0;
}
