// The gadgets' data types in the booted module: defaults, copy, comparison, the scene-file form at
// each level, cut streams, and a projector saved and loaded with its three gadget values.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <vector>

#include "gadget_fixture.h"
#include "host_control.h"
#include "ui/gadgets/am_gadgets.h"

using namespace cinema;
using nlohmann::json;

namespace {

// Drives the registered data-type classes as the host would: a class is looked up by id, and
// values are passed through its copy, compare, write and read calls. RoundTrip carries the stream
// tests, writing a value to memory and reading it back at a chosen level, whole or cut short. The
// last test takes the longer way, through a saved scene file and a loaded document. The lookups
// need the module registered, so each test runs on the booted fixture.
class GadgetDataTypes : public gadget_test::BootedGadgetTest {
 protected:
  // EXPECT is used because gtest's ASSERT can only leave a void function. A missing class is
  // reported with its id, and the caller still receives the null.
  static CustomDataTypeClass* Type(Int32 id) {
    CustomDataTypeClass* cls = FindCustomDataTypeClass(id);
    EXPECT_NE(cls, nullptr) << id;
    return cls;
  }
  // Writes a value with its class and reads it into a fresh one at `level`, from the first `keep`
  // bytes (all when negative). The read's answer in `read`.
  template <typename Data>
  static Data RoundTrip(Int32 id, const Data& value, Int32 level, bool* read, long keep = -1) {
    CustomDataTypeClass* cls = Type(id);
    HyperFile out;
    EXPECT_TRUE(cls->WriteData(&value, &out));
    std::vector<unsigned char> bytes = out.GetBytes();
    // Callers pass a length below the full size, since resize would otherwise pad the stream with
    // zero bytes instead of cutting it. A keep of 0 gives an empty stream.
    if (keep >= 0) bytes.resize(keep);
    HyperFile in(bytes);
    CustomDataType* fresh = cls->AllocData();
    *read = cls->ReadData(fresh, &in, level);
    // Copied out before FreeData ends the object's life. After a failed read it holds whatever the
    // read left there, so callers then look only at the flag.
    Data result = *static_cast<Data*>(fresh);
    cls->FreeData(fresh);
    return result;
  }
};

InfoSheetData Sheet(Int32 p, Int32 l, Int32 f) {
  InfoSheetData d;
  d.projectorId = p;
  d.lensId = l;
  d.frameKey = f;
  return d;
}

// The nine values all differ, and each target differs from its own counterpart (260 against 250),
// so a lost or swapped field shows up in a comparison.
CalcBlockData Block() {
  CalcBlockData d;
  d.drivingMode = 3;
  d.width = 250;
  d.distanceInLensRange = 400;
  d.pixelSize = 1.3;
  d.illuminance = 800;
  d.targetWidth = 260;
  d.targetPixelSize = 1.2;
  d.targetIlluminance = 700;
  d.distance = 410;
  return d;
}

}  // namespace

TEST_F(GadgetDataTypes, DefaultsCopyAndCompare) {
  CustomDataTypeClass* sheet = Type(CUSTOMDATATYPE_INFOSHEET);
  CustomDataTypeClass* block = Type(CUSTOMDATATYPE_CALCBLOCK);
  CustomDataType* s = sheet->AllocData();
  CustomDataType* b = block->AllocData();
  // These typed pointers look into the allocated objects, so they also see what the later CopyData
  // calls write.
  const auto* sd = static_cast<InfoSheetData*>(s);
  const auto* bd = static_cast<CalcBlockData*>(b);
  EXPECT_EQ(sd->projectorId + sd->lensId + sd->frameKey, 0);
  EXPECT_EQ(bd->drivingMode, 1);
  EXPECT_EQ(bd->width + bd->distance + bd->targetWidth + bd->illuminance, 0);

  // The source comes first and the destination second; a null on either side is refused.
  EXPECT_FALSE(sheet->CopyData(nullptr, s));
  EXPECT_FALSE(sheet->CopyData(s, nullptr));
  const InfoSheetData full = Sheet(12, 34, 56);
  EXPECT_TRUE(sheet->CopyData(&full, s));
  EXPECT_EQ(sd->frameKey, 56);

  CalcBlockData other = Block();
  EXPECT_TRUE(block->CopyData(&other, b));
  EXPECT_EQ(block->Compare(b, &other), 0);
  other.distanceInLensRange = 401;  // shown nowhere, still compared
  // b still holds 400 against 401, so it sorts first; swapping the arguments flips the sign.
  EXPECT_EQ(block->Compare(b, &other), -1);
  EXPECT_EQ(block->Compare(&other, b), 1);
  // A null operand also answers 0, so 0 alone doesn't prove two values equal.
  EXPECT_EQ(block->Compare(nullptr, b), 0);
  // Both ids match those of the full sheet, which leaves the frame key, 55 against 56, to decide.
  const InfoSheetData smaller = Sheet(12, 34, 55);
  EXPECT_EQ(sheet->Compare(&smaller, &full), -1);
  EXPECT_EQ(sheet->Compare(&full, nullptr), 0);
  sheet->FreeData(s);
  block->FreeData(b);
}

