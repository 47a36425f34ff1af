// Reading and writing of "orvex.customprojector" documents with nlohmann json; the checks run in a
// fixed order and the first failure is the one message.
#include "models/custom_projector_preset.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "catalogue/preset_document_frame.h"
#include "catalogue/procedural_preset.h"

namespace vellum_core {
namespace {

using nlohmann::json;

// Message prefix for a member inside a section: "lens" and "l1" give lens.l1. Root members such as
// "lumens" are quoted in their messages instead.
std::string MemberPath(const char* section, const char* key) { return std::string(section) + "." + key; }

// Folds a missing section, a missing key and an explicit null into one null result, so the readers
// treat all three as "keep the default". The section is tested first because it is dereferenced on
// the next step.
const json* PresentMember(const json* section, const char* key) {
  if (section == nullptr) return nullptr;
  const json* member = FindJsonMember(*section, key);
  return member == nullptr || member->is_null() ? nullptr : member;
}

}  // namespace

// The section is cleared before the lookup, so success with a null pointer means "absent", and the
// member readers accept that pointer as it is. A found section points into the root, which must
// outlive it.
bool ReadPresetSection(const json& root, const char* key, const json*& section, std::string* error) {
  section = nullptr;
  const json* value = FindJsonMember(root, key);
  if (value == nullptr || value->is_null()) return true;
  if (!value->is_object()) return FailPreset(error, "\"" + std::string(key) + "\" must be an object");
  section = value;
  return true;
}

// The caller passes a field that already holds its default; it is written only after every check
// has passed, so an absent or refused member leaves it alone.
bool ReadPresetNumber(const json* section, const char* sectionName, const char* key, bool strict, double& out,
                      std::string* error) {
  const json* member = PresentMember(section, key);
  if (member == nullptr) return true;
  // The type test has to come first: get<double>() throws on a string or an object, and the reader
  // promises not to throw.
  if (!member->is_number() || !std::isfinite(member->get<double>())) {
    return FailPreset(error, MemberPath(sectionName, key) + " must be a finite number");
  }
  const double value = member->get<double>();
  if (strict && !(value > 0)) return FailPreset(error, MemberPath(sectionName, key) + " must be > " + PresetBoundText(0));
  if (!strict && value < 0) return FailPreset(error, MemberPath(sectionName, key) + " must be >= " + PresetBoundText(0));
  out = value;
  return true;
}

// Variant without a sign check, for values that may be negative: the lens offsets and the
// rotation.
bool ReadPresetFiniteNumber(const json* section, const char* sectionName, const char* key, double& out,
                            std::string* error) {
  const json* member = PresentMember(section, key);
  if (member == nullptr) return true;
  if (!member->is_number() || !std::isfinite(member->get<double>())) {
    return FailPreset(error, MemberPath(sectionName, key) + " must be a finite number");
  }
  out = member->get<double>();
  return true;
}

bool ReadPresetPixelCount(const json* matrix, const char* key, int32_t& out, std::string* error) {
  const json* member = PresentMember(matrix, key);
  if (member == nullptr) return true;
  // The JSON type decides, not the value: 1920.0 is stored as a floating number and fails here. So
  // does an integer too large for 64 bits, which the parser also stores as floating.
  if (!member->is_number_integer()) return FailPreset(error, MemberPath("matrix", key) + " must be a whole number of pixels");
  // Compared at full width: a huge value must not wrap into the range.
  const bool inRange = member->is_number_unsigned()
                           ? member->get<uint64_t>() >= 1 && member->get<uint64_t>() <= 1000000
                           : member->get<int64_t>() >= 1 && member->get<int64_t>() <= 1000000;
  if (!inRange) return FailPreset(error, MemberPath("matrix", key) + " must be between 1 and 1000000");
  // Narrowing comes after the range check. Done earlier, 4294969216 would become 1920 and pass.
  out = static_cast<int32_t>(member->get<int64_t>());
  return true;
}

bool ReadCustomProjectorPreset(std::string_view text, CustomProjectorPreset& preset, std::string* error) {
  // The last two arguments turn exceptions off and refuse comments in the text; a syntax error
  // then shows up as a discarded value.
  const json root = json::parse(text.begin(), text.end(), nullptr, false, false);
  if (root.is_discarded() || !root.is_object()) return FailPreset(error, "not a JSON object");

  const json* format = FindJsonMember(root, "format");
  const bool isString = format != nullptr && format->is_string();
  // Tested ahead of the general format check so that the other known preset kind gets its own
  // message instead of the generic one.
  if (isString && format->get_ref<const std::string&>() == kProcedural3DFormat) {
    return FailPreset(error,
                      "this is a procedural 3D preset for the database (a body or a lens alone), not a custom "
                      "projector preset");
  }
  // A missing or non-string format stops at the first operand; get_ref to a string would throw on
  // any other type.
  if (!isString || format->get_ref<const std::string&>() != kCustomProjectorFormat) {
    return FailPreset(error, "\"format\" must be \"orvex.customprojector\"");
  }
  if (!CheckPresetVersion(root, error) || !CheckPresetUnits(root, error)) return false;

  // Starts from the struct's defaults, not from the caller's preset, so members absent from the
  // document get default values and never keep older ones.
  CustomProjectorPreset record;
  // A name of another type is no error: with "name": 5 the default name stays.
  if (const json* name = FindJsonMember(root, "name"); name != nullptr && name->is_string()) {
    record.name = name->get<std::string>();
  }

  const json *frame, *body, *mount, *lens, *matrix, *shift, *throwRatio;
  // The kind of all seven sections is settled before any member is read. A document with a
  // negative body width and an array as "frame" therefore reports the frame.
  if (!ReadPresetSection(root, "frame", frame, error) || !ReadPresetSection(root, "body", body, error) ||
      !ReadPresetSection(root, "lensMount", mount, error) || !ReadPresetSection(root, "lens", lens, error) ||
      !ReadPresetSection(root, "matrix", matrix, error) || !ReadPresetSection(root, "shift", shift, error) ||
      !ReadPresetSection(root, "throwRatio", throwRatio, error)) {
    return false;
  }

  ProceduralModel& model = record.model;
  if (!ReadPresetNumber(body, "body", "width", true, model.width, error) ||
      !ReadPresetNumber(body, "body", "height", true, model.height, error) ||
      !ReadPresetNumber(body, "body", "depth", true, model.depth, error)) {
    return false;
  }
  if (!ReadPresetFiniteNumber(mount, "lensMount", "offsetX", model.mountX, error) ||
      !ReadPresetFiniteNumber(mount, "lensMount", "offsetY", model.mountY, error)) {
    return false;
  }

  // A type that is not a string falls through to the same message as an unknown name.
  if (const json* type = PresentMember(lens, "type")) {
    const std::string typeText = type->is_string() ? type->get<std::string>() : std::string();
    if (typeText == "straight") model.lensType = kLensTypeStraight;
    else if (typeText == "bent90") model.lensType = kLensTypeBent90;
    else if (typeText == "bent180") model.lensType = kLensTypeBent180;
    else return FailPreset(error, "lens.type must be \"straight\", \"bent90\" or \"bent180\"");
  }
  // The diameter must be above zero, while each of the three lengths may be zero.
  if (!ReadPresetNumber(lens, "lens", "diameter", true, model.diameter, error) ||
      !ReadPresetNumber(lens, "lens", "l1", false, model.l1, error) ||
      !ReadPresetNumber(lens, "lens", "l2", false, model.l2, error) ||
      !ReadPresetNumber(lens, "lens", "l3", false, model.l3, error) ||
      !ReadPresetFiniteNumber(lens, "lens", "rotationDeg", model.rotationDeg, error)) {
    return false;
  }
  model.rotationDeg = WrapDegrees(model.rotationDeg);

  if (!ReadPresetPixelCount(matrix, "width", record.matrixWidth, error) ||
      !ReadPresetPixelCount(matrix, "height", record.matrixHeight, error)) {
    return false;
  }

  // Lumens sits directly in the root, so null is handled here by hand; zero is accepted.
  if (const json* lumens = FindJsonMember(root, "lumens"); lumens != nullptr && !lumens->is_null()) {
    if (!lumens->is_number() || !std::isfinite(lumens->get<double>()) || lumens->get<double>() < 0) {
      return FailPreset(error, "\"lumens\" must be a number >= 0");
    }
    record.lumens = lumens->get<double>();
  }

  if (!ReadPresetNumber(shift, "shift", "up", false, record.shiftUp, error) ||
      !ReadPresetNumber(shift, "shift", "down", false, record.shiftDown, error) ||
      !ReadPresetNumber(shift, "shift", "left", false, record.shiftLeft, error) ||
      !ReadPresetNumber(shift, "shift", "right", false, record.shiftRight, error)) {
    return false;
  }

  if (!ReadPresetNumber(throwRatio, "throwRatio", "min", true, record.throwRatioMin, error) ||
      !ReadPresetNumber(throwRatio, "throwRatio", "max", true, record.throwRatioMax, error)) {
    return false;
  }
  // Defaults take part in this comparison: a document giving only min 2 fails against the default
  // max 1.5. Equal values pass.
  if (record.throwRatioMin > record.throwRatioMax) {
    return FailPreset(error, "throwRatio.max must be >= throwRatio.min");
  }

  // The mere presence of the section switches the frame on, so an empty object gives an enabled
  // frame of default size. With "enabled": false the sizes are still checked and stored.
  if (frame != nullptr) {
    record.frameEnabled = true;
    if (const json* enabled = PresentMember(frame, "enabled")) {
      if (!enabled->is_boolean()) return FailPreset(error, "frame.enabled must be true or false");
      record.frameEnabled = enabled->get<bool>();
    }
    if (!ReadPresetNumber(frame, "frame", "width", true, record.frameWidth, error) ||
        !ReadPresetNumber(frame, "frame", "height", true, record.frameHeight, error) ||
        !ReadPresetNumber(frame, "frame", "depth", true, record.frameDepth, error) ||
        !ReadPresetNumber(frame, "frame", "tubeDiameter", true, record.frameTubeDiameter, error)) {
      return false;
    }
  }

  // The single write to the caller's preset, reached after the last check, which is what keeps it
  // untouched on failure.
  preset = std::move(record);
  return true;
}

// Nothing is validated here: a body width of 0 is written, although the reader would refuse it.
std::string WriteCustomProjectorPreset(const CustomProjectorPreset& preset) {
  const ProceduralModel& model = preset.model;
  json document = json::object();
  document["format"] = kCustomProjectorFormat;
  document["version"] = kPresetFormatVersion;
  document["name"] = preset.name;
  document["units"] = "m";
  document["body"] = {{"width", model.width}, {"height", model.height}, {"depth", model.depth}};
  document["lensMount"] = {{"offsetX", model.mountX}, {"offsetY", model.mountY}};
  // The reader accepts exactly straight, bent90 and bent180, so the names written here must stay
  // in step with it.
  document["lens"] = {{"type", LensTypeName(model.lensType)}, {"diameter", model.diameter}, {"l1", model.l1},
                      {"l2", model.l2}, {"l3", model.l3}, {"rotationDeg", model.rotationDeg}};
  // These stay int32_t on the way into the document; as doubles they would be refused by
  // ReadPresetPixelCount.
  document["matrix"] = {{"width", preset.matrixWidth}, {"height", preset.matrixHeight}};
  document["lumens"] = preset.lumens;
  document["shift"] = {{"up", preset.shiftUp}, {"down", preset.shiftDown}, {"left", preset.shiftLeft},
                       {"right", preset.shiftRight}};
  document["throwRatio"] = {{"min", preset.throwRatioMin}, {"max", preset.throwRatioMax}};
  // Written for a disabled frame too, which keeps its sizes. The "enabled" member must go along,
  // since the reader takes a frame section without it as switched on.
  document["frame"] = {{"enabled", preset.frameEnabled}, {"width", preset.frameWidth}, {"height", preset.frameHeight},
                       {"depth", preset.frameDepth}, {"tubeDiameter", preset.frameTubeDiameter}};
  return DumpPresetDocument(document);
}

}  // namespace vellum_core
