// The projector object (type 1067157, "Custom Generator"): its node data with the model cache, the
// pivot, aim and build state, its file state and copy, its registration and the document-wide
// operations other subsystems call. The host owns the object, its container and its node data.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "cinema/cinema.h"
#include "viewport/hud_layout.h"
#include "projector/model_record.h"
#include "viewport/viewport_labels.h"
#include "optics/stack_geometry.h"
#include "scene/aim_pivot_upkeep.h"
#include "scene/generated_build_state.h"

namespace cinema {

struct CalcBlockData;
class BaseBitmap;
class BaseDraw;
class BaseDrawHelp;
class GeClipMap;
struct HandleInfo;

inline constexpr Int32 kProjectorId = 1067157;
// The disk level of the projector's file state: Read takes the six values from level 1 on.
inline constexpr Int32 kProjectorDiskLevel = 1;

// The aim state kept between builds: whether the orientation is cached, the body and target points
// it was computed for, the direction and distances.
struct ProjectorAimState {
  Bool orientationCached = false;
  Vector referenceBody;
  Vector referenceTarget;
  Vector direction{0, 0, 1};
  Float targetDistance = 0;
  Float lensDistance = 0;
  Bool hasDirection = false;
  // The lens as of the last build or lens change: its point and axis in model coordinates, and
  // where that point lies in the world.
  Vector lastLensPoint;
  Vector lastLensAxis{0, 0, -1};
  Bool lastLensValid = false;
  Vector worldLensPoint;
  Bool worldLensPointValid = false;
  // Set when the projector moved itself, so the next build does not take the move for a user's.
  Bool selfMoved = false;
  // The rotation (offset zero) of the global matrix after the last turn made through
  // SetMatrixUnprotected; valid while orientationCached.
  Matrix cachedRotation;
};

// What a handle activation resets or prepares for the drag that follows.
struct ProjectorHandleDragState {
  Bool bodyDragInitialised = false;
  Bool duplicateOnDrag = false;
  Bool hasAxisConstraint = false;
  Vector axisConstraint;  // unit, world
  // Width handle (3): width and throw distance at the start, and whether the pointer start was taken.
  Float startWidth = 0;
  Float startDistance = 0;
  Bool pointerStartTaken = false;
  // Shift map (4) and throw-ratio scale (7 to 9).
  Bool shiftMapDragStarted = false;
  Bool scaleDragArmed = false;
  // Set by the handle calls during a drag and cleared by its start (1021543) or end (32) message.
  Bool dragStarted = false;
  Bool bankingDrag = false;
  Bool shiftHeld = false;  // Shift was down when the drag started
  Bool prefsChangedInDrag = false;  // the heads-up panel or scale wrote a preference
  // Width drag: the pointer x at the first step.
  Float widthPointerStartX = 0;
  // Banking drag (5): the pointer x and the banking at the first step.
  Float bankingPointerStartX = 0;
  Float bankingStart = 0;
  // Banking click: whether one is recorded and its host clock (ms).
  Bool bankingClickRecorded = false;
  Int32 bankingClickTime = 0;
  // Shift-map drag (4): the pointer and the shifts at the first step.
  Float shiftPointerStartX = 0;
  Float shiftPointerStartY = 0;
  Float shiftStartX = 0;
  Float shiftStartY = 0;
  // Body drag: first step, start origin, target and dragged point (world); the world point and the
  // pointer at the first step; the axis constraint's screen direction (pixels per world unit); the
  // camera-plane mode with its world vectors per pixel.
  Bool bodyFirstStepTaken = false;
  Vector bodyStartOrigin;
  Vector bodyStartTarget;
  Vector bodyStartPoint;
  Vector bodyFirstWorld;
  Float bodyFirstPointerX = 0;
  Float bodyFirstPointerY = 0;
  Vector axisScreenDirection;
  Bool cameraPlane = false;
  Vector cameraRight;
  Vector cameraUp;
  // Where the last lens correction of a body drag left the origin (world), with a valid flag.
  Vector lensCarryOrigin;
  Bool lensCarryValid = false;
};

// The throw-ratio scale drag, written when a drag on the scale starts.
struct ProjectorScaleDragState {
  Float viewWidth = 1;
  Float viewHeight = 1;
  Float pointerStartX = 0;
  Float pointerStartY = 0;
  Bool startTaken = false;
  Float panelX = 0;  // panel's left edge relative to the view's left
  Float panelY = 0;  // panel's top edge relative to the view's top
  Float startLength = 0;
  Float startThickness = 0;
  Float startMarker = 0;
  Float rangeMin = 0;
  Float rangeMax = 0;
};

// The object's global matrix: the parent's global matrix (identity for a top-level object) times
// its local matrix, current even right after the object moved. Identity for a null object.
Matrix ComputeGlobalMatrix(const BaseObject* object);

class ProjectorGenerator : public ObjectData {
 public:
  // New node data with every member at its default; null when no memory is left.
  static NodeData* Alloc();
  // The node data of a projector object; null for a null object or another type.
  static ProjectorGenerator* From(BaseObject* object);

