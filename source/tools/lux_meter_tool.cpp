// The Lux Meter tool: hover measurement with LuxSceneMeasure, its marker and readout, and the click
// that leaves a Sonde probe at the picked point.
#include "tools/lux_meter_tool.h"

#include <new>

#include "core/command_icons.h"
#include "objects/sonde_generator.h"
#include "scene/active_view_redraw.h"

namespace cinema {

namespace {

// A setting that older tool settings lack counts as on.
Bool ReadOption(const BaseContainer& data, Int32 id) { return data.GetBool(id, true); }

}  // namespace

// ReadOption also reads a missing setting as on, so a default that is to become off has to change
// both here and in that fallback.
void LuxMeterTool::InitDefaultSettings(BaseDocument* doc, BaseContainer& data) {
  data.SetBool(kLuxMeterShowLux, true);
  data.SetBool(kLuxMeterShowDistance, true);
  data.SetBool(kLuxMeterShowMmPerPixel, true);
  ToolData::InitDefaultSettings(doc, data);
}

Bool LuxMeterTool::GetCursorInfo(BaseDocument* doc, BaseContainer& data, BaseDraw* bd, Float x, Float y,
                                 BaseContainer& bc) {
  bc.SetInt32(RESULT_CURSOR, MOUSE_CROSS);
  // Without a document or view the cursor shape is still set, while hover_ and the last
  // measurement stay as they were.
  if (!doc || !bd) return true;
  // The old state is kept before hover_ is cleared, so that leaving a surface can be told from
  // staying off it: the first empty position redraws, and the next one finds both flags false and
  // does not.
  const Bool wasHovering = hover_;
  hover_ = false;
  const SurfaceHit hit = measure_.PickSurface(doc, bd, x, y);
  if (hit.found) {
    hover_ = true;
    hoverPoint_ = hit.point;
    measure_.MeasureAt(doc, hoverPoint_, true, nullptr);
  }
  // One more redraw after leaving the surfaces clears the readout.
  if (hover_ || wasHovering) DrawViews(kInteractiveRedrawFlags);
  return true;
}

Int32 LuxMeterTool::Draw(BaseDocument* doc, BaseContainer& data, BaseDraw* bd, BaseDrawHelp* bh, BaseThread* bt,
                         Int32 flags) {
  // Drawing measures nothing: it shows the point and readings that GetCursorInfo stored. Old
  // readings remain in measure_ after the pointer leaves, and hover_ is what keeps them off the
  // view.
  if (flags != 0 || !bd || !doc || !hover_) return TOOLDRAW_NONE;
  // The options go in before DrawReadout because a changed option marks the text for rebuilding,
  // which then happens in this same draw. Unchanged options return early.
  measure_.SetDisplayOptions(ReadOption(data, kLuxMeterShowLux), ReadOption(data, kLuxMeterShowDistance),
                             ReadOption(data, kLuxMeterShowMmPerPixel));
  measure_.DrawMarker(bd, hoverPoint_);
  measure_.DrawReadout(bd, hoverPoint_, nullptr);
  return TOOLDRAW_NONE;
}

Bool LuxMeterTool::MouseInput(BaseDocument* doc, BaseContainer& data, BaseDraw* bd, EditorWindow* win,
                              const BaseContainer& msg) {
  if (!doc || !bd || msg.GetInt32(BFM_INPUT_CHANNEL) != BFM_INPUT_MOUSELEFT) return true;
  // The click picks again at its own position instead of using hoverPoint_, which may belong to an
  // earlier pointer position.
  const SurfaceHit hit = measure_.PickSurface(doc, bd, msg.GetFloat(BFM_INPUT_X), msg.GetFloat(BFM_INPUT_Y));
  if (!hit.found) return true;
  // Allocation comes before StartUndo, so a failure returns with no undo step left open.
  BaseObject* sonde = BaseObject::Alloc(kSondeObjectId);
  if (!sonde) return false;
  doc->StartUndo();
  doc->InsertObject(sonde, nullptr, nullptr);
  // The host expects the undo entry for a new object after its insertion.
  doc->AddUndo(UNDOTYPE_NEW, sonde);
  Matrix mg = sonde->GetMg();
  // Replacing just the offset keeps the axes the new object came with.
  mg.off = hit.point;
  sonde->SetMg(mg);
  doc->SetActiveObject(sonde, SELECTION_NEW);
  doc->EndUndo();
  EventAdd();
  return true;
}

Bool RegisterLuxMeterTool() {
  auto* tool = new (std::nothrow) LuxMeterTool();
  if (!tool) return false;
  BaseBitmap* icon = GetCommandIcon(ICON_LUX_METER);
  const Bool ok = RegisterToolPlugin(kLuxMeterToolId, String("Lux Meter"), 0, icon,
                                     String("Hover a surface to list the projectors lighting that point; left-click to add a Sonde there"),
                                     tool);
  // The icon stays this function's to free, whether or not registration succeeded.
  BaseBitmap::Free(icon);
  return ok;
}

}  // namespace cinema
