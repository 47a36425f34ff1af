// Reading and writing of "orvex.procedural3d" documents with nlohmann json (no exceptions on parse;
// the writer replaces invalid UTF-8 instead of throwing).
#include "catalogue/procedural_preset.h"

#include "catalogue/preset_document_frame.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace vellum_core {
namespace {

using nlohmann::json;

bool Fail(std::string* error, std::string text) { return FailPreset(error, std::move(text)); }

std::string PrintedBound(double bound) { return PresetBoundText(bound); }

std::string MemberPath(const char* objectName, const char* key) { return std::string(objectName) + "." + key; }

}  // namespace

// These names must match the strings that ReadProcedural3DPreset accepts for the lens type, or a
// written lens could not be read back.
const char* LensTypeName(int32_t lensType) {
  switch (lensType) {
    case kLensTypeBent90:
      return "bent90";
    case kLensTypeBent180:
      return "bent180";
    default:
      return "straight";
  }
}

// The pointer leads into the document itself, so it holds only while that document lives
// unchanged. A member whose value is JSON null still gives a non-null pointer, which is why the
// number readers test is_null separately.
const json* FindJsonMember(const json& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  const auto it = value.find(key);
  return it == value.end() ? nullptr : &*it;
}

// The output is assigned only after the last check, so a refused or absent member leaves the
// caller's default in place. With strict set, 0 is refused; without it, 0 passes and -0.1 is
// refused.
bool RequirePositiveNumber(const json& object, const char* objectName, const char* key, bool strict, double& out,
                           std::string* error) {
  const json* member = FindJsonMember(object, key);
  if (member == nullptr || member->is_null()) return true;
  if (!member->is_number()) return Fail(error, MemberPath(objectName, key) + " must be a number");
  const double value = member->get<double>();
  if (!std::isfinite(value)) return Fail(error, MemberPath(objectName, key) + " must be a finite number");
  if (strict && !(value > 0)) return Fail(error, MemberPath(objectName, key) + " must be > " + PrintedBound(0));
  if (!strict && value < 0) return Fail(error, MemberPath(objectName, key) + " must be >= " + PrintedBound(0));
  out = value;
  return true;
}

bool ReadFiniteNumber(const json& object, const char* objectName, const char* key, double& out, std::string* error) {
  const json* member = FindJsonMember(object, key);
  if (member == nullptr || member->is_null()) return true;
  if (!member->is_number() || !std::isfinite(member->get<double>())) {
    return Fail(error, MemberPath(objectName, key) + " must be a finite number");
  }
  out = member->get<double>();
  return true;
}

