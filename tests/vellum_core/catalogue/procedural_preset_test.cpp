// The procedural preset document: reader checks with their messages (in any numeric locale), the byte-exact writer and round
// trips.
#include "catalogue/procedural_preset.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <utility>

#include "catalogue/preset_document_frame.h"
#include "comma_locale.h"

namespace {

using namespace vellum_core;

// Passes preset documents through the reader and writer and checks four things: the message for
// each refusal, what is tolerated, the exact text written, and that written values come back
// unchanged. The reader fills a record that already holds defaults, so a member that is absent or
// null leaves its default in place. A refused document leaves the record as it was. The kind
// decides which half of the model is read and written: the body with its lens mount, or the lens.
TEST(ProceduralPreset, RefusalsGiveExactlyOneMessageAndKeepTheRecord) {
  // Both heads stop just before the value of the last member, so a case supplies that object and
  // the brace closing the document. This also lets a case add a sibling such as lensMount.
  const std::string lensHead = R"({"format": "orvex.procedural3d", "kind": "lens", "lens": )";
  const std::string bodyHead = R"({"format": "orvex.procedural3d", "kind": "projector", "body": )";
  // Several cases sit close to an accepted value. The format is compared with case, 1.0 is a
  // number but not an integer to the JSON library, and 4294967297 is 2^32 + 1, which would turn
  // into the accepted version 1 if it were cut to 32 bits.
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"", "not a JSON object"},
      {"[]", "not a JSON object"},
      {"{\"format\": ", "not a JSON object"},
      {"{}", "\"format\" must be \"orvex.procedural3d\""},
      {R"({"format": "orvex.procedural3D"})", "\"format\" must be \"orvex.procedural3d\""},
      {R"({"format": "orvex.procedural3d", "version": 1.0})", "\"version\" must be an integer"},
      {R"({"format": "orvex.procedural3d", "version": "1"})", "\"version\" must be an integer"},
      {R"({"format": "orvex.procedural3d", "version": 2})",
       "preset version 2 is newer than this build understands (1)"},
      {R"({"format": "orvex.procedural3d", "version": 4294967297})",
       "preset version 4294967297 is newer than this build understands (1)"},
      {R"({"format": "orvex.procedural3d", "units": "cm"})", "\"units\" must be \"m\" (lengths are metres)"},
      {R"({"format": "orvex.procedural3d"})", "\"kind\" must be \"projector\" or \"lens\""},
      {R"({"format": "orvex.procedural3d", "kind": 1})", "\"kind\" must be \"projector\" or \"lens\""},
      {R"({"format": "orvex.procedural3d", "kind": "projector"})", "a projector preset needs a \"body\" object"},
      {R"({"format": "orvex.procedural3d", "kind": "lens", "lens": 3})", "a lens preset needs a \"lens\" object"},
      {bodyHead + R"({"width": 0}})", "body.width must be > 0"},
      {bodyHead + R"({"width": "1"}})", "body.width must be a number"},
      {bodyHead + R"({"depth": -1}})", "body.depth must be > 0"},
      {bodyHead + R"({}, "lensMount": {"offsetX": "a"}})", "lensMount.offsetX must be a finite number"},
      {lensHead + R"({"type": 2}})", "lens.type must be \"straight\", \"bent90\" or \"bent180\""},
      {lensHead + R"({"type": "bent45"}})", "lens.type must be \"straight\", \"bent90\" or \"bent180\""},
      {lensHead + R"({"l1": -0.01}})", "lens.l1 must be >= 0"},
      {lensHead + R"({"diameter": 0}})", "lens.diameter must be > 0"},
      {lensHead + R"({"rotationDeg": true}})", "lens.rotationDeg must be a finite number"},
  };
  for (const auto& c : cases) {
    Procedural3DPreset preset;
    // A marker that shows whether a refusal wrote anything into the record.
    preset.name = "kept";
    std::string error;
    EXPECT_FALSE(ReadProcedural3DPreset(c.text, preset, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_EQ(preset.name, "kept");
  }
  Procedural3DPreset preset;
  // The error text is optional; with a null pointer the refusal is given by the return value
  // alone.
  EXPECT_FALSE(ReadProcedural3DPreset("{}", preset, nullptr));
}

TEST(ProceduralPreset, BoundsKeepTheirDecimalPointUnderACommaLocale) {
  locale_test::ScopedCommaLocale comma;
  // Without a comma locale the checks below would pass and prove nothing, so the test stops here
  // and gives the reason.
  ASSERT_TRUE(comma.Active()) << comma.Why();
  const std::string head = R"({"format": "orvex.procedural3d", "kind": "lens", "lens": )";
  for (const auto& [member, error] : {std::pair{R"({"diameter": 0})", "lens.diameter must be > 0"},
                                      std::pair{R"({"l1": -0.01})", "lens.l1 must be >= 0"}}) {
    Procedural3DPreset preset;
    std::string got;
    EXPECT_FALSE(ReadProcedural3DPreset(head + member + "}", preset, &got));
    EXPECT_EQ(got, error);
  }
  // The bounds in the two messages above are whole zeros and show no decimal point. This value
  // does, and would read "0,25" if it were formatted through the locale.
  EXPECT_EQ(PresetBoundText(0.25), "0.25");
}

TEST(ProceduralPreset, AcceptedVariants) {
  const std::string head = R"({"format": "orvex.procedural3d", )";
  // Only versions above 1 are refused, so 0 and -4 pass. Null counts as absent for version and
  // units, and a name that is not a string does not stop the read. The empty body is enough, since
  // every size has a default.
  for (const std::string& extra : {std::string(R"("version": 0, )"), std::string(R"("version": -4, )"), std::string(),
                                   std::string(R"("units": null, "version": null, )"),
                                   std::string(R"("units": "m", "name": 5, )")}) {
    Procedural3DPreset preset;
    std::string error;
    EXPECT_TRUE(ReadProcedural3DPreset(head + extra + R"("kind": "projector", "body": {}})", preset, &error))
        << extra << error;
  }
}

TEST(ProceduralPreset, ProjectorKeepsTheLensDefaultsAndLensKeepsTheBody) {
  Procedural3DPreset body;
  // The null width keeps 0.8, and a lensMount that is not an object is passed over without an
  // error, unlike a body or lens of the wrong type.
  ASSERT_TRUE(ReadProcedural3DPreset(R"({"format": "orvex.procedural3d", "kind": "projector", "name": "Box",
      "body": {"width": null, "height": 0.5, "depth": 1}, "lensMount": 5})", body, nullptr));
  EXPECT_EQ(body.kind, kPresetKindProjector);
  EXPECT_EQ(body.name, "Box");
  EXPECT_EQ(body.model.width, 0.8);
  EXPECT_EQ(body.model.height, 0.5);
  EXPECT_EQ(body.model.diameter, 0.1);
  EXPECT_EQ(body.model.l2, 0.2);

  Procedural3DPreset lens;
  ASSERT_TRUE(ReadProcedural3DPreset(R"({"format": "orvex.procedural3d", "kind": "lens",
      "lens": {"type": null, "l1": 0, "rotationDeg": -30}})", lens, nullptr));
  EXPECT_EQ(lens.kind, kPresetKindLens);
  EXPECT_EQ(lens.model.lensType, kLensTypeStraight);
  // Zero is a valid l1, whose bound is >= 0, so it replaces the default of 0.05. A diameter of 0
  // would be refused.
  EXPECT_EQ(lens.model.l1, 0);
  // The reader wraps the angle into one turn: -30 + 360 = 330.
  EXPECT_EQ(lens.model.rotationDeg, 330);
  EXPECT_EQ(lens.model.width, 0.8);
  EXPECT_EQ(lens.model.depth, 1.1);
}

TEST(ProceduralPreset, WriterOutputIsByteExact) {
  Procedural3DPreset body;
  body.name = "Caisson \xC3\xA9t\xC3\xA9";
  body.model.width = 0.5;
  body.model.mountX = -0.25;
  // Members come out sorted by name, indented by two spaces, with no newline at the end. A zero
  // length is written as 0.0 because it is stored as a floating-point number. Any change in these
  // details breaks the comparison.
  EXPECT_EQ(WriteProcedural3DPreset(body),
            "{\n"
            "  \"body\": {\n"
            "    \"depth\": 1.1,\n"
            "    \"height\": 0.4,\n"
            "    \"width\": 0.5\n"
            "  },\n"
            "  \"format\": \"orvex.procedural3d\",\n"
            "  \"kind\": \"projector\",\n"
            "  \"lensMount\": {\n"
            "    \"offsetX\": -0.25,\n"
            "    \"offsetY\": 0.0\n"
            "  },\n"
            "  \"name\": \"Caisson \xC3\xA9t\xC3\xA9\",\n"
            "  \"units\": \"m\",\n"
            "  \"version\": 1\n"
            "}");
  Procedural3DPreset lens;
  lens.kind = kPresetKindLens;
  lens.name = "L";
  // An unknown type is written as "straight". Normalising a model is different: there 7 is clamped
  // to the highest type, bent180.
  lens.model.lensType = 7;
  EXPECT_EQ(WriteProcedural3DPreset(lens),
            "{\n"
            "  \"format\": \"orvex.procedural3d\",\n"
            "  \"kind\": \"lens\",\n"
            "  \"lens\": {\n"
            "    \"diameter\": 0.1,\n"
            "    \"l1\": 0.05,\n"
            "    \"l2\": 0.2,\n"
            "    \"l3\": 0.15,\n"
            "    \"rotationDeg\": 0.0,\n"
            "    \"type\": \"straight\"\n"
            "  },\n"
            "  \"name\": \"L\",\n"
            "  \"units\": \"m\",\n"
            "  \"version\": 1\n"
            "}");
}

TEST(ProceduralPreset, UnknownKindWritesAProjectorAndInvalidTextDoesNotThrow) {
  Procedural3DPreset odd;
  odd.kind = 5;
  // The byte 0xff never occurs in valid UTF-8, and the JSON library throws on such text by default
  // when it writes. The writer has to cope and still produce a document that the reader accepts;
  // what becomes of the name is not checked.
  odd.name = std::string("bad \xff byte");
  const std::string text = WriteProcedural3DPreset(odd);
  EXPECT_NE(text.find("\"kind\": \"projector\""), std::string::npos);
  EXPECT_NE(text.find("\"body\""), std::string::npos);
  Procedural3DPreset back;
  EXPECT_TRUE(ReadProcedural3DPreset(text, back, nullptr));
}

TEST(ProceduralPreset, RoundTripsKeepEveryWrittenValue) {
  Procedural3DPreset lens;
  lens.kind = kPresetKindLens;
  lens.name = "Periscope";
  // The values are given by position, in the order the fields are declared, so a new or moved
  // field would shift them. The angle is already within one turn, so wrapping does not alter it.
  lens.model = {0.8, 0.4, 1.1, 0, 0, kLensTypeBent180, 0.123, 0.04, 0.31, 0.17, 123.5};
  Procedural3DPreset body;
  body.name = "Body";
  body.model.width = 0.61;
  body.model.height = 0.27;
  body.model.depth = 0.93;
  body.model.mountX = 0.1;
  body.model.mountY = -0.02;
  for (const Procedural3DPreset& original : {lens, body}) {
    Procedural3DPreset back;
    std::string error;
    ASSERT_TRUE(ReadProcedural3DPreset(WriteProcedural3DPreset(original), back, &error)) << error;
    EXPECT_EQ(back.kind, original.kind);
    EXPECT_EQ(back.name, original.name);
    // Only the half written for this kind can be compared, as the other half comes back as
    // defaults. The comparison is exact because the numbers are written with enough digits to give
    // the same double again.
    if (original.kind == kPresetKindLens) {
      EXPECT_EQ(back.model.lensType, original.model.lensType);
      EXPECT_EQ(back.model.diameter, original.model.diameter);
      EXPECT_EQ(back.model.l1, original.model.l1);
      EXPECT_EQ(back.model.l2, original.model.l2);
      EXPECT_EQ(back.model.l3, original.model.l3);
      EXPECT_EQ(back.model.rotationDeg, original.model.rotationDeg);
    } else {
      EXPECT_EQ(back.model.width, original.model.width);
      EXPECT_EQ(back.model.height, original.model.height);
      EXPECT_EQ(back.model.depth, original.model.depth);
      EXPECT_EQ(back.model.mountX, original.model.mountX);
      EXPECT_EQ(back.model.mountY, original.model.mountY);
    }
  }
}

TEST(ProceduralPreset, MemberLookupAndLensTypeNames) {
  const nlohmann::json object = {{"a", 1}};
  EXPECT_NE(FindJsonMember(object, "a"), nullptr);
  EXPECT_EQ(FindJsonMember(object, "b"), nullptr);
  // A value that is not an object has no members, so the lookup gives null and does not throw.
  EXPECT_EQ(FindJsonMember(nlohmann::json::array({1}), "a"), nullptr);
  EXPECT_STREQ(LensTypeName(0), "straight");
  EXPECT_STREQ(LensTypeName(1), "bent90");
  EXPECT_STREQ(LensTypeName(2), "bent180");
  EXPECT_STREQ(LensTypeName(-1), "straight");
  double value = 4;
  std::string error;
  // The number 3 is not an object, so member "k" cannot be found in it. An absent member is
  // accepted and the value keeps its 4; only one that is present and not positive is refused.
  EXPECT_TRUE(RequirePositiveNumber(nlohmann::json(3), "x", "k", true, value, &error));
  EXPECT_EQ(value, 4);
}

}  // namespace
