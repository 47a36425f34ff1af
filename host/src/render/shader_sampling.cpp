// Test control of shaders: a host-like sampling pass over a grid (InitRender, Output per cell
// centre, FreeRender), and the shader-to-bitmap call and size query of ShaderData.
#include <algorithm>
#include <cmath>

#include "core/host_state.h"
#include "host_control.h"

namespace cinema_test {

namespace {

// Runs a shader's plugin code outside a real render. SampleGrid calls InitRender, then Output once
// per cell, then FreeRender, and ToBitmap turns the resulting grid into a 24-bit picture. The
// other two calls forward to the plugin's own bitmap functions. All but ToBitmap go through
// DataOf, whose null result for a node without ShaderData they report as failure.
cinema::ShaderData* DataOf(cinema::BaseShader* shader) {
  return shader ? dynamic_cast<cinema::ShaderData*>(shader->GetNodeData()) : nullptr;
}

}  // namespace

SampledGrid Shaders::SampleGrid(cinema::BaseShader* shader, Int32 w, Int32 h, const SampleOptions& options) {
  SampledGrid grid;
  cinema::ShaderData* data = DataOf(shader);
  if (!data) {
    grid.initResult = cinema::INITRENDERRESULT_UNKNOWNERROR;
    return grid;
  }
  cinema::InitRenderStruct irs(options.doc);
  irs.linearWorkflow = options.linearWorkflow;
  grid.initResult = data->InitRender(shader, irs);
  if (grid.initResult != cinema::INITRENDERRESULT_OK || w <= 0 || h <= 0) return grid;
  grid.width = w;
  grid.height = h;
  grid.colours.resize(size_t(w) * size_t(h));
  cinema::ChannelData cd;
  // The sample size is one cell in UV units: a 4 x 2 grid gives 0.25 and 0.5.
  cd.d = cinema::Vector(1.0 / w, 1.0 / h, 0);
  cd.vd = options.vd;
  for (Int32 y = 0; y < h; ++y) {
    cd.p.y = (y + 0.5) / h;
    for (Int32 x = 0; x < w; ++x) {
      // Samples sit at cell centres, so a width of 4 gives 0.125, 0.375, 0.625 and 0.875.
      cd.p.x = (x + 0.5) / w;
      // Rows are stored one after another, the layout ToBitmap reads back.
      grid.colours[size_t(y) * w + x] = data->Output(shader, &cd);
    }
  }
  data->FreeRender(shader);
  return grid;
}

// The caller owns the returned bitmap and must free it.
cinema::BaseBitmap* Shaders::ToBitmap(const SampledGrid& grid) {
  if (grid.width <= 0 || grid.height <= 0) return nullptr;
  cinema::BaseBitmap* bitmap = cinema::BaseBitmap::Alloc();
  if (!bitmap || bitmap->Init(grid.width, grid.height, 24) != cinema::IMAGERESULT_OK) {
    cinema::BaseBitmap::Free(bitmap);
    return nullptr;
  }
  // Clamps before scaling, then rounds to nearest: 0.5 becomes 128 and 1.7 becomes 255.
  auto byte = [](double c) { return static_cast<Int32>(std::lround(std::clamp(c, 0.0, 1.0) * 255)); };
  for (Int32 y = 0; y < grid.height; ++y)
    for (Int32 x = 0; x < grid.width; ++x) {
      const cinema::Vector& c = grid.colours[size_t(y) * grid.width + x];
      bitmap->SetPixel(x, y, byte(c.x), byte(c.y), byte(c.z));
    }
  return bitmap;
}

bool Shaders::ShaderToBitmap(cinema::BaseShader* shader, cinema::BaseDocument* doc, cinema::BaseThread* thread,
                             cinema::BaseBitmap* bitmap, bool linearWorkflow) {
  cinema::ShaderData* data = DataOf(shader);
  return data && data->ShaderToBitmap(shader, doc, thread, bitmap, 0, 0, linearWorkflow);
}

bool Shaders::BitmapSize(cinema::BaseShader* shader, Int32 sizeCode, bool keepFullSize, Int32& w, Int32& h) {
  cinema::ShaderData* data = DataOf(shader);
  return data && data->GetBitmapSize(shader, 0, sizeCode, keepFullSize, w, h);
}

}  // namespace cinema_test
