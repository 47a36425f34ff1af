// Datasheet and explanation texts: bounded formatting, the lumen pair, stack-limit sentences, the
// throw-ratio colour ramp, aspect lines, the slot table, the frame sentence and the names.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "common/number_text.h"
#include "core/projector_prefs.h"
#include "optics/lens_fitting.h"
#include "projector/datasheet.h"
#include "projector/datasheet_texts.h"
#include "projector/explanation_texts.h"
#include "projector/projector_names.h"
#include "projector/projector_params.h"
#include "projector/rig_record.h"
#include "projector_fixture.h"

namespace {

using namespace cinema;

// Compares channel by channel, so a failure names the one that is off.
void ExpectColour(const Vector& got, const Vector& want) {
  EXPECT_NEAR(got.x, want.x, 1e-9);
  EXPECT_NEAR(got.y, want.y, 1e-9);
  EXPECT_NEAR(got.z, want.z, 1e-9);
}

// A measure counts as missing when it is negative, NaN or infinite. Zero is printed beside a
// positive value, but when neither of the two is positive the whole line shrinks to a single dash.
TEST(DatasheetTextTest, LumenPairPrintsADashForAMissingMeasure) {
  struct Case {
    double first, second;
    const char* text;
  };
  const Case cases[] = {{5000, 4800, "5000 / 4800 lm"}, {5000, 0, "5000 / 0 lm"}, {5000, -1, "5000 / - lm"},
                        {-1, 4800, "- / 4800 lm"},      {0, 0, "-"},             {-1, -1, "-"},
                        {NAN, 3000, "- / 3000 lm"},     {INFINITY, -1, "-"}};
  for (const Case& c : cases) EXPECT_EQ(LumenPairLine(c.first, c.second), c.text) << c.first << ", " << c.second;
}

TEST(DatasheetTextTest, BoundedFormattingCutsOnACharacterBoundary) {
  // 62 ASCII bytes then a two-byte character: a 64-byte buffer keeps 63 bytes, which would split it.
  const std::string text = FormatBounded(64, "%s%s", std::string(62, 'a').c_str(), "\xC3\xA9");
  EXPECT_EQ(text, std::string(62, 'a'));
  // A text that fits comes back whole, including its two-byte characters.
  EXPECT_EQ(FormatBounded(64, "%s", "\xC3\xA9t\xC3\xA9"), "\xC3\xA9t\xC3\xA9");
  // The dash takes three bytes. A cut after two would leave a broken sequence, so nothing is kept.
  EXPECT_EQ(CutUtf8("\xE2\x80\x93x", 2), "");
  EXPECT_EQ(FormatBounded(256, "%.2f m", 6.25), "6.25 m");
  EXPECT_EQ(DashIfEmpty(""), "-");
}

// Texts of fixed words and numbers keep every digit of a huge number; a catalogue's name beside
// them is cut, the numbers after it are not.
TEST(DatasheetTextTest, NumberTextsAreWhole) {
  const std::string huge = FormatFixed(1e300, 0);
  // 1e300 has 301 digits before the point, more than the bounded buffers of the other tests would
  // hold. The size is checked first because the texts below are built from this string.
  ASSERT_EQ(huge.size(), 301u);
  EXPECT_EQ(vellum_core::FormatInCLocale("%.1f kg", 1e300), huge + ".0 kg");
  EXPECT_EQ(FormatNumberText("%.3f m", 1e300).ToUtf8(), huge + ".000 m");
  EXPECT_EQ(LumenPairLine(1e300, 1e300), huge + " / " + huge + " lm");
  BaseContainer data;
  data.SetInt32(7030, 1005);
  ModelRecord essentials;
  essentials.valid = true;
  essentials.hasCatalogueFrame = true;
  // Longer than the name may be: 255 of the 300 characters are kept. The figures come after the
  // name, so a limit on the whole sentence would have cut them off.
  essentials.frameName = std::string(300, 'r');
  essentials.frameTypeId = 2;
  essentials.frameStackHeight = 1e300;
  essentials.frameWeight = 1e300;
  essentials.hasFrameMesh = true;
  EXPECT_EQ(FrameLine(data, &essentials),
            std::string(255, 'r') + " (half frame): " + huge + ".00 m per unit, " + huge + ".0 kg.");
}

// 0.125 and 0.375 are exact in binary and lie midway between two results; round half to even gives
// 0.12 and 0.38, and likewise 2.5 gives 2 and 3.5 gives 4. NaN with a plus wanted becomes "+nan".
TEST(DatasheetTextTest, FixedFormattingIsWhatPrintfGives) {
  struct Case {
    double value;
    int decimals;
    bool plus;
    const char* text;
  };
  // Exact binary ties round to even as printf does; a negative zero keeps its sign.
  const Case cases[] = {{6.25, 2, false, "6.25"},    {0.125, 2, false, "0.12"},  {0.375, 2, false, "0.38"},
                        {2.5, 0, false, "2"},        {3.5, 0, false, "4"},       {1111.4999, 0, false, "1111"},
                        {-0.001, 2, false, "-0.00"}, {-0.0, 2, true, "-0.00"},   {0.0, 2, true, "+0.00"},
                        {-54, 2, true, "-54.00"},    {28.4444, 2, true, "+28.44"}, {1e21, 1, false, "1000000000000000000000.0"},
                        {NAN, 2, true, "+nan"},      {-INFINITY, 1, false, "-inf"}};
  for (const Case& c : cases) {
    EXPECT_EQ(FormatFixed(c.value, c.decimals, c.plus), c.text) << c.value;
    // The expected text in the table is itself checked against printf, so a wrong entry cannot
    // pass unnoticed.
    EXPECT_EQ(FormatFixed(c.value, c.decimals, c.plus), FormatBounded(512, c.plus ? "%+.*f" : "%.*f", c.decimals, c.value));
  }
  // A sweep over magnitudes and fractions, against printf itself.
  uint64_t state = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < 20000; ++i) {
    // A simple generator with a fixed start, so each run tests the same values. The unsigned
    // product wraps around by definition.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The top 53 bits, as many as a double holds, divided by 2^53 give a number from 0 up to but
    // not including 1. Taking off 0.5 makes about half of them negative.
    const double mantissa = static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5;
    // The exponent runs from -40 to 39, so the sweep covers values that round to zero as well as
    // ones with many digits before the point.
    const double value = std::ldexp(mantissa, static_cast<int>(state % 80) - 40);
    const int decimals = static_cast<int>((state >> 7) % 4);
    // ASSERT ends the loop at the first difference instead of reporting up to 20000 of them. The
    // plus form is used on every second value.
    ASSERT_EQ(FormatFixed(value, decimals, i % 2 == 0), FormatBounded(512, i % 2 == 0 ? "%+.*f" : "%.*f", decimals, value))
        << value << " " << decimals;
  }
}

