// RenderDocument: the stand-in's software renderer. It clones the document, evaluates the copy as a
// render build, gathers the frame scene (camera, world triangles, texture bindings, lights), shades
// rows on worker threads while the calling thread polls the break test, and writes the picture.
// The rules are documented beside RenderDocument in cinema/render.h.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/host_state.h"
#include "core/node_access.h"
#include "documents/primitives.h"
#include "host_control.h"
#include "render/bvh.h"
#include "render/render_scene.h"
#include "render/shading.h"
#include "render/video_post_hooks.h"
#include "render_control.h"

namespace cinema {

namespace {

constexpr Int32 kLightStandard = 5102;
constexpr Int32 kLightThirdParty = 1036751;
constexpr Int32 kCamera = 5103;
constexpr Int32 kPolygonObject = 5100;
constexpr Int32 kProjector = 1067157;  // the module's projector generator (named in the render log)

struct ControlState {
  // Guards the three fields below. The control functions run on test threads while a render may be
  // under way, so each read or write of the fields takes this lock first.
  std::mutex mutex;
  int threads = 1;
  double rowMs = 0;
  std::string lastFailure;  // why the last call did not render, in words
};

ControlState& Control() {
  // A function-local static is built on first use, and the language makes that first use safe
  // between threads, so no start-up order matters.
  static ControlState state;
  return state;
}

bool Finite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const Matrix& m) { return Finite(m.off) && Finite(m.v1) && Finite(m.v2) && Finite(m.v3); }


// ---- Gathering the scene ----

struct Gatherer {
  render::RenderScene& scene;
  // Names of objects left out because a matrix or point is not finite or a polygon index is out of
  // range. RenderCopy logs them once the walk is over.
  std::vector<std::string> skipped;

  // Splits polygon (a, b, c, d) into triangles a b c and a c d: (0, 1, 2, 3) gives 0 1 2 and 0 2
  // 3, while (0, 1, 2, 2) has c equal to d and gives the first alone. The corner indices are used
  // unchecked here, so AddObject must have tested them before.
  void AddTriangles(Int32 objectIndex) {
    const render::SceneObject& so = scene.objects[static_cast<size_t>(objectIndex)];
    const UVWTag* uvw = static_cast<const UVWTag*>(so.node->GetTag(Tuvw));
    for (Int32 i = 0; i < static_cast<Int32>(so.polygons.size()); ++i) {
      const RayPolygon& p = so.polygons[static_cast<size_t>(i)];
      UVWStruct uv;
      // A polygon past the end of the uvw tag, or an object without one, keeps the coordinates of
      // a fresh UVWStruct.
      if (uvw && i < uvw->GetDataCount()) uv = uvw->GetSlow(i);
      render::SceneTriangle t;
      t.object = objectIndex;
      t.polygon = i;
      t.p0 = so.points[static_cast<size_t>(p.a)];
      t.p1 = so.points[static_cast<size_t>(p.b)];
      t.p2 = so.points[static_cast<size_t>(p.c)];
      t.uvw0 = uv.a;
      t.uvw1 = uv.b;
      t.uvw2 = uv.c;
      scene.triangles.push_back(t);
      if (p.c != p.d) {
        // The triangle is reused for the second half: corner a, its uvw and both indices carry
        // over, so just the other two corners and the flag change.
        t.p1 = so.points[static_cast<size_t>(p.c)];
        t.p2 = so.points[static_cast<size_t>(p.d)];
        t.uvw1 = uv.c;
        t.uvw2 = uv.d;
        t.second = true;
        scene.triangles.push_back(t);
      }
    }
  }

  void Bind(render::SceneObject& so, BaseObject* tagHolder) {
    // Appends one binding for each texture tag that has a material, in tag order. The order
    // matters, because a later binding wins over an earlier one where both apply.
    for (BaseTag* tag = tagHolder->GetFirstTag(); tag; tag = tag->GetNext()) {
      if (tag->GetType() != Ttexture) continue;
      render::TextureBinding b;
      b.material = tag->GetMaterial();
      if (!b.material) continue;
      const BaseContainer* bc = tag->GetDataInstance();
      b.projection = bc ? bc->GetInt32(TEXTURETAG_PROJECTION, TEXTURETAG_PROJECTION_UVW) : TEXTURETAG_PROJECTION_UVW;
      const String restriction = bc ? bc->GetString(TEXTURETAG_RESTRICTION) : String();
      if (!restriction.IsEmpty()) {
        b.restricted = true;
        // The selection is looked up on the object being shaded, not on the tag's holder, so a
        // generator's tag can be limited to a named selection of a cache object. The first match
        // is taken. With no match the binding stays restricted and its selection is left as it was
        // made.
        for (BaseTag* s = so.node->GetFirstTag(); s; s = s->GetNext())
          if (s->GetType() == Tpolygonselection && s->GetName() == restriction) {
            b.selection = static_cast<SelectionTag*>(s)->GetBaseSelect()->GetAll();
            break;
          }
      }
      if (b.projection == 8 && bc) {
        // The link is resolved in the copied document, so it finds the copy's camera. Without a
        // camera, or with one whose matrix is not finite, cameraValid is not set here and the
        // binding is still added.
        auto* cam = static_cast<BaseObject*>(bc->GetLink(1017, scene.doc));
        if (cam && Finite(cam->GetMg())) {
          const BaseContainer* cc = cam->GetDataInstance();
          Float focal = cc ? cc->GetFloat(500, 36) : 36;
          Float aperture = cc ? cc->GetFloat(1006, 36) : 36;
          // Written as a negated comparison so that NaN is replaced along with zero and negative
          // values. A focal length of 72 over an aperture of 0 becomes 72 / 36, a scale of 2.
          if (!(focal > 0)) focal = 36;
          if (!(aperture > 0)) aperture = 36;
          b.cameraValid = true;
          b.cameraMi = ~cam->GetMg();
          b.cameraScale = focal / aperture;
          b.cameraAspect = bc->GetFloat(1018, 1);
          if (!(b.cameraAspect > 0)) b.cameraAspect = 1;
        }
      }
      so.textures.push_back(std::move(b));
    }
  }