bool ReadProcedural3DPreset(std::string_view text, Procedural3DPreset& preset, std::string* error) {
  // The two false arguments turn off exceptions and comment support: a syntax error, or a comment
  // in the text, yields a discarded value that the next line refuses.
  const json root = json::parse(text.begin(), text.end(), nullptr, false, false);
  if (root.is_discarded() || !root.is_object()) return Fail(error, "not a JSON object");

  const json* format = FindJsonMember(root, "format");
  // The string test must come before get_ref, which throws when the stored type differs.
  if (format == nullptr || !format->is_string() || format->get_ref<const std::string&>() != kProcedural3DFormat) {
    return Fail(error, "\"format\" must be \"orvex.procedural3d\"");
  }

  // Short-circuiting stops at the first failed check, so the units check cannot overwrite the
  // version message.
  if (!CheckPresetVersion(root, error) || !CheckPresetUnits(root, error)) return false;

  // Everything is read into this local record, so that a refusal halfway through leaves the
  // caller's preset untouched.
  Procedural3DPreset record;
  if (const json* name = FindJsonMember(root, "name"); name != nullptr && name->is_string()) {
    record.name = name->get<std::string>();
  }

  const json* kind = FindJsonMember(root, "kind");
  // A missing or non-string kind becomes an empty text, which matches neither name and ends in the
  // refusal below.
  const std::string kindText = kind != nullptr && kind->is_string() ? kind->get<std::string>() : std::string();
  if (kindText == "projector") {
    record.kind = kPresetKindProjector;
  } else if (kindText == "lens") {
    record.kind = kPresetKindLens;
  } else {
    return Fail(error, "\"kind\" must be \"projector\" or \"lens\"");
  }

  // Only the half that belongs to the kind is filled; the other fields keep the defaults of
  // ProceduralModel, so a projector preset still carries a straight lens of diameter 0.1.
  ProceduralModel& model = record.model;
  if (record.kind == kPresetKindProjector) {
    // The body object is required but its members are not: an empty one passes and gives 0.8 by
    // 0.4 by 1.1 metres.
    const json* body = FindJsonMember(root, "body");
    if (body == nullptr || !body->is_object()) return Fail(error, "a projector preset needs a \"body\" object");
    if (!RequirePositiveNumber(*body, "body", "width", true, model.width, error)) return false;
    if (!RequirePositiveNumber(*body, "body", "height", true, model.height, error)) return false;
    if (!RequirePositiveNumber(*body, "body", "depth", true, model.depth, error)) return false;
    // The mount is optional, and one that is not an object is ignored rather than refused. Its
    // offsets may be negative, hence the reader without a sign test.
    if (const json* mount = FindJsonMember(root, "lensMount"); mount != nullptr && mount->is_object()) {
      if (!ReadFiniteNumber(*mount, "lensMount", "offsetX", model.mountX, error)) return false;
      if (!ReadFiniteNumber(*mount, "lensMount", "offsetY", model.mountY, error)) return false;
    }
  } else {
    const json* lens = FindJsonMember(root, "lens");
    if (lens == nullptr || !lens->is_object()) return Fail(error, "a lens preset needs a \"lens\" object");
    if (const json* type = FindJsonMember(*lens, "type"); type != nullptr && !type->is_null()) {
      // A type that is present but not a string, such as 5, turns into an empty text and is
      // refused; an absent or null type keeps the straight default.
      const std::string typeText = type->is_string() ? type->get<std::string>() : std::string();
      if (typeText == "straight") model.lensType = kLensTypeStraight;
      else if (typeText == "bent90") model.lensType = kLensTypeBent90;
      else if (typeText == "bent180") model.lensType = kLensTypeBent180;
      else return Fail(error, "lens.type must be \"straight\", \"bent90\" or \"bent180\"");
    }
    // The diameter must be above zero while the three lengths may be zero.
    // NormaliseProceduralModel does not belong here, because its minimums are in centimetres: it
    // would raise a diameter of 0.1 metres to 1.
    if (!RequirePositiveNumber(*lens, "lens", "diameter", true, model.diameter, error)) return false;
    if (!RequirePositiveNumber(*lens, "lens", "l1", false, model.l1, error)) return false;
    if (!RequirePositiveNumber(*lens, "lens", "l2", false, model.l2, error)) return false;
    if (!RequirePositiveNumber(*lens, "lens", "l3", false, model.l3, error)) return false;
    if (!ReadFiniteNumber(*lens, "lens", "rotationDeg", model.rotationDeg, error)) return false;
    // Wrapping happens after the finite check, so a rotation of -90 is stored as 270.
    model.rotationDeg = WrapDegrees(model.rotationDeg);
  }

  preset = std::move(record);
  return true;
}

// Only the half that matches the kind is written, so the other half of the model does not survive
// writing and reading back. A kind other than lens is written as a projector.
std::string WriteProcedural3DPreset(const Procedural3DPreset& preset) {
  json document = json::object();
  document["format"] = kProcedural3DFormat;
  document["version"] = kPresetFormatVersion;
  document["kind"] = preset.kind == kPresetKindLens ? "lens" : "projector";
  document["name"] = preset.name;
  document["units"] = "m";
  const ProceduralModel& model = preset.model;
  if (preset.kind == kPresetKindLens) {
    // The JSON library turns a braced list into an object when each element is a pair starting
    // with a string; an element of another shape would make it an array.
    document["lens"] = {{"type", LensTypeName(model.lensType)}, {"diameter", model.diameter}, {"l1", model.l1},
                        {"l2", model.l2},       {"l3", model.l3},
                        {"rotationDeg", model.rotationDeg}};
  } else {
    document["body"] = {{"width", model.width}, {"height", model.height}, {"depth", model.depth}};
    document["lensMount"] = {{"offsetX", model.mountX}, {"offsetY", model.mountY}};
  }
  return DumpPresetDocument(document);
}

}  // namespace vellum_core
