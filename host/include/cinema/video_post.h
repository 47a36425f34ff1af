// What a video post (a render pass after the frame) gets from the renderer: the call data, the
// render with its picture buffer and region, per-pixel fragments, and the host's memory calls for
// its working buffers. Video post nodes and their list are declared with the render settings in
// cinema/document.h, VideoPostData in cinema/plugins.h.
#pragma once

#include "cinema/document.h"
#include "cinema/plugins.h"

namespace cinema {

class BaseThread;
class VolumeData;

enum : Int32 {
  // VideoPostStruct::vp: the render call, made once with the open flag on before the frame is
  // rendered and once with it off after the frame (the only call the stand-in makes).
  VIDEOPOSTCALL_RENDER = 4,
  // VideoPostData::GetRenderInfo bit: keep the frame's fragments (VolumeData::GetFragments).
  VIDEOPOSTINFO_STOREFRAGMENTS = 1,
  // Render::GetBuffer id of the picture (with sub-id -1).
  VPBUFFER_RGBA = 1,
  // Answers of VideoPostData::Execute: 0 done, 1 out of memory; any other non-zero answer is a
  // failure too, and RenderDocument answers it. The host answers VIDEOPOSTRESULT_EXCEPTION itself
  // for a pass that threw (our value: the render's general failure, RENDERRESULT_FAILED).
  VIDEOPOSTRESULT_OK = 0,
  VIDEOPOSTRESULT_OUTOFMEMORY = 1,
  VIDEOPOSTRESULT_EXCEPTION = 11,
};

// A picture buffer of a render: width x height pixels of GetCpp() Float32 channels (RGBA: 4), top
// row first. Colour values are as the renderer holds them: linear light when the call's
// linear-workflow flag is on, display values otherwise.
class VPBuffer {
 public:
  Int32 GetBw() const { return width_; }
  Int32 GetBh() const { return height_; }
  // Channels per pixel.
  Int32 GetCpp() const { return 4; }
  // Bits per channel.
  Int32 GetBt() const { return 32; }
  // Copies `cnt` pixels of row y from column x into `data` (cnt x GetCpp() Float32). Our rules: only
  // `bitdepth` 32 is served; a span that does not lie wholly inside the buffer, a null `data` or
  // cnt < 1 answers false and copies nothing. `dithering` has no effect on float data; the host
  // records it (test control).
  Bool GetLine(Int32 x, Int32 y, Int32 cnt, void* data, Int32 bitdepth, Bool dithering);
  // Writes `cnt` pixels of row y from column x (same rules as GetLine); the values reach the
  // bitmap the render fills.
  Bool SetLine(Int32 x, Int32 y, Int32 cnt, const void* data, Int32 bitdepth, Bool dithering);

 private:
  friend class VideoPostAccess;
  VPBuffer() = default;
  Int32 width_ = 0, height_ = 0;
  Float32* rgba_ = nullptr;  // the renderer's buffer
  void* record_ = nullptr;   // the host's record of the calls
};

// The render a pass runs in.
class Render {
 public:
  // The picture buffer for id VPBUFFER_RGBA with sub-id -1; null for any other buffer.
  VPBuffer* GetBuffer(Int32 id, Int32 subid);
  // The rendered region, pixel bounds inclusive (the whole frame unless a test set one). False
  // (bounds untouched) when the render has no picture.
  Bool GetRenderRegion(Int32& left, Int32& top, Int32& right, Int32& bottom) const;

 private:
  friend class VideoPostAccess;
  Render() = default;
  VPBuffer* buffer_ = nullptr;
  Int32 region_[4] = {0, 0, -1, -1};
};

// One fragment of a pixel: the camera samples of the pixel that hit one polygon of one render
// object. Lists run in order of each group's first sample; a pixel whose samples all hit sums to
// 256 (each of n samples per pixel counts 256 / n).
struct VPFragment {
  VPFragment* next = nullptr;  // the pixel's next fragment, or null
  Vector p;                    // mean world position of the samples (host units)
  Int32 cnt = 0;               // samples, out of 256
  Int32 object = -1;           // the renderer's object index (order of its object list)
  Int32 polygon = -1;          // the polygon within that object
};

// What Execute gets.
struct VideoPostStruct {
  Int32 vp = 0;            // call type (VIDEOPOSTCALL_RENDER)
  Bool open = false;       // on before the frame, off after it
  Int32 error = 0;         // 0, or the render's failure so far
  BaseThread* thread = nullptr;  // the render's break test (may be null)
  Render* render = nullptr;
  VolumeData* vd = nullptr;      // fragments, lights and camera of the frame
  BaseDocument* doc = nullptr;   // the document being rendered (the renderer's copy)
  Bool linearWorkflow = false;   // the buffer holds linear values
};

// Host memory for a pass's working buffers: `bytes` zero-filled bytes, or null when the host cannot
// (fault site "MemAllocClear", also for bytes < 1 or above 2^31). Free with DeleteMem (base_file.h).
void* MemAllocClear(Int64 bytes);

}  // namespace cinema