  // `generators` are the generators whose caches hold `node`, outermost first: their texture tags
  // apply to the cache objects as well, bound before the node's own tags so that, the last tag
  // that applies winning, the node's own tags come first, then those of the nearest generator.
  void AddObject(BaseObject* node, BaseObject* owner, const std::vector<BaseObject*>& generators,
                 std::vector<Vector> points, std::vector<RayPolygon> polys) {
    // The points arrive by value and are moved to world space in place, so the node's own points
    // stay as they are. Every point is tested, even one that no polygon uses.
    const Matrix mg = node->GetMg();
    bool ok = Finite(mg);
    for (Vector& p : points) {
      p = mg * p;
      ok = ok && Finite(p);
    }
    for (const RayPolygon& p : polys) {
      const Int32 n = static_cast<Int32>(points.size());
      ok = ok && p.a >= 0 && p.b >= 0 && p.c >= 0 && p.d >= 0 && p.a < n && p.b < n && p.c < n && p.d < n;
    }
    // One bad value drops the whole object instead of single polygons, and nothing has been added
    // to the scene at this stage, so there is nothing to undo.
    if (!ok) {
      skipped.push_back(node->GetName().GetCStringCopy());
      return;
    }
    render::SceneObject so;
    so.node = node;
    // An object at the document level, outside any cache, is its own owner.
    so.owner = owner ? owner : node;
    so.points = std::move(points);
    so.polygons = std::move(polys);
    for (BaseObject* generator : generators)
      if (generator != node) Bind(so, generator);
    Bind(so, node);
    const BaseContainer* bc = node->GetDataInstance();
    const BaseContainer* oc = so.owner->GetDataInstance();
    // The node's own colour goes before its owner's, and either counts only when its 907 is 2.
    // Otherwise the display colour keeps its default.
    if (bc && bc->GetInt32(907) == 2) so.displayColour = bc->GetVector(908);
    else if (oc && oc->GetInt32(907) == 2) so.displayColour = oc->GetVector(908);
    // The object has to be in the list before its triangles are made, since AddTriangles reads it
    // back by index. `so` has been moved from and must not be used after this line.
    scene.objects.push_back(std::move(so));
    AddTriangles(static_cast<Int32>(scene.objects.size()) - 1);
  }