  ~ProjectorGenerator() override;

  // Parameter defaults; true also for a clone (which writes nothing); false without node or container.
  Bool Init(GeListNode* node, Bool isCloneInit) override;
  // File state: active handle, target, anchor and pivot offset. Write answers whether every value
  // was written. Read takes them from level 1 on and answers whether all six were read (a cut or
  // mistyped stream fails the load); a state with a non-finite vector or a handle outside 0..9 is
  // not taken and the object reads as from level 0 (its first build recovers the pivot).
  Bool Read(GeListNode* node, HyperFile* hf, Int32 level) override;
  Bool Write(const GeListNode* node, HyperFile* hf) const override;
  // Copies the pivot and aim state into dest; false only when dest is not projector node data.
  Bool CopyTo(NodeData* dest, const GeListNode* snode, GeListNode* dnode, Int32 flags) const override;
  // Parameter hooks: Test Pattern proxies (a set makes the slide material first on the main
  // thread), shifts in half-image units, converted gadget data, the custom mode stored as 0 or 1,
  // and the name, which the slide's Test Pattern label follows at once.
  Bool GetDParameter(const GeListNode* node, const DescID& id, GeData& data, Int32& flags) override;
  Bool SetDParameter(GeListNode* node, const DescID& id, const GeData& data, Int32& flags) override;
  Bool GetDEnabling(const GeListNode* node, const DescID& id, const GeData& data, Int32 flags) override;
  // The Attribute-Manager description built from the static one and the current parameters.
  Bool GetDDescription(const GeListNode* node, Description* description, Int32& flags) override;
  // Marks the object's data dirty when its global matrix moved away from the last build's: a
  // squared distance of the positions above 1e-8, else a squared change of the X or the Z axis
  // above 1e-10 (the Y axis alone, a scale along Y, does not count). The scene build's change test
  // sees a move or turn only through this. Nothing before the first build.
  void CheckDirty(BaseObject* op, BaseDocument* doc) override;
  // The generated hierarchy (BuildGeneratedHierarchy): a new root, the current cache when nothing
  // changed, or null. Evaluation threads, one projector per thread.
  BaseObject* GetVirtualObjects(BaseObject* op, const HierarchyHelp* hh) override;

  // ---- Viewport drawing (viewport_draw.cpp) ----
  // Draws the projector's overlays into a view: pass 0 the object, pass 2 the handles. Any thread;
  // several views may draw at once (the draw caches below are guarded by DrawCacheMutex).
  Int32 Draw(BaseObject* op, Int32 drawpass, BaseDraw* bd, BaseDrawHelp* bh) override;

  // ---- Handle protocol (handle_protocol.cpp) ----
  // 10 for an object, 0 for none.
  Int32 GetHandleCount(BaseObject* op) override;
  // The handle record of id (object coordinates). Nothing for a null object or one without data.
  void GetHandle(BaseObject* op, Int32 id, HandleInfo& info) override;
  // Applies a handle moved to `position` (for the width, banking and shift-map handles the pointer).
  void SetHandle(BaseObject* op, Int32 id, Vector position, const HandleInfo& info) override;
  // The handle under the pixel or -1; only a click (qualifier bit 1 << 10) changes anything.
  Int32 DetectHandle(BaseObject* op, BaseDraw* bd, Float x, Float y, Int32 qualifier) override;
  // One drag step of handle hitId to the pointer; `undo` is the drag-start copy (null from a body
  // drag of the scene hook). Always true.
  Bool MoveHandle(BaseObject* op, BaseObject* undo, const Vector& mousePos, Int32 hitId, Int32 qualifier,
                  BaseDraw* bd) override;
  // The width handle's drag direction (object coordinates, unit or zero).
  Vector WidthHandleDirection(BaseObject* op) const;
  // Leaves a copy of the object where the drag began (one undo entry); clears the armed flag.
  void DuplicateOnDrag(BaseObject* op);

