// The projector's message handler: description buttons, the reactions after an Attribute-Manager
// edit in their fixed order, the host's creation, load, drag and camera messages, and the
// configuration panel's "applied" message. Main thread.
#include "projector/projector_messages.h"

#include <algorithm>
#include <cmath>

#include "core/projector_prefs.h"
#include "projector/auto_lens.h"
#include "projector/custom_presets.h"
#include "projector/datasheet_texts.h"
#include "projector/deferred_message.h"
#include "projector/derived_values.h"
#include "projector/lens_ranges.h"
#include "projector/parameter_sanitising.h"
#include "projector/pivot_handles.h"
#include "projector/projector_generator.h"
#include "projector/projector_names.h"
#include "projector/projector_params.h"
#include "projector/stacking_behaviour.h"
#include "projector/test_pattern_proxies.h"
#include "scene/cache_lookups.h"
#include "scene/casing_settle_timer.h"
#include "scene/slide_material.h"
#include "ui/panel/config_panel.h"

namespace cinema {

namespace {

// The projector's own overlay switches the show/hide button sets, in its order.
constexpr Int32 kOwnOverlaySwitches[] = {PROJECTOR_SHOW_FRUSTUM,     PROJECTOR_SHOW_IMAGE_PLANE, PROJECTOR_SHOW_HUD_TILE,
                                         PROJECTOR_SHOW_THROW_RANGE, PROJECTOR_SHOW_IMAGE_HANDLES,
                                         PROJECTOR_SHOW_BANKING_RING, PROJECTOR_SHOW_BUTTON_BAR, PROJECTOR_SHOW_PICTURE};
// The host's relative position, which the Attribute Manager edits like any parameter.
constexpr Int32 kRelativePositionId = 903;
// Run treats this id exactly like the relative position above: both mean the projector was moved
// by a typed value.
constexpr Int32 kPositionId = 1000;
constexpr Int32 kWidthHandle = 3;
constexpr Int32 kShiftMapHandle = 5;
constexpr Int32 kTargetHandle = 2;

// An empty list gives false. Reaction steps use this for every group of ids that shares one
// consequence.
Bool Contains(std::initializer_list<Int32> ids, Int32 id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }
Bool IsOverlayToggle(Int32 id) { return std::find(OverlayToggleIds.begin(), OverlayToggleIds.end(), id) != OverlayToggleIds.end(); }

// Zero and negative values count as unset and give the fallback.
Float PositiveOr(Float value, Float fallback) { return value > 0 ? value : fallback; }

}  // namespace

// Modes other than 2, 3 and 4, including an unset 0, are driven by the image width. ThrowReactions
// compares an edited id with this result, so a new mode needs its case here or its own value would
// be treated as not driving.
Int32 DrivingValueId(Int32 drivingMode) {
  switch (drivingMode) {
    case 2: return PROJECTOR_THROW_DISTANCE;
    case 3: return PROJECTOR_PIXEL_SIZE;
    case 4: return PROJECTOR_ILLUMINANCE;
    default: return PROJECTOR_IMAGE_WIDTH;
  }
}

// The result depends on the mode at the time of the edit: with mode 3 an edit of the calculation
// block is handled as a pixel size edit. Because the block maps to the driving value itself, it
// passes the driving test in ThrowReactions.
Int32 EditedParameterAlias(Int32 id, Int32 drivingMode) {
  if (id == PROJECTOR_THROW_SCALE) return PROJECTOR_THROW_RATIO;
  if (id == PROJECTOR_CALC_BLOCK) return DrivingValueId(drivingMode);
  return id;
}

// The gap comes in centimetres, so 250 is written as "2.500 m".
String GapWarningText(Float gapCm) {
  return String("Horizontal gap limited to ") + FormatNumberText("%.3f m", gapCm / 100.0) +
         String(": with a wider gap the lens shift cannot bring the outer projectors onto the image.\n\n"
                "The projectors stay parallel, so lens shift is all that converges them. "
                "Use a wider image or a lens with more shift.");
}

// One edit's run through the reactions: the object, its container and the model of the later steps.
class EditReactions {
 public:
  // Keeps references to the generator and the container, so an instance must not outlive the
  // message that made it; Message builds one for each edit.
  EditReactions(ProjectorGenerator& generator, BaseObject* op, BaseContainer& data)
      : generator_(generator), op_(op), data_(data) {}