TEST(DatasheetTextTest, FixedFormattingOfTiesAndLargeValuesIsWhatPrintfGives) {
  // Exact binary ties at every decimal count up to 4, and values around where the exact product
  // stops fitting 63 bits, against printf itself.
  uint64_t state = 0xD1B54A32D192ED03ull;
  for (int i = 0; i < 20000; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    const int decimals = static_cast<int>((state >> 9) % 6);
    const int halves = static_cast<int>((state >> 20) % 12) + 1;
    // Setting the lowest bit makes the number odd, so after the division by 2^halves exactly that
    // many binary places are left. It is a true tie when halves is one more than the decimals: 5 /
    // 4 = 1.25 printed with one decimal, for example.
    const double tie = std::ldexp(static_cast<double>((state >> 33) | 1), -halves);
    // Up to 53 bits scaled by 2^-8 to 2^15, which gives values below and above 2^63.
    const double large = std::ldexp(static_cast<double>(state >> 11), static_cast<int>(state % 24) - 8);
    for (const double value : {tie, -tie, large}) {
      ASSERT_EQ(FormatFixed(value, decimals), FormatBounded(512, "%.*f", decimals, value)) << value << " " << decimals;
    }
  }
}

// The return value tells whether anything was written, so a caller can skip work when a text is
// unchanged. The comparison is exact: one space more at the end counts as a change.
TEST(DatasheetTextTest, StoredTextIsRewrittenOnlyWhenItChanges) {
  BaseContainer data;
  data.SetFloat(7010, 1.5);  // not a text yet: written
  EXPECT_TRUE(StoreText(data, 7010, "6.25 m"));
  EXPECT_FALSE(StoreText(data, 7010, "6.25 m"));
  EXPECT_TRUE(StoreText(data, 7010, "6.26 m"));
  EXPECT_TRUE(StoreText(data, 7010, "6.26 m "));
  EXPECT_EQ(data.GetString(7010).ToUtf8(), "6.26 m ");
  // Texts beyond ASCII, a cut sequence and an embedded NUL compare and store as the host decodes them.
  const std::string texts[] = {"\xC3\xA9t\xC3\xA9 \xE2\x80\x93 5\xC2\xB0", "cut \xE2\x80", std::string("a\0b", 3), ""};
  for (const std::string& text : texts) {
    EXPECT_EQ(HostText(text), String(text));
    // Storing a longer text first makes sure the next call is a real change and the one after it a
    // real repeat, also for the empty text.
    EXPECT_TRUE(StoreText(data, 7011, text + "x"));
    EXPECT_TRUE(StoreText(data, 7011, text));
    EXPECT_FALSE(StoreText(data, 7011, text));
    EXPECT_EQ(data.GetString(7011), String(text));
  }
  // A text rewritten in place leaves a copy of the container (an undo step, a clone) as it was.
  const BaseContainer copy = data;
  EXPECT_TRUE(StoreText(data, 7010, "7.00 m"));
  EXPECT_EQ(data.GetString(7010).ToUtf8(), "7.00 m");
  // The copy still has the text it was made with. A rewrite that reached into storage shared with
  // the copy would change it here.
  EXPECT_EQ(copy.GetString(7010).ToUtf8(), "6.26 m ");
}