  // ---- Heads-up panel and scale input (hud_layout.cpp) ----
  ShiftMapLayout LayoutShiftMap(BaseObject* op, BaseDraw* view);
  Bool HudResizeGripPoint(BaseObject* op, BaseDraw* view, Float& x, Float& y);
  void BeginScaleDrag(BaseDraw* view, Float x, Float y);
  // The lens bar under the pixel of the current scale layout; false when none.
  Bool HitTestScaleBar(Float x, Float y, ThrowRatioScaleBar& bar) const;
  // A click on a lens bar: the throw ratio moves into the bar's range unless the bar's lens is
  // already in use at a ratio it makes; then the bar's lens becomes 1003, recorded as the pending
  // lens of the next scene build so that an anchored aiming projector keeps its image.
  void PickLensOnScale(BaseObject* op, BaseContainer* data, const ThrowRatioScaleBar& bar);
  void SetThrowRatioFromScale(BaseObject* op, BaseContainer* data, Float ratio);
  ProjectorScaleDragState& ScaleDrag() { return scaleDrag; }
  const ProjectorScaleDragState& ScaleDrag() const { return scaleDrag; }

  // ---- Per-projector draw caches ----
  // Guards the label cache, the button-bar clip map and the scale layout: held by a draw while it
  // writes them and by the handle input while it reads them.
  std::mutex& DrawCacheMutex() const { return drawCacheMutex; }
  // The scale layout as the active view's last draw left it (hold DrawCacheMutex).
  ThrowRatioScaleLayout& ScaleLayout() { return scaleLayout; }
  // A copy of the scale layout taken under DrawCacheMutex.
  ThrowRatioScaleLayout ScaleLayoutSnapshot() const;
  // The label cache (hold DrawCacheMutex).
  LabelBitmapCache& LabelCache() { return labelCache; }
  // The button-bar background clip map (hold DrawCacheMutex); null until first use, freed with the
  // projector.
  GeClipMap*& ButtonBarClipMap() { return buttonBarClipMap; }
  // The five heads-up icons (screen width, lens shift, banking, projector, axis centre), refreshed
  // on every draw from the process-wide set; null when an icon is missing.
  BaseBitmap** HudIcons() { return hudIcons; }
  // The shift-map scale in pixels per image width, written by DetectHandle when it lays the map out.
  Float GetShiftMapScale() const { return hudScale; }
  void SetShiftMapScale(Float scale) { hudScale = scale; }

  // The projector's model record, rebuilt when its key (projector, lens, colour, frame choice,
  // catalogue path and write time) changed; null for a null object, a custom projector or without a
  // catalogue. The record is shared and immutable: a caller may keep it across later calls, which
  // hand out another record after a rebuild with a changed key. Projectors whose key reads the same
  // on the same catalogue snapshot share one record. A record may have `valid` false; callers test it.
  std::shared_ptr<const ModelRecord> GetModelRecord(BaseObject* object);
  // The record of the last GetModelRecord without resolving again; null when none is cached.
  std::shared_ptr<const ModelRecord> CachedModelRecord() const { return cacheValid ? cachedRecord : nullptr; }
  // Makes the next GetModelRecord rebuild (after the configuration panel applied changes, a lens
  // change), with a fresh fill that the projectors sharing the old record then share too.
  void InvalidateModelRecord() {
    cacheValid = false;
    freshRecordWanted = true;
  }

