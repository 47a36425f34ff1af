// Benchmark of the gobo cache: (1) a cache hit (render build) against BakeTestPattern of the same
// card into 2048 x 2048 (goal <= 0.001); (2) writing a baked 4096 x 4096 gobo as PNG into the
// texture RAM disk against zlib's deflate of the same filtered rows at the PNG writer's level
// (goal <= 1.5); (3) writing a 2048 x 2048 gobo as TIFF into the RAM disk against a plain copy of
// the TIFF file's bytes (goal <= 2).
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "core/plugin_main.h"
#include "core/texture_ramdisk.h"
#include "best_time.h"
#include "bitmap_rows.h"
#include "figure_report.h"
#include "host_control.h"
#include "scene/gobo_cache.h"
#include "shader/testpattern_shader.h"

using namespace cinema;

namespace {

// The deflate level of the host's PNG writer (its bitmap saver).
constexpr int kPngWriterLevel = 1;


BaseBitmap* Baked(BaseShader* pattern, Int32 size) {
  BaseBitmap* bitmap = BaseBitmap::Alloc();
  if (!bitmap || bitmap->Init(size, size, 24) != IMAGERESULT_OK) return nullptr;
  BakeTestPattern(pattern, bitmap, -0.085, -0.54, 1.085, 1.54);
  return bitmap;
}

}  // namespace

int main() {
  cinema_test::Host::Reset();
  cinema_test::Host::SetPluginPath(KESTROVE_PLUGIN_ROOT);
  if (!PluginStart()) return ReportFailure("the plugins did not start");
  BaseShader* pattern = BaseShader::Alloc(kTestPatternShaderId);
  if (!pattern) return ReportFailure("no Test Pattern shader");

  // (1) Hit against bake, same card and rectangle.
  GoboRequest request;
  request.renderMode = 2;
  auto acquire = [&] {
    return GoboCache::AcquireGoboPicture(request, pattern, -0.085, -0.54, 1.085, 1.54, 1.17, 2048);
  };
  if (acquire().IsEmpty()) return ReportFailure("the cache gave no gobo");
  BaseBitmap* bakeTarget = BaseBitmap::Alloc();
  if (!bakeTarget || bakeTarget->Init(2048, 2048, 24) != IMAGERESULT_OK) return ReportFailure("no 2048 x 2048 bitmap");
  const double bake = BestSeconds([&] { BakeTestPattern(pattern, bakeTarget, -0.085, -0.54, 1.085, 1.54); }, 3);
  const int hits = 2000;
  const double hit = BestSeconds([&] { for (int i = 0; i < hits; ++i) acquire(); }, 3) / hits;
  ReportFigure("cache hit / bake", hit / bake, GoalAtMost(0.001),
               "cache hit %.2f us, bake 2048x2048 %.1f ms, ratio %.6f", hit * 1e6, bake * 1e3, hit / bake);
  BaseBitmap::Free(bakeTarget);

  // (2) PNG write of a render gobo against deflate of its rows at the writer's level.
  BaseBitmap* big = Baked(pattern, 4096);
  if (!big) return ReportFailure("no 4096 x 4096 gobo");
  String url;
  const double png = BestSeconds([&] { WriteRamDiskTexture(big, String("bench_gobo.png"), FILTER_PNG, url); }, 3);
  const std::vector<unsigned char> rows = FilteredPngRows(big);
  std::vector<unsigned char> deflated(compressBound(rows.size()));
  const double zlibTime = BestSeconds([&] {
    uLongf length = deflated.size();
    compress2(deflated.data(), &length, rows.data(), rows.size(), kPngWriterLevel);
  }, 3);
  ReportFigure("PNG write / deflate", png / zlibTime, GoalAtMost(1.5),
               "PNG 4096x4096 write %.1f ms, zlib deflate (level %d) %.1f ms, ratio %.2f", png * 1e3, kPngWriterLevel,
               zlibTime * 1e3, png / zlibTime);
  BaseBitmap::Free(big);

  // (3) TIFF write of a viewport gobo against a copy of the file's bytes.
  BaseBitmap* view = Baked(pattern, 2048);
  if (!view) return ReportFailure("no 2048 x 2048 gobo");
  const double tiff = BestSeconds([&] { WriteRamDiskTexture(view, String("bench_gobo.tif"), FILTER_TIF, url); }, 5);
  std::vector<unsigned char> bytes;
  ReadFileBytes(Filename(url), bytes);
  size_t sink = 0;
  const double plain = BestSeconds([&] {
    const std::vector<unsigned char> copy(bytes);
    sink += copy[copy.size() / 2];
  }, 5);
  ReportFigure("TIFF write / copy", tiff / plain, GoalAtMost(2),
               "TIFF 2048x2048 write %.2f ms (%zu bytes), plain copy %.2f ms, ratio %.2f%s", tiff * 1e3, bytes.size(),
               plain * 1e3, tiff / plain, sink == size_t(-1) ? " " : "");
  BaseBitmap::Free(view);

  BaseShader::Free(pattern);
  GoboCache::Reset();
  PluginEnd();
  cinema_test::Host::Reset();
  return FigureExitStatus();
}
