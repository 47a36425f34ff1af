// Fuzz target: the bytes as a scene file, loaded from a RAM disk. A plugin object and a video post
// whose node data read a container take the stream reader along. A load either gives a document or
// a reason. A loaded document saves again (to a file in the temporary folder, the only place the
// host's atomic save can rename in) and loads back with the same render data and video posts, and
// its active render settings render a tiny frame through the video post.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cinema/cinema.h"
#include "host_control.h"

namespace {

using namespace cinema;

constexpr Int32 kFuzzObject = 990077;
constexpr Int32 kFuzzVideoPost = 990078;
constexpr Int32 kFrameSize = 4;

// Node data written as a number and a container, at level 1.
class FuzzObject : public ObjectData {
 public:
  static NodeData* Alloc() { return new FuzzObject(); }
  Bool Write(const GeListNode*, HyperFile* hf) const override { return hf->WriteInt32(count) && hf->WriteContainer(data); }
  Bool Read(GeListNode*, HyperFile* hf, Int32) override { return hf->ReadInt32(&count) && hf->ReadContainer(&data); }
  Int32 count = 0;
  BaseContainer data;
};

// A pass with the same node data; its container says whether it keeps fragments (entry 1) and
// which engine it refuses (entry 2). After the frame it reads and writes a line and reads the
// fragments of the first row.
class FuzzVideoPost : public VideoPostData {
 public:
  static NodeData* Alloc() { return new FuzzVideoPost(); }
  Bool Write(const GeListNode*, HyperFile* hf) const override { return hf->WriteInt32(count) && hf->WriteContainer(data); }
  Bool Read(GeListNode*, HyperFile* hf, Int32) override { return hf->ReadInt32(&count) && hf->ReadContainer(&data); }
  Int32 GetRenderInfo(BaseVideoPost* node) override {
    const BaseContainer* bc = node->GetDataInstance();
    return bc ? bc->GetInt32(1) : 0;
  }
  Bool RenderEngineCheck(const BaseVideoPost* node, Int32 engineId) const override {
    const BaseContainer* bc = node->GetDataInstance();
    return !bc || !bc->GetData(2) || bc->GetInt32(2) != engineId;
  }
  Int32 Execute(BaseVideoPost*, VideoPostStruct* vps) override {
    if (vps->open || !vps->render) return VIDEOPOSTRESULT_OK;
    if (VPBuffer* buffer = vps->render->GetBuffer(VPBUFFER_RGBA, -1)) {
      std::vector<Float32> line(static_cast<size_t>(buffer->GetBw()) * 4);
      if (buffer->GetLine(0, 0, buffer->GetBw(), line.data(), 32, false))
        buffer->SetLine(0, 0, buffer->GetBw(), line.data(), 32, false);
    }
    if (vps->vd) {
      VPFragment** fragments = vps->vd->GetFragments(0, 0, kFrameSize);
      vps->vd->FreeFragments(fragments);
    }
    return VIDEOPOSTRESULT_OK;
  }
  Int32 count = 0;
  BaseContainer data;
};

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// A fresh host with the fuzz object and video post registered and a RAM disk for the scene files.
std::shared_ptr<RamDisk> ResetHost() {
  cinema_test::Host::Reset();
  RegisterObjectPlugin(kFuzzObject, String("Fuzz"), OBJECT_GENERATOR, FuzzObject::Alloc, String("ofuzz"), nullptr, 1);
  RegisterVideoPostPlugin(kFuzzVideoPost, String("Fuzz pass"), 0, FuzzVideoPost::Alloc, String("vpfuzz"), 1, 500);
  auto disk = RamDisk::Create("scene.fuzz");
  return disk ? disk.GetValue() : nullptr;
}

// The render data list as (active, video post types and bits) per entry.
struct RenderDataShape {
  bool active = false;
  std::vector<std::pair<Int32, Int32>> posts;
  bool operator==(const RenderDataShape&) const = default;
};

std::vector<RenderDataShape> ShapeOf(const BaseDocument* doc) {
  std::vector<RenderDataShape> shape;
  for (RenderData* rd = doc->GetFirstRenderData(); rd; rd = rd->GetNext()) {
    RenderDataShape s;
    s.active = rd == doc->GetActiveRenderData();
    for (BaseVideoPost* vp = rd->GetFirstVideoPost(); vp; vp = vp->GetNext())
      s.posts.emplace_back(vp->GetType(), vp->GetBit(BIT_VPDISABLED) ? 1 : 0);
    shape.push_back(std::move(s));
  }
  return shape;
}

void RoundTrip(BaseDocument* doc) {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("scene_fuzz_" + std::to_string(::getpid()) + ".scene.json")).string();
  Check(SaveDocument(doc, Filename(path), 0));
  String error;
  BaseDocument* back = LoadDocument(Filename(path), 3, nullptr, &error);
  Check(back != nullptr);
  Check(ShapeOf(back) == ShapeOf(doc));
  BaseDocument::Free(back);
  std::filesystem::remove(path);
}

// The document's own render settings at a tiny size, seen by its default editor camera.
void RenderTiny(BaseDocument* doc) {
  RenderData* rd = doc->GetActiveRenderData();
  if (!rd || !rd->GetDataInstance()) return;
  BaseContainer settings = *rd->GetDataInstance();
  settings.SetInt32(5008, kFrameSize);
  settings.SetInt32(5009, kFrameSize);
  BaseBitmap* bmp = BaseBitmap::Alloc();
  Check(bmp && bmp->Init(kFrameSize, kFrameSize, 24) == IMAGERESULT_OK);
  Check(RenderDocument(doc, settings, nullptr, bmp, 3, nullptr) == RENDERRESULT_OK);
  BaseBitmap::Free(bmp);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Start afresh now and then, so a long run keeps the host's logs small.
  static int runs = 0;
  static std::shared_ptr<RamDisk> disk;
  if (runs++ % 1000 == 0) {
    disk.reset();
    disk = ResetHost();
  }
  Check(disk != nullptr);
  const Filename scene("ramdisk://scene.fuzz/input.scene.json");
  Check(WriteFileBytes(scene, data, size));
  String error;
  BaseDocument* doc = LoadDocument(scene, 3, nullptr, &error);
  Check(doc != nullptr || !error.IsEmpty());
  if (!doc) return 0;
  RoundTrip(doc);
  RenderTiny(doc);
  BaseDocument::Free(doc);
  return 0;
}