// The sentences begin with a space because they are appended to other text. A custom frame is
// decided before any number, and a bare model reports its own limit. A limit of 1 for a bare model
// reads as none given, and frame limits of 0 or below are left out; when both are missing, the
// frame's limit is called unpublished.
TEST(DatasheetTextTest, StackLimitSentences) {
  struct Case {
    bool hasFrame, customFrame;
    int model, table, hung;
    const char* text;
  };
  const Case cases[] = {
      {true, true, 0, 0, 0, " A custom frame has no stack limit."},
      {false, false, 3, 0, 0, " Model max 3 without frame."},
      {false, false, 1, 0, 0, " The datasheet gives no stack limit."},
      {true, false, 0, 2, 0, " The frame takes 2 on a table."},
      {true, false, 0, 2, 3, " The frame takes 2 on a table, 3 hung."},
      {true, false, 0, 0, 3, " The frame takes 3 hung."},
      {true, false, 0, -1, -1, " The frame's stack limit is not published."},
  };
  for (const Case& c : cases) {
    vellum_core::StackInfo stack;
    stack.hasFrame = c.hasFrame;
    stack.customFrame = c.customFrame;
    stack.modelStackLimit = c.model;
    stack.frameStackMaxTable = c.table;
    stack.frameStackMaxCeiling = c.hung;
    EXPECT_EQ(StackLimitLine(stack), c.text);
  }
}

// The ramp runs on the logarithm of the ratio from 0.3 to 15. Ratios outside take the colour of
// the nearer end, including 0, whose logarithm would not be finite.
TEST(DatasheetTextTest, ThrowRatioColourRamp) {
  ExpectColour(ThrowRatioColour(0.3), Vector(0.26, 0.45, 0.95));
  ExpectColour(ThrowRatioColour(0), Vector(0.26, 0.45, 0.95));
  ExpectColour(ThrowRatioColour(0.1), Vector(0.26, 0.45, 0.95));
  ExpectColour(ThrowRatioColour(15), Vector(0.9, 0.3, 0.3));
  ExpectColour(ThrowRatioColour(40), Vector(0.9, 0.3, 0.3));
  // 1.5 lies at ln 5 / ln 50 = 0.411, between the second and third stops.
  const double t = std::log(5.0) / std::log(50.0);
  // How far 0.411 lies between the stops at 0.28 and 0.5: 0.131 / 0.22 is about 0.6, and each
  // channel is blended by that share.
  const double f = (t - 0.28) / (0.5 - 0.28);
  ExpectColour(ThrowRatioColour(1.5), Vector(0.22 + f * (0.45 - 0.22), 0.72 + f * (0.8 - 0.72), 0.85 + f * (0.45 - 0.85)));
}

