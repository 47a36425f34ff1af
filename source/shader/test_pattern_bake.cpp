// Baking the Test Pattern into bitmaps: a uv window for gobos (BakeTestPattern) and the whole card
// for the host's material preview, rows on the host's parallel loop with a sequential fallback.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <vector>

#include "shader/test_pattern_ids.h"
#include "shader/testpattern_shader.h"

namespace cinema {

namespace {

constexpr Int32 kRowGranularity = 16;
// The preview polls the break test every this many rows.
constexpr Int32 kBreakPollRows = 16;
constexpr Int32 kMaxPreviewParentSteps = 8;

// A zeroed buffer of w x h x 3 bytes; false when it cannot be allocated.
bool AllocateRows(std::vector<unsigned char>& rows, Int32 w, Int32 h) {
  try {
    rows.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 3, 0);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

// Every row through the host's parallel loop; when the loop itself fails, every row again on the
// calling thread (rows are pure functions of their index, so the bytes are the same).
void RunRows(Int32 h, const std::function<void(Int32)>& row) {
  if (!ParallelFor(0, h, row, kRowGranularity)) {
    for (Int32 j = 0; j < h; ++j) row(j);
  }
}

void WriteRows(BaseBitmap* bitmap, const std::vector<unsigned char>& rows, Int32 w, Int32 h) {
  for (Int32 j = 0; j < h; ++j)
    bitmap->SetPixelCnt(0, j, w, &rows[static_cast<size_t>(j) * w * 3], 3, COLORMODE_RGB, 0);
}

TestPatternShader* PatternOf(BaseShader* shader) {
  if (!shader || !shader->IsInstanceOf(kTestPatternShaderId)) return nullptr;
  return dynamic_cast<TestPatternShader*>(shader->GetNodeData());
}

}  // namespace

Bool BakeTestPattern(BaseShader* shader, BaseBitmap* bitmap, Float ua, Float va, Float ub, Float vb) {
  TestPatternShader* pattern = PatternOf(shader);
  const BaseContainer* bc = pattern ? shader->GetDataInstance() : nullptr;
  if (!bc || !bitmap) return false;
  const Int32 bw = bitmap->GetBw(), bh = bitmap->GetBh();
  if (bw <= 0 || bh <= 0) return false;
  TestPatternShader::BakeGuard guard(*pattern);
  pattern->ReadRenderState(*bc, shader->GetDocument(), true);
  const TestPatternParams& p = pattern->RenderState().params;
  const Float du = (ub - ua) / bw, dv = (vb - va) / bh;
  const Float w = std::clamp(std::max(std::abs(du) * p.width, std::abs(dv) * p.height), 0.75, 8.0);
  std::vector<unsigned char> rows;
  if (!AllocateRows(rows, bw, bh)) return false;
  RunRows(bh, [&](Int32 j) {
    const Float v = va + (j + 0.5) * dv;
    if (v < 0 || v > 1) return;
    unsigned char* out = &rows[static_cast<size_t>(j) * bw * 3];
    for (Int32 i = 0; i < bw; ++i, out += 3) {
      const Float u = ua + (i + 0.5) * du;
      if (u < 0 || u > 1) continue;
      const PatternColour c = pattern->Sample(p, u * p.width, v * p.height, w);
      out[0] = LinearToSrgbByte(c.r);
      out[1] = LinearToSrgbByte(c.g);
      out[2] = LinearToSrgbByte(c.b);
    }
  });
  WriteRows(bitmap, rows, bw, bh);
  return true;
}

Bool TestPatternShader::BakePreview(BaseShader* sh, BaseDocument* doc, BaseThread* thread, BaseBitmap* bitmap,
                                    Bool linearWorkflow) {
  const BaseContainer* bc = sh ? sh->GetDataInstance() : nullptr;
  if (!bc || !bitmap) return false;
  BakeGuard guard(*this);
  ReadRenderState(*bc, doc, linearWorkflow);
  const Int32 bw = bitmap->GetBw(), bh = bitmap->GetBh();
  if (bw <= 0 || bh <= 0) return false;
  TestPatternParams p = state_.params;
  p.lineWidth = std::max(p.lineWidth, 1.0);
  const Float w = std::clamp(std::max(p.width / bw, p.height / bh), 2.5, 8.0);
  std::vector<unsigned char> rows;
  if (!AllocateRows(rows, bw, bh)) return false;
  std::atomic<bool> cancelled{false};
  RunRows(bh, [&](Int32 j) {
    if (cancelled.load()) return;
    if (thread && j % kBreakPollRows == 0 && thread->TestBreak()) {
      cancelled = true;
      return;
    }
    unsigned char* out = &rows[static_cast<size_t>(j) * bw * 3];
    for (Int32 i = 0; i < bw; ++i, out += 3) {
      const PatternColour c = Sample(p, (i + 0.5) / bw * p.width, (j + 0.5) / bh * p.height, w);
      const Float channels[3] = {c.r, c.g, c.b};
      for (int ch = 0; ch < 3; ++ch)
        out[ch] = linearWorkflow ? LinearToSrgbByte(channels[ch])
                                 : static_cast<unsigned char>(0.5 + 255 * std::clamp(channels[ch], 0.0, 1.0));
    }
  });
  if (cancelled.load()) return false;
  WriteRows(bitmap, rows, bw, bh);
  // The host needs no further call after the rows are written (the stand-in's bitmap is current).
  return true;
}

Bool TestPatternShader::GetPreviewSize(BaseShader* sh, Int32 sizeCode, Bool keepFullSize, Int32& width,
                                       Int32& height) {
  const BaseContainer* bc = sh ? sh->GetDataInstance() : nullptr;
  const Int32 W = bc ? ReadCardSide(*bc, TESTPATTERN_WIDTH, 1920) : 1920;
  const Int32 H = bc ? ReadCardSide(*bc, TESTPATTERN_HEIGHT, 1080) : 1080;
  // The owning material: parent links up to eight steps.
  const BaseList2D* material = nullptr;
  const GeListNode* node = sh;
  for (Int32 step = 0; node && step < kMaxPreviewParentSteps; ++step) {
    const GeListNode* up = node->GetUp();
    if (!up) {
      const auto* shader = dynamic_cast<const BaseShader*>(node);
      up = shader ? shader->GetOwner() : nullptr;
    }
    node = up;
    if (node && node->IsInstanceOf(Mbase)) {
      material = static_cast<const BaseList2D*>(node);
      break;
    }
  }
  Int32 m = 0;
  if (material && material->GetDataInstance()) m = material->GetDataInstance()->GetInt32(MATERIAL_PREVIEWSIZE);
  Int32 S = 4096;
  if (material && m >= 6 && m <= 14) S = 1 << m;
  else if (sizeCode >= 1 && sizeCode <= 14) S = 1 << sizeCode;
  if (std::max(W, H) <= S && (keepFullSize || (material && m == 1))) {
    width = W;
    height = H;
    return true;
  }
  const Float k = static_cast<Float>(S) / std::max(W, H);
  width = std::max<Int32>(1, static_cast<Int32>(std::lround(k * W)));
  height = std::max<Int32>(1, static_cast<Int32>(std::lround(k * H)));
  return true;
}

}  // namespace cinema
