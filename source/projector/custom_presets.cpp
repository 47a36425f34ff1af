// Custom projector presets: the conversion between the projector's custom parameters (cm) and the
// preset record (m), the choice of the file, the atomic save through the host's file API and the
// all-or-nothing load as one undo step.
#include "projector/custom_presets.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "common/atomic_file_write.h"
#include "models/preset_file_names.h"
#include "projector/datasheet_texts.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector/stacking_behaviour.h"

namespace cinema {

namespace {

// Only the name is fixed here. The environment is read again at each button press, so a changed
// value takes effect without restarting the host.
constexpr const char* kPresetFileVariable = "QV_PRESET_FILE";
constexpr const char* kSaveTitle = "Save Custom Projector Preset";
constexpr const char* kLoadTitle = "Load Custom Projector Preset";

constexpr const char* kSaveFailed = "The preset was not saved: the file could not be written.\n\n";
constexpr const char* kSaveFailedAdvice =
    "\n\nCheck that you are allowed to write in this folder and that the file is not open elsewhere.";
constexpr const char* kLoadNotPreset = "The preset was not loaded: the file could not be read, or is not a preset.\n\n";
constexpr const char* kLoadReadFailed = "The preset was not loaded: the file could not be read.\n\n";
constexpr const char* kLoadInvalid = "The preset was not loaded: ";
constexpr const char* kLoadInvalidEnd = "\n\nThe projector was left as it was.";

// Where the file came from: the setting (checked without following links) or the dialog.
enum class PresetSource { None, Setting, Dialog };

// NaN and infinities are filtered here, so the clamps and unit conversions below start from finite
// numbers.
Float Finite(const BaseContainer& data, Int32 id) { return ReadFiniteFloat(data, id); }
// Zero counts as unset here. Sizes that must be positive go through this, while offsets and
// optional lengths do not.
Float PositiveOr(Float value, Float fallback) { return value > 0 ? value : fallback; }

// A stored custom shift reach as the preset holds it: at least 0, a percentage above 10, halved.
Float PresetShift(const BaseContainer& data, Int32 id) {
  // Above 10 the number is taken as a percentage: 60 becomes 0.6 and is halved to 0.3, while 0.6
  // gives the same 0.3. Exactly 10 is still a factor and gives 5. The load doubles the half again,
  // so 60 comes back as 0.6.
  Float value = std::max(Finite(data, id), 0.0);
  if (value > 10) value /= 100;
  return value * 0.5;
}

// Applied on both save and load, so a number outside 1 and 2 becomes 0 and reaches neither the
// file nor the projector.
Int32 LensTypeOf(Int32 type) { return type == 1 || type == 2 ? type : 0; }

// Blocks until the user closes the box, so callers show it only after their file work has ended.
void ShowWarning(const String& text) { MessageDialog(MESSAGE_OK | MESSAGE_ICON_WARNING, text); }

// The setting's value; logged once per run so that a user sees which file the buttons use.
std::string PresetFileSetting() {
  // Unset and empty are treated alike: both give an empty string, which sends the caller to the
  // dialog.
  const char* value = std::getenv(kPresetFileVariable);
  if (!value || !*value) return {};
  // The flag is static, so only the first non-empty value is logged. A value changed later in the
  // run is used but not announced.
  static std::once_flag logged;
  std::call_once(logged, [value] { GePrint(String("Custom projector presets use the file ") + String(value)); });
  return value;
}

// Returns the source along with the file because IsRefusedPath judges links differently for the
// two sources. None means the user cancelled, and the callers then end without a message.
PresetSource ChoosePresetFileFrom(Filename& file, Bool save, const String& defaultName) {
  const std::string setting = PresetFileSetting();
  if (!setting.empty()) {
    file = Filename(setting);
    return PresetSource::Setting;
  }
  // Cleared first, so a name left in the caller's variable is not offered as the dialog's starting
  // value.
  file = Filename();
  if (save && defaultName.IsPopulated()) {
    const std::string base = vellum_core::PresetFileBaseName(defaultName.ToUtf8());
    // A name that reduces to nothing usable leaves the file empty, so the dialog opens without a
    // suggestion instead of offering a bare ".json".
    if (!base.empty()) file = Filename(base + ".json");
  }
  const Bool chosen = save ? file.FileSelect(FILESELECTTYPE_ANYTHING, FILESELECT_SAVE, String(kSaveTitle), String("json"))
                           : file.FileSelect(FILESELECTTYPE_ANYTHING, FILESELECT_LOAD, String(kLoadTitle));
  return chosen ? PresetSource::Dialog : PresetSource::None;
}

// A path that exists and is not a regular file (a folder, device, pipe, socket, or for the setting
// also a symbolic link) is never opened: reading a pipe could hang, writing could follow a link.
Bool IsRefusedPath(const Filename& file, PresetSource source) {
  // With an error code these queries report failure through it instead of throwing into the host's
  // message handling.
  std::error_code code;
  const std::filesystem::path path(file.GetPath());
  // symlink_status describes the link itself, so a link named by the setting is seen as a link and
  // refused. status follows it, so a link picked in the dialog is judged by its target and passes
  // when that is a regular file.
  const std::filesystem::file_status status =
      source == PresetSource::Setting ? std::filesystem::symlink_status(path, code) : std::filesystem::status(path, code);
  // A missing path has to pass, because a first save creates it. On a load the read that follows
  // fails and reports it.
  if (code || status.type() == std::filesystem::file_type::not_found) return false;
  return status.type() != std::filesystem::file_type::regular;
}

// Fills `temporary` through the host's file API; every step's failure fails the save.
Bool WriteThroughBaseFile(const std::filesystem::path& temporary, const std::string& text) {
  BaseFile* file = BaseFile::Alloc();
  if (!file) return false;
  // FILEDIALOG_NONE keeps the host from showing its own error box. The failure travels back as
  // false and SaveCustomPreset shows a single message.
  Bool ok = file->Open(Filename(temporary.string()), FILEOPEN_WRITE, FILEDIALOG_NONE);
  ok = ok && file->WriteBytes(text.data(), static_cast<Int64>(text.size()));
  // Close stands left of the && so that it runs even after a failed open or write. Its result
  // counts because buffered bytes may only reach the disk at that point.
  ok = file->Close() && ok;
  BaseFile::Free(file);
  return ok;
}

// Reads the whole file (at most kMaxPresetFileBytes) through the host's bounded read, which refuses a
// folder, FIFO or device without waiting on it; false with the failure text otherwise.
Bool ReadPresetText(const Filename& file, std::string& text, const char*& failure) {
  // Set before any return, so the caller has a text for every failure. Only an actual read error
  // replaces it below.
  failure = kLoadNotPreset;
  std::vector<unsigned char> bytes;
  std::string why;
  if (!ReadFileBytes(file, bytes, kMaxPresetFileBytes, &why)) {
    // rfind with position 0 tests whether the reason starts with this phrase. The match depends on
    // the wording of ReadFileBytes, so changing that wording would silently bring back the general
    // message.
    if (why.rfind("cannot be read", 0) == 0) failure = kLoadReadFailed;
    return false;
  }
  // An empty file reads without error but holds no preset, so it gets the "not a preset" text here
  // and never reaches the parser.
  if (bytes.empty()) return false;
  text.assign(bytes.begin(), bytes.end());
  return true;
}

// One parameter written by a load: id, kind, value in the parameter's unit and the preset field.
enum class LoadedKind { Float, Int32, Bool };
// One Float carries all three kinds: a double holds every Int32 exactly, and a Bool is zero or
// non-zero. This lets CheckLoadColumn test the column in one loop. The field points to a string
// literal, so nothing has to be freed.
struct LoadedValue {
  Int32 id;
  LoadedKind kind;
  Float value;
  const char* field;
};

// The load column in the table's order.
std::vector<LoadedValue> LoadColumn(const vellum_core::CustomProjectorPreset& preset) {
  // The inverse of CustomPresetFromProjector: metres times 100 and half shifts times 2, so a width
  // of 0.8 becomes 80 and a shift of 0.3 becomes 0.6. Degrees, pixels, lumens and throw ratios
  // pass unscaled. The frame state sets the frame choice to 1 or 0 and clears the separate frame
  // switch. A new parameter needs a row here and its counterpart in the save.
  const vellum_core::ProceduralModel& model = preset.model;
  constexpr LoadedKind F = LoadedKind::Float;
  return {
      {PROJECTOR_CUSTOM_BODY_WIDTH, F, model.width * 100, "body.width"},
      {PROJECTOR_CUSTOM_BODY_HEIGHT, F, model.height * 100, "body.height"},
      {PROJECTOR_CUSTOM_BODY_DEPTH, F, model.depth * 100, "body.depth"},
      {PROJECTOR_CUSTOM_MOUNT_X, F, model.mountX * 100, "lensMount.offsetX"},
      {PROJECTOR_CUSTOM_MOUNT_Y, F, model.mountY * 100, "lensMount.offsetY"},
      {PROJECTOR_CUSTOM_LENS_TYPE, LoadedKind::Int32, Float(LensTypeOf(model.lensType)), "lens.type"},
      {PROJECTOR_CUSTOM_LENS_DIAMETER, F, model.diameter * 100, "lens.diameter"},
      {PROJECTOR_CUSTOM_LENS_L1, F, model.l1 * 100, "lens.l1"},
      {PROJECTOR_CUSTOM_LENS_L2, F, model.l2 * 100, "lens.l2"},
      {PROJECTOR_CUSTOM_LENS_L3, F, model.l3 * 100, "lens.l3"},
      {PROJECTOR_CUSTOM_LENS_ROTATION, F, model.rotationDeg, "lens.rotationDeg"},
      {PROJECTOR_CUSTOM_PIXELS_H, LoadedKind::Int32, Float(preset.matrixWidth), "matrix.width"},
      {PROJECTOR_CUSTOM_PIXELS_V, LoadedKind::Int32, Float(preset.matrixHeight), "matrix.height"},
      {PROJECTOR_CUSTOM_LUMENS, F, preset.lumens, "lumens"},
      {PROJECTOR_CUSTOM_SHIFT_UP, F, preset.shiftUp * 2, "shift.up"},
      {PROJECTOR_CUSTOM_SHIFT_DOWN, F, preset.shiftDown * 2, "shift.down"},
      {PROJECTOR_CUSTOM_SHIFT_LEFT, F, preset.shiftLeft * 2, "shift.left"},
      {PROJECTOR_CUSTOM_SHIFT_RIGHT, F, preset.shiftRight * 2, "shift.right"},
      {PROJECTOR_CUSTOM_THROW_MIN, F, preset.throwRatioMin, "throwRatio.min"},
      {PROJECTOR_CUSTOM_THROW_MAX, F, preset.throwRatioMax, "throwRatio.max"},
      {PROJECTOR_FRAME_CHOICE, LoadedKind::Int32, preset.frameEnabled ? 1.0 : 0.0, "frame.enabled"},
      {PROJECTOR_CUSTOM_FRAME_ON, LoadedKind::Bool, 0, "frame.enabled"},
      {PROJECTOR_CUSTOM_FRAME_WIDTH, F, preset.frameWidth * 100, "frame.width"},
      {PROJECTOR_CUSTOM_FRAME_HEIGHT, F, preset.frameHeight * 100, "frame.height"},
      {PROJECTOR_CUSTOM_FRAME_DEPTH, F, preset.frameDepth * 100, "frame.depth"},
      {PROJECTOR_CUSTOM_FRAME_BAR, F, preset.frameTubeDiameter * 100, "frame.tubeDiameter"},
  };
}

// A value the reader took may still overflow in centimetres; then the preset is refused whole.
Bool CheckLoadColumn(const std::vector<LoadedValue>& column, std::string* error) {
  // Stops at the first bad value, so the table's order decides which field the message names. A
  // width of 1e307 m is finite in the file, but times 100 it exceeds the double range and becomes
  // infinite.
  for (const LoadedValue& value : column) {
    if (!std::isfinite(value.value)) {
      if (error) *error = std::string(value.field) + " must be a finite number";
      return false;
    }
  }
  return true;
}

}  // namespace

// Drops the source. Save and load call ChoosePresetFileFrom themselves because they need it for
// the path check.
Bool ChoosePresetFile(Filename& file, Bool save, const String& defaultName) {
  return ChoosePresetFileFrom(file, save, defaultName) != PresetSource::None;
}

vellum_core::CustomProjectorPreset CustomPresetFromProjector(const BaseObject* object, const std::string& name) {
  vellum_core::CustomProjectorPreset preset;
  preset.name = name;
  const BaseContainer* data = ProjectorData(object);
  if (!data) return preset;
  vellum_core::ProceduralModel& model = preset.model;
  // Centimetres become metres, and a size of 0 or less takes the starting value: 80 gives 0.8, and
  // so does 0.
  model.width = PositiveOr(Finite(*data, PROJECTOR_CUSTOM_BODY_WIDTH) * 0.01, 0.8);
  model.height = PositiveOr(Finite(*data, PROJECTOR_CUSTOM_BODY_HEIGHT) * 0.01, 0.4);
  model.depth = PositiveOr(Finite(*data, PROJECTOR_CUSTOM_BODY_DEPTH) * 0.01, 1.1);
  // Offsets may be negative or zero, so they are only scaled and get no fallback.
  model.mountX = Finite(*data, PROJECTOR_CUSTOM_MOUNT_X) * 0.01;
  model.mountY = Finite(*data, PROJECTOR_CUSTOM_MOUNT_Y) * 0.01;
  model.lensType = LensTypeOf(data->GetInt32(PROJECTOR_CUSTOM_LENS_TYPE));
  model.diameter = PositiveOr(Finite(*data, PROJECTOR_CUSTOM_LENS_DIAMETER) * 0.01, 0.16);
  // Zero is a valid length for the three lens sections, so negatives are raised to 0 and no
  // starting value steps in.
  model.l1 = std::max(Finite(*data, PROJECTOR_CUSTOM_LENS_L1), 0.0) * 0.01;
  model.l2 = std::max(Finite(*data, PROJECTOR_CUSTOM_LENS_L2), 0.0) * 0.01;
  model.l3 = std::max(Finite(*data, PROJECTOR_CUSTOM_LENS_L3), 0.0) * 0.01;
  model.rotationDeg = Finite(*data, PROJECTOR_CUSTOM_LENS_ROTATION);
  preset.matrixWidth = ReadCustomPixels(*data, PROJECTOR_CUSTOM_PIXELS_H);
  preset.matrixHeight = ReadCustomPixels(*data, PROJECTOR_CUSTOM_PIXELS_V);
  preset.lumens = std::max(Finite(*data, PROJECTOR_CUSTOM_LUMENS), 0.0);
  preset.shiftUp = PresetShift(*data, PROJECTOR_CUSTOM_SHIFT_UP);
  preset.shiftDown = PresetShift(*data, PROJECTOR_CUSTOM_SHIFT_DOWN);
  preset.shiftLeft = PresetShift(*data, PROJECTOR_CUSTOM_SHIFT_LEFT);
  preset.shiftRight = PresetShift(*data, PROJECTOR_CUSTOM_SHIFT_RIGHT);
  preset.throwRatioMin = PositiveOr(Finite(*data, PROJECTOR_CUSTOM_THROW_MIN), 0.8);
  // Uses the minimum just settled, so the pair is always ordered. With a minimum of 1.2 and a
  // maximum left at 0, both become 1.2, a fixed lens.
  preset.throwRatioMax = std::max(Finite(*data, PROJECTOR_CUSTOM_THROW_MAX), preset.throwRatioMin);
  // Asks for the effective choice, not the stored number, the same test the info sheet uses for a
  // custom frame.
  preset.frameEnabled = EffectiveFrameChoice(data) == 1;
  // The fallbacks are 1.2 times the body, so these lines must follow the body sizes above. A body
  // of 0.8 m without a frame width gives 0.96 m.
  preset.frameWidth = PositiveOr(Finite(*data, PROJECTOR_CUSTOM_FRAME_WIDTH) * 0.01, model.width * 1.2);
  preset.frameHeight = PositiveOr(Finite(*data, PROJECTOR_CUSTOM_FRAME_HEIGHT) * 0.01, model.height * 1.2);
  preset.frameDepth = PositiveOr(Finite(*data, PROJECTOR_CUSTOM_FRAME_DEPTH) * 0.01, model.depth * 1.2);
  preset.frameTubeDiameter = PositiveOr(Finite(*data, PROJECTOR_CUSTOM_FRAME_BAR) * 0.01, 0.03);
  return preset;
}

Bool ApplyCustomPreset(BaseObject* object, const vellum_core::CustomProjectorPreset& preset, std::string* error) {
  BaseContainer* data = ProjectorDataForWrite(object);
  const std::vector<LoadedValue> column = LoadColumn(preset);
  // The whole column is checked before the first write, which is what keeps a refused preset from
  // being half applied.
  if (!data || !CheckLoadColumn(column, error)) return false;
  for (const LoadedValue& value : column) {
    switch (value.kind) {
      case LoadedKind::Float: data->SetFloat(value.id, value.value); break;
      case LoadedKind::Int32: data->SetInt32(value.id, static_cast<Int32>(value.value)); break;
      case LoadedKind::Bool: data->SetBool(value.id, value.value != 0); break;
    }
  }
  return true;
}

void SaveCustomPreset(ProjectorGenerator& generator, BaseObject* node) {
  (void)generator;
  if (!ProjectorData(node)) return;
  Filename file;
  const PresetSource source = ChoosePresetFileFrom(file, true, node->GetName());
  if (source == PresetSource::None) return;
  const String path = file.GetString();
  // The text is complete before any file is touched, so building it cannot leave a partial file
  // behind.
  const std::string text =
      vellum_core::WriteCustomProjectorPreset(CustomPresetFromProjector(node, node->GetName().ToUtf8()));
  // The path check comes first and short-circuits, so a refused path never reaches the writer. The
  // lambda only fills the temporary file it is given; putting that file in the target's place is
  // the writer's part.
  const Bool written =
      !IsRefusedPath(file, source) &&
      vellum_core::WriteFileAtomically(
          std::filesystem::path(file.GetPath()),
          [&text](const std::filesystem::path& temporary) { return WriteThroughBaseFile(temporary, text); }, nullptr);
  if (!written) {
    ShowWarning(String(kSaveFailed) + path + String(kSaveFailedAdvice));
    return;
  }
  StatusSetText(String("Saved ") + path);
}

void LoadCustomPreset(ProjectorGenerator& generator, BaseObject* node) {
  if (!ProjectorData(node)) return;
  Filename file;
  const PresetSource source = ChoosePresetFileFrom(file, false, String());
  if (source == PresetSource::None) return;
  const String path = file.GetString();
  std::string text;
  // Needed when IsRefusedPath is true: ReadPresetText is then skipped, and this text is the one
  // shown.
  const char* failure = kLoadNotPreset;
  if (IsRefusedPath(file, source) || !ReadPresetText(file, text, failure)) {
    ShowWarning(String(failure) + path);
    return;
  }
  vellum_core::CustomProjectorPreset preset;
  std::string error;
  // Checked in full before anything is written, so a refused preset changes nothing.
  if (!vellum_core::ReadCustomProjectorPreset(text, preset, &error) || !CheckLoadColumn(LoadColumn(preset), &error)) {
    ShowWarning(String(kLoadInvalid) + String(error) + String(".\n\n") + path + String(kLoadInvalidEnd));
    return;
  }
  BaseDocument* document = node->GetDocument();
  // A node outside a document has no undo stack; the preset is then applied without an undo step.
  if (document) {
    document->StartUndo();
    // Must precede the writes, because a change undo records the node as it is at this moment.
    document->AddUndo(UNDOTYPE_CHANGE, node);
  }
  // The same column passed the check above, so no error text is requested.
  ApplyCustomPreset(node, preset, nullptr);
  // Inside the undo bracket, so one undo reverts the frame box together with the parameters.
  ResetCustomFrameBox(node);
  if (document) document->EndUndo();

  // The start time is set before the settle is scheduled, so the settle counts from this load and
  // not from an earlier change.
  generator.SetSettleStartTime(GeGetTimer());
  generator.ScheduleCasingSettle(node);
  // Sent last, when the container already holds the new values and the undo step is closed.
  node->Message(MSG_PROJECTOR_CONFIG_APPLIED, nullptr);
  StatusSetText(String("Loaded ") + path);
}

}  // namespace cinema
