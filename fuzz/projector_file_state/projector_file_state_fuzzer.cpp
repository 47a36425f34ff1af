// Fuzz target: bytes as a projector's file state, read at levels 0 and 1, then copied and run
// through the derived-values pass. Nothing may crash, and no position or parameter of the
// projector or its copy may become non-finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host_control.h"
#include "projector/derived_values.h"
#include "projector/projector_generator.h"

using namespace cinema;

namespace {

bool Finite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void CheckFinite(BaseObject* op) {
  const ProjectorGenerator* generator = ProjectorGenerator::From(op);
  if (!generator) __builtin_trap();
  if (!Finite(generator->GetStoredTargetPoint()) || !Finite(generator->GetAnchorPoint()) ||
      !Finite(generator->GetStoredPivotOffset()) || !Finite(generator->GetPivotOffset(op))) {
    __builtin_trap();
  }
  const BaseContainer* data = op->GetDataInstance();
  for (Int32 i = 0; i < data->GetCount(); ++i) {
    const GeData* value = data->GetIndexData(i);
    if (value->GetType() == DA_REAL && !std::isfinite(value->GetFloat())) __builtin_trap();
    if (value->GetType() == DA_VECTOR && !Finite(value->GetVector())) __builtin_trap();
  }
}

bool Boot() {
  cinema_test::Host::Reset();
  return RegisterProjectorGenerator();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool booted = Boot();
  if (!booted) __builtin_trap();
  for (Int32 level : {0, 1}) {
    BaseObject* op = BaseObject::Alloc(kProjectorId);
    if (!op) __builtin_trap();
    HyperFile hf(std::vector<unsigned char>(data, data + size));
    hf.SetFileVersion(level);
    const bool read = ProjectorGenerator::From(op)->Read(op, &hf, level);
    if (level == 0 && !read) __builtin_trap();  // an older file holds no state to fail on
    BaseObject* copy = op->GetClone();
    if (!copy) __builtin_trap();
    UpdateDerivedValues(copy, nullptr, false);
    CheckFinite(op);
    CheckFinite(copy);
    BaseObject::Free(copy);
    BaseObject::Free(op);
  }
  return 0;
}