  // The projector's copy of its lens-shift envelope and of its outermost machines' shift offsets.
  const vellum_core::ShiftEnvelope& GetShiftEnvelope() const { return shiftEnvelope; }
  const std::vector<vellum_core::Point2>& GetSlotShiftOffsets() const { return slotShiftOffsets; }
  // The shift at the start of the current handle drag: where a shift that cannot fit falls back to.
  void SetDragStartShift(vellum_core::Point2 shift) { dragStartShift = shift; }
  vellum_core::Point2 GetDragStartShift() const { return dragStartShift; }
  // Whether a heads-up shift drag started (set by the shift-drag operation, cleared at its end).
  void SetShiftDragStarted(Bool on) { shiftDragStarted = on; }
  Bool IsShiftDragStarted() const { return shiftDragStarted; }

  // Rebuilds the envelope copy from the cached record (empty without an image circle).
  void UpdateShiftEnvelopeFromRecord();
  // Rebuilds the envelope copy of a custom projector from its largest shifts; untouched when equal.
  void UpdateCustomShiftEnvelope(BaseObject* object);
  // Recomputes the outermost machines' shift offsets at the image width; a null object empties them.
  void UpdateStackSlotOffsets(BaseObject* object);
  // The lens shift (image widths) to use for a requested one: inside the envelope for every machine
  // (the drag-start shift when nothing fits), snapped to the shift steps.
  vellum_core::Point2 ClampShiftToEnvelope(Float x, Float y) const;
  // The shift snapped to the shift steps.
  vellum_core::Point2 RoundShift(Float x, Float y) const;

  // Pivot and aim state (world points, offset in object axes).
  Int32 GetActiveHandle() const { return activeHandle; }
  void StoreActiveHandle(Int32 id) { activeHandle = id; }
  Bool HasTargetPoint() const { return hasTargetPoint; }
  const Vector& GetStoredTargetPoint() const { return targetPoint; }
  void StoreTargetPoint(const Vector& point, Bool has) { targetPoint = point; hasTargetPoint = has; }
  Bool IsPivotAnchored() const { return pivotAnchored; }
  const Vector& GetAnchorPoint() const { return anchorPoint; }
  const Vector& GetStoredPivotOffset() const { return pivotOffset; }
  void StorePivot(const Vector& anchor, Bool anchored, const Vector& offset) {
    anchorPoint = anchor;
    pivotAnchored = anchored;
    pivotOffset = offset;
  }
  // `pivotOffset` when not anchored; while anchored the body origin's negated position in object
  // coordinates (minus the inverse global matrix applied to the anchor). `pivotOffset` without object.
  Vector GetPivotOffset(const BaseObject* object) const;
  ProjectorAimState& AimState() { return aim; }
  const ProjectorAimState& AimState() const { return aim; }
  ProjectorHandleDragState& HandleDrag() { return drag; }
  const ProjectorHandleDragState& HandleDrag() const { return drag; }

  // Pivot restore of objects whose pivot state was not read from their file.
  Bool IsPivotStateLoaded() const { return pivotStateLoaded; }
  Bool IsPivotRestorePending() const { return pivotRestorePending; }
  const Vector& GetStoredBodyOrigin() const { return storedBodyOrigin; }
  void StorePivotRestore(Bool loaded, Bool pending, const Vector& bodyOrigin) {
    pivotStateLoaded = loaded;
    pivotRestorePending = pending;
    storedBodyOrigin = bodyOrigin;
  }
  Bool IsBodyOriginKnown() const { return bodyOriginKnown; }
  const Vector& GetLastBodyOrigin() const { return lastBodyOrigin; }
  void StoreLastBodyOrigin(const Vector& origin, Bool known) { lastBodyOrigin = origin; bodyOriginKnown = known; }

  // The scene build's own state and its aim and pivot upkeep (not saved with the scene).
  GeneratedBuildState& BuildState() { return buildState; }
  const GeneratedBuildState& BuildState() const { return buildState; }
  PivotUpkeepState& PivotUpkeep() { return pivotUpkeep; }
  // Where an operation changed the lens (1003): the next build keeps the image if that lens moved
  // its exit point (see KeepImageOnLensSwitch).
  void SetPendingLensId(Int32 lensId) { pivotUpkeep.pendingLensId = lensId; }

