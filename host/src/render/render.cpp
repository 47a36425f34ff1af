// The host's gradient data type (1000481): knots, evaluation by our documented rule, and its
// custom-data class, registered before any module.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/host_state.h"
#include "core/node_access.h"

namespace cinema {

namespace {

// Whether every value a knot's evaluation reads is finite (its index and interpolation are integers).
bool KnotIsFinite(const GradientKnot& k) {
  return std::isfinite(k.col.x) && std::isfinite(k.col.y) && std::isfinite(k.col.z) && std::isfinite(k.brightness) &&
         std::isfinite(k.pos) && std::isfinite(k.bias);
}

}  // namespace

Int32 Gradient::InsertKnot(const GradientKnot& knot) {
  knots_.push_back(knot);
  prepared_ = false;
  return static_cast<Int32>(knots_.size()) - 1;
}

GeData Gradient::GetData(Int32 id) const {
  const GeData* d = data_.GetData(id);
  return d ? *d : GeData();
}

Bool Gradient::InitRender(const InitRenderStruct& irs) {
  if (host::FaultHit("Gradient.InitRender")) return false;
  // A knot with a non-finite value has no place in the order (every comparison with NaN is false):
  // it is left out.
  sorted_.clear();
  std::copy_if(knots_.begin(), knots_.end(), std::back_inserter(sorted_), KnotIsFinite);
  std::stable_sort(sorted_.begin(), sorted_.end(), [](const GradientKnot& a, const GradientKnot& b) { return a.pos < b.pos; });
  prepared_ = true;
  return true;
}

void Gradient::FreeRender() {
  sorted_.clear();
  prepared_ = false;
}

Vector Gradient::CalcGradientPixel(Float t) const {
  if (!prepared_ || sorted_.empty()) return Vector();
  auto value = [](const GradientKnot& k) { return k.col * k.brightness; };
  // Written so that a NaN t takes the first value, and one knot answers before any neighbour is read.
  if (!(t > sorted_.front().pos) || sorted_.size() == 1) return value(sorted_.front());
  if (t >= sorted_.back().pos) return value(sorted_.back());
  // Here front < t < back, so the segment [i, i + 1] holding t lies inside the list.
  size_t i = 0;
  while (i + 2 < sorted_.size() && sorted_[i + 1].pos < t) ++i;
  const GradientKnot& a = sorted_[i];
  const GradientKnot& b = sorted_[i + 1];
  const Float span = b.pos - a.pos;
  Float u = span > 0 ? (t - a.pos) / span : 1.0;
  // The bias lands on the middle of the segment.
  const Float bias = std::clamp(a.bias, 1e-6, 1 - 1e-6);
  u = u < bias ? 0.5 * u / bias : 0.5 + 0.5 * (u - bias) / (1 - bias);
  switch (a.interpolation) {
    case 0: u = 0; break;
    case 2: u = u * u * (3 - 2 * u); break;
    case 3: u = u * u * u * (u * (u * 6 - 15) + 10); break;
    default: break;
  }
  return value(a) * (1 - u) + value(b) * u;
}

bool Gradient::operator==(const Gradient& o) const {
  if (knots_.size() != o.knots_.size() || data_ != o.data_) return false;
  for (size_t i = 0; i < knots_.size(); ++i) {
    const auto& a = knots_[i];
    const auto& b = o.knots_[i];
    if (!(a.col == b.col) || a.brightness != b.brightness || a.pos != b.pos || a.bias != b.bias ||
        a.index != b.index || a.interpolation != b.interpolation)
      return false;
  }
  return true;
}

namespace {

class GradientClass : public CustomDataTypeClass {
 public:
  Int32 GetId() const override { return CUSTOMDATATYPE_GRADIENT; }
  CustomDataType* AllocData() override { return new Gradient(); }
  void FreeData(CustomDataType* data) override { delete data; }
  Bool CopyData(const CustomDataType* src, CustomDataType* dst) override {
    *static_cast<Gradient*>(dst) = *static_cast<const Gradient*>(src);
    return true;
  }
  Int32 Compare(const CustomDataType* a, const CustomDataType* b) override {
    return *static_cast<const Gradient*>(a) == *static_cast<const Gradient*>(b) ? 0 : 1;
  }
  // The knot count, each knot's colour, brightness, position, bias, index and interpolation in list
  // order, then the data container (the mode).
  Bool WriteData(const CustomDataType* data, HyperFile* hf) override {
    const auto* gradient = static_cast<const Gradient*>(data);
    if (!gradient || !hf || !hf->WriteInt32(gradient->GetKnotCount())) return false;
    for (Int32 i = 0; i < gradient->GetKnotCount(); ++i) {
      const GradientKnot& k = gradient->GetKnot(i);
      if (!hf->WriteVector(k.col) || !hf->WriteFloat(k.brightness) || !hf->WriteFloat(k.pos) ||
          !hf->WriteFloat(k.bias) || !hf->WriteInt32(k.index) || !hf->WriteInt32(k.interpolation))
        return false;
    }
    return hf->WriteContainer(HostNodeAccess::GradientData(*gradient));
  }
  // A stream that is cut, of another form, claims more than kGradientMaxKnots knots or holds a knot
  // with a non-finite colour, brightness, position or bias fails and leaves the value as it was.
  Bool ReadData(CustomDataType* data, HyperFile* hf, Int32) override {
    auto* gradient = static_cast<Gradient*>(data);
    Int32 count = 0;
    if (!gradient || !hf || !hf->ReadInt32(&count) || count < 0 || count > kGradientMaxKnots) return false;
    Gradient read;
    for (Int32 i = 0; i < count; ++i) {
      GradientKnot k;
      if (!hf->ReadVector(&k.col) || !hf->ReadFloat(&k.brightness) || !hf->ReadFloat(&k.pos) ||
          !hf->ReadFloat(&k.bias) || !hf->ReadInt32(&k.index) || !hf->ReadInt32(&k.interpolation) ||
          !KnotIsFinite(k))
        return false;
      read.InsertKnot(k);
    }
    BaseContainer settings;
    if (!hf->ReadContainer(&settings)) return false;
    for (Int32 i = 0; i < settings.GetCount(); ++i) read.SetData(settings.GetIndexId(i), *settings.GetIndexData(i));
    *gradient = std::move(read);
    return true;
  }
};

}  // namespace

namespace host {

CustomDataTypeClass* HostGradientClass() {
  static GradientClass gradient;
  return &gradient;
}

void RegisterHostCustomTypes() {
  auto& st = GetState();
  std::lock_guard lock(st.mutex);
  st.customTypes[CUSTOMDATATYPE_GRADIENT] = HostGradientClass();
  st.customTypes[CUSTOMDATATYPE_INEXCLUDE_LIST] = HostInExcludeClass();
}

}  // namespace host
}  // namespace cinema