// 1920 x 1200 would reduce to 8:5 but is written in the customary form 16:10. 4096 x 2160 divides
// by 16 to 256:135. Given ratios win only when they are usable, so -3 falls back to the
// resolution, and a missing pixel count gives a dash.
TEST(DatasheetTextTest, AspectLineReducesTheResolutionUnlessRatiosAreGiven) {
  struct Case {
    int h, v;
    double ratioH, ratioV;
    const char* text;
  };
  const Case cases[] = {{1920, 1200, 0, 0, "16:10"}, {4096, 2160, 0, 0, "256:135"}, {4096, 2160, 16, 9, "16:9"},
                        {1920, 1080, 0, 0, "16:9"},  {0, 1080, 0, 0, "-"},          {1920, 1080, -3, 9, "16:9"}};
  for (const Case& c : cases) {
    vellum_core::ProjectorRecord record;
    record.MatrixH = c.h;
    record.MatrixV = c.v;
    record.ImageRatioH = c.ratioH;
    record.ImageRatioV = c.ratioV;
    EXPECT_EQ(AspectLine(record), c.text) << c.h << "x" << c.v;
  }
}

TEST(DatasheetTextTest, SlotTableOfAThreeByFourStack) {
  vellum_core::StackInfo stack;
  stack.enabled = true;
  stack.rows = 3;
  stack.columns = 4;
  stack.rowPitch = 40;
  stack.columnPitch = 90;
  // An empty envelope sets no limit, so no line of this table says that the lens runs out.
  const vellum_core::ShiftEnvelope none;
  const std::array<std::string, 8> lines = SlotTableLines(stack, 500, 0, 0, none, true, 1920, 1080);
  for (int i = 0; i < 7; ++i) EXPECT_FALSE(lines[i].empty()) << i;
  // The label is padded to a fixed width so that the figures of all lines stand in one column.
  EXPECT_EQ(lines[0].substr(0, 16), "row 1, col 1    ");
  // Column 0 sits 1.5 pitches left (135 cm of a 500 cm image: 54 % of the half width); row 0 needs
  // 40 / 500 image widths up, 28.44 % of the half height.
  EXPECT_EQ(lines[0], "row 1, col 1     H -54.00 %  V +28.44 %");
  // Twelve machines do not fit into eight lines: seven are listed and the last line counts the
  // other five.
  EXPECT_EQ(lines[7], "... and 5 more machines -- see the report for the whole rig.");

  // A default stack is a single machine, which gets one sentence in place of a table and leaves
  // the other lines empty.
  vellum_core::StackInfo single;
  const std::array<std::string, 8> one = SlotTableLines(single, 500, 0, 0, none, true, 1920, 1080);
  EXPECT_EQ(one[0], "One machine: the shift on the Optics tab is the whole of it.");
  EXPECT_TRUE(one[1].empty());
}

TEST(DatasheetTextTest, SlotTableNamesTheMachinesWhoseShiftRunsOut) {
  // Three machines 50 cm apart under a 100 cm image; the lens reaches a quarter image width either
  // way, so the outer two land a quarter width (25 cm) off.
  vellum_core::StackInfo stack;
  stack.enabled = true;
  // With a single row the labels name the column only, as the expected lines show.
  stack.rows = 1;
  stack.columns = 3;
  stack.columnPitch = 50;
  vellum_core::ShiftEnvelope envelope;
  // Half a reference width of 0.5 either way is the quarter of the image width named above.
  envelope.points = {{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}};
  envelope.referenceWidth = 0.5;
  envelope.aspect = 0.5;
  const std::array<std::string, 8> lines = SlotTableLines(stack, 100, 0, 0, envelope, false, 1920, 1080);
  // The percentage is what the lens reaches, not what the slot needs. The machine stands 50 cm
  // off, a full half width or 100 %, but the lens stops at 25 cm, which is 50 %. The remaining 25
  // cm is the miss.
  EXPECT_EQ(lines[0], "col 1            H -50.00 %  V +0.00 %  lens runs out -- lands 25.0 cm off");
  EXPECT_EQ(lines[1], "col 2            H +0.00 %  V +0.00 %");
  EXPECT_EQ(lines[2], "col 3            H +50.00 %  V +0.00 %  lens runs out -- lands 25.0 cm off");
  EXPECT_TRUE(lines[3].empty());
}

