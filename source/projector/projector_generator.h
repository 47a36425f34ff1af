// The projector object (type 1067157, "Custom Generator"): its node data, its registration and the
// document-wide operations other subsystems call.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "cinema/cinema.h"
#include "projector/model_record.h"
#include "optics/stack_geometry.h"

namespace cinema {

inline constexpr Int32 kProjectorId = 1067157;

class ProjectorGenerator : public ObjectData {
 public:
  static NodeData* Alloc() { return new ProjectorGenerator(); }
  // The node data of a projector object; null for a null object or another type.
  static ProjectorGenerator* From(BaseObject* object);

  // The projector's model record, rebuilt when its key (projector, lens, colour, frame choice,
  // catalogue path and write time) changed; null for a null object, a custom projector or without a
  // catalogue. The record is shared and immutable: a caller may keep it across later calls, which
  // hand out a new record after a rebuild. A record may have `valid` false; callers test it.
  std::shared_ptr<const ModelSpec> GetModelSpec(BaseObject* object);
  // Makes the next GetModelSpec rebuild (after the configuration panel applied changes, a lens change).
  void InvalidateModelSpec() { cacheValid = false; }

  // The projector's copy of its lens-shift envelope and of its outermost machines' shift offsets.
  const vellum_core::ShiftEnvelope& GetShiftEnvelope() const { return shiftEnvelope; }
  const std::vector<vellum_core::Point2>& GetSlotShiftOffsets() const { return slotShiftOffsets; }
  // The shift at the start of the current handle drag: where a shift that cannot fit falls back to.
  void SetDragStartShift(vellum_core::Point2 shift) { dragStartShift = shift; }

  // Rebuilds the envelope copy from the cached record (empty without an image circle).
  void UpdateShiftEnvelopeFromSpec();
  // Rebuilds the envelope copy of a custom projector from its largest shifts; untouched when equal.
  void UpdateCustomShiftEnvelope(BaseObject* object);
  // Recomputes the outermost machines' shift offsets at the image width; a null object empties them.
  void UpdateStackSlotOffsets(BaseObject* object);
  // The lens shift (image widths) to use for a requested one: inside the envelope for every machine
  // (the drag-start shift when nothing fits), snapped to the shift steps.
  vellum_core::Point2 ClampShiftToEnvelope(Float x, Float y) const;
  // The shift snapped to the shift steps.
  vellum_core::Point2 RoundShift(Float x, Float y) const;

 private:
  // The model-record cache and its key.
  Bool cacheValid = false;
  Int32 rebuildRequested = 1;
  Int32 cachedProjectorId = 0;
  Int32 cachedLensId = 0;
  std::filesystem::path cachedPath;
  Int64 cachedWriteTime = 0;
  Vector cachedColour{1, 1, 1};
  Int32 cachedFrameChoice = 0;
  std::shared_ptr<const ModelSpec> cachedSpec;

  vellum_core::ShiftEnvelope shiftEnvelope{{}, {}, 0, 1};
  std::vector<vellum_core::Point2> slotShiftOffsets;
  vellum_core::Point2 dragStartShift;
};

// Registers the projector object; the host's result.
Bool RegisterProjectorGenerator();
// Main thread only: marks every projector in the document as changed in its data and its
// description so it rebuilds with the current preferences. Nothing for a null document.
void MarkAllGeneratorsDirty(BaseDocument* document);
// Main thread only: brings every projector's Test Pattern in step with the current preferences.
// Nothing for a null document.
void RefreshAllTestPatterns(BaseDocument* document);

}  // namespace cinema