  // What the scene build leaves: the object's global matrix at the build (compared by CheckDirty)
  // and the lens frame (lens origin and axes relative to the body origin).
  void SetBuildMatrix(const Matrix& global) { buildMatrix = global; buildMatrixValid = true; }
  void InvalidateBuildMatrix() { buildMatrixValid = false; }
  Bool IsBuildMatrixValid() const { return buildMatrixValid; }
  const Matrix& GetBuildMatrix() const { return buildMatrix; }
  void SetLensFrame(const Matrix& frame) { lensFrame = frame; lensFrameValid = true; }
  Bool HasLensFrame() const { return lensFrameValid; }
  const Matrix& GetLensFrame() const { return lensFrame; }

  // ---- Stack re-anchoring and throw edit rules (stacking_behaviour.cpp, throw_edit_rules.cpp) ----
  // Keeps the machines in place after a stack change: moves the projector by the change of the
  // stack reference point along its root's world axes and moves the lens shift back by the same
  // amount; stores the reference in 60025. Only once the pivot state is loaded; the move needs the
  // generated tree (without it 60025 stays). True when it moved the projector. Main thread.
  Bool ReanchorStack(BaseObject* object);
  // Applies the rest of a Calculation Block edit by the driving mode 2001 (the caller set 2001 from
  // the block): illuminance 2005, pixel size 2004, the distance (ApplyDistanceEdit) or the image
  // width keeping the distance. A non-finite typed target changes nothing. True when it changed a
  // parameter.
  Bool ApplyCalcBlockEdit(BaseObject* object, const CalcBlockData& data);
  // A typed throw distance: 2003 in free orientation or without a target; while aiming at a target,
  // on the main thread only, the projector moves along the line to the target so that it is that far
  // and a lens choice becomes pending. True when it changed the distance or moved the projector.
  Bool ApplyDistanceEdit(BaseObject* object, const CalcBlockData& data);
  // The shift (image widths) to store for a wanted value on one axis, keeping every machine's image
  // inside the envelope copy: the other axis gives way first, then the edited one; the current shift
  // when nothing fits; rounded to the shift steps. Unrounded without an envelope polygon.
  vellum_core::Point2 ConstrainShiftEdit(Bool horizontal, Float currentX, Float currentY, Float wanted) const;
  // Set by a distance edit that moved the projector; the message reactions take it (clearing it)
  // and then pick a lens.
  void SetLensChoicePending(Bool on) { lensChoicePending = on; }
  Bool TakeLensChoicePending() {
    const Bool pending = lensChoicePending;
    lensChoicePending = false;
    return pending;
  }
  // The time of the last custom-casing edit (host millisecond timer) that the casing settle waits on.
  void SetSettleStartTime(Int32 ms) { settleStartTime = ms; }
  Int32 GetSettleStartTime() const { return settleStartTime; }

  // ---- Messages and execution passes (projector_messages.cpp, execution_passes.cpp) ----
  // Keeps the parameters consistent after Attribute-Manager edits (message 19), runs the
  // description buttons (18), answers the host's messages 22, 32, 1001078, 1021543, 1028476 and
  // takes MsgProjectorConfigApplied (1069549). Always true. Main thread.
  Bool Message(GeListNode* node, Int32 type, void* data) override;
  // Adds the passes at 1000, 4999 and 5001 (no flags); always true.
  Bool AddToExecution(BaseObject* op, PriorityList* list) override;
  // 1000: body materials (main thread) or a redraw request; 4999: registry, pivot restore after a
  // load or stack re-anchoring; 5001: camera and lights hidden, display scale, the generated tree
  // hidden while inactive, map cameras. Always EXECUTIONRESULT_OK. Evaluation threads.
  Int32 Execute(BaseObject* op, BaseDocument* doc, BaseThread* thread, Int32 priority, Int32 flags) override;

  // ---- Casing settle (scene/casing_settle_timer.cpp) ----
  // Arms the settle timer (500 ms; ignored while one armed less than 2000 ms ago is pending), which
  // runs CasingSettle once edits paused. Main thread only; ignored elsewhere and for a null object.
  void ScheduleCasingSettle(BaseObject* object);
  // The timer's bookkeeping: the armed time (0 = none) and the timer handle. Replacing the handle
  // cancels the previous timer; the node is known to the module's end (EndCasingSettleTimers) while
  // it holds one. Release cancels it (the node's end); Take hands it over (the module's end).
  Int32 GetSettleArmedTime() const { return settleArmedTime; }
  void SetSettleArmedTime(Int32 ms) { settleArmedTime = ms; }
  void ReplaceSettleTimer(std::unique_ptr<HostTimer> timer);
  void ReleaseSettleTimer();
  std::unique_ptr<HostTimer> TakeSettleTimer() { return std::move(settleTimer); }

