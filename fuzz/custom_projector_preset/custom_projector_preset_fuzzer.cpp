// Fuzz target: a custom projector preset document. A preset that reads must survive its own writer
// and read back to the same text. Loaded onto a projector through its load button (the file named
// by QV_PRESET_FILE), it is applied all or nothing: either every loaded parameter takes the
// preset's value or none changes, and a refused file says why in a message box.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "host_control.h"
#include "models/custom_projector_preset.h"
#include "projector/custom_presets.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"

using namespace cinema;

namespace {

// Parameters a load writes that the projector's later consistency pass leaves alone.
constexpr Int32 kLoadedIds[] = {
    PROJECTOR_CUSTOM_BODY_WIDTH,  PROJECTOR_CUSTOM_BODY_HEIGHT,  PROJECTOR_CUSTOM_BODY_DEPTH,
    PROJECTOR_CUSTOM_LENS_TYPE,   PROJECTOR_CUSTOM_LENS_L1,      PROJECTOR_CUSTOM_LENS_L2,
    PROJECTOR_CUSTOM_LENS_L3,     PROJECTOR_CUSTOM_LENS_ROTATION, PROJECTOR_CUSTOM_PIXELS_H,
    PROJECTOR_CUSTOM_PIXELS_V,    PROJECTOR_CUSTOM_LUMENS,       PROJECTOR_CUSTOM_SHIFT_UP,
    PROJECTOR_CUSTOM_SHIFT_DOWN,  PROJECTOR_CUSTOM_SHIFT_LEFT,   PROJECTOR_CUSTOM_SHIFT_RIGHT,
    PROJECTOR_FRAME_CHOICE,       PROJECTOR_CUSTOM_FRAME_ON,     PROJECTOR_CUSTOM_FRAME_WIDTH,
    PROJECTOR_CUSTOM_FRAME_HEIGHT, PROJECTOR_CUSTOM_FRAME_DEPTH, PROJECTOR_CUSTOM_FRAME_BAR,
};

bool SameLoadedValues(const BaseContainer& a, const BaseContainer& b) {
  for (Int32 id : kLoadedIds) {
    const GeData* x = a.GetData(id);
    const GeData* y = b.GetData(id);
    if ((x == nullptr) != (y == nullptr) || (x && !(*x == *y))) return false;
  }
  return true;
}

const std::string& PresetPath() {
  static const std::string path = [] {
    char name[] = "/tmp/kestrove_preset_fuzz_XXXXXX";
    const int descriptor = mkstemp(name);
    if (descriptor < 0) __builtin_trap();
    close(descriptor);
    setenv("QV_PRESET_FILE", name, 1);
    std::atexit([] { std::remove(PresetPath().c_str()); });
    return std::string(name);
  }();
  return path;
}

bool Boot() {
  cinema_test::Host::Reset();
  return RegisterProjectorGenerator();
}

void LoadThroughTheButton(std::string_view text, bool readable) {
  static const bool booted = Boot();
  if (!booted) __builtin_trap();
  std::ofstream(PresetPath(), std::ios::binary | std::ios::trunc).write(text.data(), std::streamsize(text.size()));
  BaseObject* op = BaseObject::Alloc(kProjectorId);
  BaseObject* expected = op ? op->GetClone() : nullptr;
  if (!op || !expected) __builtin_trap();
  const BaseContainer before = *op->GetDataInstance();
  vellum_core::CustomProjectorPreset preset;
  const bool applicable = readable && vellum_core::ReadCustomProjectorPreset(text, preset, nullptr) &&
                          ApplyCustomPreset(expected, preset, nullptr);
  cinema_test::Modals::Clear();
  LoadCustomPreset(*ProjectorGenerator::From(op), op);
  const BaseContainer& after = *op->GetDataInstance();
  if (applicable) {
    if (!SameLoadedValues(after, *expected->GetDataInstance())) __builtin_trap();
  } else {
    if (!SameLoadedValues(after, before) || cinema_test::Modals::Records().size() != 1) __builtin_trap();
  }
  BaseObject::Free(expected);
  BaseObject::Free(op);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  vellum_core::CustomProjectorPreset preset;
  std::string error;
  const bool read = vellum_core::ReadCustomProjectorPreset(text, preset, &error);
  if (!read && error.empty()) __builtin_trap();  // a refusal always says why
  if (read) {
    const std::string written = vellum_core::WriteCustomProjectorPreset(preset);
    vellum_core::CustomProjectorPreset back;
    if (!vellum_core::ReadCustomProjectorPreset(written, back, nullptr)) __builtin_trap();
    if (vellum_core::WriteCustomProjectorPreset(back) != written) __builtin_trap();
  }
  // An empty or oversized file is refused before it is read.
  LoadThroughTheButton(text, size > 0 && size <= size_t(kMaxPresetFileBytes));
  return 0;
}
