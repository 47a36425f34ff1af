// The renderer's view of one frame: the world triangles of the render copy of a document with the
// object and polygon each came from, the texture bindings of every object, the lights and the
// camera. RenderDocument builds it once per frame on the calling thread; afterwards the worker
// threads only read it (shading, lights, video posts and fragments all take it as const).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cinema/cinema.h"

namespace cinema {
namespace render {

class Bvh;

// One world-space triangle. A quad (a, b, c, d) with c != d becomes (a, b, c) and (a, c, d),
// `second` marking the latter; uvw holds the texture coordinates of the three corners from the
// object's first UVW tag (zero without one).
struct SceneTriangle {
  Vector p0, p1, p2;
  Vector uvw0, uvw1, uvw2;
  Int32 object = 0;   // index into RenderScene::objects
  Int32 polygon = 0;  // polygon index within that object
  Bool second = false;
};

// One texture tag that applies to an object, in tag order (the last that applies to a polygon
// wins). `restriction` is the polygon selection named by 1006 (empty name: every polygon);
// `selection` holds its polygons when the name matched a selection tag of the object, and
// `restricted` is true then. Projection 6 (UVW) takes the triangle's uvw; projection 8 (camera)
// maps the hit through `cameraMi` (world to camera space of the camera linked in 1017) with the
// aspect 1018 and applies only inside that camera's frame (|x/z| <= 1 after scaling, z > 0).
struct TextureBinding {
  BaseMaterial* material = nullptr;  // in the render copy
  Int32 projection = 6;
  Bool restricted = false;
  std::vector<Int32> selection;  // sorted polygon indices
  Bool cameraValid = false;      // projection 8 with a resolvable camera
  Matrix cameraMi;               // world -> that camera's space (projection 8)
  Float cameraScale = 1;         // focal / aperture of that camera (projection 8)
  Float cameraAspect = 1;        // 1018 (projection 8), width / height
};

// A geometric object of the render: world points and polygons (RayObject view of them for
// shaders), its source node in the render copy (for ids and exclusions; a cache polygon object
// points to the cache node) and `owner`, the top generator or object the user sees (what light
// exclusion lists name). Colour without a texture tag: display colour 908 when 907 == 2, else
// grey 0.8.
struct SceneObject {
  BaseObject* node = nullptr;
  BaseObject* owner = nullptr;
  std::vector<Vector> points;
  std::vector<RayPolygon> polygons;
  RayObject ray;  // points into `points` and `polygons`
  std::vector<TextureBinding> textures;
  Vector displayColour{0.8, 0.8, 0.8};
  // The binding that applies to polygon `poly`: the last in tag order whose restriction holds;
  // -1 for none (display colour).
  Int32 BindingFor(Int32 poly) const;
};

// A light of the render copy (visible to the renderer: render mode not off, finite matrix).
struct SceneLight {
  BaseObject* node = nullptr;  // in the render copy; its container holds the light's settings
  Matrix mg;                   // global matrix; shines along +Z of it
};

// The render camera. World to camera space is `mi` (camera looks along +Z, X right, Y up).
// Perspective: pixel x = cx + scale * (x / z) - offsetX, y = cy - scaleY * (y / z) - offsetY;
// parallel (1001 != 0): x = cx + zoom * x - offsetX, y = cy - zoom * y - offsetY. Screen y grows
// downwards. The offsets are film offsets 1118/1119 times width/height (+ moves the view right,
// resp. down). `nearClip` (1122 when 1123 is on, else 0) hides hits nearer than it along the axis.
struct SceneCamera {
  Matrix mg;
  Matrix mi;
  Bool parallel = false;
  Float zoom = 1;      // pixels per unit (parallel)
  Float scale = 1;     // s in pixels (perspective)
  Float scaleY = 1;    // vertical pixels per unit of y/z (perspective): s * (W/H) / 6006
  Float cx = 0, cy = 0;
  Float offsetX = 0, offsetY = 0;  // pixels
  Float nearClip = 0;
  Int32 width = 0, height = 0;
  // The ray through the screen point (sx, sy) (pixel centres at +0.5): origin and unit direction.
  Ray PrimaryRay(Float sx, Float sy) const;
  // World to screen (x, y pixels, z depth).
  Vector WorldToScreen(const Vector& p) const;
};

// One frame's scene. Everything points into the render copy, which lives until the frame ends.
struct RenderScene {
  BaseDocument* doc = nullptr;  // the render copy
  BaseContainer settings;       // the render settings of the call
  Int32 engine = 0;             // 5300
  Bool linearWorkflow = false;
  SceneCamera camera;
  RayCamera rayCamera;  // the camera as shaders see it (VolumeData::GetRayCamera)
  std::vector<SceneObject> objects;
  std::vector<SceneTriangle> triangles;
  std::vector<SceneLight> lights;
  std::vector<RayLight> rayLights;  // the lights as shaders see them, in list order
  std::shared_ptr<Bvh> bvh;         // over `triangles`, the triangle index as id; may be null
};

// The nearest hit of a ray against the scene (through the BVH when present, else a loop over
// every triangle): triangle index or -1, distance t and barycentrics (u, v) of p1 and p2.
struct SceneHit {
  Int32 triangle = -1;
  Float t = 0;
  Float u = 0, v = 0;
  Bool backface = false;
};
// Which triangles (by index) a query may stop at; null takes every one.
using TriangleFilter = std::function<bool(Int32)>;
SceneHit NearestHit(const RenderScene& scene, const Ray& ray, Float tMin, Float tMax,
                    const TriangleFilter* accept = nullptr);

}  // namespace render
}  // namespace cinema