  // ---- Body materials and the slide's Test Pattern (scene/body_materials.cpp, scene/test_pattern_sync.cpp) ----
  // Main thread: makes every material the generator's next body build asks for (slide, custom casing
  // or catalogue body, lens and slot materials, the lens-on copy), arms a casing settle when the
  // current casing differs from the settled one, marks the generator dirty (data) and asks for a
  // redraw when a material was made, and sets the materials-ready flag. The node data; null when the
  // generator has none or no container. Off the main thread or without a document nothing is made.
  static ProjectorGenerator* EnsureBodyMaterials(BaseObject* generator, BaseDocument* document);
  // Keeps the slide material and its first Test Pattern in step with the projector: name, shader
  // set-up, older layouts moved to the current one, then resolution, labels, colour and the card
  // preferences, each written only when it differs; update messages only after a change. A null
  // document means the object's own. Main thread for any effect; nothing without container or
  // document.
  void SyncTestPattern(BaseObject* object, BaseDocument* document);

  // The body materials match the current casing and colour.
  Bool AreBodyMaterialsReady() const { return bodyMaterialsReady; }
  void SetBodyMaterialsReady(Bool ready) { bodyMaterialsReady = ready; }

 private:
  // 1. The model-record cache and its key.
  Bool cacheValid = false;
  Int32 cachedProjectorId = 0;
  Int32 cachedLensId = 0;
  Int32 rebuildRequested = 1;  // the first call resolves the model
  Bool freshRecordWanted = false;  // the next rebuild fills anew instead of taking a shared record
  std::filesystem::path cachedPath;
  Int64 cachedWriteTime = 0;
  Vector cachedColour{1, 1, 1};
  Int32 cachedFrameChoice = 0;
  std::shared_ptr<const ModelRecord> cachedRecord;
  // 2. The active handle (0 = body).
  Int32 activeHandle = 0;
  // 3. Handle-drag start values.
  ProjectorHandleDragState drag;
  Bool shiftDragStarted = false;
  vellum_core::Point2 dragStartShift;
  // 4. to 6. Body origin and pivot restore.
  Vector lastBodyOrigin;
  Bool bodyOriginKnown = false;
  Bool pivotRestorePending = false;
  Bool pivotStateLoaded = false;
  Vector storedBodyOrigin;
  // 7. and 8. Body materials and the casing settle.
  Bool bodyMaterialsReady = false;
  Int32 settleStartTime = 0;
  Int32 settleArmedTime = 0;
  std::unique_ptr<HostTimer> settleTimer;
  // 9. The aim target.
  Vector targetPoint;
  Bool hasTargetPoint = false;
  // 10. and 11. What the last scene build left.
  Matrix lensFrame;
  Bool lensFrameValid = false;
  Matrix buildMatrix;
  Bool buildMatrixValid = false;
  // 12. The pivot state.
  Vector anchorPoint;
  Bool pivotAnchored = false;
  Vector pivotOffset;
  // 13. The aim state.
  ProjectorAimState aim;
  // 14. The envelope copy and the per-slot shift offsets.
  vellum_core::ShiftEnvelope shiftEnvelope{{}, {}, 0, 0.5625};
  std::vector<vellum_core::Point2> slotShiftOffsets;
  // 15. The heads-up panel scale.
  Float hudScale = 1.0;
  // 16. A lens choice asked for by a distance edit, taken by the message reactions.
  Bool lensChoicePending = false;
  // 17. The scene build's state and the aim and pivot upkeep (the tracking matrix is buildMatrix).
  GeneratedBuildState buildState;
  PivotUpkeepState pivotUpkeep;
  // 18. The throw-ratio scale drag.
  ProjectorScaleDragState scaleDrag;
  // 19. The draw caches and their guard.
  mutable std::mutex drawCacheMutex;
  ThrowRatioScaleLayout scaleLayout;
  LabelBitmapCache labelCache;
  GeClipMap* buttonBarClipMap = nullptr;
  BaseBitmap* hudIcons[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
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
