// The test control's text dump of an object subtree for golden files: one line per object with
// its rounded local placement, visibility, chosen keys and node bits, then its tags with their values.
#include <cmath>
#include <cstdio>
#include <string>

#include "core/host_state.h"

namespace cinema {
namespace {

// The number rounded to `digits` decimals, trailing zeros cut, -0 written as 0.
std::string Rounded(Float v, int digits) {
  // Handled before printing because C libraries may spell these values differently, which would
  // change the dump from platform to platform.
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", digits, v);
  std::string s = buf;
  // Zeros are cut only behind a decimal point, so 100 printed with no decimals keeps both of its
  // zeros. With four decimals, 1.5000 becomes 1.5, and 2.0000 becomes "2." and then 2.
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  // A tiny negative number gets here as well: -0.00001 at four decimals prints as -0.0000, is cut
  // to -0 and ends as 0.
  if (s == "-0") s = "0";
  return s;
}

std::string VectorText(const Vector& v, int digits) {
  return "(" + Rounded(v.x, digits) + ", " + Rounded(v.y, digits) + ", " + Rounded(v.z, digits) + ")";
}

// Rotation angles: -pi and pi are one angle, and which sign a computed half turn lands on depends on
// the last bit of a sine; written as +pi so dumps do not differ between builds.
std::string AnglesText(const Vector& hpb) {
  constexpr double kPi = 3.14159265358979323846;
  // The tolerance is half a unit of the sixth decimal, the last one written below. For example,
  // -3.1415926 is folded and comes out as 3.141593.
  auto fold = [&](double a) { return std::abs(a + kPi) < 5e-7 ? kPi : a; };
  return VectorText(Vector(fold(hpb.x), fold(hpb.y), fold(hpb.z)), 6);
}

std::string Quoted(const String& s) { return "\"" + s.ToUtf8() + "\""; }

// The missing node is written without quotes, so it differs from a node whose name is "null".
std::string NodeName(const BaseList2D* node) { return node ? Quoted(node->GetName()) : "null"; }

// Declared ahead because ValueText and ContainerText call each other for nested containers.
std::string ContainerText(const BaseContainer& bc);

// Quotes, "file", "->" and "m(" keep values of different types apart in the text. Numbers carry no
// such mark: an integer 1 and a Float 1.0 both print as 1.
std::string ValueText(const GeData& d) {
  constexpr int kDigits = 6;
  switch (d.GetType()) {
    case DA_NIL: return "nil";
    case DA_LONG: return std::to_string(d.GetInt32());
    case DA_LLONG: return std::to_string(d.GetInt64());
    case DA_REAL: return Rounded(d.GetFloat(), kDigits);
    case DA_VECTOR: return VectorText(d.GetVector(), kDigits);
    case DA_MATRIX: {
      const Matrix m = d.GetMatrix();
      return "m(" + VectorText(m.off, kDigits) + ", " + VectorText(m.v1, kDigits) + ", " + VectorText(m.v2, kDigits) +
             ", " + VectorText(m.v3, kDigits) + ")";
    }
    case DA_STRING: return Quoted(d.GetString());
    case DA_FILENAME: return "file\"" + d.GetFilename().GetPath() + "\"";
    case DA_CONTAINER: return ContainerText(*d.GetContainer());
    // Only the name of the target is written; the link is not followed, so objects that link to
    // each other cannot cause endless recursion.
    case DA_ALIASLINK: return "->" + NodeName(d.GetLink());
    case CUSTOMDATATYPE_INEXCLUDE_LIST: {
      const auto* list = static_cast<const InExcludeData*>(d.GetCustomDataType(CUSTOMDATATYPE_INEXCLUDE_LIST));
      if (!list) return "[]";
      std::string s = "[";
      for (Int32 i = 0; i < list->GetObjectCount(); ++i) {
        if (i) s += ", ";
        // Each entry is name:flags, and an entry whose object is not found keeps its place as
        // null:flags.
        s += NodeName(list->ObjectFromIndex(nullptr, i)) + ":" + std::to_string(list->GetFlags(i));
      }
      return s + "]";
    }
    // Only the type id is written, so a change inside such a value does not show in the dump.
    default: return "custom" + std::to_string(d.GetType());
  }
}

// Entries come in index order with no sorting here, so a container holding the same values in
// another order gives another text. Two entries look like {1000=5, 1001="a"}.
std::string ContainerText(const BaseContainer& bc) {
  std::string s = "{";
  for (Int32 i = 0; i < bc.GetCount(); ++i) {
    if (i) s += ", ";
    s += std::to_string(bc.GetIndexId(i)) + "=" + ValueText(*bc.GetIndexData(i));
  }
  return s + "}";
}

const char* ModeText(Int32 mode) {
  switch (mode) {
    case MODE_ON: return "on";
    case MODE_OFF: return "off";
    default: return "undef";
  }
}

void DumpObject(const BaseObject* op, int depth, const cinema_test::TreeDumpOptions& options, std::string& out);

void DumpList(const BaseObject* first, int depth, const cinema_test::TreeDumpOptions& options, std::string& out) {
  // Siblings are walked in a loop and only levels of the hierarchy recurse, so a long row of
  // objects does not deepen the stack.
  for (const BaseObject* op = first; op; op = op->GetNext()) DumpObject(op, depth, options, out);
}

void DumpObject(const BaseObject* op, int depth, const cinema_test::TreeDumpOptions& options, std::string& out) {
  const std::string indent(static_cast<size_t>(depth) * 2, ' ');
  out += indent + std::to_string(op->GetType()) + " " + Quoted(op->GetName());
  out += " pos=" + VectorText(op->GetRelPos(), 4) + " hpb=" + AnglesText(op->GetRelRot());
  out += std::string(" editor=") + ModeText(op->GetEditorMode()) + " render=" + ModeText(op->GetRenderMode());
  std::string bits;
  // Only set bits are listed, and the whole nbits part is left out when neither is set.
  for (Int32 bit : {NBIT_OHIDE, NBIT_EHIDE})
    if (op->GetNBit(bit)) bits += (bits.empty() ? "" : ",") + std::to_string(bit);
  if (!bits.empty()) out += " nbits=" + bits;
  // Keys follow the order of options.keys, and those the container does not hold are skipped, so
  // an absent key differs from one holding nil.
  if (const BaseContainer* bc = op->GetDataInstance()) {
    std::string keys;
    for (Int32 id : options.keys)
      if (const GeData* d = bc->GetData(id))
        keys += (keys.empty() ? "" : ", ") + std::to_string(id) + "=" + ValueText(*d);
    if (!keys.empty()) out += " keys={" + keys + "}";
  }
  out += "\n";
  for (const BaseTag* tag = op->GetFirstTag(); tag; tag = tag->GetNext()) {
    out += indent + "  tag " + std::to_string(tag->GetType()) + " " + Quoted(tag->GetName()) + " ";
    const BaseContainer* bc = tag->GetDataInstance();
    // A tag without a container reads the same as one with an empty container.
    out += bc ? ContainerText(*bc) : "{}";
    if (tag->GetType() == Tpolygonselection) {
      std::string sel;
      // The cast relies on the type check above. The selected indices are listed one by one, as in
      // sel=0,3,4.
      for (Int32 i : static_cast<const SelectionTag*>(tag)->GetBaseSelect()->GetAll())
        sel += (sel.empty() ? "" : ",") + std::to_string(i);
      out += " sel=" + sel;
    }
    out += "\n";
  }
  DumpList(op->GetDown(), depth + 1, options, out);
  if (options.caches && op->GetCache()) {
    out += indent + "  cache:\n";
    // The label already sits one level in, so the cached objects go two levels down. For an object
    // at depth 1 the label starts after four spaces and its cache after six.
    DumpList(op->GetCache(), depth + 2, options, out);
  }
}

}  // namespace
}  // namespace cinema

namespace cinema_test {

std::string Trees::Dump(const cinema::BaseObject* root, const TreeDumpOptions& options) {
  std::string out;
  // Starts with DumpObject, not DumpList, so siblings of the root stay out of the dump. A null
  // root gives an empty string.
  if (root) cinema::DumpObject(root, 0, options, out);
  return out;
}

}  // namespace cinema_test