// The sentence is put together from parts that vary on their own: name and type, height, weight,
// and then the remarks on mesh and collision.
TEST(DatasheetTextTest, FrameSentenceOfACatalogueFrame) {
  BaseContainer data;
  data.SetInt32(7030, 1005);
  ModelRecord essentials;
  essentials.valid = true;
  essentials.hasCatalogueFrame = true;
  essentials.frameName = "Rig X";
  essentials.frameTypeId = 2;
  essentials.frameStackHeight = 0.5;
  essentials.frameWeight = 12.5;
  essentials.hasFrameMesh = true;
  EXPECT_EQ(FrameLine(data, &essentials), "Rig X (half frame): 0.50 m per unit, 12.5 kg.");
  // Three things change together: no mesh adds the remark about the body, the conflict value adds
  // the collision warning, and a negative height is reported as not published instead of being
  // printed.
  essentials.hasFrameMesh = false;
  essentials.frameConflict = 2;
  essentials.frameStackHeight = -1;
  EXPECT_EQ(FrameLine(data, &essentials),
            "Rig X (half frame): stacking height not published, 12.5 kg. Built into the body. THE LENS COLLIDES WITH "
            "THIS FRAME.");
  // Without a record nothing can be said about the chosen frame, so the sentence reports that none
  // is built.
  EXPECT_EQ(FrameLine(data, nullptr), "The chosen frame does not fit this model: no frame is built.");
  // A choice of 0 outranks the record, which still describes a frame at this point.
  data.SetInt32(7030, 0);
  EXPECT_EQ(FrameLine(data, &essentials), "No frame: the machines are drawn bare.");
}

using ExplanationTextTest = projector_test::ProjectorTest;