  // Objects below `op` (and its followers). `owner` is the outermost generator whose cache is being
  // walked (null at the document level); `generators` the chain of generators around `op`.
  void Walk(BaseObject* op, BaseObject* owner, std::vector<BaseObject*>& generators) {
    for (; op; op = op->GetNext()) {
      // This also skips everything below the object, because the step down to the children comes
      // at the end of the loop body.
      if (op->GetRenderMode() == MODE_OFF) continue;
      if (op->GetBit(BIT_CONTROLOBJECT)) {
        // A generator's input: its generator's cache shows it; its children are walked as usual.
        Walk(op->GetDown(), owner, generators);
        continue;
      }
      const Int32 type = op->GetType();
      if (type == kLightStandard || type == kLightThirdParty) {
        const Matrix mg = op->GetMg();
        // A light is stored with its world matrix, so later steps need not ask the object for it
        // again. One that is not finite is skipped and logged like a mesh.
        if (Finite(mg)) scene.lights.push_back({op, mg});
        else skipped.push_back(op->GetName().GetCStringCopy());
      } else if (type == kCamera) {
        // cameras render nothing
      } else if (host::IsPrimitive(op)) {
        // From its own parameters: the quads its generated cache holds, with the cube's own tags.
        host::PrimitiveMesh mesh = host::MeshPrimitive(op);
        std::vector<RayPolygon> polys;
        for (const CPolygon& c : mesh.polygons) polys.push_back({c.a, c.b, c.c, c.d});
        AddObject(op, owner, generators, std::move(mesh.points), std::move(polys));
      } else if (BaseObject* cache = op->GetCache()) {
        // The generator is in the chain just while its cache is walked, so its tags do not reach
        // its followers or its ordinary children. If the cache of A holds B and the cache of B
        // holds a mesh, the mesh gets owner A and the chain A, B.
        generators.push_back(op);
        Walk(cache, owner ? owner : op, generators);
        generators.pop_back();
      } else if (type == kPolygonObject) {
        auto* po = static_cast<PolygonObject*>(op);
        // A copy of the points, since AddObject transforms and then keeps what it is given.
        std::vector<Vector> pts(po->GetPointR(), po->GetPointR() + po->GetPointCount());
        std::vector<RayPolygon> polys;
        for (Int32 i = 0; i < po->GetPolygonCount(); ++i) {
          const CPolygon& c = po->GetPolygonR()[i];
          polys.push_back({c.a, c.b, c.c, c.d});
        }
        AddObject(op, owner, generators, std::move(pts), std::move(polys));
      }
      // Lights, cameras, primitives, generators and meshes all get here, so children are visited
      // whatever their parent is.
      Walk(op->GetDown(), owner, generators);
    }
  }
};

std::string Num(Float v) {
  char buf[64];
  // Six significant digits, so 0.1234567 reads 0.123457. Infinity and NaN come out as words, which
  // the failure texts rely on.
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

std::string VecText(const Vector& v) { return "(" + Num(v.x) + ", " + Num(v.y) + ", " + Num(v.z) + ")"; }

std::string Quoted(const BaseObject* op) { return "\"" + std::string(op->GetName().GetCStringCopy()) + "\""; }

// Which part of a matrix is not finite, in words: "position (inf, 0, 0)" or "axis Y (0, nan, 0)".
std::string NonFinitePart(const Matrix& m) {
  // The first bad part is the one named, with the position tested before the axes, so a matrix
  // with several bad parts reports one of them.
  if (!Finite(m.off)) return "position " + VecText(m.off);
  const char* names[] = {"X", "Y", "Z"};
  const Vector* axes[] = {&m.v1, &m.v2, &m.v3};
  for (int i = 0; i < 3; ++i)
    if (!Finite(*axes[i])) return std::string("axis ") + names[i] + " " + VecText(*axes[i]);
  return "no part";
}

// Why the camera's global matrix is not finite: its own matrix, that of the nearest object above it
// whose matrix is not finite, or (all of them finite) their product overflowing.
std::string NonFiniteCamera(BaseObject* cam) {
  for (BaseObject* op = cam; op; op = op->GetUp()) {
    const Matrix ml = op->GetMl();
    if (Finite(ml)) continue;
    if (op == cam) return "the camera " + Quoted(cam) + " has a matrix that is not finite: " + NonFinitePart(ml);
    return "the camera " + Quoted(cam) + " lies below " + Quoted(op) + ", whose matrix is not finite: " +
           NonFinitePart(ml);
  }
  // Reached when each matrix up the chain is finite by itself. Two nested scales of 1e200, for
  // instance, multiply to 1e400, which is more than a double holds.
  return "the camera " + Quoted(cam) + " has a global matrix that overflows: " + NonFinitePart(cam->GetMg());
}

// The render camera from the copy's render view; false, with the reason in `why`, for a missing,
// singular or non-finite camera or picture scale.
bool SetUpCamera(render::RenderScene& scene, Int32 width, Int32 height, std::string& why) {
  BaseDraw* view = scene.doc->GetRenderBaseDraw();
  if (!view) {
    why = "the document has no render view";
    return false;
  }
  BaseObject* cam = view->GetSceneCamera(scene.doc);
  // A view without a scene camera renders through its editor camera, so the lack of a camera
  // object is not yet a failure.
  if (!cam) cam = view->GetEditorCamera();
  if (!cam) {
    why = "the render view has no camera";
    return false;
  }
  const Matrix mg = cam->GetMg();
  if (!Finite(mg)) {
    why = NonFiniteCamera(cam);
    return false;
  }
  // The triple product is the volume the axes span, and the inverse taken below needs it to be
  // non-zero. Axes of length 0.001 at right angles give 1e-9 and pass; axes of length 0.00001 give
  // 1e-15 and are refused. The negated test also refuses a NaN.
  const Float det = Dot(mg.v1, Cross(mg.v2, mg.v3));
  if (!(std::abs(det) > 1e-12)) {
    why = "the camera " + Quoted(cam) + " has a singular matrix: its axes X " + VecText(mg.v1) + ", Y " +
          VecText(mg.v2) + " and Z " + VecText(mg.v3) + " span no volume";
    return false;
  }
  const BaseContainer* bc = cam->GetDataInstance();
  // Stands in for a camera without a container, so the reads below give their defaults. It has to
  // live as long as `bc` is used.
  BaseContainer empty;
  if (!bc) bc = &empty;
  render::SceneCamera& c = scene.camera;
  c.mg = mg;
  c.mi = ~mg;
  c.width = width;
  c.height = height;
  c.cx = width * 0.5;
  c.cy = height * 0.5;
  Float focal = bc->GetFloat(500, 36), aperture = bc->GetFloat(1006, 36);
  if (!(focal > 0)) focal = 36;
  if (!(aperture > 0)) aperture = 36;
  // Pixels per unit of sideways slope: a focal length of 36 over an aperture of 36 at a width of
  // 800 gives 800.
  c.scale = focal / aperture * width;
  Float filmAspect = scene.settings.GetFloat(6006, 0);
  const bool aspectSet = filmAspect > 0 && std::isfinite(filmAspect);
  // With the picture's own aspect the factors in scaleY cancel and it equals scale. With a film
  // aspect of 1.5 at 800 x 600, a scale of 800 gives 800 * 1.5 * 600 / 800 = 900.
  if (!aspectSet) filmAspect = static_cast<Float>(width) / height;
  c.scaleY = c.scale * filmAspect * height / width;
  c.parallel = bc->GetInt32(1001) != 0;
  c.zoom = HostNodeAccess::ParallelScale(view);
  c.offsetX = bc->GetFloat(1118) * width;
  c.offsetY = bc->GetFloat(1119) * height;
  // With 1123 off the distance is 0, which RenderRow takes as no clipping, and a value in 1122
  // that is not finite does no harm.
  c.nearClip = bc->GetBool(1123) ? bc->GetFloat(1122) : 0;
  // Without a film aspect of its own the vertical scale follows the horizontal one, so a scale that
  // overflows on the way is the focal length's doing.
  if (!std::isfinite(c.scale) || (!aspectSet && !std::isfinite(c.scaleY))) {
    why = "the camera " + Quoted(cam) + "'s focal length " + Num(focal) + " (500) over its aperture " + Num(aperture) +
          " (1006) gives a picture scale that is not finite";
    return false;
  }
  // The test above has dealt with the other cases, so what is left is a film aspect that was set
  // and made the vertical scale overflow.
  if (!std::isfinite(c.scaleY)) {
    why = "the film aspect " + Num(filmAspect) + " (render setting 6006) gives a vertical picture scale that is not finite";
    return false;
  }
  if (!std::isfinite(c.offsetX) || !std::isfinite(c.offsetY)) {
    why = "the camera " + Quoted(cam) + "'s film offset " + Num(bc->GetFloat(1118)) + ", " + Num(bc->GetFloat(1119)) +
          " (1118, 1119) gives a picture offset that is not finite";
    return false;
  }
  if (!std::isfinite(c.nearClip)) {
    why = "the camera " + Quoted(cam) + "'s near clip " + Num(c.nearClip) + " (1122) is not finite";
    return false;
  }
  scene.rayCamera.mi = c.mi;
  scene.rayCamera.type = c.parallel ? CAMERA_PARALLEL : CAMERA_PERSPECTIVE;
  // One field serves both camera types: the view's parallel scale for a parallel camera, the
  // horizontal picture scale for a perspective one.
  scene.rayCamera.zoom = c.parallel ? c.zoom : c.scale;
  return true;
}

struct Pixel {
  float r = 0, g = 0, b = 0, a = 0;
};

// One row of the float buffer. The neighbouring pixel's ray (x + 1, else x - 1) gives shaders
// their uv delta; every sample that meets geometry goes to the fragment store when one is kept.
void RenderRow(const render::RenderScene& scene, const render::ShadingSetup& setup, Int32 y, Int32 grid,
               render::FragmentStore* fragments, Pixel* row) {
  const render::SceneCamera& cam = scene.camera;
  // The weight of one sample. A grid of 2 takes 4 samples, each counting 0.25.
  const Float inv = 1.0 / (grid * grid);
  // The view direction in world space. Its length follows the camera's scale, so it is divided out
  // below to keep the clip distance in world units.
  const Vector axis = cam.mg.sqmat() * Vector(0, 0, 1);
  const Float axisLen = std::sqrt(Dot(axis, axis));
  for (Int32 x = 0; x < cam.width; ++x) {
    Vector sum;
    Float cover = 0;
    const Float nx = x + 1 < cam.width ? 1.0 : -1.0;
    for (Int32 j = 0; j < grid; ++j)
      for (Int32 i = 0; i < grid; ++i) {
        // Samples sit at the centres of the grid cells: a grid of 2 puts them at 0.25 and 0.75 of
        // the pixel in each direction.
        const Float sx = x + (i + 0.5) / grid, sy = y + (j + 0.5) / grid;
        const Ray ray = cam.PrimaryRay(sx, sy);
        const Ray neighbour = cam.PrimaryRay(sx + nx, sy);
        Float tMin = 0;
        if (cam.nearClip > 0) {
          // Hits nearer than the clip distance along the view axis are ignored.
          const Float along = Dot(ray.v, axis) / axisLen;
          // Turns a distance along the view axis into one along the ray. If the ray gains 0.5
          // along the axis per unit of t, a clip distance of 10 gives tMin 20. A ray that gains
          // nothing along the axis keeps 0.
          if (along > 0) tMin = cam.nearClip / along;
        }
        const render::SampleResult r = render::ShadeSample(scene, setup, ray, tMin, 1e300, &neighbour);
        sum += r.colour;
        cover += r.alpha;
        if (fragments && r.first.triangle >= 0) {
          // The hit's triangle number indexes scene.triangles because RenderCopy numbers the
          // hierarchy's triangles that way. Both halves of a quad record the same polygon.
          const render::SceneTriangle& tri = scene.triangles[static_cast<size_t>(r.first.triangle)];
          fragments->AddSample(x, y, tri.object, tri.polygon, r.position);
        }
      }
    // Sums are kept in Float and narrowed once, after averaging, so rounding does not build up
    // over the samples.
    row[x] = {static_cast<float>(sum.x * inv), static_cast<float>(sum.y * inv), static_cast<float>(sum.z * inv),
              static_cast<float>(cover * inv)};
  }
}

Int32 ToByte(float v, bool srgb) {
  Float c = std::clamp(static_cast<Float>(v), 0.0, 1.0);
  // The sRGB transfer curve, straight near black and a power above. A linear 0.5 becomes about
  // 0.735 and byte 188; without the curve it becomes 128.
  if (srgb) c = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
  return static_cast<Int32>(std::lround(c * 255));
}

// The slide file 4012 as text: a Filename's path or a String as it is ("" when absent).
std::string SlideText(const BaseContainer* bc) {
  const GeData* d = bc ? bc->GetData(4012) : nullptr;
  if (!d) return {};
  if (d->GetType() == DA_FILENAME) return d->GetFilename().GetPath();
  return d->GetString().ToUtf8();
}

void LogInputs(const render::RenderScene& scene) {
  const BaseContainer& s = scene.settings;
  std::ostringstream o;
  // The defaults given here are what the log shows for an absent setting. That of 5002 has to
  // match the one RenderCopy uses to choose the sample grid, or the log would misreport the
  // render.
  o << "settings 5300=" << s.GetInt32(5300) << " 5002=" << s.GetInt32(5002, 1) << " 5008=" << s.GetInt32(5008)
    << " 5009=" << s.GetInt32(5009) << " 6006=" << Num(s.GetFloat(6006)) << " 6008=" << Num(s.GetFloat(6008, 1))
    << " 6002=" << s.GetInt32(6002) << " 5016=" << s.GetInt32(5016, 1) << " 6014=" << s.GetInt32(6014)
    << " 5076=" << s.GetInt32(5076) << " 5036=" << s.GetInt32(5036) << " 5202=" << s.GetInt32(5202)
    << " linear=" << (scene.linearWorkflow ? 1 : 0);
  host::LogEvent("render", o.str());
  const Matrix& m = scene.camera.mg;
  host::LogEvent("render", "camera off=" + VecText(m.off) + " v1=" + VecText(m.v1) + " v2=" + VecText(m.v2) +
                               " v3=" + VecText(m.v3));
  // A std::function because the lambda calls itself and needs a name to do so. It follows children
  // but not caches, so generated objects are not listed.
  std::function<void(BaseObject*)> visit = [&](BaseObject* op) {
    for (; op; op = op->GetNext()) {
      const BaseContainer* bc = op->GetDataInstance();
      if (op->GetType() == kProjector || (bc && bc->GetData(9100))) {
        std::ostringstream p;
        p << "projector " << op->GetName().GetCStringCopy() << " 9100=" << (bc ? bc->GetInt32(9100, 1) : 1)
          << " 9102=" << (bc ? bc->GetInt32(9102) : 0) << " 9103=" << VecText(bc ? bc->GetVector(9103) : Vector())
          << " 4012=" << SlideText(bc);
        host::LogEvent("render", p.str());
      }
      visit(op->GetDown());
    }
  };
  visit(scene.doc->GetFirstObject());
}

// Shares rows out to workers; the calling thread takes them back in order.
class RowScheduler {
 public:
  RowScheduler(const render::RenderScene& scene, const render::ShadingSetup& setup, Int32 grid,
               render::FragmentStore* fragments, std::vector<Pixel>& buffer, int threads)
      : scene_(scene), setup_(setup), grid_(grid), fragments_(fragments), buffer_(buffer), done_(static_cast<size_t>(scene.camera.height), 0) {
    // The threads start in the constructor's body, when every member they use has been built. The
    // scene, setup, buffer and fragment store are held by reference or pointer and must outlive
    // the scheduler.
    for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
  }
  ~RowScheduler() { Stop(); }

  // Waits until row y is done; false when a worker failed.
  bool WaitRow(Int32 y) {
    std::unique_lock lock(mutex_);
    // The condition is tested under the lock, so a row finished before the call returns at once. A
    // failure anywhere ends the wait, even if row y itself is done. After Stop a row that was not
    // started stays undone, so it must not be waited for.
    cv_.wait(lock, [&] { return done_[static_cast<size_t>(y)] != 0 || failed_; });
    return !failed_;
  }
  void Stop() {
    // Workers look at the flag between rows, so a row under way is finished first. A second call,
    // such as the destructor's after an explicit one, finds no workers and does nothing.
    stop_ = true;
    for (auto& w : workers_)
      if (w.joinable()) w.join();
    workers_.clear();
  }

 private:
  void Work() {
    const Int32 h = scene_.camera.height, w = scene_.camera.width;
    for (;;) {
      if (stop_) return;
      // The atomic step hands each row to exactly one worker. The counter may run past the height
      // by one for each worker, which just ends that worker.
      const Int32 y = next_.fetch_add(1);
      if (y >= h) return;
      try {
        // Each row is its own stretch of the buffer, so workers write without a lock: at a width
        // of 800, row 3 starts at pixel 2400.
        RenderRow(scene_, setup_, y, grid_, fragments_, buffer_.data() + static_cast<size_t>(y) * static_cast<size_t>(w));
      } catch (const std::exception& e) {
        // An exception that left the thread function would end the process, so it is logged and
        // turned into failed_, which wakes the caller in WaitRow.
        host::LogEvent("fatal", std::string("render row: ") + e.what());
        std::lock_guard lock(mutex_);
        failed_ = true;
        cv_.notify_all();
        return;
      } catch (...) {
        host::LogEvent("fatal", "render row: unknown exception");
        std::lock_guard lock(mutex_);
        failed_ = true;
        cv_.notify_all();
        return;
      }
      std::lock_guard lock(mutex_);
      // Set under the mutex after the pixels are written, so a caller that sees the mark also sees
      // the finished row and cannot miss the wake-up.
      done_[static_cast<size_t>(y)] = 1;
      cv_.notify_all();
    }
  }

  const render::RenderScene& scene_;
  const render::ShadingSetup& setup_;
  Int32 grid_;
  render::FragmentStore* fragments_;
  std::vector<Pixel>& buffer_;
  std::vector<char> done_;
  std::atomic<Int32> next_{0};
  std::atomic<bool> stop_{false};
  // Guarded by mutex_, as is done_. The two atomics above are read without it.
  bool failed_ = false;
  std::mutex mutex_;
  std::condition_variable cv_;
  // Declared last, so the threads are created after the members they use.
  std::vector<std::thread> workers_;
};

// Where a generated object lies: from the document's first object, each step takes the index-th
// object of the current list and then goes on into its children or into its generated cache.
struct CachePathStep {
  Int32 index = 0;
  // The last step's value plays no part in which object is found.
  bool intoCache = false;
};

// The path of `target` over the objects of `list`, their children and their caches; false when it
// is not there or lies only among the document's own objects (the copy translates those itself).
bool FindCachePath(BaseObject* list, const BaseObject* target, bool inCache, std::vector<CachePathStep>& path) {
  // Depth first, children before cache. The second object in the cache of the document's third
  // object gives the steps (2, into cache), (1, not into cache). When the search fails, the path
  // is left as it was on entry.
  Int32 index = 0;
  for (BaseObject* op = list; op; op = op->GetNext(), ++index) {
    if (op == target) {
      // Once the search has entered a cache, inCache stays true for everything below it, so
      // children of cache objects count as generated too.
      if (!inCache) return false;
      path.push_back({index, false});
      return true;
    }
    path.push_back({index, false});
    if (FindCachePath(op->GetDown(), target, inCache, path)) return true;
    path.back().intoCache = true;
    if (FindCachePath(op->GetCache(), target, true, path)) return true;
    path.pop_back();
  }
  return false;
}

BaseObject* FollowCachePath(BaseObject* list, const std::vector<CachePathStep>& path) {
  // An empty path gives null, and so does a step past the end of a list, as when the copy built
  // fewer objects than the document had.
  BaseObject* op = nullptr;
  for (size_t i = 0; i < path.size(); ++i) {
    op = list;
    for (Int32 n = 0; op && n < path[i].index; ++n) op = op->GetNext();
    if (!op) return nullptr;
    list = path[i].intoCache ? op->GetCache() : op->GetDown();
  }
  return op;
}

Int32 RenderCopy(BaseDocument* copy, const BaseContainer& settings, RenderProgress* progress, BaseBitmap* bmp,
                 BaseThread* thread, std::string& why) {
  const Int32 width = settings.GetInt32(5008), height = settings.GetInt32(5009);
  render::RenderScene scene;
  scene.doc = copy;
  scene.settings = settings;
  scene.engine = settings.GetInt32(5300);
  scene.linearWorkflow = settings.GetBool(RENDERSETTING_LINEAR_WORKFLOW);
  // The camera comes first, so a camera that cannot be used costs no gathering and no hierarchy.
  if (!SetUpCamera(scene, width, height, why)) return RENDERRESULT_INVALIDINPUT;
  Gatherer gather{scene, {}};
  std::vector<BaseObject*> generators;
  gather.Walk(copy->GetFirstObject(), nullptr, generators);
  for (const std::string& name : gather.skipped) host::LogEvent("render", "skipped object " + name);
  for (const render::SceneLight& l : scene.lights) scene.rayLights.push_back({l.mg});
  for (auto& so : scene.objects) {
    // These pointers lead into the object's own vectors. They are set after the walk, when points
    // and polygons no longer change, and hold as long as the scene does.
    so.ray.padr = so.points.data();
    so.ray.vadr = so.polygons.data();
    so.ray.pcnt = static_cast<Int32>(so.points.size());
    so.ray.vcnt = static_cast<Int32>(so.polygons.size());
  }
  std::vector<render::BvhTriangle> tris;
  tris.reserve(scene.triangles.size());
  for (size_t i = 0; i < scene.triangles.size(); ++i) {
    const auto& t = scene.triangles[i];
    // The id is the position in scene.triangles, which is how a hit is traced back to its object
    // and polygon.
    tris.push_back({t.p0, t.p1, t.p2, static_cast<Int32>(i)});
  }
  scene.bvh = std::make_shared<render::Bvh>();
  scene.bvh->Build(tris);
  LogInputs(scene);
  host::LogEvent("render", "hierarchy " + std::to_string(scene.bvh->GetTriangleCount()) + " triangles in " +
                               std::to_string(scene.bvh->GetLeafCount()) + " leaves, at most " +
                               std::to_string(scene.bvh->GetLargestLeaf()) + " in one");

  const Int32 aa = settings.GetInt32(5002, 1);
  // Samples per pixel are the square of this: 5002 at 1 gives 4, at 2 gives 16, and any other
  // value gives 1.
  const Int32 grid = aa == 1 ? 2 : aa == 2 ? 4 : 1;
  int threads;
  double rowMs;
  {
    // The values are copied once under the lock, so a change made during the render takes effect
    // with the next one.
    std::lock_guard lock(Control().mutex);
    threads = Control().threads;
    rowMs = Control().rowMs;
  }
  std::vector<Pixel> buffer(static_cast<size_t>(width) * static_cast<size_t>(height));
  // The video posts get the buffer as a flat run of floats, four to a pixel, which holds only if
  // Pixel has no padding.
  static_assert(sizeof(Pixel) == 4 * sizeof(Float32));

  render::ShadingSetup setup;
  InitRenderStruct irs(copy);
  irs.linearWorkflow = scene.linearWorkflow;
  setup.Prepare(scene, irs);

  // Video posts of the copy's active render data: opened before the first row, closed after the
  // last (also after a break), then the buffer goes into the bitmap.
  RenderData* rd = copy->GetActiveRenderData();
  render::VideoPostRun passes(rd ? rd->GetFirstVideoPost() : nullptr, scene.engine);
  std::unique_ptr<render::FragmentStore> fragments;
  // The store is told how many samples a pixel can add, and is made only when a pass asks for
  // fragments, since it costs memory for the whole picture.
  if (passes.WantsFragments()) fragments = std::make_unique<render::FragmentStore>(width, height, grid * grid);
  render::VideoPostFrame frame;
  frame.doc = copy;
  frame.thread = thread;
  frame.width = width;
  frame.height = height;
  frame.rgba = reinterpret_cast<Float32*>(buffer.data());
  frame.linearWorkflow = scene.linearWorkflow;
  frame.fragments = fragments.get();
  frame.lights = &scene.rayLights;
  frame.camera = &scene.rayCamera;
  // A non-zero answer becomes the result of the render itself. No row is shaded and the bitmap is
  // left alone.
  if (const Int32 open = passes.Execute(frame, true); open != 0) {
    host::LogEvent("render", "video post open answered " + std::to_string(open), open);
    why = "a render pass answered " + std::to_string(open) + " when it was opened";
    if (fragments) fragments->Finish();
    setup.Free();
    return open;
  }

  Int32 code = RENDERRESULT_OK;
  double pendingMs = 0;
  {
    // The scheduler lives in a block of its own, so its threads have ended before the passes are
    // closed and the shading setup is freed.
    RowScheduler rows(scene, setup, grid, fragments.get(), buffer, threads);
    for (Int32 y = 0; y < height; ++y) {
      if (!rows.WaitRow(y)) {
        code = RENDERRESULT_FAILED;
        why = "a render thread failed (see the fatal log)";
        break;
      }
      // The fraction of a millisecond is carried over. At 0.4 per row the sum reaches 1.2 on the
      // third row, which sleeps 1 and keeps 0.2.
      pendingMs += rowMs;
      const Int32 whole = static_cast<Int32>(std::floor(pendingMs));
      if (whole > 0) {
        GeSleep(whole);
        pendingMs -= whole;
      }
      if (progress) progress->Report(static_cast<Float>(y + 1) / height);
      // Tested after each row in picture order, the last one included, so a break that arrives
      // there still ends the render as stopped.
      if (thread && thread->TestBreak()) {
        code = RENDERRESULT_USERBREAK;
        why = "the render was stopped by its break test";
        break;
      }
    }
    rows.Stop();
  }
  const Int32 closed = passes.Execute(frame, false);
  // The closing answer counts only if nothing went wrong before, so a break or a failed row keeps
  // its own code and reason.
  if (code == RENDERRESULT_OK && closed != 0) {
    host::LogEvent("render", "video post answered " + std::to_string(closed), closed);
    code = closed;
    why = "a render pass answered " + std::to_string(closed) + " after the last row";
  }
  if (fragments) fragments->Finish();
  setup.Free();
  if (code == RENDERRESULT_OK) {
    // The colour curve is applied only in the linear workflow; otherwise the values go out as they
    // are. Alpha stays in the buffer and is not written to the bitmap.
    const bool srgb = scene.linearWorkflow;
    for (Int32 y = 0; y < height; ++y) {
      const Pixel* row = buffer.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
      for (Int32 x = 0; x < width; ++x)
        bmp->SetPixel(x, y, ToByte(row[x].r, srgb), ToByte(row[x].g, srgb), ToByte(row[x].b, srgb));
    }
  }
  return code;
}

// RenderDocument between its first log line and its last two (wall time, result).
Int32 RenderCall(BaseDocument* doc, const BaseContainer& settings, RenderProgress* progress, BaseBitmap* bmp,
                 BaseThread* thread, std::string& why) {
  if (!doc || !bmp) {
    why = !doc ? "no document was given" : "no bitmap was given";
    return RENDERRESULT_INVALIDINPUT;
  }
  const Int32 width = settings.GetInt32(5008), height = settings.GetInt32(5009);
  // Tested before anything is sized from these numbers, so the buffer's width times height stays
  // within the allowed range.
  if (!RenderSizeAllowed(width, height)) {
    why = cinema_test::RenderSettings::SizeProblem(width, height);
    return RENDERRESULT_INVALIDINPUT;
  }
  if (bmp->GetBw() != width || bmp->GetBh() != height) {
    why = "the bitmap is " + std::to_string(bmp->GetBw()) + " x " + std::to_string(bmp->GetBh()) +
          " pixels, not the render size " + std::to_string(width) + " x " + std::to_string(height);
    return RENDERRESULT_INVALIDINPUT;
  }
  // Scripted failures come after the argument checks, so bad input is reported as such even while
  // a fault is set.
  if (host::FaultHit("RenderDocument")) {
    why = "a failure was scripted (fault site RenderDocument)";
    return RENDERRESULT_FAILED;
  }
  if (host::FaultHit("RenderDocument.Alloc")) {
    why = "out of memory (fault site RenderDocument.Alloc)";
    return RENDERRESULT_OUTOFMEMORY;
  }
  // A scene camera among generated objects is not in the copy until the copy's caches are built:
  // remember where it lies and find it there again after the build.
  std::vector<CachePathStep> cameraPath;
  // Searched in the original, whose caches exist. The path stays empty when the camera is an
  // ordinary object of the document, and the copy's own view is then left as it is.
  if (BaseDraw* view = doc->GetRenderBaseDraw())
    if (BaseObject* cam = view->GetSceneCamera(doc)) FindCachePath(doc->GetFirstObject(), cam, false, cameraPath);
  BaseDocument* copy = doc->GetClone(COPYFLAGS_DOCUMENT);
  if (!copy) {
    why = "out of memory copying the document";
    return RENDERRESULT_OUTOFMEMORY;
  }
  Int32 result = RENDERRESULT_FAILED;
  try {
    // Has to run before the path is followed, as the caches it leads through are built here.
    cinema_test::Builds::Evaluate(copy, 6);
    if (!cameraPath.empty()) {
      BaseObject* cam = FollowCachePath(copy->GetFirstObject(), cameraPath);
      BaseDraw* view = copy->GetRenderBaseDraw();
      // The type is checked because the rebuilt cache may hold another object at that place. The
      // view then keeps the camera it got from the clone.
      if (view && cam && cam->GetType() == kCamera) view->SetSceneCamera(cam);
    }
    result = RenderCopy(copy, settings, progress, bmp, thread, why);
  } catch (const std::bad_alloc&) {
    result = RENDERRESULT_OUTOFMEMORY;
    why = "out of memory";
  } catch (const std::exception& e) {
    host::LogEvent("fatal", std::string("RenderDocument: ") + e.what());
    result = RENDERRESULT_FAILED;
    why = std::string("an exception escaped: ") + e.what();
  } catch (...) {
    host::LogEvent("fatal", "RenderDocument: unknown exception");
    result = RENDERRESULT_FAILED;
    why = "an unknown exception escaped";
  }
  // Each exception above is turned into a result, so this line is reached on every path. The scene
  // with its pointers into the copy is gone by then.
  BaseDocument::Free(copy);
  return result;
}

}  // namespace

Int32 RenderDocument(BaseDocument* doc, const BaseContainer& settings, RenderProgress* progress, BaseBitmap* bmp,
                     Int32 flags, BaseThread* thread) {
  // A steady clock, so a change of the system time during the render does not distort the figure.
  const auto start = std::chrono::steady_clock::now();
  host::LogEvent("render", "call flags " + std::to_string(flags), flags);
  std::string why;
  const Int32 code = RenderCall(doc, settings, progress, bmp, thread, why);
  if (code != RENDERRESULT_OK) {
    if (why.empty()) why = "the render failed";
    host::LogEvent("render", "failure " + why, code);
  }
  {
    std::lock_guard lock(Control().mutex);
    // A success clears the text, so LastFailure speaks of the latest call only.
    Control().lastFailure = code == RENDERRESULT_OK ? std::string() : why;
  }
  char wall[48];
  std::snprintf(wall, sizeof wall, "wall %.3f ms",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  host::LogEvent("render", wall);
  host::LogEvent("render", "result " + std::to_string(code), code);
  return code;
}

}  // namespace cinema

namespace cinema_test {

void RenderControl::Reset() {
  std::lock_guard lock(cinema::Control().mutex);
  // The same values that ControlState starts with; the two have to be kept in step.
  cinema::Control().threads = 1;
  cinema::Control().rowMs = 0;
  cinema::Control().lastFailure.clear();
}

void RenderControl::SetThreads(int n) {
  std::lock_guard lock(cinema::Control().mutex);
  // At least one worker is needed, since with none no row would be finished and WaitRow would not
  // return.
  cinema::Control().threads = n < 1 ? 1 : n;
}

int RenderControl::Threads() {
  std::lock_guard lock(cinema::Control().mutex);
  return cinema::Control().threads;
}

std::string RenderControl::LastFailure() {
  std::lock_guard lock(cinema::Control().mutex);
  return cinema::Control().lastFailure;
}

void RenderControl::SetRowTime(double ms) {
  std::lock_guard lock(cinema::Control().mutex);
  // Zero, negative, NaN and infinite times all become 0, which means no sleeping. RenderCopy turns
  // the sum into a whole Int32, which an infinite time would not fit.
  cinema::Control().rowMs = ms > 0 && std::isfinite(ms) ? ms : 0;
}

}  // namespace cinema_test