  void Run(Int32 editedId);

 private:
  void Resolve() { spec_ = generator_.GetModelRecord(op_); }
  // Call this after writing a model, lens or frame value: the record in spec_ was fetched before
  // that write, and the cached one has to be dropped before a new one is asked for.
  void ReResolve() {
    generator_.InvalidateModelRecord();
    Resolve();
  }
  // AutoPickLens keeping the image in place, then a re-resolve; whether the lens changed.
  Bool PickLens() {
    // The record is fetched again even when the lens stayed the same, so Model() pointers taken
    // earlier must not be used after this call.
    const Bool changed = AutoPickLens(op_, true);
    ReResolve();
    return changed;
  }
  // Read from the container on each call, so the answer follows writes made by earlier steps of
  // the same edit.
  Bool Custom() const { return IsCustomProjector(&data_); }
  Bool Locked() const { return data_.GetBool(PROJECTOR_LENS_LOCKED); }
  // The guard for automatic lens picking: a custom projector has no catalogue lens to pick, and a
  // locked lens must stay.
  Bool AutomaticCatalogueLens() const { return !Custom() && !Locked(); }
  Bool ModelValid() const { return spec_ && spec_->valid; }
  // May be null, and holds only until the next Resolve or ReResolve; ask for it again at each use.
  const ModelRecord* Model() const { return spec_.get(); }

  void CasingAndFrameReactions(Int32 id);
  void FrameChoiceReactions();
  // The custom throw range, a driving throw value and a new model; false when a value that does not
  // drive was edited (the edit ends there).
  Bool ThrowReactions(Int32 id, Bool& widthEdit, Bool& distanceEdit);
  void LensAndTargetReactions(Int32 id);
  void DerivedValueChecks(Int32 id, Float gapBefore);
  void FinalReactions(Int32 id);

