// The custom projector preset: every refusal with its one message, accepted variants, the byte-exact
// writer output and round trips.
#include "models/custom_projector_preset.h"

#include <gtest/gtest.h>

#include "comma_locale.h"

namespace {

using namespace vellum_core;

// Wraps raw JSON members in the outer object with the format string the reader demands, so a case
// shows just the part under test. The ", " is added only when there are members: Document("")
// gives {"format": "orvex.customprojector"}, which still parses. The text goes in unescaped, so a
// slip in a case's JSON would end in "not a JSON object" instead of the message meant.
std::string Document(const std::string& members) {
  return R"({"format": "orvex.customprojector")" + (members.empty() ? std::string() : ", " + members) + "}";
}

// Compares with plain == and no tolerance, so a round trip passes only if every double comes back
// to the same value. A field added to the preset has to be added here as well, or its loss in the
// writer or reader would go unnoticed.
bool SameRecord(const CustomProjectorPreset& a, const CustomProjectorPreset& b) {
  const ProceduralModel &x = a.model, &y = b.model;
  return a.name == b.name && x.width == y.width && x.height == y.height && x.depth == y.depth &&
         x.mountX == y.mountX && x.mountY == y.mountY && x.lensType == y.lensType && x.diameter == y.diameter &&
         x.l1 == y.l1 && x.l2 == y.l2 && x.l3 == y.l3 && x.rotationDeg == y.rotationDeg &&
         a.matrixWidth == b.matrixWidth && a.matrixHeight == b.matrixHeight && a.lumens == b.lumens &&
         a.shiftUp == b.shiftUp && a.shiftDown == b.shiftDown && a.shiftLeft == b.shiftLeft &&
         a.shiftRight == b.shiftRight && a.throwRatioMin == b.throwRatioMin && a.throwRatioMax == b.throwRatioMax &&
         a.frameEnabled == b.frameEnabled && a.frameWidth == b.frameWidth && a.frameHeight == b.frameHeight &&
         a.frameDepth == b.frameDepth && a.frameTubeDiameter == b.frameTubeDiameter;
}

// Each text is read into a new record and the whole error string is compared, so a second message
// appended to the first would fail the test. Where a text holds two faults, as with an array
// "frame" beside a zero body width, the expected message fixes which check runs first.
TEST(CustomProjectorPreset, RefusalsGiveExactlyOneMessageAndKeepTheRecord) {
  const std::string lensType = "lens.type must be \"straight\", \"bent90\" or \"bent180\"";
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"", "not a JSON object"},
      {"[]", "not a JSON object"},
      {"{\"format\": ", "not a JSON object"},
      {R"({"format": "orvex.procedural3d", "kind": "lens"})",
       "this is a procedural 3D preset for the database (a body or a lens alone), not a custom projector preset"},
      {R"({"format": 5})", "\"format\" must be \"orvex.customprojector\""},
      {"{}", "\"format\" must be \"orvex.customprojector\""},
      {Document(R"("version": 2)"), "preset version 2 is newer than this build understands (1)"},
      // 2^32 + 1 would read as 1 after a cut to 32 bits.
      {Document(R"("version": 4294967297)"), "preset version 4294967297 is newer than this build understands (1)"},
      {Document(R"("version": 18446744073709551615)"),
       "preset version 18446744073709551615 is newer than this build understands (1)"},
      {Document(R"("version": 1.0)"), "\"version\" must be an integer"},
      {Document(R"("version": "1")"), "\"version\" must be an integer"},
      {Document(R"("units": "cm")"), "\"units\" must be \"m\" (lengths are metres)"},
      // Sections are checked before any member; "frame" first.
      {Document(R"("frame": [], "body": {"width": 0})"), "\"frame\" must be an object"},
      {Document(R"("body": 3)"), "\"body\" must be an object"},
      {Document(R"("throwRatio": "x", "body": {"width": 0})"), "\"throwRatio\" must be an object"},
      {Document(R"("body": {"width": "1"})"), "body.width must be a finite number"},
      {Document(R"("body": {"width": 0})"), "body.width must be > 0"},
      {Document(R"("body": {"depth": -2})"), "body.depth must be > 0"},
      {Document(R"("lensMount": {"offsetY": true})"), "lensMount.offsetY must be a finite number"},
      {Document(R"("lens": {"type": 1})"), lensType},
      {Document(R"("lens": {"type": "bent45"})"), lensType},
      {Document(R"("lens": {"l1": -0.001})"), "lens.l1 must be >= 0"},
      {Document(R"("lens": {"diameter": 0})"), "lens.diameter must be > 0"},
      {Document(R"("lens": {"rotationDeg": "90"})"), "lens.rotationDeg must be a finite number"},
      {Document(R"("matrix": {"width": 1920.0})"), "matrix.width must be a whole number of pixels"},
      {Document(R"("matrix": {"height": 0})"), "matrix.height must be between 1 and 1000000"},
      {Document(R"("matrix": {"height": 1000001})"), "matrix.height must be between 1 and 1000000"},
      {Document(R"("matrix": {"width": 4294968296})"), "matrix.width must be between 1 and 1000000"},
      {Document(R"("matrix": {"width": -5})"), "matrix.width must be between 1 and 1000000"},
      {Document(R"("lumens": -1)"), "\"lumens\" must be a number >= 0"},
      {Document(R"("lumens": "5000")"), "\"lumens\" must be a number >= 0"},
      {Document(R"("shift": {"left": -0.1})"), "shift.left must be >= 0"},
      {Document(R"("throwRatio": {"min": 0})"), "throwRatio.min must be > 0"},
      {Document(R"("throwRatio": {"min": 2})"), "throwRatio.max must be >= throwRatio.min"},
      {Document(R"("frame": {"enabled": false, "width": 0})"), "frame.width must be > 0"},
      {Document(R"("frame": {"enabled": 1})"), "frame.enabled must be true or false"},
      {Document(R"("frame": {"tubeDiameter": -1})"), "frame.tubeDiameter must be > 0"},
  };
  for (const auto& c : cases) {
    CustomProjectorPreset preset;
    // Values that differ from the defaults "Custom Projector" and 5000, so a refused read that
    // reset the record would show up, not just one that stored something from the text.
    preset.name = "kept";
    preset.lumens = 123;
    std::string error;
    EXPECT_FALSE(ReadCustomProjectorPreset(c.text, preset, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_EQ(preset.name, "kept");
    EXPECT_EQ(preset.lumens, 123);
  }
  // The error pointer is optional: a refusal with nowhere to put its message must still return
  // false.
  CustomProjectorPreset preset;
  EXPECT_FALSE(ReadCustomProjectorPreset("{}", preset, nullptr));
}

// A parser bound to the locale would stop at the point in -0.1 and yield -0, which passes a >= 0
// check. The refusal therefore shows that the number was read whole, and the message that the
// bound was printed without the locale.
TEST(CustomProjectorPreset, BoundsKeepTheirDecimalPointUnderACommaLocale) {
  locale_test::ScopedCommaLocale comma;
  // Without the comma locale the checks below would pass trivially, so the test stops here and
  // gives the reason.
  ASSERT_TRUE(comma.Active()) << comma.Why();
  CustomProjectorPreset preset;
  std::string error;
  EXPECT_FALSE(ReadCustomProjectorPreset(Document(R"("shift": {"left": -0.1})"), preset, &error));
  EXPECT_EQ(error, "shift.left must be >= 0");
}

TEST(CustomProjectorPreset, AcceptedDocumentsAndTheirDefaults) {
  CustomProjectorPreset preset;
  std::string error;
  // The format alone makes a valid document, and each missing member takes its default.
  ASSERT_TRUE(ReadCustomProjectorPreset(Document(""), preset, &error)) << error;
  EXPECT_TRUE(SameRecord(preset, CustomProjectorPreset{}));

  // Only acceptance is checked here. The texts sit on the permitted side of the refusals: null
  // counts as absent, versions 0 and -3 are not newer than 1, 1000000 pixels is still inside the
  // range, max may equal min, and zero is fine for lumens and l1 although the diameter must be
  // above it. Unknown members are ignored.
  for (const std::string& members :
       {std::string(R"("version": null, "units": null)"), std::string(R"("version": 0)"),
        std::string(R"("version": -3, "units": "m")"), std::string(R"("name": 42)"),
        std::string(R"("body": {"width": null}, "lens": {"type": null}, "frame": null)"),
        std::string(R"("matrix": {"width": 1000000}, "lumens": 0, "throwRatio": {"min": 1.2, "max": 1.2})"),
        std::string(R"("unknown": [1, 2], "lens": {"l1": 0})")}) {
    CustomProjectorPreset read;
    EXPECT_TRUE(ReadCustomProjectorPreset(Document(members), read, &error)) << members << ": " << error;
  }

  // Unlike a number of the wrong type, a name that is not a string is no error; the default name
  // stands in for it.
  ASSERT_TRUE(ReadCustomProjectorPreset(Document(R"("name": 42)"), preset, &error));
  EXPECT_EQ(preset.name, "Custom Projector");
  ASSERT_TRUE(ReadCustomProjectorPreset(Document(R"("name": "")"), preset, &error));
  // An empty string is still a string, so it is kept and not replaced by the default.
  EXPECT_EQ(preset.name, "");

  ASSERT_TRUE(ReadCustomProjectorPreset(Document(R"("lens": {"type": "bent180", "rotationDeg": -90})"), preset, &error));
  EXPECT_EQ(preset.model.lensType, kLensTypeBent180);
  // Angles are brought into one turn from 0 up to but not including 360: -90 + 360 = 270, and 720
  // below becomes 0.
  EXPECT_EQ(preset.model.rotationDeg, 270);
  ASSERT_TRUE(ReadCustomProjectorPreset(Document(R"("lens": {"rotationDeg": 720})"), preset, &error));
  EXPECT_EQ(preset.model.rotationDeg, 0);

  // A frame section turns the frame on with its defaults, unless "enabled" says otherwise.
  ASSERT_TRUE(ReadCustomProjectorPreset(Document(R"("frame": {})"), preset, &error));
  EXPECT_TRUE(preset.frameEnabled);
  EXPECT_EQ(preset.frameWidth, 0.96);
  EXPECT_EQ(preset.frameHeight, 0.48);
  EXPECT_EQ(preset.frameDepth, 1.32);
  EXPECT_EQ(preset.frameTubeDiameter, 0.03);
  // Switching the frame off does not skip its sizes: the width is still stored, and for the same
  // reason a zero width beside "enabled": false is refused in the cases above.
  ASSERT_TRUE(ReadCustomProjectorPreset(Document(R"("frame": {"enabled": false, "width": 2})"), preset, &error));
  EXPECT_FALSE(preset.frameEnabled);
  EXPECT_EQ(preset.frameWidth, 2);
}

TEST(CustomProjectorPreset, WriterOutputIsByteExact) {
  // Besides the values, this fixes the alphabetical key order, the two-space indent and the
  // missing final newline. Number style matters too: lengths and lumens keep a ".0", while matrix
  // sizes and the version are bare integers, because the reader refuses 1920.0 as a pixel count.
  const std::string expected = R"({
  "body": {
    "depth": 1.1,
    "height": 0.4,
    "width": 0.8
  },
  "format": "orvex.customprojector",
  "frame": {
    "depth": 1.32,
    "enabled": false,
    "height": 0.48,
    "tubeDiameter": 0.03,
    "width": 0.96
  },
  "lens": {
    "diameter": 0.16,
    "l1": 0.15,
    "l2": 0.2,
    "l3": 0.15,
    "rotationDeg": 0.0,
    "type": "straight"
  },
  "lensMount": {
    "offsetX": 0.0,
    "offsetY": 0.0
  },
  "lumens": 5000.0,
  "matrix": {
    "height": 1080,
    "width": 1920
  },
  "name": "Custom Projector",
  "shift": {
    "down": 0.25,
    "left": 0.25,
    "right": 0.25,
    "up": 0.25
  },
  "throwRatio": {
    "max": 1.5,
    "min": 0.8
  },
  "units": "m",
  "version": 1
})";
  EXPECT_EQ(WriteCustomProjectorPreset(CustomProjectorPreset{}), expected);

  CustomProjectorPreset odd;
  odd.name = "Écran «Nord»";
  // No lens type has this value. The writer falls back to "straight", since the reader would
  // refuse any type string outside its three.
  odd.model.lensType = 7;
  const std::string text = WriteCustomProjectorPreset(odd);
  EXPECT_NE(text.find("\"type\": \"straight\""), std::string::npos);
  EXPECT_NE(text.find("\"name\": \"Écran «Nord»\""), std::string::npos);
}

