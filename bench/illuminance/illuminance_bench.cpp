// Illuminance speed, each printed as a ratio against a reference timed in the same run:
// (1) lux per point per source on prepared sources against one bare matrix-vector multiply per
//     source, for 1, 8 and 32 sources (goal at most 2);
// (2) a luma map overlay rebuild in a 1280 x 720 view with 8 projectors against a 16 ms frame
//     (goal at most 0.5);
// (3) the Luma Map render pass at 1920 x 1080 with 8 projectors against a pass that reads the same
//     lines and fragments, does 8 bare multiplies per fragment and writes the lines back (goal at
//     most 2.5).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "best_time.h"
#include "bench_options.h"
#include "figure_report.h"
#include "host_control.h"
#include "optics/illuminance.h"
#include "projector/derived_values.h"
#include "projector/projector_access.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "scenehook/projector_scenehook.h"
#include "tools/luma_map_overlay.h"
#include "tools/luma_map_videopost.h"
#include "video_post_control.h"

using namespace cinema;

namespace {

constexpr double kFrameSeconds = 0.016;
constexpr int kSources = 8;
constexpr Int32 kFrameWidth = 1920, kFrameHeight = 1080;
// The id under which main registers ReferencePass and RenderPassRatio allocates it; it must differ
// from kLumaMapVideoPostId, since the id alone decides which pass is timed.
constexpr Int32 kReferencePassId = 1069999;  // the bench's own reference pass

// Volatile, so the store at the end of each timed loop must happen and the optimiser cannot drop
// the sums that lead to it.
volatile double g_sink = 0;

// ---- (1) per point and source ----

std::vector<vellum_core::LuxSource> RandomSources(int count, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> unit(-1, 1);
  std::vector<vellum_core::LuxSource> sources;
  for (int i = 0; i < count; ++i) {
    vellum_core::LuxSource s;
    const double a = unit(rng);
    // A random turn of up to one radian about the y axis, at a position about 10 along z. The
    // three axes stay orthonormal for every angle, so the matrix can be inverted.
    s.matrix = vellum_core::Matrix4x4::FromAxes({unit(rng), unit(rng), 10 + unit(rng)}, {std::cos(a), 0, -std::sin(a)},
                                                {0, 1, 0}, {std::sin(a), 0, std::cos(a)});
    s.width = 6;
    s.aspect = 0.5625;
    s.throwDistance = 8;
    s.referenceDistance = 10;
    s.shiftH = 0.1 * unit(rng);
    s.shiftV = 0.1 * unit(rng);
    s.lumens = 10000;
    s.aperture = 0.1;
    sources.push_back(s);
  }
  return sources;
}

double PerPointRatio(int sourceCount, int repeats) {
  // Seeding with the source count gives a repeated run the same sources and points, so figures of
  // two runs differ by timing and not by scene.
  std::mt19937_64 rng(sourceCount);
  std::uniform_real_distribution<double> unit(-1, 1);
  const std::vector<vellum_core::LuxSource> sources = RandomSources(sourceCount, rng);
  const std::vector<vellum_core::PreparedLuxSource> prepared = vellum_core::PrepareLuxSources(sources);
  // Fewer points for more sources keep the work of a timing about equal: 1 source gets 201,000
  // points, 8 get 26,000 (208,000 pairs) and 32 get 7,250 (232,000 pairs). The added 1,000 keeps a
  // floor under the point count.
  std::vector<vellum_core::Vec3> points(200000 / sourceCount + 1000);
  for (vellum_core::Vec3& p : points) p = {unit(rng) * 4, unit(rng) * 2, unit(rng) * 0.5};
  // The sources were prepared before the clock starts, so only the evaluation per point is timed.
  const double lux = BestSeconds([&] {
    double sum = 0;
    for (const vellum_core::Vec3& p : points) sum += vellum_core::TotalLuxAtPoint(prepared, p);
    g_sink = sum;
  }, repeats);
  // The reference visits the same points and the same prepared inverses, one transform per pair.
  // Both loops therefore cover points times sources pairs, and their plain quotient is already the
  // ratio per point and source.
  const double bare = BestSeconds([&] {
    double sum = 0;
    for (const vellum_core::Vec3& p : points)
      for (const vellum_core::PreparedLuxSource& s : prepared) sum += s.inverse.TransformPoint(p).z;
    g_sink = sum;
  }, repeats);
  return lux / bare;
}

// ---- scenes with projectors ----

void AddProjectors(BaseDocument* doc, int count) {
  for (int i = 0; i < count; ++i) {
    BaseObject* op = BaseObject::Alloc(kProjectorId);
    BaseContainer* data = op->GetDataInstance();
    // Emptying the container first makes the scene depend on the values written below and not on
    // the defaults that Alloc left in it.
    data->FlushAll();
    data->SetInt32(PROJECTOR_CUSTOM_MODE, 1);
    data->SetInt32(PROJECTOR_CUSTOM_PIXELS_H, 1920);
    data->SetInt32(PROJECTOR_CUSTOM_PIXELS_V, 1080);
    data->SetFloat(PROJECTOR_CUSTOM_LUMENS, 5000 + 1000 * i);
    data->SetInt32(PROJECTOR_INPUT_MODE, 1);
    data->SetFloat(PROJECTOR_REQUESTED_WIDTH, 400);
    data->SetFloat(PROJECTOR_IMAGE_WIDTH, 400);
    // Has to follow the parameters above, as the derived values are worked out from them.
    UpdateDerivedValues(op, nullptr, false);
    doc->InsertObject(op);
    Matrix mg;
    // Eight projectors stand in a row from x = -300 to x = 260, 80 cm apart, so their beams reach
    // the wall from different places.
    mg.off = Vector(-300 + 80 * i, 0, 0);
    op->SetMg(mg);
    RegisterProjectorWithHook(op);
  }
}

// ---- (2) the overlay rebuild ----

// A 16 m x 9 m wall of 108 quads at 6 m in front of 8 projectors, 4.5 cm cells (a build of over
// 100,000 samples), in a 1280 x 720 view: the best wall time of a rebuild on all cores against a
// 16 ms frame.
double OverlayRatio(int repeats, Int64& samples, size_t& cells) {
  BaseDocument* doc = BaseDocument::Alloc();
  InsertBaseDocument(doc);
  SetActiveDocument(doc);
  BaseVideoPost* pass = BaseVideoPost::Alloc(kLumaMapVideoPostId);
  doc->GetActiveRenderData()->InsertVideoPost(pass);
  pass->GetDataInstance()->SetFloat(kLumaMapCellSize, 4.5);
  BaseDraw* view = cinema_test::Views::Add(doc);
  // The frame edges are inclusive: 0 to 1279 and 0 to 719 make 1280 x 720 pixels.
  cinema_test::Views::SetFrame(view, 0, 0, 1279, 719);
  view->GetDataInstance()->SetBool(BASEDRAW_DATA_LUMA_MAP, true);
  if (!GetProjectorInteractionHook(doc)) return -1;
  AddProjectors(doc, kSources);
  // 12 x 9 quads need 13 x 10 points. Points are stored row by row, so point (i, j) has index j *
  // 13 + i; the quad at i = 2, j = 1 joins points 15, 16, 29 and 28, going round its edge.
  PolygonObject* wall = PolygonObject::Alloc(13 * 10, 12 * 9);
  Vector* p = wall->GetPointW();
  for (Int32 j = 0; j < 10; ++j)
    for (Int32 i = 0; i < 13; ++i) p[j * 13 + i] = Vector(-800 + i * 1600.0 / 12, -450 + j * 100.0, -600);
  for (Int32 j = 0; j < 9; ++j)
    for (Int32 i = 0; i < 12; ++i)
      wall->GetPolygonW()[j * 12 + i] = CPolygon(j * 13 + i, j * 13 + i + 1, (j + 1) * 13 + i + 1, (j + 1) * 13 + i);
  doc->InsertObject(wall);
  // hardware_concurrency may return 0 when the count is unknown; the overlay then runs on one
  // thread.
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  cinema_test::Threads::SetParallelFor(cinema_test::ParallelForMode::Threads, cores);
  LumaMapOverlay overlay;
  const double seconds = BestSeconds([&] {
    // Clearing inside the timed step makes every repeat a rebuild from nothing; without it later
    // repeats could reuse the cells of the first, and the best time would be that of an update.
    overlay.Clear();
    LumaMapSettings settings;
    overlay.Update(doc, view, settings);
  }, repeats);
  samples = overlay.SamplesSpent();
  cells = overlay.Cells().size();
  // The threading mode belongs to the host and outlives this function, so it is set back before
  // the render pass is timed.
  cinema_test::Threads::SetParallelFor(cinema_test::ParallelForMode::Sequential);
  return seconds / kFrameSeconds;
}

// ---- (3) the render pass per pixel ----

// Times one Execute of the pass it wraps.
class TimedLumaMap : public LumaMapVideoPost {
 public:
  static NodeData* Alloc() { return new TimedLumaMap(); }
  Int32 Execute(BaseVideoPost* node, VideoPostStruct* vps) override {
    const auto start = std::chrono::steady_clock::now();
    const Int32 result = LumaMapVideoPost::Execute(node, vps);
    // Execute is called at several stages of a frame. Only the closing render call is kept, the
    // same stage at which ReferencePass does its work; the other calls are passed on without
    // touching the stored time.
    if (vps && vps->vp == VIDEOPOSTCALL_RENDER && !vps->open)
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
  }
  // Static because the host creates the instance through Alloc and RenderPassRatio never holds it;
  // the time is read from here after each frame.
  static inline double seconds = 0;
};

// Reads the lines and fragments as the pass does, 8 bare multiplies per fragment, writes the lines.
class ReferencePass : public VideoPostData {
 public:
  static NodeData* Alloc() { return new ReferencePass(); }
  // Asks the renderer to keep its fragments, which Execute reads line by line.
  Int32 GetRenderInfo(BaseVideoPost*) override { return VIDEOPOSTINFO_STOREFRAGMENTS; }
  Int32 Execute(BaseVideoPost*, VideoPostStruct* vps) override {
    if (vps->vp != VIDEOPOSTCALL_RENDER || vps->open) return 0;
    const auto start = std::chrono::steady_clock::now();
    VPBuffer* buffer = vps->render->GetBuffer(VPBUFFER_RGBA, -1);
    // Starts as an empty region: with r = -1 and b = -1 the width is 0 and the line loop does not
    // run. The bounds are inclusive, so 0 to 1919 gives a width of 1920.
    Int32 l = 0, t = 0, r = -1, b = -1;
    vps->render->GetRenderRegion(l, t, r, b);
    const Int32 w = r - l + 1;
    std::vector<Float32> line(static_cast<size_t>(w) * buffer->GetCpp());
    for (Int32 y = t; y <= b; ++y) {
      VPFragment** fragments = vps->vd->GetFragments(l, y, w);
      if (!fragments) continue;
      buffer->GetLine(l, y, w, line.data(), 32, true);
      for (Int32 x = 0; x < w; ++x) {
        double sum = 0;
        for (const VPFragment* f = fragments[x]; f; f = f->next) {
          // Scene positions are in centimetres, while the matrices come from light sources in
          // metres.
          const vellum_core::Vec3 p{f->p.x * 0.01, f->p.y * 0.01, f->p.z * 0.01};
          for (const vellum_core::Matrix4x4& m : matrices) sum += m.TransformPoint(p).z;
        }
        // Adding the sum to the first component makes the multiplies count towards the output, so
        // they cannot be optimised away; the factor 1e-9 keeps the change to the picture
        // negligible.
        line[static_cast<size_t>(x) * 4] += static_cast<Float32>(sum * 1e-9);
      }
      buffer->SetLine(l, y, w, line.data(), 32, true);
      // Each line's fragments are handed back once the line is written, and not before, since the
      // loop above walks their linked lists.
      vps->vd->FreeFragments(fragments);
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return 0;
  }
  // Filled by RenderPassRatio before the first frame; its length sets the number of multiplies per
  // fragment.
  static inline std::vector<vellum_core::Matrix4x4> matrices;
  static inline double seconds = 0;
};

double RenderPassRatio(int repeats, int& litPercent) {
  BaseDocument* doc = BaseDocument::Alloc();
  AddProjectors(doc, kSources);
  std::vector<vellum_core::LuxSource> sources;
  CollectLumaSources(doc->GetFirstObject(), sources);
  for (const vellum_core::LuxSource& s : sources) ReferencePass::matrices.push_back(s.matrix.Inverse());

  cinema_test::SyntheticFrame frame;
  frame.doc = doc;
  frame.width = kFrameWidth;
  frame.height = kFrameHeight;
  // A wall at the projectors' throw distance, one fragment per pixel, seen across 12 m x 6.75 m.
  const Vector centre = [&] {
    // The wall's depth and height come from the first projector's light record: its beam runs
    // against axisZ, so the target lies at the position minus axisZ times the distance.
    ProjectorLightRecord record;
    GetProjectorLightRecord(doc->GetFirstObject(), record);
    return record.position - record.axisZ * record.targetDistance;
  }();
  frame.fragments.reserve(static_cast<size_t>(kFrameWidth) * kFrameHeight);
  // At 0.625 cm per pixel, 1920 x 1080 pixels span 1200 x 675 cm. Row 0 lies 337.5 cm above the
  // centre and y falls as the row number grows, as in an image.
  for (Int32 y = 0; y < kFrameHeight; ++y)
    for (Int32 x = 0; x < kFrameWidth; ++x)
      frame.fragments.push_back({x, y, 0, 0, Vector(centre.x + 300 + (x - kFrameWidth / 2) * 0.625,
                                                    centre.y + (kFrameHeight / 2 - y) * 0.625, centre.z), 256});
  {
    // Counted outside the timings. The share shows how many pixels really receive light, because a
    // mostly dark frame would say little about the pass; 1,036,800 lit of 2,073,600 fragments
    // gives 50, rounded down.
    std::vector<vellum_core::PreparedLuxSource> prepared = vellum_core::PrepareLuxSources(sources);
    size_t lit = 0;
    for (const cinema_test::SyntheticFragment& f : frame.fragments)
      lit += vellum_core::TotalLuxAtPoint(prepared, {f.p.x * 0.01, f.p.y * 0.01, f.p.z * 0.01}) > 0;
    litPercent = static_cast<int>(100 * lit / frame.fragments.size());
  }

  // Takes the static time of the class behind the type by reference and reads it anew after every
  // frame. Only the pass's own Execute counts, not the rest of RunFrame.
  auto timeWith = [&](Int32 type, double& seconds) {
    BaseVideoPost* vp = BaseVideoPost::Alloc(type);
    doc->GetActiveRenderData()->InsertVideoPost(vp);
    double best = 1e9;
    for (int i = 0; i < repeats; ++i) {
      cinema_test::VideoPosts::RunFrame(frame);
      best = std::min(best, seconds);
    }
    // Freed before the next type is timed, so the two passes do not run in the same frame.
    BaseVideoPost::Free(vp);
    return best;
  };
  const double pass = timeWith(kLumaMapVideoPostId, TimedLumaMap::seconds);
  const double reference = timeWith(kReferencePassId, ReferencePass::seconds);
  BaseDocument::Free(doc);
  return pass / reference;
}

}  // namespace

int main(int argc, char** argv) {
  int repeats = 5;
  if (!ParseIntOptions(argc, argv, "illuminance_bench", {{"--repeats", "N", 1, &repeats}})) return 2;
  cinema_test::Host::Reset();
  if (!RegisterProjectorGenerator() || !RegisterProjectorInteractionHook() ||
      !RegisterVideoPostPlugin(kLumaMapVideoPostId, String("Luma Map"), 0, TimedLumaMap::Alloc, String("vplumamap"), 0,
                               kLumaMapPriority) ||
      !RegisterVideoPostPlugin(kReferencePassId, String("Reference"), 0, ReferencePass::Alloc, String(), 0, 400)) {
    return ReportFailure("registration failed");
  }

  for (int count : {1, 8, 32}) {
    const double ratio = PerPointRatio(count, repeats);
    ReportFigure("lux per point per source, " + std::to_string(count) + (count == 1 ? " source" : " sources"), ratio,
                 GoalAtMost(2),
                 "(1) lux per point per source, %2d sources: ratio %.2f against a bare multiply", count, ratio);
  }
  Int64 samples = 0;
  size_t cells = 0;
  // Fills samples and cells as well, so it has to run before the report that prints them.
  const double overlay = OverlayRatio(repeats, samples, cells);
  // The cast matches %lld, as a variadic call does not convert Int64 to the type the format
  // expects.
  ReportFigure("overlay rebuild / 16 ms", overlay, GoalAtMost(0.5),
               "(2) overlay rebuild in a 1280x720 view, %d sources, %lld samples, %zu cells: ratio %.2f of a 16 ms "
               "frame on all cores",
               kSources, static_cast<long long>(samples), cells, overlay);
  int litPercent = 0;
  const double pass = RenderPassRatio(repeats, litPercent);
  ReportFigure("render pass / bare pass", pass, GoalAtMost(2.5),
               "(3) render pass at %dx%d, %d sources, %d%% of pixels lit: ratio %.2f against reading and writing "
               "the frame with %d bare multiplies per fragment",
               kFrameWidth, kFrameHeight, kSources, litPercent, pass, kSources);
  cinema_test::Host::Reset();
  return FigureExitStatus();
}