// The photometry, weight and power texts and the stack's shift verdict of a catalogue projector
// of 10000 lm whose lens loses 2 % at its widest (throw ratio 0.8) and 10 % at its longest (1.5):
// at 1.15 that is 6 %.
TEST_F(ExplanationTextTest, PhotometryWeightPowerAndTheShiftVerdict) {
  const std::string cannotSpan =
      " LENS SHIFT CANNOT SPAN THIS FRAME -- the machines stay parallel, so their images do not land on the same "
      "rectangle.";
  const std::string noCircle =
      " No image circle is published for this model, so the shifts below are what each slot DEMANDS -- how much of "
      "it the lens can actually reach is unknown.";
  const std::string held = " Horizontal gap held to what the lens shift can make up.";
  struct Case {
    const char* what;
    Int32 rows, columns;
    bool loss;
    double weight, power;
    int feasible;  // 60019: -1 absent
    bool circle, gapHeld;
    const char* photometry;
    const char* weightPower;
    std::string verdict;  // how the stacking text ends; empty: with no verdict
  };
  // The totals are the single values times the number of machines: 2 x 2 gives 40000 lm, less 6 %
  // is 37600 lm, and 4 x 20 kg is 80 kg. A weight or power of -1 drops out of the sentence, and
  // only when both are missing does the text say they are not published.
  const Case cases[] = {
      {"one machine", 1, 1, false, 20, 300, -1, true, false, "10000 lm on screen (rated output).",
       "20 kg, 300 W at 220 V for this machine.", ""},
      {"one machine with the lens loss", 1, 1, true, -1, 300, -1, true, false,
       "10000 lm rated, less 6.0 % in the lens at TR 1.15 = 9400 lm on screen.", "300 W at 220 V for this machine.", ""},
      {"a stack with the lens loss", 2, 2, true, 20, -1, 1, true, false,
       "4 x 10000 lm = 40000 lm, less 6.0 % in the lens at TR 1.15 = 37600 lm on screen. Black level adds up too.",
       "80 kg in the frame.", ""},
      {"a stack the lens shift cannot span", 1, 3, false, 20, 300, 0, true, false,
       "3 x 10000 lm = 30000 lm on screen. Black level adds up too.", "60 kg, 900 W at 220 V in the frame.", cannotSpan},
      {"a stack without an image circle", 1, 2, false, -1, -1, -1, false, false,
       "2 x 10000 lm = 20000 lm on screen. Black level adds up too.",
       "Weight and power draw are not published for this model.", noCircle},
      {"a stack whose gap is held", 1, 2, false, 20, 300, 1, true, true,
       "2 x 10000 lm = 20000 lm on screen. Black level adds up too.", "40 kg, 600 W at 220 V in the frame.", held},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BaseContainer* prefs = EnsurePrefsContainer();
    ASSERT_NE(prefs, nullptr);
    // Set for both outcomes, because the preference container is not part of the projector and
    // would carry the value over into the next case.
    prefs->SetFloat(PREF_LENS_LUMINOSITY_LOSS, c.loss ? 1 : 0);
    BaseObject* op = NewCatalogueProjector(12, 34);
    BaseContainer* data = op->GetDataInstance();
    data->SetInt32(PROJECTOR_CUSTOM_MODE, 0);
    data->SetFloat(PROJECTOR_THROW_RATIO, 1.15);
    data->SetFloat(PROJECTOR_IMAGE_WIDTH, 500);
    data->SetBool(PROJECTOR_STACKING_ON, c.rows * c.columns > 1);
    data->SetInt32(PROJECTOR_STACK_ROWS, c.rows);
    data->SetInt32(PROJECTOR_STACK_COLUMNS, c.columns);
    // An absent entry is a case of its own, different from false, so nothing is written for -1.
    if (c.feasible >= 0) data->SetBool(PROJECTOR_STACK_FEASIBLE, c.feasible == 1);
    data->SetBool(PROJECTOR_GAP_HELD, c.gapHeld);
    ModelRecord record;
    record.valid = true;
    record.lensValid = true;
    record.ratedLumens = 10000;
    record.lossWide = 2;
    record.lossTele = 10;
    record.weight = c.weight;
    record.powerNormal = c.power;
    // Left empty, the outline means that no image circle is published, which brings up the verdict
    // about what the slots demand.
    if (c.circle) record.imageCircle = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    BuildStackingExplanationWith(op, &record);
    EXPECT_EQ(data->GetString(PROJECTOR_TEXT_PHOTOMETRY).ToUtf8(), c.photometry);
    EXPECT_EQ(data->GetString(PROJECTOR_TEXT_WEIGHT_POWER).ToUtf8(), c.weightPower);
    const std::string stacking = data->GetString(PROJECTOR_TEXT_STACKING).ToUtf8();
    // Each of the three verdicts is looked for in every case. One that was not expected must not
    // appear anywhere, and the expected one must also close the text.
    for (const std::string& verdict : {cannotSpan, noCircle, held}) {
      const bool expected = verdict == c.verdict;
      // The length test comes first, because the subtraction on the next line is unsigned and
      // would wrap around for a shorter text.
      const bool ends = stacking.size() >= verdict.size() &&
                        stacking.compare(stacking.size() - verdict.size(), verdict.size(), verdict) == 0;
      EXPECT_EQ(stacking.find(verdict) != std::string::npos, expected) << stacking;
      EXPECT_EQ(ends, expected) << stacking;
    }
  }
}