TEST(CustomProjectorPreset, WrittenRecordsReadBackUnchanged) {
  CustomProjectorPreset defaults;
  CustomProjectorPreset read;
  // Differs from the default name, so a reader that returned true without storing anything would
  // fail the comparison.
  read.name = "other";
  std::string error;
  ASSERT_TRUE(ReadCustomProjectorPreset(WriteCustomProjectorPreset(defaults), read, &error)) << error;
  EXPECT_TRUE(SameRecord(read, defaults));

  CustomProjectorPreset custom;
  custom.name = "Hall B – left";
  // Filled by position, so the values must follow the member order of ProceduralModel. They stay
  // inside what the reader accepts and leaves alone: a mount offset may be negative, a leg length
  // may be 0, and 123.5 degrees is below a full turn and is not wrapped.
  custom.model = {1.234, 0.567, 0.891, -0.1, 0.05, kLensTypeBent90, 0.123456789, 0, 0.3, 0.07, 123.5};
  custom.matrixWidth = 3840;
  custom.matrixHeight = 2400;
  custom.lumens = 31000.5;
  custom.shiftUp = 0.6;
  custom.shiftDown = 0;
  custom.shiftLeft = 0.1;
  // One third has no short decimal form. Written with six digits it would read back as 0.333333, a
  // different double, and the exact comparison would fail.
  custom.shiftRight = 1.0 / 3;
  custom.throwRatioMin = 1.39;
  custom.throwRatioMax = 2.26;
  custom.frameEnabled = true;
  custom.frameWidth = 1.5;
  custom.frameHeight = 0.7;
  custom.frameDepth = 1.1;
  custom.frameTubeDiameter = 0.045;
  // Every field compared now differs from the defaults that the first read left in the record, so
  // one that the writer omits or the reader skips is caught.
  ASSERT_TRUE(ReadCustomProjectorPreset(WriteCustomProjectorPreset(custom), read, &error)) << error;
  EXPECT_TRUE(SameRecord(read, custom));
}

}  // namespace