TEST_F(GadgetDataTypes, ScaleComparesByValueAndIgnoresUnusedBarsAndLabelBytes) {
  CustomDataTypeClass* cls = Type(CUSTOMDATATYPE_TRSCALE);
  ThrowRatioScaleData a, b;
  a.barCount = b.barCount = 1;
  a.bars[3].trMax = 9;  // past the count
  std::snprintf(a.label, sizeof a.label, "Zoom");
  std::snprintf(b.label, sizeof b.label, "Zoom");
  // "Zoom" fills bytes 0 to 3 and its NUL is byte 4, so byte 6 is no part of the text.
  b.label[6] = 'x';  // past the NUL
  EXPECT_EQ(cls->Compare(&a, &b), 0);
  b.value = 1.5;
  EXPECT_EQ(cls->Compare(&a, &b), -1);
  EXPECT_EQ(cls->Compare(&b, &a), 1);
  // With the values level again, the bar inside the count is the only difference left to set the
  // order.
  b.value = a.value;
  b.bars[0].red = 0.5;  // within the count
  EXPECT_EQ(cls->Compare(&a, &b), 1);
  EXPECT_EQ(cls->Compare(&a, nullptr), 0);

  // Only the value is stored; a negative level reads nothing and succeeds.
  bool read = false;
  a.value = 1.25;
  // A non-default maximum: loading gives back 2.0, which shows that the 7 never reached the
  // stream.
  a.scaleMax = 7;
  ThrowRatioScaleData loaded = RoundTrip(CUSTOMDATATYPE_TRSCALE, a, 0, &read);
  EXPECT_TRUE(read);
  EXPECT_EQ(loaded.value, 1.25);
  EXPECT_EQ(loaded.scaleMax, 2.0);
  loaded = RoundTrip(CUSTOMDATATYPE_TRSCALE, a, -1, &read);
  EXPECT_TRUE(read);
  EXPECT_EQ(loaded.value, 1.0);
  RoundTrip(CUSTOMDATATYPE_TRSCALE, a, 0, &read, 3);
  EXPECT_FALSE(read);
}

TEST_F(GadgetDataTypes, SceneFileFormByLevelAndCutStreams) {
  bool read = false;
  InfoSheetData sheet = RoundTrip(CUSTOMDATATYPE_INFOSHEET, Sheet(12, 34, 56), 1, &read);
  EXPECT_TRUE(read);
  EXPECT_EQ(sheet.frameKey, 56);
  // Level 0 covers the two ids only, so the frame key keeps the 0 of a fresh sheet although the
  // stream holds 56.
  sheet = RoundTrip(CUSTOMDATATYPE_INFOSHEET, Sheet(12, 34, 56), 0, &read);
  EXPECT_TRUE(read);
  EXPECT_EQ(sheet.lensId, 34);
  EXPECT_EQ(sheet.frameKey, 0);

  // The block reads the same at all three levels, unlike the sheet.
  for (Int32 level : {0, 1, 2}) {
    const CalcBlockData block = RoundTrip(CUSTOMDATATYPE_CALCBLOCK, Block(), level, &read);
    EXPECT_TRUE(read) << level;
    EXPECT_EQ(block.drivingMode, 3);
    EXPECT_EQ(block.illuminance, 800);
    EXPECT_EQ(block.distanceInLensRange, 400);
    EXPECT_EQ(block.targetWidth, 0);  // not stored
    EXPECT_EQ(block.distance, 0);
  }
  // Every cut of a stream fails the read.
  const CalcBlockData block = Block();
  HyperFile whole;
  ASSERT_TRUE(Type(CUSTOMDATATYPE_CALCBLOCK)->WriteData(&block, &whole));
  // RoundTrip writes an equal block again, so this length bounds its stream too and each keep is a
  // real cut, from empty to one byte short.
  for (long keep = 0; keep < static_cast<long>(whole.GetBytes().size()); ++keep) {
    RoundTrip(CUSTOMDATATYPE_CALCBLOCK, Block(), 0, &read, keep);
    EXPECT_FALSE(read) << keep;
  }
  HyperFile sheetWhole;
  Type(CUSTOMDATATYPE_INFOSHEET)->WriteData(&sheet, &sheetWhole);
  for (long keep = 0; keep < static_cast<long>(sheetWhole.GetBytes().size()); ++keep) {
    // Level 1 makes the read need the frame key as well; the loop relies on the stream length not
    // depending on the values, as the measured sheet holds others.
    RoundTrip(CUSTOMDATATYPE_INFOSHEET, Sheet(1, 2, 3), 1, &read, keep);
    EXPECT_FALSE(read) << keep;
  }
  EXPECT_FALSE(Type(CUSTOMDATATYPE_INFOSHEET)->WriteData(nullptr, &sheetWhole));
  EXPECT_FALSE(Type(CUSTOMDATATYPE_CALCBLOCK)->ReadData(nullptr, &sheetWhole, 0));
}

