// Custom projector presets: the projector's custom machine (body, lens mount, lens, resolution,
// lumens, shift reach, throw range, frame) saved to and loaded from an "orvex.customprojector"
// file (models/custom_projector_preset.h), the file chosen by the host's dialog or by the setting
// QV_PRESET_FILE. Saves go through the atomic writer (a failed save leaves the old file); a load is
// all or nothing and one undo step. Main thread (inside the projector's Message pass).
#pragma once

#include <string>

#include "cinema/cinema.h"
#include "models/custom_projector_preset.h"

namespace cinema {

class ProjectorGenerator;

// The largest preset file a load reads (4 MiB); one byte more is refused.
inline constexpr Int64 kMaxPresetFileBytes = 4194304;

// The preset file: QV_PRESET_FILE when set and not empty (no dialog; its path is logged once per
// run), else the host's file dialog ("Save Custom Projector Preset", suffix "json", default name
// made from `defaultName` by the safe file-name rule, or "Load Custom Projector Preset"). False
// when no file was chosen.
Bool ChoosePresetFile(Filename& file, Bool save, const String& defaultName);

// The save column: the projector's custom parameters as a preset in metres, named `name`.
// Starting values for a projector without data.
vellum_core::CustomProjectorPreset CustomPresetFromProjector(const BaseObject* object, const std::string& name);

// Applies a preset's load column to the projector's container (no undo, no messages); false, and
// nothing written, when a value turns non-finite in centimetres (`error` then names the field
// as "<field> must be a finite number").
Bool ApplyCustomPreset(BaseObject* object, const vellum_core::CustomProjectorPreset& preset, std::string* error);

// The save button (5500): chooses the file, writes the preset atomically, reports "Saved <path>"
// in the status bar or the failure box. Nothing without the node's data.
void SaveCustomPreset(ProjectorGenerator& generator, BaseObject* node);

// The load button (5501): chooses the file, reads at most 4 MiB + 1 bytes of a regular file,
// applies it as one undo step, arms the casing settle and sends MsgProjectorConfigApplied; or
// shows the failure box and changes nothing. Nothing without the node's data.
void LoadCustomPreset(ProjectorGenerator& generator, BaseObject* node);

}  // namespace cinema
