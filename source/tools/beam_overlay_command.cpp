// The "Set Up Viewport And Render" command. A value the host lacks (no render settings, no world
// preferences, a view without the setting) or whose write it refuses is reported as not available
// and nothing is claimed for it; the preferences' save is reported as it went.
#include "tools/beam_overlay_command.h"

#include <algorithm>
#include <utility>

#include "core/command_icons.h"
#include "core/registration.h"
#include "scenehook/projector_scenehook.h"

namespace cinema {

namespace {

constexpr Int32 kMinimumLightCeiling = 30;
constexpr Int32 kRenderAntiAliasingId = 5002;
constexpr Int32 kAntiAliasingBest = 2;
constexpr Int32 kColoredLayeredShadows = 3;
constexpr Int32 kShadowMapSize = 2048;
constexpr Int32 kSupersampling = 2;

constexpr const char* kSetupLineTail =
    ". Merged shadows cannot keep one projector's mask apart from another's, and a light past the ceiling gets no "
    "mask at all, so beams bleed through each other's enclosures. Geometry anti-aliasing gives a projected slide one "
    "sample per pixel, so the test card's thin strokes fray in the render.";

// The view settings the command writes: piece, id, value set, and whether it is written in every
// case (else only when not yet set).
struct ViewSetting {
  ViewportSetupPieceId piece;
  Int32 id;
  Int32 wanted;
  Bool always;
};
constexpr ViewSetting kViewSettings[] = {
    {kSetupShadowMode, BASEDRAW_DATA_SHADOW_MODE, kColoredLayeredShadows, true},
    {kSetupHighQuality, BASEDRAW_DATA_HQ_SHADOWS, 1, true},
    {kSetupShadowMapSize, BASEDRAW_DATA_SHADOW_MAP_SIZE, kShadowMapSize, false},
    {kSetupSupersampling, BASEDRAW_DATA_SUPERSAMPLING, kSupersampling, false},
};

// The world preference ceilings: piece and key.
constexpr std::pair<ViewportSetupPieceId, Int32> kCeilings[] = {
    {kSetupShadowLights, WPREF_MAX_SHADOW_LIGHTS},
    {kSetupViewportLights, WPREF_MAX_VIEWPORT_LIGHTS},
};

// A host parameter as an integer; not available when the node is missing or cannot give it.
ViewportSetupPiece ReadParameter(BaseList2D* node, Int32 id) {
  GeData value;
  if (!node || !node->GetParameter(DescID(id), value)) return {};
  return {true, value.GetInt32()};
}

ViewportSetupPiece ReadPreference(const BaseContainer* prefs, Int32 key) {
  if (!prefs || prefs->GetType(key) == DA_NIL) return {};
  return {true, prefs->GetInt32(key)};
}

// Every value as the document holds it now, with the live projector count and the target.
ViewportSetupReport ReadViewportSetup(BaseDocument* doc, BaseDraw* view, const BaseContainer* prefs) {
  ViewportSetupReport report;
  report.projectors = CountLiveProjectors(doc);
  report.target = ViewportSetupTarget(report.projectors);
  for (const ViewSetting& setting : kViewSettings) report.pieces[setting.piece] = ReadParameter(view, setting.id);
  for (const auto& [piece, key] : kCeilings) report.pieces[piece] = ReadPreference(prefs, key);
  report.pieces[kSetupAntiAliasing] = ReadParameter(doc->GetActiveRenderData(), kRenderAntiAliasingId);
  return report;
}

Bool IsSet(const ViewportSetupReport& report, ViewportSetupPieceId piece) {
  return IsSetupPieceSet(piece, report.pieces[piece].before, report.target);
}

std::string Text(Int32 value) { return std::to_string(value); }

}  // namespace

Int32 ViewportSetupTarget(Int32 projectors) { return std::max(kMinimumLightCeiling, projectors); }

Bool IsSetupPieceSet(ViewportSetupPieceId piece, Int32 before, Int32 target) {
  switch (piece) {
    case kSetupShadowMode: return before == kColoredLayeredShadows;
    case kSetupHighQuality: return before != 0;
    case kSetupShadowMapSize: return before >= kShadowMapSize;
    case kSetupSupersampling: return before >= kSupersampling;
    case kSetupShadowLights:
    case kSetupViewportLights: return before >= target;
    case kSetupAntiAliasing: return before == kAntiAliasingBest;
    default: return false;
  }
}

Bool IsViewportSetUp(const ViewportSetupReport& report) {
  for (Int32 i = 0; i < kSetupPieceCount; ++i) {
    const auto piece = static_cast<ViewportSetupPieceId>(i);
    if (!report.pieces[piece].available || !IsSet(report, piece)) return false;
  }
  return true;
}

std::string FormatViewportSetupLine(const ViewportSetupReport& report) {
  // Each piece: its label, then "not available" or what was found and done.
  auto piece = [&](ViewportSetupPieceId id, const char* label, const std::string& already, const std::string& changed) {
    const ViewportSetupPiece& p = report.pieces[id];
    return std::string(label) + (!p.available ? std::string("not available") : IsSet(report, id) ? already : changed);
  };
  auto ceiling = [&](ViewportSetupPieceId id, const char* label) {
    const std::string before = Text(report.pieces[id].before);
    return piece(id, label, "already " + before,
                 before + " -> " + Text(report.target) + (report.saved ? " (saved)" : " (not saved)"));
  };
  const std::string map = Text(report.pieces[kSetupShadowMapSize].before);
  const std::string samples = Text(report.pieces[kSetupSupersampling].before);
  return "[Projector] viewport set up for " + Text(report.projectors) + " projector(s): " +
         piece(kSetupShadowMode, "shadows ", "already Colored Layered", "-> Colored Layered") +
         piece(kSetupHighQuality, ", high quality ", "already on", "-> on") +
         piece(kSetupShadowMapSize, ", shadow map ", "already " + map, map + " -> 2048") +
         piece(kSetupSupersampling, ", supersampling ", "already " + samples + "x", samples + " -> 2x2") +
         ceiling(kSetupShadowLights, ", shadow-casting lights ") + ceiling(kSetupViewportLights, ", viewport lights ") +
         piece(kSetupAntiAliasing, ", render anti-aliasing ", "already Best", "-> Best") + kSetupLineTail;
}

Int32 CountLiveProjectors(const BaseDocument* doc) {
  const ProjectorRegistry* registry = GetProjectorRegistry(doc);
  if (!registry) return 0;
  Int32 count = 0;
  registry->ForEachProjector(doc, [&count](BaseObject*) {
    ++count;
    return true;
  });
  return count;
}

Bool ViewportSetupCommand::Execute(BaseDocument* doc, GeListNode*) {
  BaseDraw* view = doc ? doc->GetActiveBaseDraw() : nullptr;
  if (!view) return true;
  BaseContainer* prefs = GetWorldContainerInstance();
  ViewportSetupReport report = ReadViewportSetup(doc, view, prefs);

  // View values, without undo. A refused write leaves the piece unavailable unless it was set.
  for (const ViewSetting& setting : kViewSettings) {
    ViewportSetupPiece& p = report.pieces[setting.piece];
    const Bool set = IsSet(report, setting.piece);
    if (!p.available || (set && !setting.always)) continue;
    if (!view->SetParameter(DescID(setting.id), GeData(setting.wanted)) && !set) p.available = false;
  }

  // Both ceilings, then one save when either was raised.
  Bool raised = false;
  for (const auto& [piece, key] : kCeilings) {
    if (!report.pieces[piece].available || IsSet(report, piece)) continue;
    prefs->SetInt32(key, report.target);
    raised = true;
  }
  if (raised) report.saved = SaveWorldPreferences();

  // Anti-aliasing in one undo step.
  if (report.pieces[kSetupAntiAliasing].available && !IsSet(report, kSetupAntiAliasing)) {
    RenderData* settings = doc->GetActiveRenderData();
    doc->StartUndo();
    doc->AddUndo(UNDOTYPE_CHANGE_SMALL, settings);
    if (!settings->SetParameter(DescID(kRenderAntiAliasingId), GeData(kAntiAliasingBest)))
      report.pieces[kSetupAntiAliasing].available = false;
    doc->EndUndo();
  }

  ApplicationOutput("@", FormatViewportSetupLine(report));
  EventAdd();
  return true;
}

Int32 ViewportSetupCommand::GetState(BaseDocument* doc, GeListNode*) {
  constexpr Int32 kEnabled = 1 << 30;
  constexpr Int32 kChecked = 1 << 0;
  BaseDraw* view = doc ? doc->GetActiveBaseDraw() : nullptr;
  if (!view) return kEnabled;
  return IsViewportSetUp(ReadViewportSetup(doc, view, GetWorldContainerInstance())) ? kEnabled | kChecked : kEnabled;
}

Bool RegisterViewportSetupCommand() {
  return RegisterCommandWithIcon(kViewportSetupCommandId, String("Set Up Viewport And Render"), 0, ICON_VIEWPORT_SETUP,
                                 String("Set this viewport's shadows to Colored Layered at high quality with a 2048 map, and raise Cinema 4D's ceilings on viewport lights and on shadow-casting lights to cover every projector. Merged shadows cannot keep one projector's mask apart from another's, and a light past the ceiling gets no mask at all, so beams bleed through each other's enclosures. Also sets the render's anti-aliasing to Best: Geometry gives a projected slide one sample per pixel, and the test card's thin strokes fray."), new ViewportSetupCommand());
}

}  // namespace cinema
