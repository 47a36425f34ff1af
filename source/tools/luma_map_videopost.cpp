// The Luma Map render pass: its defaults and ramp, the settings it shares with the viewport map, the
// light sources of a document and the per-frame colouring of the rendered picture.
#include "tools/luma_map_videopost.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "projector/projector_access.h"

namespace cinema {
namespace {

// One stop of the default ramp; the position runs from 0 at the low end of the lux range to 1 at
// the high end.
struct RampKnot {
  Float position;
  Vector colour;
};

// Stops sit a quarter apart, so with a range of 0 to 1000 lux, 500 lux lands at 0.5, the green
// stop.
constexpr RampKnot kDefaultRamp[] = {
    {0, {0.02, 0.02, 0.25}}, {0.25, {0, 0.55, 0.95}}, {0.5, {0.1, 0.85, 0.2}},
    {0.75, {1, 0.85, 0}},    {1, {1, 0.1, 0.05}},
};

// Builds the ramp in a local gradient and stores it in one step. The knot count is checked before
// storing and the entry is looked up again afterwards, so a ramp that did not take makes Init
// fail.
Bool WriteDefaultRamp(BaseContainer& bc) {
  Gradient gradient;
  for (Int32 i = 0; i < static_cast<Int32>(std::size(kDefaultRamp)); ++i) {
    GradientKnot knot;
    knot.col = kDefaultRamp[i].colour;
    knot.brightness = 1;
    knot.pos = kDefaultRamp[i].position;
    knot.bias = 0.5;
    knot.index = i;
    knot.interpolation = 2;
    gradient.InsertKnot(knot);
  }
  if (gradient.GetKnotCount() != static_cast<Int32>(std::size(kDefaultRamp))) return false;
  bc.SetData(kLumaMapGradient, GeData(CUSTOMDATATYPE_GRADIENT, gradient));
  return bc.GetCustomDataType(kLumaMapGradient, CUSTOMDATATYPE_GRADIENT) != nullptr;
}

// Scene positions are in centimetres while the optics functions take metres: 250 becomes 2.5.
// Every point must pass through here before a lux lookup.
vellum_core::Vec3 ToMetres(const Vector& p) { return {p.x * 0.01, p.y * 0.01, p.z * 0.01}; }

// Sum of the lux of every source at a world point (centimetres); no occlusion.
Float64 LuxSumAt(const std::vector<vellum_core::PreparedLuxSource>& sources, const Vector& p) {
  return vellum_core::TotalLuxAtPoint(sources, ToMetres(p));
}

// Without a thread there is nobody to ask, which counts as no break.
Bool BreakRequested(const VideoPostStruct* vps) { return vps->thread && vps->thread->TestBreak(); }

// Frees the fragment lists of one line however the line ends.
struct LineFragments {
  const VolumeData* vd;
  VPFragment** fragments = nullptr;
  ~LineFragments() { vd->FreeFragments(fragments); }
};

}  // namespace

Vector LumaMapSettings::GradientColour(Float64 t) const {
  if (gradient.empty()) return Vector(0.5, 0.5, 0.5);
  // A NaN position reads as the start of the ramp.
  t = t >= 0 ? std::min(t, 1.0) : 0.0;
  const size_t n = gradient.size();
  // The table spans 0 to 1 in n - 1 steps. With 256 entries, t = 0.5 gives x = 127.5, an even mix
  // of entries 127 and 128; at t = 1 the upper neighbour is held at the last entry.
  const Float64 x = t * static_cast<Float64>(n - 1);
  const size_t i = static_cast<size_t>(x);
  const size_t j = std::min(n - 1, i + 1);
  const Float64 f = x - static_cast<Float64>(i);
  return gradient[i] * (1 - f) + gradient[j] * f;
}

Bool ReadLumaMapSettings(BaseVideoPost* node, BaseDocument* doc, LumaMapSettings& settings) {
  settings = LumaMapSettings();
  if (!node || !doc || node->GetBit(BIT_VPDISABLED)) return false;
  const BaseContainer* bc = node->GetDataInstance();
  if (!bc) return false;
  // The fallbacks here and below match the defaults written by Init, so a missing parameter
  // behaves like an untouched one. A NaN passes through clamp unchanged, hence the separate test
  // after it.
  settings.opacity = std::clamp(bc->GetFloat(kLumaMapOpacity, 0.8), 0.0, 1.0);
  if (std::isnan(settings.opacity)) settings.opacity = 0.8;
  settings.colourUnlit = bc->GetBool(kLumaMapColourUnlit, false);
  settings.showLegend = bc->GetBool(kLumaMapShowLegend, true);
  settings.autoMaximum = bc->GetBool(kLumaMapAutoMaximum, true);
  settings.minimumLux = bc->GetFloat(kLumaMapMinimumLux, 0);
  // Written as a negated comparison so that NaN is caught together with negative values; the
  // maximum and the cell size below use the same form.
  if (!(settings.minimumLux > 0)) settings.minimumLux = 0;
  settings.maximumLux = bc->GetFloat(kLumaMapMaximumLux, 1000);
  if (!(settings.maximumLux > 0)) settings.maximumLux = 0;
  settings.cellSize = bc->GetFloat(kLumaMapCellSize, 10);
  if (!(settings.cellSize > 0.2)) settings.cellSize = 0.2;
  settings.edgeRefinement = std::clamp(bc->GetInt32(kLumaMapEdgeRefinement, 2), 0, 4);
  settings.occlusion = bc->GetBool(kLumaMapOcclusion, false);
  settings.settingsStamp = node->GetDirty(DIRTYFLAGS_DATA);

  // A copy of the ramp is prepared: the one in the container is read by other threads at once.
  const GeData* stored = bc->GetData(kLumaMapGradient);
  if (!stored) return false;
  const GeData copy = *stored;
  auto* gradient = static_cast<Gradient*>(copy.GetCustomDataType(CUSTOMDATATYPE_GRADIENT));
  if (!gradient || !gradient->InitRender(InitRenderStruct(doc))) return false;
  settings.gradient.resize(kLumaMapRampSize);
  // Dividing by the size minus one puts the last entry exactly at position 1, the spacing
  // GradientColour assumes. Once the table is filled, the gradient's render data can be released.
  for (Int32 i = 0; i < kLumaMapRampSize; ++i)
    settings.gradient[static_cast<size_t>(i)] = gradient->CalcGradientPixel(static_cast<Float>(i) / (kLumaMapRampSize - 1));
  gradient->FreeRender();
  return true;
}

Bool FindLumaMapSettings(BaseDocument* doc, LumaMapSettings& settings) {
  settings = LumaMapSettings();
  if (!doc) return false;
  RenderData* rd = doc->GetActiveRenderData();
  if (!rd) return false;
  for (BaseVideoPost* vp = rd->GetFirstVideoPost(); vp; vp = vp->GetNext())
    if (vp->GetType() == kLumaMapVideoPostId) return ReadLumaMapSettings(vp, doc, settings);
  return false;
}

void CollectLumaSources(BaseObject* first, std::vector<vellum_core::LuxSource>& sources) {
  std::vector<BaseObject*> projectors;
  CollectGenerators(first, projectors);
  for (BaseObject* op : projectors) {
    ProjectorLightRecord record;
    // Switched-off generators are skipped before their record is requested, and those without a
    // light record add nothing. Sources are appended, so entries already in the vector stay.
    if (!op->GetDeformMode() || !GetProjectorLightRecord(op, record)) continue;
    sources.push_back(MakeLuxSource(record));
  }
}

LumaIllumination ProjectorIlluminanceAt(const vellum_core::PreparedLuxSource& source, const vellum_core::Vec3& point) {
  LumaIllumination answer;
  // The lookup returns whether the point is covered and writes the lux through its last argument.
  answer.covered = vellum_core::LuxAtPoint(source, point, answer.lux);
  return answer;
}

LumaIllumination ProjectorIlluminanceAt(const vellum_core::LuxSource& source, const vellum_core::Vec3& point) {
  return ProjectorIlluminanceAt(vellum_core::PrepareLuxSource(source), point);
}

Bool LumaMapVideoPost::Init(GeListNode* node, Bool isCloneInit) {
  if (isCloneInit) return true;
  if (!node) return false;
  BaseContainer* bc = static_cast<BaseList2D*>(node)->GetDataInstance();
  if (!bc) return false;
  bc->SetFloat(kLumaMapOpacity, 0.8);
  bc->SetBool(kLumaMapColourUnlit, false);
  bc->SetBool(kLumaMapShowLegend, true);
  bc->SetBool(kLumaMapAutoMaximum, true);
  bc->SetFloat(kLumaMapMinimumLux, 0);
  bc->SetFloat(kLumaMapMaximumLux, 1000);
  bc->SetBool(kLumaMapOcclusion, false);
  bc->SetFloat(kLumaMapCellSize, 10);
  bc->SetInt32(kLumaMapEdgeRefinement, 2);
  return WriteDefaultRamp(*bc);
}

Bool LumaMapVideoPost::GetDEnabling(const GeListNode* node, const DescID& id, const GeData& data, Int32 flags) {
  if (id[0].id == kLumaMapMaximumLux && node) {
    const BaseContainer* bc = static_cast<const BaseList2D*>(node)->GetDataInstance();
    // A node without a container leaves the field enabled; a missing automatic flag counts as on,
    // as it does in ReadLumaMapSettings.
    return !(bc && bc->GetBool(kLumaMapAutoMaximum, true));
  }
  return VideoPostData::GetDEnabling(node, id, data, flags);
}

// Execute reads surface positions from the stored fragments, so the renderer has to be asked to
// keep them.
Int32 LumaMapVideoPost::GetRenderInfo(BaseVideoPost*) { return VIDEOPOSTINFO_STOREFRAGMENTS; }

Bool LumaMapVideoPost::RenderEngineCheck(const BaseVideoPost*, Int32 engineId) const {
  return engineId != kLumaMapRefusedEngine;
}

Int32 LumaMapVideoPost::Execute(BaseVideoPost* node, VideoPostStruct* vps) {
  // Acts only on the closing call of the render stage, when the picture is there to be coloured;
  // every other call returns at once.
  if (!vps || vps->vp != VIDEOPOSTCALL_RENDER || vps->open) return VIDEOPOSTRESULT_OK;
  if (vps->error != 0 || BreakRequested(vps) || !vps->render || !vps->vd || !vps->doc) return VIDEOPOSTRESULT_OK;

  LumaMapSettings settings;
  if (!ReadLumaMapSettings(node, vps->doc, settings)) return VIDEOPOSTRESULT_OK;
  std::vector<vellum_core::LuxSource> sources;
  CollectLumaSources(vps->doc->GetFirstObject(), sources);
  // With no light source the picture stays untouched, even when unlit surfaces are to be coloured.
  if (sources.empty()) return VIDEOPOSTRESULT_OK;
  // Once per frame: every pixel below reuses the inverse matrices and per-source constants.
  const std::vector<vellum_core::PreparedLuxSource> prepared = vellum_core::PrepareLuxSources(sources);

  VPBuffer* buffer = vps->render->GetBuffer(VPBUFFER_RGBA, -1);
  Int32 left = 0, top = 0, right = -1, bottom = -1;
  if (!buffer || !vps->render->GetRenderRegion(left, top, right, bottom)) return VIDEOPOSTRESULT_OK;
  const Int32 channels = buffer->GetCpp();
  if (channels < 3 || right < left) return VIDEOPOSTRESULT_OK;
  // Both region edges are inclusive: left 10 and right 19 make 10 pixels.
  const Int32 width = right - left + 1;
  const VolumeData* vd = vps->vd;

  // Estimates the top of the range from every fourth pixel of every fourth row, first fragment
  // only, about a sixteenth of the picture. Brighter points missed by this grid take the ramp's
  // end colour. If nothing sampled is lit, the maximum from the settings stands.
  if (settings.autoMaximum) {
    Float64 largest = 0;
    for (Int32 y = top; y <= bottom; y += 4) {
      if (BreakRequested(vps)) return VIDEOPOSTRESULT_OK;
      LineFragments line{vd, vd->GetFragments(left, y, width)};
      if (!line.fragments) continue;
      for (Int32 x = 0; x < width; x += 4) {
        // The fragment array starts at the region's left edge, so x is an offset within the row,
        // not a picture column.
        const VPFragment* first = line.fragments[x];
        if (first) largest = std::max(largest, LuxSumAt(prepared, first->p));
      }
    }
    if (largest > 0) settings.maximumLux = largest;
  }

  // One row is reused for the whole picture. Widening to 64 bits before multiplying keeps the size
  // from overflowing, and the owner below frees the memory on every way out.
  auto* lineBuffer = static_cast<Float32*>(MemAllocClear(static_cast<Int64>(width) * channels * sizeof(Float32)));
  if (!lineBuffer) return VIDEOPOSTRESULT_OUTOFMEMORY;
  const std::unique_ptr<void, void (*)(void*)> lineOwner(lineBuffer, [](void* p) { DeleteMem(p); });
  // An empty or inverted range becomes one lux wide, so the division below stays meaningful:
  // minimum 2000 with maximum 1000 gives an upper end of 2001.
  const Float64 upper = settings.maximumLux > settings.minimumLux ? settings.maximumLux : settings.minimumLux + 1;
  const Float64 range = upper - settings.minimumLux;
  const Float32 opacity = static_cast<Float32>(settings.opacity);

  for (Int32 y = top; y <= bottom; ++y) {
    // Stopping here leaves the rows already written coloured and the rest as rendered.
    if (BreakRequested(vps)) break;
    LineFragments line{vd, vd->GetFragments(left, y, width)};
    if (!line.fragments) continue;
    if (!buffer->GetLine(left, y, width, lineBuffer, 32, true)) continue;
    for (Int32 x = 0; x < width; ++x) {
      Vector accumulator;
      Float64 coverage = 0;
      for (const VPFragment* f = line.fragments[x]; f; f = f->next) {
        // A count of 256 is a whole pixel, so 64 weighs 0.25; larger counts are held at 1.
        const Float64 weight = std::min(1.0, f->cnt / 256.0);
        if (!(weight > 0)) continue;
        const Float64 sum = LuxSumAt(prepared, f->p);
        if (!(sum > 0) && !settings.colourUnlit) continue;
        // With a minimum of 100 and an upper end of 500, 200 lux gives 0.25. Values outside the
        // range are clamped by GradientColour.
        Vector colour = settings.GradientColour((sum - settings.minimumLux) / range);
        // In a linear workflow the ramp colour is linearised before it is mixed with the linear
        // picture: 0.5 becomes about 0.22. Values not above zero become 0, since a fractional
        // power of a negative number is NaN.
        if (vps->linearWorkflow) {
          for (Float* c : {&colour.x, &colour.y, &colour.z})
            *c = *c > 0 ? std::pow(static_cast<Float32>(*c), 2.2f) : 0;
        }
        accumulator += colour * weight;
        coverage += weight;
      }
      if (!(coverage > 0)) continue;
      Float32* pixel = lineBuffer + static_cast<size_t>(x) * channels;
      // The accumulated colour already carries its weights, so only the opacity is applied to it.
      // Coverage 0.5 at opacity 0.8 keeps 0.6 of the rendered colour; skipped fragments add no
      // coverage and so let the picture show through. Channels past the third are written back as
      // read.
      const Float32 keep = 1 - static_cast<Float32>(std::min(coverage, 1.0)) * opacity;
      pixel[0] = static_cast<Float32>(accumulator.x) * opacity + keep * pixel[0];
      pixel[1] = static_cast<Float32>(accumulator.y) * opacity + keep * pixel[1];
      pixel[2] = static_cast<Float32>(accumulator.z) * opacity + keep * pixel[2];
    }
    buffer->SetLine(left, y, width, lineBuffer, 32, true);
  }
  return VIDEOPOSTRESULT_OK;
}

Bool RegisterLumaMapVideoPost() {
  return RegisterVideoPostPlugin(kLumaMapVideoPostId, String("Luma Map"), 0, LumaMapVideoPost::Alloc,
                                 String("vplumamap"), 0, kLumaMapPriority);
}

}  // namespace cinema