// A catalogue's huge output, weight and power: the sentences keep every digit.
TEST_F(ExplanationTextTest, HugeCatalogueNumbersAreWhole) {
  BaseContainer* prefs = EnsurePrefsContainer();
  ASSERT_NE(prefs, nullptr);
  // With the loss off, the output sentence is the short one, so the huge number appears in it
  // unreduced.
  prefs->SetFloat(PREF_LENS_LUMINOSITY_LOSS, 0);
  BaseObject* op = NewCatalogueProjector(12, 34);
  BaseContainer* data = op->GetDataInstance();
  data->SetInt32(PROJECTOR_CUSTOM_MODE, 0);
  data->SetFloat(PROJECTOR_THROW_RATIO, 1.15);
  data->SetFloat(PROJECTOR_IMAGE_WIDTH, 500);
  ModelRecord record;
  record.valid = true;
  record.lensValid = true;
  record.ratedLumens = 1e300;
  record.weight = 1e300;
  record.powerNormal = 1e300;
  BuildStackingExplanationWith(op, &record);
  // The product with one machine leaves 1e300 as it is, so the same digits are expected in all
  // three places.
  const std::string huge = FormatFixed(1e300, 0);
  EXPECT_EQ(data->GetString(PROJECTOR_TEXT_PHOTOMETRY).ToUtf8(), huge + " lm on screen (rated output).");
  EXPECT_EQ(data->GetString(PROJECTOR_TEXT_WEIGHT_POWER).ToUtf8(), huge + " kg, " + huge + " W at 220 V for this machine.");
}

// The second part is left out because the first already ends in it. The lens name follows after an
// en dash, and without a lens there is no dash. Splitting accepts a plain hyphen between spaces
// too and gives an empty second half when there is no separator.
TEST(DatasheetTextTest, AutomaticNamePartsAndWholeWordReplacement) {
  EXPECT_EQ(ComposeAutoName({"Acme X1", "X1", "Z2"}), "Acme X1 \xE2\x80\x93 Z2");
  EXPECT_EQ(ComposeAutoName({"Acme X1", "X1", ""}), "Acme X1");
  EXPECT_EQ(SplitAutoName("Acme X1 \xE2\x80\x93 Z2"), std::make_pair(std::string("Acme X1"), std::string("Z2")));
  EXPECT_EQ(SplitAutoName("Acme X1 - Z2"), std::make_pair(std::string("Acme X1"), std::string("Z2")));
  EXPECT_EQ(SplitAutoName("Acme"), std::make_pair(std::string("Acme"), std::string()));

  std::string name = "Zoom Z2 stage left Z2";
  ReplaceWholeWords(name, "Z2", "Z3");
  EXPECT_EQ(name, "Zoom Z3 stage left Z3");
  // In none of these does Z2 stand alone: it touches another letter or digit each time, so nothing
  // may be replaced.
  std::string own = "Z2Z2 XZ2 Z2x";
  ReplaceWholeWords(own, "Z2", "Z3");
  EXPECT_EQ(own, "Z2Z2 XZ2 Z2x");
}

// The range leaves out -180 and includes 180, so both half turns come out as 180. Angles beyond a
// full turn are wrapped: -450 + 360 = -90. NaN gives 0, which keeps it out of the texts.
TEST(DatasheetTextTest, AnglesComeInTheHalfOpenRange) {
  const double degree = 3.14159265358979323846 / 180;
  EXPECT_NEAR(AngleDegreesHalfOpen(270 * degree), -90, 1e-9);
  EXPECT_NEAR(AngleDegreesHalfOpen(180 * degree), 180, 1e-9);
  EXPECT_NEAR(AngleDegreesHalfOpen(-180 * degree), 180, 1e-9);
  EXPECT_NEAR(AngleDegreesHalfOpen(-450 * degree), -90, 1e-9);
  EXPECT_EQ(AngleDegreesHalfOpen(NAN), 0);
}

// 2 % of 1.2 is 0.024, so the lens reaches up to 1.224: 1.22 is inside and 1.25 is not.
TEST(DatasheetTextTest, FixedLensMakesAThrowWithinTwoPercent) {
  const vellum_core::LensThrowRange fixed{1, 1.2, 1.2, 0};
  EXPECT_TRUE(vellum_core::LensMakesThrowRatio(fixed, 1.22));
  EXPECT_FALSE(vellum_core::LensMakesThrowRatio(fixed, 1.25));
}

}  // namespace