  ProjectorGenerator& generator_;
  BaseObject* op_;
  BaseContainer& data_;
  // Shared ownership keeps the record alive for this edit even after the generator has dropped its
  // own.
  std::shared_ptr<const ModelRecord> spec_;
};

// Run also sends colour and mount edits here, so for a custom projector these restart the settle
// timer too, although they touch neither frame nor lens size.
void EditReactions::CasingAndFrameReactions(Int32 id) {
  if (id == PROJECTOR_CUSTOM_MODE) generator_.SetBodyMaterialsReady(false);
  if (Contains({PROJECTOR_CUSTOM_BODY_WIDTH, PROJECTOR_CUSTOM_BODY_HEIGHT, PROJECTOR_CUSTOM_BODY_DEPTH}, id) &&
      FitCustomFrameToBody(&data_)) {
    op_->SetDirty(DIRTYFLAGS_DESCRIPTION);
  }
  if (Custom()) {
    // Each edit overwrites the start time with the current timer value, and it is stored before
    // the settle is scheduled.
    generator_.SetSettleStartTime(GeGetTimer());
    generator_.ScheduleCasingSettle(op_);
  }
  if (Contains({PROJECTOR_CUSTOM_BODY_WIDTH, PROJECTOR_CUSTOM_BODY_HEIGHT, PROJECTOR_CUSTOM_LENS_DIAMETER}, id)) {
    // The lens never outgrows the smaller body side.
    const Float limit = std::max(std::min(data_.GetFloat(PROJECTOR_CUSTOM_BODY_WIDTH), data_.GetFloat(PROJECTOR_CUSTOM_BODY_HEIGHT)), 0.001);
    if (data_.GetFloat(PROJECTOR_CUSTOM_LENS_DIAMETER) > limit) data_.SetFloat(PROJECTOR_CUSTOM_LENS_DIAMETER, limit);
  }
}

// Every frame choice first switches the custom frame off; choice 1 then also fills the frame size
// from the body. The record is fetched again at the end so that the later steps see these writes.
void EditReactions::FrameChoiceReactions() {
  data_.SetBool(PROJECTOR_CUSTOM_FRAME_ON, false);
  if (data_.GetInt32(PROJECTOR_FRAME_CHOICE) == 1) {
    // These sizes are only a fallback for when there is no valid model record; a side that is zero
    // or negative takes 80, 40 or 110.
    Vector body(PositiveOr(data_.GetFloat(PROJECTOR_CUSTOM_BODY_WIDTH), 80), PositiveOr(data_.GetFloat(PROJECTOR_CUSTOM_BODY_HEIGHT), 40),
                PositiveOr(data_.GetFloat(PROJECTOR_CUSTOM_BODY_DEPTH), 110));
    if (ModelValid()) body = Vector(spec_->bodyWidth, spec_->bodyHeight, spec_->bodyDepth);
    // The frame gets a tenth of the body size as margin on each side: a body of 80 x 40 x 110
    // gives 96 x 48 x 132.
    data_.SetFloat(PROJECTOR_CUSTOM_FRAME_WIDTH, 1.2 * body.x);
    data_.SetFloat(PROJECTOR_CUSTOM_FRAME_HEIGHT, 1.2 * body.y);
    data_.SetFloat(PROJECTOR_CUSTOM_FRAME_DEPTH, 1.2 * body.z);
    ResetCustomFrameBox(op_);
  }
  ReResolve();
}

// At most one of the two flags is set, and only for an edit of the driving value. Run needs them
// later to decide whether a new lens has to be picked.
Bool EditReactions::ThrowReactions(Int32 id, Bool& widthEdit, Bool& distanceEdit) {
  if (id == PROJECTOR_CUSTOM_THROW_MIN || id == PROJECTOR_CUSTOM_THROW_MAX) {
    // The minimum wins over the maximum: 2.0 and 1.5 become 2.0 and 2.0. Raising the maximum to
    // the minimum first is also what makes the clamp below valid, as std::clamp requires lo <= hi.
    const Float lo = std::max(data_.GetFloat(PROJECTOR_CUSTOM_THROW_MIN), 0.01);
    const Float hi = std::max(data_.GetFloat(PROJECTOR_CUSTOM_THROW_MAX), lo);
    data_.SetFloat(PROJECTOR_CUSTOM_THROW_MIN, lo);
    data_.SetFloat(PROJECTOR_CUSTOM_THROW_MAX, hi);
    data_.SetFloat(PROJECTOR_THROW_RATIO, std::clamp(data_.GetFloat(PROJECTOR_THROW_RATIO), lo, hi));
  } else if (Contains({PROJECTOR_IMAGE_WIDTH, PROJECTOR_THROW_DISTANCE, PROJECTOR_PIXEL_SIZE, PROJECTOR_ILLUMINANCE}, id)) {
    // An edit of a value that does not drive changes nothing else; the next pass writes it back.
    if (id != DrivingValueId(data_.GetInt32(PROJECTOR_INPUT_MODE))) return false;
    // A driving pixel size or illuminance leaves both flags false; its lens is picked in
    // DerivedValueChecks, once the image width has been derived from it.
    widthEdit = id == PROJECTOR_IMAGE_WIDTH;
    distanceEdit = id == PROJECTOR_THROW_DISTANCE;
  } else if (id == PROJECTOR_CATALOGUE_ID) {
    // A frame choice of 1001 or above does not survive a change of model; lower choices are kept.
    if (data_.GetInt32(PROJECTOR_FRAME_CHOICE) >= 1001) data_.SetInt32(PROJECTOR_FRAME_CHOICE, 0);
    data_.SetBool(PROJECTOR_USE_XPR, false);
    ReResolve();
    if (ModelValid() && spec_->lensValid) {
      // A new model starts at the shortest throw ratio of the lens in its record. Storing the lens
      // id changes the choice again, hence the second fetch.
      data_.SetFloat(PROJECTOR_THROW_RATIO, spec_->throwRatioMin);
      data_.SetInt32(PROJECTOR_LENS_ID, spec_->lensId);
      ReResolve();
    }
  }
  return true;
}

// Works on the container as the throw step left it. A lens chosen by hand is fitted to the target
// distance but never swapped for another one here.
void EditReactions::LensAndTargetReactions(Int32 id) {
  if (id == PROJECTOR_LENS_ID) {
    // The fit below takes the record, so it must be fetched for the new lens first.
    ReResolve();
    FitToTargetDistance(op_, Model());
  } else if (id == PROJECTOR_KEEP_IMAGE_ON_LENS) {
    if (!generator_.HasTargetPoint()) {
      const Vector offset = generator_.GetStoredPivotOffset();
      // The throw distance is ratio times width: 1.5 x 300 gives 450. Both factors are held at
      // 0.001 or more so that the new target never falls onto the lens.
      const Float distance = std::max(data_.GetFloat(PROJECTOR_THROW_RATIO), 0.001) * std::max(data_.GetFloat(PROJECTOR_IMAGE_WIDTH), 0.001);
      // The target is built in the projector's own axes, with the stored pivot offset taken off,
      // and then moved to world space.
      generator_.StoreTargetPoint(ComputeGlobalMatrix(op_) * Vector(-offset.x, -offset.y, distance - offset.z), true);
    } else if (!data_.GetBool(PROJECTOR_FREE_ORIENTATION)) {
      // Order matters: the distance is brought up to date, the lens picked with it, and the fit
      // then uses the record of that lens.
      UpdateTargetDistance(op_);
      PickLens();
      FitToTargetDistance(op_, Model());
    }
    // Stored last, so that it reflects the new target or the new lens.
    StorePivotState(op_, &data_);
  } else if (id == PROJECTOR_THROW_RATIO || id == PROJECTOR_LENS_LOCKED) {
    // The lock is read after the edit: switching it on picks nothing, switching it off picks a
    // lens at once.
    if (AutomaticCatalogueLens()) PickLens();
  } else if (id == PROJECTOR_USE_XPR) {
    // Matters only while the pixel size drives. Switching on turns 0.4 into 0.2 and switching off
    // turns it back into 0.4, so toggling twice returns the typed value. This runs before the
    // derived values are computed from it.
    if (data_.GetInt32(PROJECTOR_INPUT_MODE) == 3 && ModelValid() && spec_->quadPixelDrive) {
      const Float pixel = data_.GetFloat(PROJECTOR_PIXEL_SIZE);
      data_.SetFloat(PROJECTOR_PIXEL_SIZE, data_.GetBool(PROJECTOR_USE_XPR) ? pixel / 2 : pixel * 2);
    }
  }
}

// Must run after the clamping and deriving in Run: it compares the clamped gap with gapBefore and
// uses the derived image width.
void EditReactions::DerivedValueChecks(Int32 id, Float gapBefore) {
  if (id == PROJECTOR_STACK_GAP) {
    // The value before clamping was larger, so the gap was cut. The small tolerance keeps rounding
    // from raising the warning.
    if (data_.GetFloat(PROJECTOR_STACK_GAP) < gapBefore - 1e-6) {
      op_->SetDirty(DIRTYFLAGS_DESCRIPTION);
      ShowMessageLater(GapWarningText(data_.GetFloat(PROJECTOR_STACK_GAP)));
    }
    return;
  }
  if ((id == PROJECTOR_PIXEL_SIZE || id == PROJECTOR_ILLUMINANCE) && AutomaticCatalogueLens()) {
    // With free orientation the distance counts as 0, which skips the lens search below.
    const Float target = data_.GetBool(PROJECTOR_FREE_ORIENTATION) ? 0 : data_.GetFloat(PROJECTOR_TARGET_DISTANCE);
    const Float width = data_.GetFloat(PROJECTOR_IMAGE_WIDTH);
    if (target > 0.001 && width > 0.01) {
      const Float previous = data_.GetFloat(PROJECTOR_THROW_RATIO);
      // The wanted ratio is written as a trial, because AutoPickLens gets only the object: a
      // target at 600 and a width of 400 ask for 1.5. If the lens does not change, the previous
      // ratio is put back.
      data_.SetFloat(PROJECTOR_THROW_RATIO, target / width);
      if (!AutoPickLens(op_, true)) {
        data_.SetFloat(PROJECTOR_THROW_RATIO, previous);
      } else {
        // Lens and ratio changed after step 9 derived its values, so these have to be computed
        // once more from the new record.
        ReResolve();
        UpdateDerivedValues(op_, Model(), false);
      }
    }
  }
  if (Contains({PROJECTOR_IMAGE_WIDTH, PROJECTOR_THROW_RATIO, PROJECTOR_USE_LENS_FORMULAS, PROJECTOR_LENS_LOCKED, PROJECTOR_LENS_ID}, id) &&
      Locked() && !Custom() && ModelValid() && spec_->lensValid) {
    // The range at the current width is preferred; when it cannot be had, the record's overall
    // range replaces both numbers.
    Float lo = 0.01, hi = 100;
    if (!ThrowRatioRangeAtWidth(op_, Model(), std::max(data_.GetFloat(PROJECTOR_IMAGE_WIDTH), 0.001), lo, hi)) {
      lo = spec_->throwRatioMin;
      hi = spec_->throwRatioMax;
    }
    const Float ratio = data_.GetFloat(PROJECTOR_THROW_RATIO);
    // For a locked lens the count only says whether it fits: "1" or "0". The margin is 0.01
    // percent, so a range of 1.2 to 1.8 accepts 1.19988 to 1.80018.
    data_.SetString(PROJECTOR_LENS_COUNT, String(lo * 0.9999 <= ratio && ratio <= hi * 1.0001 ? "1" : "0"));
  }
}

// Redraws and material updates come last, when all values are settled. The branches exclude each
// other, so an id takes part in one of them only.
void EditReactions::FinalReactions(Int32 id) {
  if (Contains({PROJECTOR_SHOW_FRUSTUM, PROJECTOR_SHOW_IMAGE_HANDLES, PROJECTOR_SHOW_HUD_TILE, PROJECTOR_SHOW_BUTTON_BAR,
                PROJECTOR_SHOW_THROW_RANGE, PROJECTOR_SHOW_IMAGE_PLANE, PROJECTOR_SHOW_BANKING_RING, PROJECTOR_SHOW_PICTURE},
               id) ||
      IsOverlayToggle(id)) {
    op_->SetDirty(DIRTYFLAGS_DESCRIPTION);
    EventAdd();
  } else if (id == PROJECTOR_COLOUR) {
    const Vector colour = data_.GetVector(PROJECTOR_COLOUR, Vector(1, 1, 1));
    // White means no tint: with every channel at 0.999 or above the display colour is switched
    // off, while (1, 0.5, 1) switches it on.
    if (colour.x < 0.999 || colour.y < 0.999 || colour.z < 0.999) {
      op_->SetParameter(DescID(kDisplayColourMode), GeData(Int32(1)));
      op_->SetParameter(DescID(kDisplayColour), GeData(colour));
    } else {
      op_->SetParameter(DescID(kDisplayColourMode), GeData(Int32(0)));
    }
    generator_.SyncTestPattern(op_, nullptr);
    // The casing materials depend on the colour, so they are marked as not ready along with the
    // slide update.
    generator_.SetBodyMaterialsReady(false);
    op_->SetDirty(DIRTYFLAGS_DATA);
    EventAdd();
  } else if (id == PROJECTOR_SLIDE_FILE) {
    generator_.SyncTestPattern(op_, nullptr);
    EventAdd();
  } else if (id == PROJECTOR_SLIDE_BRIGHTNESS) {
    // Brightness refreshes only the shader; the test pattern is not synchronised for it.
    RefreshSlideShader(op_);
    EventAdd();
  } else if (id == PROJECTOR_USE_LENS_FORMULAS && !Custom()) {
    op_->SetDirty(DIRTYFLAGS_DATA | DIRTYFLAGS_DESCRIPTION);
    EventAdd();
  }
}

// The host has already stored the new value, so every read of the container sees the edit. Each
// step relies on what earlier ones wrote: lens picking needs the throw values, clamping needs the
// final lens, and the warning and the name need the clamped result. Moving a step means checking
// which values it reads.
void EditReactions::Run(Int32 editedId) {
  // 1. Aliases of the gadgets.
  const Int32 id = EditedParameterAlias(editedId, data_.GetInt32(PROJECTOR_INPUT_MODE));
  // 2. The lens before the edit, and the model.
  const Int32 lensBefore = data_.GetInt32(PROJECTOR_LENS_ID);
  Resolve();
  // 3. First reactions.
  if (id == kRelativePositionId || id == kPositionId) {
    op_->SetDirty(DIRTYFLAGS_DATA);
    // A typed position ends an active width handle; other handles stay active.
    if (generator_.GetActiveHandle() == kWidthHandle) generator_.StoreActiveHandle(0);
    StorePivotState(op_, &data_);
  } else if (id == PROJECTOR_FREE_ORIENTATION) {
    ReorientOnAimToggle(op_, data_.GetBool(PROJECTOR_FREE_ORIENTATION));
    op_->Message(MSG_UPDATE);
    EventAdd();
  } else if (Contains({PROJECTOR_COLOUR, PROJECTOR_CUSTOM_MODE, PROJECTOR_CUSTOM_BODY_WIDTH, PROJECTOR_CUSTOM_BODY_HEIGHT,
                       PROJECTOR_CUSTOM_BODY_DEPTH, PROJECTOR_CUSTOM_LENS_DIAMETER, PROJECTOR_CUSTOM_MOUNT_X,
                       PROJECTOR_CUSTOM_MOUNT_Y},
                      id)) {
    CasingAndFrameReactions(id);
  } else if (id == PROJECTOR_FRAME_CHOICE) {
    FrameChoiceReactions();
  }
  // 4. Second reactions: throw values and the model.
  Bool widthEdit = false, distanceEdit = false;
  // The early return skips everything below, including clamping, deriving and renaming.
  if (!ThrowReactions(id, widthEdit, distanceEdit)) return;
  // 5. Third reactions: lens, keeping the image, throw ratio, pixel shift.
  LensAndTargetReactions(id);
  // 6. and 7. A lens for a new width, or for a distance the calculation block moved the projector to.
  if (widthEdit && AutomaticCatalogueLens()) PickLens();
  // The pending flag is taken first in the condition, so the call happens for every edit that gets
  // here. Behind distanceEdit it would be skipped for other edits and the flag could linger.
  if (generator_.TakeLensChoicePending() && distanceEdit && AutomaticCatalogueLens()) PickLens();
  // 8. A stack the lens cannot serve is refused.
  if (Contains({PROJECTOR_STACK_ROWS, PROJECTOR_STACKING_ON, PROJECTOR_STACK_COLUMNS}, id)) {
    // Without a valid model the check gets null instead of a record it could not rely on.
    RefuseStackChange(op_, id, ModelValid() ? Model() : nullptr);
  }
  // 9. Stack kept in place, values clamped and derived.
  generator_.ReanchorStack(op_);
  // Read between re-anchoring and clamping, so that the later comparison shows only what the
  // clamping took away.
  const Float gapBefore = data_.GetFloat(PROJECTOR_STACK_GAP);
  SanitizeProjectorParams(op_, Model());
  UpdateDerivedValues(op_, Model(), false);
  // 10. The gap warning, a lens for a pixel size or illuminance, the locked lens's fit.
  DerivedValueChecks(id, gapBefore);
  // 11. and 12. Name and slide follow the model and the lens.
  const Bool lensChanged = data_.GetInt32(PROJECTOR_LENS_ID) != lensBefore;
  // An edit of the lens itself does not show up in lensChanged, since lensBefore was read after
  // the host had stored it; that is why its id is tested separately.
  if (id == PROJECTOR_CATALOGUE_ID || id == PROJECTOR_LENS_ID || lensChanged) AutoNameProjector(op_, false);
  if (Contains({PROJECTOR_CUSTOM_MODE, PROJECTOR_CUSTOM_PIXELS_H, PROJECTOR_CUSTOM_PIXELS_V, PROJECTOR_CATALOGUE_ID,
                PROJECTOR_LENS_ID, PROJECTOR_USE_XPR},
               id) ||
      lensChanged) {
    generator_.SyncTestPattern(op_, nullptr);
  }
  // 13. Final reactions.
  FinalReactions(id);
}

// Returns true for every message, handled or not. The container can be null, so the cases that
// read values from it check it first.
Bool ProjectorGenerator::Message(GeListNode* node, Int32 type, void* data) {
  auto* op = dynamic_cast<BaseObject*>(node);
  if (!op) return true;
  BaseContainer* container = ProjectorDataForWrite(op);
  switch (type) {
    case MSG_DESCRIPTION_COMMAND: {
      const auto* command = static_cast<const DescriptionCommand*>(data);
      if (!container || !command || command->_descId.GetDepth() < 1) break;
      const Int32 button = command->_descId[0].id;
      if (button == PROJECTOR_TOGGLE_OVERLAYS) {
        Int32 count = 0, total = 0;
        CountDrawnOverlays(op, count, total);
        // One press hides everything if at least one overlay is drawn: with 3 showing, all go off,
        // and only a count of 0 switches all on.
        const Bool on = count == 0;
        for (Int32 id : kOwnOverlaySwitches) container->SetBool(id, on);
        for (Int32 id : OverlayToggleIds) op->SetParameter(DescID(id), GeData(on));
        op->SetDirty(DIRTYFLAGS_DATA | DIRTYFLAGS_DESCRIPTION);
        EventAdd();
      } else if (button == PROJECTOR_RESET_OVERLAYS) {
        // The defaults are not all on: the image plane and the display for unselected projectors
        // are switched off.
        container->SetBool(PROJECTOR_SHOW_FRUSTUM, true);
        container->SetBool(PROJECTOR_SHOW_IMAGE_PLANE, false);
        container->SetBool(PROJECTOR_SHOW_HUD_TILE, true);
        container->SetBool(PROJECTOR_SHOW_THROW_RANGE, true);
        container->SetBool(PROJECTOR_SHOW_IMAGE_HANDLES, true);
        container->SetBool(PROJECTOR_SHOW_BANKING_RING, true);
        container->SetBool(PROJECTOR_SHOW_BUTTON_BAR, true);
        container->SetBool(PROJECTOR_SHOW_UNSELECTED, false);
        container->SetBool(PROJECTOR_SHOW_PICTURE, true);
        container->SetFilename(PROJECTOR_SLIDE_FILE, Filename());
        container->SetVector(PROJECTOR_COLOUR, Vector(1, 1, 1));
        // Matches the white colour set above, as the colour reaction of an edit does not run for
        // direct container writes.
        op->SetParameter(DescID(kDisplayColourMode), GeData(Int32(0)));
        bodyMaterialsReady = false;
        const BaseContainer& defaults = TestPatternDefaults();
        for (Int32 id : OverlayResetIds) {
          // The proxy id minus the offset is the Test Pattern's own id. An id without a default
          // keeps its present value.
          if (const GeData* value = defaults.GetData(id - kTestPatternProxyOffset)) op->SetParameter(DescID(id), *value);
        }
        op->SetDirty(DIRTYFLAGS_DATA | DIRTYFLAGS_DESCRIPTION);
        EventAdd();
      } else if (button == PROJECTOR_OPEN_CONFIG) {
        OpenConfigPanel(op);
      } else if (button == PROJECTOR_SAVE_PRESET) {
        SaveCustomPreset(*this, op);
      } else if (button == PROJECTOR_LOAD_PRESET) {
        LoadCustomPreset(*this, op);
      }
      break;
    }
    case MSG_DESCRIPTION_POSTSETPARAMETER: {
      if (!container) break;
      const auto* set = static_cast<const DescriptionPostSetValue*>(data);
      // A missing or empty id becomes 0. Run then still performs the steps that are not tied to an
      // id, such as clamping and deriving.
      const Int32 id = set && set->descid && set->descid->GetDepth() >= 1 ? (*set->descid)[0].id : 0;
      EditReactions(*this, op, *container).Run(id);
      break;
    }
    case MSG_MENUPREPARE:
      EnsureProtectionTag(op);
      SyncTestPattern(op, static_cast<BaseDocument*>(data));
      break;
    case MSG_DESCRIPTION_USERINTERACTION_END: {
      drag.bodyDragInitialised = false;
      drag.duplicateOnDrag = false;
      drag.shiftHeld = false;
      drag.hasAxisConstraint = false;
      drag.scaleDragArmed = false;
      // A preference changed during the drag is refreshed once, here, rather than on each mouse
      // move.
      if (drag.prefsChangedInDrag) {
        RefreshAfterPrefsChange();
        drag.prefsChangedInDrag = false;
      }
      // After a drag the selection falls back to the target handle if the pivot is anchored,
      // otherwise to none.
      const Int32 settled = pivotAnchored ? kTargetHandle : 0;
      if (activeHandle >= 7 && activeHandle <= 9) activeHandle = settled;
      // These two handles also mark the data dirty and store the pivot state, after the handle has
      // been reset.
      if (container && (activeHandle == kWidthHandle || activeHandle == kShiftMapHandle)) {
        activeHandle = settled;
        op->SetDirty(DIRTYFLAGS_DATA);
        StorePivotState(op, container);
      }
      break;
    }
    case MSG_DOCUMENTINFO: {
      const auto* info = static_cast<const DocumentInfoData*>(data);
      if (!info || (info->type != MSG_DOCUMENTINFO_TYPE_LOAD && info->type != MSG_DOCUMENTINFO_TYPE_RESET)) break;
      EnsureProtectionTag(op);
      MigrateLegacyShift(op);
      NormaliseCustomMode(container);
      // Only a reset goes on to the slide, and only if it names no object or this very one; a load
      // stops after the migration.
      if (info->type == MSG_DOCUMENTINFO_TYPE_RESET && (!info->object || info->object == op)) {
        SyncTestPattern(op, info->doc);
        op->SetDirty(DIRTYFLAGS_DATA);
      }
      break;
    }
    case MSG_EDIT_HANDLE_START: {
      if (container) {
        // The start values of a drag: width 300 and ratio 1.5 give a distance of 450. The floors
        // keep both above zero.
        drag.startWidth = std::max(container->GetFloat(PROJECTOR_IMAGE_WIDTH), 0.001);
        drag.startDistance = std::max(container->GetFloat(PROJECTOR_THROW_RATIO), 0.001) * drag.startWidth;
      }
      drag.dragStarted = false;
      drag.bankingDrag = false;
      drag.bodyDragInitialised = false;
      BaseContainer keys;
      // If the keyboard state cannot be read, Shift counts as not held.
      drag.shiftHeld = GetInputState(BFM_INPUT_KEYBOARD, BFM_INPUT_CHANNEL, keys) &&
                       (keys.GetInt32(BFM_INPUT_QUALIFIER) & QSHIFT) != 0;
      break;
    }
    case MSG_GET_CAMERA_OBJECT:
      if (auto* slot = static_cast<CameraObjectSlot*>(data)) slot->camera = FindProjectorCamera(op->GetCache());
      break;
    case MSG_PROJECTOR_CONFIG_APPLIED: {
      if (!container) break;
      const auto* sent = static_cast<const BaseContainer*>(data);
      // The sent container supplies the catalogue id to compare with. Without one the id is
      // compared with itself, so the model counts as unchanged and lens and ratio stay.
      const Int32 previous = (sent ? sent : container)->GetInt32(PROJECTOR_CATALOGUE_ID);
      InvalidateModelRecord();
      std::shared_ptr<const ModelRecord> modelData = GetModelRecord(op);
      if (!IsCustomProjector(container) && container->GetInt32(PROJECTOR_CATALOGUE_ID) != previous && modelData && modelData->valid &&
          modelData->lensValid) {
        // The same start as after a model edit in ThrowReactions: shortest ratio, the record's
        // lens, then a new record.
        container->SetFloat(PROJECTOR_THROW_RATIO, modelData->throwRatioMin);
        container->SetInt32(PROJECTOR_LENS_ID, modelData->lensId);
        InvalidateModelRecord();
        modelData = GetModelRecord(op);
      }
      // Same order as step 9 of an edit: re-anchor, clamp, derive. Name and slide follow because
      // they depend on the final lens.
      ReanchorStack(op);
      SanitizeProjectorParams(op, modelData.get());
      UpdateDerivedValues(op, modelData.get(), false);
      AutoNameProjector(op, false);
      SyncTestPattern(op, nullptr);
      op->SetDirty(DIRTYFLAGS_DATA | DIRTYFLAGS_CACHE | DIRTYFLAGS_DESCRIPTION);
      op->Message(MSG_UPDATE);
      EventAdd();
      break;
    }
    default:
      break;
  }
  return true;
}

}  // namespace cinema
