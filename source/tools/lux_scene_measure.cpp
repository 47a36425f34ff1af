// Lux measurement: projector light records turned into prepared sources once per measurement, the
// occlusion test as a walk over the scene with one cached ray collider per polygon object, and the
// marker and readout panel drawn in a view.
#include "tools/lux_scene_measure.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/number_text.h"
#include "optics/illuminance.h"
#include "projector/orientation.h"
#include "projector/projector_access.h"

namespace cinema {

namespace {

constexpr Int32 kParamHorizontalResolution = 60010;
// The limit is tested before an entry is added and with a strict comparison, so the cache can
// reach 513 colliders; the next lookup then empties it, even if that object was cached.
constexpr size_t kMaxColliders = 512;
constexpr Float64 kColliderLength = 1e20;
constexpr Int32 kPolygonObjectType = 5100;
constexpr Int32 kPolygonSelectionTagType = 5673;
constexpr Int32 kControlObjectBit = 0x200;
constexpr const char* kSlideSelectionName = "diapo";
constexpr const char* kNothingLightsText = "No projector lights this point";

// The "diapo" polygon selection of an object (its slide faces), or null.
const BaseSelect* FindSlideSelection(const BaseObject* op) {
  for (BaseTag* tag = op->GetFirstTag(); tag; tag = tag->GetNext()) {
    if (tag->GetType() != kPolygonSelectionTagType) continue;
    if (tag->GetName() != String(kSlideSelectionName)) continue;
    return static_cast<const SelectionTag*>(tag)->GetBaseSelect();
  }
  return nullptr;
}

// The host's inverse answers the identity for a singular matrix; such an object has no usable local
// space, so the walk leaves it out.
Bool IsInvertible(const Matrix& m) {
  // The triple product is zero when the axes are flattened into a plane. The finite test is needed
  // as well, because a NaN determinant would pass the comparison with zero.
  const Float det = Dot(m.v1, Cross(m.v2, m.v3));
  return det != 0 && std::isfinite(det);
}

// The separator goes in only once the line has text, so a part that is switched off leaves no
// stray bar: "120.0 lux", then "120.0 lux | 3.50 m".
void AppendReadoutPart(String& line, const std::string& part) {
  if (line.IsPopulated()) line += String(" | ");
  line += String(part);
}

}  // namespace

// State of one ray, shared by the whole recursion of CastSceneRay. The caller fills in the ray and
// the rules before the walk; during it only hit changes, holding the nearest surface so far.
struct LuxSceneMeasure::WalkState {
  Vector start;
  Vector direction;
  Bool slideAware = false;
  const BaseObject* exclude = nullptr;
  const BaseObject* source = nullptr;
  SurfaceHit hit;
};

LuxSceneMeasure::~LuxSceneMeasure() {
  ClearColliders();
  GeClipMap::Free(textCanvas_);
}

// The map holds raw owning pointers, so the colliders must be freed before the entries go.
void LuxSceneMeasure::ClearColliders() {
  for (auto& entry : colliders_) GeRayCollider::Free(entry.second);
  colliders_.clear();
}

// Both picking and measuring come through here before they cast rays, so colliders built for one
// document are dropped before another is walked.
void LuxSceneMeasure::UseDocument(BaseDocument* doc) {
  if (doc == document_) return;
  ClearColliders();
  document_ = doc;
}

// Marking the readings as changed makes the next DrawReadout rebuild its lines. The display
// options and the text canvas are kept.
void LuxSceneMeasure::Reset() {
  ClearColliders();
  document_ = nullptr;
  readings_.clear();
  totalLux_ = 0;
  changed_ = true;
}

// Finds or makes the collider of a polygon object and brings it up to date. The pointer is good
// until the next call, which may empty the cache; CastSceneRay is done with it before it recurses.
// A collider whose Init fails stays cached and is tried again next time.
GeRayCollider* LuxSceneMeasure::ColliderFor(BaseObject* op) {
  // Emptying must come before the reference into the map is taken, or that reference would dangle.
  if (colliders_.size() > kMaxColliders) ClearColliders();
  GeRayCollider*& collider = colliders_[op->GetSerial()];
  if (!collider) collider = GeRayCollider::Alloc();
  if (!collider) {
    // The lookup above has already created an entry, so the null one is removed again.
    colliders_.erase(op->GetSerial());
    return nullptr;
  }
  // Without forcing, the host rebuilds only when the object changed since the last Init.
  if (!collider->Init(op, false)) return nullptr;
  return collider;
}

// Tests a list of siblings, going into generated caches and children, and narrows walk.hit to the
// nearest surface. Hidden state and membership of the source projector are handed down as
// arguments, so they end with the branch they belong to.
void LuxSceneMeasure::CastSceneRay(BaseObject* first, Bool inheritedHidden, Bool inheritedInside, WalkState& walk) {
  for (BaseObject* op = first; op; op = op->GetNext()) {
    // Skipping here also leaves out the object's caches and children.
    if (op == walk.exclude) continue;
    const Int32 mode = op->GetEditorMode();
    // An explicit mode wins over the parent's state, so an object set to on under a hidden parent
    // is still tested; any other mode inherits.
    const Bool hidden = mode == MODE_ON ? false : mode == MODE_OFF ? true : inheritedHidden;
    const Bool inside = inheritedInside || op == walk.source;

    // The deformed result is preferred to the plain cache, and when either exists it stands in for
    // the object, whose own polygons are then not tested.
    BaseObject* generated = op->GetDeformCache();
    if (!generated) generated = op->GetCache();
    if (generated) {
      if (!hidden) CastSceneRay(generated, false, inside, walk);
    } else if (!hidden) {
      const BaseSelect* slide = FindSlideSelection(op);
      // In an occlusion walk, a polygon object inside the source projector counts only if it has a
      // slide selection; without one it cannot block its own light. Objects outside the projector
      // and plain picks always pass this test.
      const Bool slideOk = !walk.slideAware || !inside || slide;
      if (slideOk && !op->GetBit(kControlObjectBit) && op->GetType() == kPolygonObjectType) {
        const Matrix mg = op->GetMg();
        GeRayCollider* collider = IsInvertible(mg) ? ColliderFor(op) : nullptr;
        if (collider) {
          const Matrix inv = ~mg;
          const Vector localStart = inv * walk.start;
          // The offset is left out for a direction. Scale changes its length, so it is normalised
          // for the collider: in an object scaled by 2 a unit direction becomes 0.5 long. A hit is
          // taken back to world space before its distance is measured, which keeps differently
          // scaled objects comparable.
          Vector localDir = inv.sqmat() * walk.direction;
          const Float len = localDir.GetLength();
          if (len > 1e-9 && collider->Intersect(localStart, localDir / len, kColliderLength)) {
            auto consider = [&](const GeRayColResult& res) {
              const Vector world = mg * res.hitpos;
              const Float dist = (world - walk.start).GetLength();
              if (!walk.hit.found || dist < walk.hit.distance) walk.hit = {true, world, dist};
            };
            GeRayColResult res;
            if (walk.slideAware && slide) {
              // All intersections are looked at because the nearest may lie on a slide face, which
              // lets light through while a face behind it can still block. This holds for any
              // object with the selection, not just the source projector's parts.
              for (Int32 i = 0; i < collider->GetIntersectionCount(); ++i) {
                if (collider->GetIntersection(i, &res) && !slide->IsSelected(res.face_id)) consider(res);
              }
            } else if (collider->GetNearestIntersection(&res)) {
              consider(res);
            }
          }
        }
      }
    }
    // Children are visited even when this object is hidden or was replaced by its cache, since a
    // child may switch itself on.
    CastSceneRay(op->GetDown(), hidden, inside, walk);
  }
}

SurfaceHit LuxSceneMeasure::PickSurface(BaseDocument* doc, BaseDraw* bd, Float64 x, Float64 y) {
  if (!doc || !bd) return {};
  // Two depths under the same pixel give two world points, and the line through them is the view
  // ray.
  const Vector nearPoint = bd->SW(Vector(x, y, 0));
  const Vector farPoint = bd->SW(Vector(x, y, 1000));
  Vector dir = farPoint - nearPoint;
  const Float len = dir.GetLength();
  // Written as a negated comparison so that a NaN length is rejected too.
  if (!(len >= 1e-9)) return {};
  dir = dir / len;
  WalkState walk;
  walk.start = nearPoint;
  // A parallel view's near plane may cut through the scene; start far behind it.
  if (bd->GetProjection() != PROJECTION_PERSPECTIVE) walk.start = nearPoint - dir * 1000000.0;
  walk.direction = dir;
  UseDocument(doc);
  CastSceneRay(doc->GetFirstObject(), false, false, walk);
  // The distance counts from the ray's start, which lies 1000000 units further back in a view that
  // is not perspective; the hit point is not affected by that shift.
  return walk.hit;
}

// Casts a single ray and looks at its nearest hit, which is enough: if that one lies beyond the
// limit, so do all others.
Bool LuxSceneMeasure::IsOccluded(BaseDocument* doc, const Vector& from, const Vector& to, const BaseObject* exclude,
                                 const BaseObject* source) {
  if (!doc) return false;
  UseDocument(doc);
  const Vector span = to - from;
  const Float d = span.GetLength();
  if (!(d > 1e-6)) return false;
  WalkState walk;
  walk.direction = span / d;
  // Starting a little way out keeps geometry right at the lens from blocking, and the limit below
  // does the same for the measured surface. With d = 1000 the ray starts 1 cm out and a hit under
  // 998 cm from there blocks, so under 999 cm from the lens.
  walk.start = from + walk.direction * (0.001 * d);
  walk.slideAware = true;
  walk.exclude = exclude;
  walk.source = source;
  CastSceneRay(doc->GetFirstObject(), false, false, walk);
  return walk.hit.found && walk.hit.distance < 0.998 * d;
}

void LuxSceneMeasure::MeasureAt(BaseDocument* doc, const Vector& point, Bool occlusionCheck,
                                const BaseObject* exclude) {
  if (!doc) return;
  UseDocument(doc);

  // The vectors below run in parallel: entry i of each belongs to the same projector, and
  // sourceIndex later picks from them. An object must therefore be skipped before the first push,
  // never between them.
  std::vector<BaseObject*> generators;
  CollectGenerators(doc->GetFirstObject(), generators);
  std::vector<vellum_core::LuxSource> sources;
  std::vector<String> names;
  std::vector<BaseObject*> projectors;
  std::vector<Int32> resolutions;
  for (BaseObject* op : generators) {
    if (!op->GetDeformMode()) continue;
    ProjectorLightRecord record;
    if (!GetProjectorLightRecord(op, record)) continue;
    sources.push_back(MakeLuxSource(record));
    names.push_back(op->GetName());
    projectors.push_back(op);
    const BaseContainer* bc = op->GetDataInstance();
    resolutions.push_back(bc ? bc->GetInt32(kParamHorizontalResolution) : 0);
  }
  // Each source's inverse and constants once for this point; a singular source lights nothing.
  const std::vector<vellum_core::PreparedLuxSource> prepared = vellum_core::PrepareLuxSources(sources);
  // The scene is in centimetres and the optics code in metres, so 250 becomes 2.5 here; positions
  // and distances coming back are multiplied by 100.
  const vellum_core::Vec3 at = ToVec3(point * 0.01);

  vellum_core::LuxFilter filter;
  if (occlusionCheck) {
    // Answers true when the light is blocked. The lambda refers to locals of this method, so it
    // must not be kept beyond the call below. Without the occlusion check the filter stays empty.
    filter = [&](uint64_t index, const vellum_core::LuxSource& source, const vellum_core::Vec3& p) {
      const Vector lens = ToVector(source.matrix.GetTranslation()) * 100.0;
      const BaseObject* projector = index < projectors.size() ? projectors[index] : nullptr;
      return IsOccluded(doc, lens, ToVector(p) * 100.0, exclude, projector);
    };
  }
  const vellum_core::LuxResult result = vellum_core::CollectLuxContributions(sources, prepared, at, filter);

  std::vector<LuxReading> readings;
  readings.reserve(result.contributions.size());
  for (const vellum_core::LuxContribution& c : result.contributions) {
    LuxReading reading;
    reading.name = names[c.sourceIndex];
    reading.lux = c.lux;
    reading.distance = c.distance * 100;
    const vellum_core::LuxSource& source = sources[c.sourceIndex];
    // Without a resolution or a positive reference distance the pixel size stays 0, which the
    // readout leaves out. Otherwise the width in metres becomes millimetres per pixel: 4 m over
    // 1920 pixels gives about 2.08.
    if (resolutions[c.sourceIndex] >= 1 && source.referenceDistance > 0) {
      const Float64 w = vellum_core::ImageWidthAtPoint(prepared[c.sourceIndex], at);
      reading.mmPerPixel = w > 0 ? w * 1000 / resolutions[c.sourceIndex] : 0;
    }
    readings.push_back(reading);
  }

  // The sizes are compared first, so the loop cannot index past the stored readings. The
  // comparison is exact, so the smallest difference counts as a change.
  Bool same = readings.size() == readings_.size() && result.total == totalLux_;
  for (size_t i = 0; same && i < readings.size(); ++i) {
    const LuxReading& a = readings[i];
    const LuxReading& b = readings_[i];
    same = a.name == b.name && a.lux == b.lux && a.distance == b.distance && a.mmPerPixel == b.mmPerPixel;
  }
  // changed_ is left alone rather than cleared, so an earlier change that has not been drawn yet
  // is not lost.
  if (same) return;
  readings_ = std::move(readings);
  totalLux_ = result.total;
  changed_ = true;
}

void LuxSceneMeasure::SetDisplayOptions(Bool showLux, Bool showDistance, Bool showMmPerPixel) {
  if (showLux == showLux_ && showDistance == showDistance_ && showMmPerPixel == showMmPerPixel_) return;
  showLux_ = showLux;
  showDistance_ = showDistance;
  showMmPerPixel_ = showMmPerPixel;
  changed_ = true;
}

Bool LuxSceneMeasure::BuildReadoutLines() {
  // Each part is whole and in the C locale: a huge reading keeps every digit and its point.
  using vellum_core::FormatInCLocale;
  std::vector<String> lines;
  // No readings still gives one line of text. Readings with all their parts switched off give no
  // lines at all, and DrawReadout then draws no panel.
  if (readings_.empty()) {
    lines.emplace_back(kNothingLightsText);
  } else {
    if (showLux_ && readings_.size() >= 2) {
      lines.emplace_back(
          FormatInCLocale("Total: %.1f lux (%d projectors)", totalLux_, static_cast<int>(readings_.size())));
    }
    for (const LuxReading& reading : readings_) {
      String line;
      if (showLux_) AppendReadoutPart(line, FormatInCLocale("%.1f lux", reading.lux));
      if (showDistance_) AppendReadoutPart(line, FormatInCLocale("%.2f m", reading.distance / 100));
      if (showMmPerPixel_ && reading.mmPerPixel > 0) {
        AppendReadoutPart(line, FormatInCLocale("%.2f mm/px", reading.mmPerPixel));
      }
      if (line.IsPopulated()) lines.push_back(line);
    }
  }

  // The canvas is made once and kept. One pixel is enough, as it only measures text and is not
  // drawn into.
  if (!textCanvas_) textCanvas_ = GeClipMap::Alloc();
  if (!textCanvas_ || textCanvas_->Init(1, 1, 32) != IMAGERESULT_OK) return false;
  textHeight_ = std::max<Int32>(textCanvas_->GetTextHeight(), 10);
  lineStep_ = textHeight_ + 2;
  Int32 widest = 0;
  for (const String& line : lines) widest = std::max(widest, textCanvas_->GetTextWidth(line));
  panelWidth_ = widest + 18;
  // Three lines with a text height of 12 have a step of 14, so the height is 2 * 14 + 12 + 12 =
  // 52; the last line needs no gap after it.
  panelHeight_ = (static_cast<Int32>(lines.size()) - 1) * lineStep_ + textHeight_ + 12;
  lines_ = std::move(lines);
  return true;
}

void LuxSceneMeasure::DrawMarker(BaseDraw* bd, const Vector& point) {
  if (!bd) return;
  bd->SetMatrix_Matrix(nullptr, Matrix());
  // PixelSize turns pixels into world units at this depth, so the cross keeps its screen size at
  // any distance. The identity matrix set above lets the lines take world coordinates.
  const Float s = 8 * bd->PixelSize(point);
  bd->SetPen(Vector(1, 1, 0));
  bd->DrawLine(point - Vector(s, 0, 0), point + Vector(s, 0, 0), 0);
  bd->DrawLine(point - Vector(0, s, 0), point + Vector(0, s, 0), 0);
  bd->DrawLine(point - Vector(0, 0, s), point + Vector(0, 0, s), 0);
}

void LuxSceneMeasure::DrawReadout(BaseDraw* bd, const Vector& point, BaseObject* object) {
  if (!bd) return;
  if (changed_) {
    // The flag is cleared before the build, so after a failure later draws return early until
    // something changes again, instead of retrying at each redraw.
    changed_ = false;
    hasText_ = BuildReadoutLines();
    if (!hasText_) return;
  } else if (!hasText_) {
    return;
  }
  if (lines_.empty()) return;

  Int32 left = 0, top = 0, right = 0, bottom = 0;
  bd->GetFrame(&left, &top, &right, &bottom);
  const Vector p = bd->WS(point);
  Float anchorX = p.x, anchorY = p.y;
  if (object) {
    const Matrix mg = object->GetMg();
    const Vector mp = object->GetMp();
    const Vector rad = object->GetRad();
    // The three bits of the counter choose the signs of x, y and z: corner 5 is +x, -y, +z. The
    // leftmost and lowest screen positions of the box become the anchor; screen y grows downwards.
    for (Int32 corner = 0; corner < 8; ++corner) {
      const Vector local(mp.x + ((corner & 1) ? rad.x : -rad.x), mp.y + ((corner & 2) ? rad.y : -rad.y),
                         mp.z + ((corner & 4) ? rad.z : -rad.z));
      const Vector s = bd->WS(mg * local);
      anchorX = std::min(anchorX, s.x);
      anchorY = std::max(anchorY, s.y);
    }
    // A large object may push the panel at most 140 pixels from the point: with the point at x =
    // 500 and the leftmost corner at 200, the anchor is 360.
    anchorX = std::max(anchorX, p.x - 140);
    anchorY = std::min(anchorY, p.y + 140);
  }
  // The panel sits below left of the anchor, kept inside the frame; a panel larger than the frame
  // is pinned to its left and top.
  const Float wantX = anchorX - 30 - panelWidth_;
  const Float wantY = anchorY + 30;
  // With a frame from 0 to 800 and a panel 118 wide, x0 stays between 0 and 682. The inner maximum
  // keeps the upper bound from falling below the left edge.
  const Float x0 = std::max(std::min(wantX, static_cast<Float>(std::max(right - panelWidth_, left))),
                            static_cast<Float>(left));
  const Float y0 = std::max(std::min(wantY, static_cast<Float>(std::max(bottom - panelHeight_, top))),
                            static_cast<Float>(top));
  const Float x1 = x0 + panelWidth_, y1 = y0 + panelHeight_;

  bd->SetMatrix_Screen();
  const Float r = std::min<Float>({6.0, panelWidth_ / 2.0, panelHeight_ / 2.0});
  std::vector<Vector> outline;
  if (r <= 0) {
    outline = {Vector(x0, y0, 0), Vector(x1, y0, 0), Vector(x1, y1, 0), Vector(x0, y1, 0)};
  } else {
    // Four quarter circles, clockwise on screen from the top-left corner, 5 points each.
    const Vector centres[4] = {Vector(x0 + r, y0 + r, 0), Vector(x1 - r, y0 + r, 0), Vector(x1 - r, y1 - r, 0),
                               Vector(x0 + r, y1 - r, 0)};
    for (Int32 c = 0; c < 4; ++c) {
      for (Int32 k = 0; k < 5; ++k) {
        // Each corner covers 90 degrees in four steps of 22.5. As y grows downwards, the first arc
        // runs from 180 degrees, on the left edge, to 270, on the top edge, and the next corner
        // carries on from there.
        const Float angle = (180.0 + 90.0 * c + 22.5 * k) * 3.14159265358979323846 / 180.0;
        outline.emplace_back(centres[c].x + r * std::cos(angle), centres[c].y + r * std::sin(angle), 0);
      }
    }
  }
  bd->SetPen(Vector(0, 0, 0));
  bd->SetTransparency(-60);
  bd->DrawPolyFan2D(outline.data(), static_cast<Int32>(outline.size()));
  // Put back so that the leader line and the text do not take on the panel's transparency.
  bd->SetTransparency(0);

  bd->SetPen(Vector(0.55, 0.55, 0.55));
  // The leader runs from the measured point itself, not from the anchor, to the top edge where the
  // right corner's rounding begins.
  bd->DrawLine2D(Vector(p.x, p.y, 0), Vector(x1 - 6, y0, 0));

  const Int32 textX = static_cast<Int32>(x0) + 6;
  const Int32 textY = static_cast<Int32>(y0) + 6 - textHeight_ / 2;
  for (size_t i = 0; i < lines_.size(); ++i)
    bd->DrawHUDText(textX, textY + static_cast<Int32>(i) * lineStep_, lines_[i]);
}

}  // namespace cinema