TEST_F(GadgetDataTypes, SavedProjectorKeepsItsGadgetValues) {
  BaseObject* op = NewProjector(0, 0, false);
  ASSERT_NE(op, nullptr);
  ThrowRatioScaleData scale;
  scale.value = 1.75;
  scale.barCount = 2;
  BaseContainer* bc = op->GetDataInstance();
  bc->SetData(6100, GeData(CUSTOMDATATYPE_INFOSHEET, Sheet(12, 34, 56)));
  bc->SetData(2015, GeData(CUSTOMDATATYPE_CALCBLOCK, Block()));
  bc->SetData(2017, GeData(CUSTOMDATATYPE_TRSCALE, scale));
  const std::string path = (root_ / "gadgets.scene.json").string();
  ASSERT_TRUE(SaveDocument(doc_, Filename(path)));

  // Once as saved, once with the info sheet's value marked as written at level 0.
  for (bool levelZero : {false, true}) {
    std::string loadPath = path;
    if (levelZero) {
      std::ifstream in(path);
      json scene = json::parse(in);
      int edited = 0;
      // A std::function, because the lambda has to call itself by name.
      std::function<void(json&)> visit = [&](json& j) {
        if (j.is_array() && j.size() == 5 && j[0] == 6100 && j[1] == "custom") {
          j[3] = 0;
          ++edited;
        }
        // Iterating a JSON number or string yields that same value once, so without this test the
        // recursion would never end.
        if (j.is_structured())
          for (auto& child : j) visit(child);
      };
      visit(scene);
      // No match would repeat the unedited pass, and a second one would mean something else was
      // altered.
      ASSERT_EQ(edited, 1);
      loadPath = (root_ / "level0.scene.json").string();
      // The temporary stream closes at the end of this statement, so the text is on disk before
      // the load.
      std::ofstream(loadPath) << scene.dump();
    }
    BaseDocument* loaded = LoadDocument(Filename(loadPath), 3, nullptr, nullptr);
    ASSERT_NE(loaded, nullptr);
    const BaseContainer* data = loaded->GetFirstObject()->GetDataInstance();
    const auto* sheet = static_cast<const InfoSheetData*>(data->GetCustomDataType(6100, CUSTOMDATATYPE_INFOSHEET));
    const auto* block = static_cast<const CalcBlockData*>(data->GetCustomDataType(2015, CUSTOMDATATYPE_CALCBLOCK));
    const auto* trs = static_cast<const ThrowRatioScaleData*>(data->GetCustomDataType(2017, CUSTOMDATATYPE_TRSCALE));
    // All three pointers lead into the loaded document, which therefore has to outlive the checks
    // below.
    ASSERT_TRUE(sheet && block && trs);
    EXPECT_EQ(sheet->projectorId, 12);
    EXPECT_EQ(sheet->lensId, 34);
    EXPECT_EQ(sheet->frameKey, levelZero ? 0 : 56);
    EXPECT_EQ(block->drivingMode, 3);
    EXPECT_EQ(block->width, 250);
    EXPECT_EQ(block->distanceInLensRange, 400);
    EXPECT_EQ(block->pixelSize, 1.3);
    EXPECT_EQ(block->illuminance, 800);
    EXPECT_EQ(block->targetWidth, 0);
    EXPECT_EQ(block->targetPixelSize, 0);
    EXPECT_EQ(block->targetIlluminance, 0);
    EXPECT_EQ(block->distance, 0);
    EXPECT_EQ(trs->value, 1.75);
    EXPECT_EQ(trs->barCount, 0);  // only the value is stored
    KillDocument(loaded);
  }
}
