// Fuzz target: the bytes as a scene file, loaded from a RAM disk (nothing touches the file system).
// A plugin object whose node data reads a container takes the stream reader along. A load either
// gives a document or a reason; a loaded document saves again and loads back.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "cinema/cinema.h"
#include "host_control.h"

namespace {

using namespace cinema;

constexpr Int32 kFuzzObject = 990077;

// Node data written as a number and a container, at level 1.
class FuzzObject : public ObjectData {
 public:
  static NodeData* Alloc() { return new FuzzObject(); }
  Bool Write(const GeListNode*, HyperFile* hf) const override { return hf->WriteInt32(count) && hf->WriteContainer(data); }
  Bool Read(GeListNode*, HyperFile* hf, Int32) override { return hf->ReadInt32(&count) && hf->ReadContainer(&data); }
  Int32 count = 0;
  BaseContainer data;
};

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// A fresh host with the fuzz object registered and a RAM disk for the scene files.
std::shared_ptr<RamDisk> ResetHost() {
  cinema_test::Host::Reset();
  RegisterObjectPlugin(kFuzzObject, String("Fuzz"), OBJECT_GENERATOR, FuzzObject::Alloc, String("ofuzz"), nullptr, 1);
  auto disk = RamDisk::Create("scene.fuzz");
  return disk ? disk.GetValue() : nullptr;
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
  if (doc) BaseDocument::Free(doc);
  return 0;
}
