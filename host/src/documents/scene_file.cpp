// Scene files: a document saved as JSON and loaded back without losing anything a plugin stores
// (containers with every value type, names, markers, GUIDs, bits, matrices, node data through
// HyperFile at the registered level; polygon points and polygons; tags in order with UVW entries and
// selections; materials in order with their channels and shaders). Links are saved as their target's GUID and resolved once
// every node of the file exists. A scene file is outside input: the loader checks every member's type
// and range and the file's nesting depth, and answers a bad file with a reason, never an exception.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/host_state.h"
#include "core/node_access.h"
#include "common/atomic_file_write.h"
#include "core/node_lookup.h"
#include "files/vfs_paths.h"
#include "host_control.h"

namespace cinema {

namespace {

using nlohmann::json;

constexpr const char* kFormat = "kestrove.scene";
// The loader accepts this version and lower ones and refuses higher ones. Raise it when a change
// would make this loader misread a file.
constexpr int kVersion = 1;
// Deepest nesting of JSON arrays and objects a scene file may have. Each level of the object tree
// takes two (an object and its children list), each nested container three; real scenes stay far
// below, and the limit keeps the recursive readers well inside the stack.
constexpr size_t kMaxSceneNesting = 512;

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes into 24 bits and writes them as four characters, with '=' where the input ran
// out. The single byte 0x4D gives n = 0x4D0000, so the indexes are 19 and 16 and the result is
// "TQ==".
std::string EncodeBase64(const std::vector<unsigned char>& in) {
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4);
  for (size_t i = 0; i < in.size(); i += 3) {
    const UInt32 n = (UInt32(in[i]) << 16) | (i + 1 < in.size() ? UInt32(in[i + 1]) << 8 : 0) |
                     (i + 2 < in.size() ? UInt32(in[i + 2]) : 0);
    out.push_back(kBase64[(n >> 18) & 63]);
    out.push_back(kBase64[(n >> 12) & 63]);
    out.push_back(i + 1 < in.size() ? kBase64[(n >> 6) & 63] : '=');
    out.push_back(i + 2 < in.size() ? kBase64[n & 63] : '=');
  }
  return out;
}

// Collects 6 bits per character and gives out a byte once 8 are there. For "TQ==" the buffer holds
// 1232 with 12 bits, so 1232 >> 4 gives back 0x4D and the last 4 bits are dropped. Reading stops
// at the first '='.
bool DecodeBase64(const std::string& in, std::vector<unsigned char>& out) {
  out.clear();
  UInt32 buffer = 0;
  int bits = 0;
  for (char c : in) {
    if (c == '=') break;
    const char* p = std::strchr(kBase64, c);
    // strchr also finds the terminating zero of the alphabet, so a zero character in the text
    // needs its own test.
    if (!p || c == '\0') return false;
    buffer = (buffer << 6) | static_cast<UInt32>(p - kBase64);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<unsigned char>((buffer >> bits) & 0xFF));
    }
  }
  return true;
}

// Markers are raw bytes and need not be valid UTF-8, which the JSON library requires of strings
// when it dumps them.
std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  // Unsigned, because a byte above 127 in a signed char would give a negative index into digits.
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

bool Unhex(const std::string& text, std::string& out) {
  if (text.size() % 2) return false;
  out.clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    const std::string pair = text.substr(i, 2);
    char* end = nullptr;
    const long v = std::strtol(pair.c_str(), &end, 16);
    // strtol stops at the first character it cannot use, so a pair such as "4g" ends early and is
    // refused. On failure out may hold a part of the result, so callers use it only after true.
    if (end != pair.c_str() + 2) return false;
    out.push_back(static_cast<char>(v));
  }
  return true;
}

// True when the text nests arrays and objects deeper than `limit` (brackets inside strings ignored).
bool NestsDeeperThan(const std::vector<unsigned char>& text, size_t limit) {
  size_t depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = text[i];
    if (inString) {
      // Skips the character after a backslash, so an escaped quote does not end the string and
      // expose the brackets that follow it.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // The depth stops at zero for surplus closing brackets; an unsigned count would otherwise
      // wrap to a huge value and report deep nesting.
      --depth;
    }
  }
  return false;
}

// An integer member that fits Int32; false for any other JSON value.
bool ReadInt32(const json& j, Int32& v) {
  // Tested first because the library counts unsigned values as integers too, and one above the
  // signed range would change when read as signed. 2147483648 is refused here, and 1.0 is refused
  // below since it is a float.
  if (j.is_number_unsigned()) {
    const auto u = j.get<json::number_unsigned_t>();
    if (u > static_cast<json::number_unsigned_t>(INT32_MAX)) return false;
    v = static_cast<Int32>(u);
    return true;
  }
  if (!j.is_number_integer()) return false;
  const auto i = j.get<json::number_integer_t>();
  if (i < INT32_MIN || i > INT32_MAX) return false;
  v = static_cast<Int32>(i);
  return true;
}

// The optional integer member `key` of an object: absent leaves `v` alone, a wrong value fails.
bool ReadOptionalInt32(const json& object, const char* key, Int32& v) {
  const auto it = object.find(key);
  return it == object.end() || ReadInt32(*it, v);
}

// A whole decimal Int64 text ("llong" values), refusing anything else and overflow.
bool ReadInt64Text(const json& j, Int64& v) {
  if (!j.is_string()) return false;
  const std::string& text = j.get_ref<const std::string&>();
  const char* end = text.data() + text.size();
  // from_chars takes no leading space or plus sign and reports overflow. Comparing stop with end
  // refuses trailing text, as in "12a".
  const auto [stop, error] = std::from_chars(text.data(), end, v);
  return !text.empty() && error == std::errc() && stop == end;
}

json Number(Float v) {
  // JSON has no NaN or infinity, and the library would write null for them. They become strings
  // that ReadNumber turns back.
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  return v;
}

bool ReadNumber(const json& j, Float& v) {
  if (j.is_number()) {
    v = j.get<Float>();
    return true;
  }
  if (!j.is_string()) return false;
  const std::string s = j.get<std::string>();
  if (s == "nan") v = std::nan("");
  else if (s == "inf") v = INFINITY;
  else if (s == "-inf") v = -INFINITY;
  else return false;
  return true;
}

json VectorJson(const Vector& v) { return json::array({Number(v.x), Number(v.y), Number(v.z)}); }

bool ReadVector(const json& j, Vector& v) {
  // Stops at the first bad component, so v may be partly changed when this returns false. Callers
  // must drop it then.
  return j.is_array() && j.size() == 3 && ReadNumber(j[0], v.x) && ReadNumber(j[1], v.y) && ReadNumber(j[2], v.z);
}

json MatrixJson(const Matrix& m) {
  return json::array({VectorJson(m.off), VectorJson(m.v1), VectorJson(m.v2), VectorJson(m.v3)});
}

bool ReadMatrix(const json& j, Matrix& m) {
  // The order off, v1, v2, v3 has to match MatrixJson, since the rows have no names in the file.
  return j.is_array() && j.size() == 4 && ReadVector(j[0], m.off) && ReadVector(j[1], m.v1) &&
         ReadVector(j[2], m.v2) && ReadVector(j[3], m.v3);
}

std::string GuidText(UInt64 guid) {
  // Sixteen digits, padded with zeros, and the terminator. The same form is used for the NBits
  // masks.
  char buf[17];
  std::snprintf(buf, sizeof(buf), "%016llx", static_cast<unsigned long long>(guid));
  return buf;
}

bool ReadGuid(const json& j, UInt64& guid) {
  if (!j.is_string()) return false;
  const std::string s = j.get<std::string>();
  char* end = nullptr;
  guid = std::strtoull(s.c_str(), &end, 16);
  // The whole text must be hexadecimal, so an empty string or one with a trailing character fails.
  // guid has been assigned by then, so use it only after true.
  return !s.empty() && end == s.c_str() + s.size();
}

// Each entry is an array of id, kind and value, for example [5008, "long", 640]. A "nil" entry has
// no value, and a "custom" entry has five elements: id, kind, type, level and bytes. ReadContainer
// relies on these lengths.
json ContainerJson(const BaseContainer& bc) {
  json entries = json::array();
  for (Int32 i = 0; i < bc.GetCount(); ++i) {
    const Int32 id = bc.GetIndexId(i);
    const GeData& d = *bc.GetIndexData(i);
    switch (d.GetType()) {
      case DA_NIL: entries.push_back({id, "nil"}); break;
      case DA_LONG: entries.push_back({id, "long", d.GetInt32()}); break;
      case DA_LLONG: entries.push_back({id, "llong", std::to_string(d.GetInt64())}); break;
      case DA_REAL: entries.push_back({id, "real", Number(d.GetFloat())}); break;
      case DA_VECTOR: entries.push_back({id, "vector", VectorJson(d.GetVector())}); break;
      case DA_MATRIX: entries.push_back({id, "matrix", MatrixJson(d.GetMatrix())}); break;
      case DA_STRING: entries.push_back({id, "string", d.GetString().ToUtf8()}); break;
      case DA_FILENAME: entries.push_back({id, "filename", d.GetFilename().GetPath()}); break;
      case DA_CONTAINER: entries.push_back({id, "container", ContainerJson(*d.GetContainer())}); break;
      case DA_ALIASLINK: {
        const BaseList2D* target = d.GetLink();
        entries.push_back({id, "link", target ? json(GuidText(target->GetGUID())) : json(nullptr)});
        break;
      }
      default: {
        // Custom values travel through their class's stream at the registered level.
        const Int32 type = d.GetType();
        CustomDataTypeClass* cls = FindCustomDataTypeClass(type);
        CustomDataType* payload = d.GetCustomDataType(type);
        HyperFile hf;
        const Int32 level = host::RegisteredDiskLevel(type);
        hf.SetFileVersion(level);
        const bool ok = cls && payload && cls->WriteData(payload, &hf);
        // A value that could not be written is saved as null bytes. The entry stays in the file,
        // and the loader gives it the type's default.
        entries.push_back({id, "custom", type, level, ok ? json(EncodeBase64(hf.GetBytes())) : json(nullptr)});
        break;
      }
    }
  }
  return json{{"id", bc.GetId()}, {"entries", entries}};
}

// Clears bc at the start and fills it entry by entry, so a failure leaves it incomplete. Callers
// therefore read into a temporary and copy it only on success.
bool ReadContainer(const json& j, BaseContainer& bc, std::string& error) {
  if (!j.is_object() || !j.contains("entries") || !j["entries"].is_array()) {
    error = "container without entries";
    return false;
  }
  Int32 containerId = 0;
  if (!ReadOptionalInt32(j, "id", containerId)) {
    error = "container id is not an integer";
    return false;
  }
  bc = BaseContainer(containerId);
  for (const json& e : j["entries"]) {
    Int32 id = 0;
    if (!e.is_array() || e.size() < 2 || !ReadInt32(e[0], id) || !e[1].is_string()) {
      error = "malformed container entry";
      return false;
    }
    const std::string kind = e[1].get<std::string>();
    // An entry without its value matches no branch that needs one. It ends in the last else, like
    // an unknown kind, and fails the load.
    const bool hasValue = e.size() >= 3;
    bool ok = true;
    if (kind == "nil") {
      bc.SetData(id, GeData());
    } else if (kind == "long" && hasValue) {
      Int32 v = 0;
      ok = ReadInt32(e[2], v);
      // Stored even when the read failed, which does no harm: the check of ok below then ends the
      // whole read.
      bc.SetInt32(id, v);
    } else if (kind == "llong" && hasValue) {
      Int64 v = 0;
      ok = ReadInt64Text(e[2], v);
      bc.SetInt64(id, v);
    } else if (kind == "real" && hasValue) {
      Float v = 0;
      ok = ReadNumber(e[2], v);
      bc.SetFloat(id, v);
    } else if (kind == "vector" && hasValue) {
      Vector v;
      ok = ReadVector(e[2], v);
      bc.SetVector(id, v);
    } else if (kind == "matrix" && hasValue) {
      Matrix m;
      ok = ReadMatrix(e[2], m);
      bc.SetMatrix(id, m);
    } else if (kind == "string" && hasValue && e[2].is_string()) {
      bc.SetString(id, String(e[2].get<std::string>()));
    } else if (kind == "filename" && hasValue && e[2].is_string()) {
      bc.SetFilename(id, Filename(e[2].get<std::string>()));
    } else if (kind == "container" && hasValue) {
      BaseContainer sub;
      ok = ReadContainer(e[2], sub, error);
      bc.SetContainer(id, sub);
    } else if (kind == "link" && hasValue) {
      UInt64 guid = 0;
      // A null or unreadable GUID gives an empty link and does not fail the load. The lookup needs
      // its target to exist already, which is why containers are read in the second pass.
      bc.SetLink(id, e[2].is_null() || !ReadGuid(e[2], guid) ? nullptr : host::FindNodeByGuid(guid));
    } else if (Int32 type = 0, level = 0; kind == "custom" && e.size() == 5 && ReadInt32(e[2], type) &&
                                            ReadInt32(e[3], level)) {
      GeData value(type, DEFAULTVALUE);
      CustomDataTypeClass* cls = FindCustomDataTypeClass(type);
      CustomDataType* data = value.GetCustomDataType(type);
      // Bytes saved as null, or a type that is not registered here, skip the read and leave value
      // at its default.
      if (e[4].is_string() && cls && data) {
        std::vector<unsigned char> bytes;
        ok = DecodeBase64(e[4].get<std::string>(), bytes);
        HyperFile hf(std::move(bytes));
        hf.SetFileVersion(level);
        // ok is tested first so the class does not get a stream built from badly decoded bytes.
        ok = ok && cls->ReadData(data, &hf, level);
      }
      bc.SetData(id, value);
    } else {
      ok = false;
    }
    if (!ok) {
      // A nested container has already named its own bad entry, and that more exact message is
      // kept.
      if (error.empty()) error = "bad value for container entry " + std::to_string(id);
      return false;
    }
  }
  return true;
}

// Identity, container and node data of any node kind.
json NodeJson(BaseList2D* node) {
  json j;
  j["type"] = node->GetType();
  j["name"] = node->GetName().ToUtf8();
  j["marker"] = Hex(node->GetUniqueMarker());
  j["guid"] = GuidText(node->GetGUID());
  j["bits"] = HostNodeAccess::Bits(node);
  j["nbits"] = GuidText(HostNodeAccess::NBits(node));
  // Written only when it is not zero; ReadIdentity leaves the value alone when the member is
  // absent.
  if (HostNodeAccess::NBitsHigh(node)) j["nbitsHigh"] = GuidText(HostNodeAccess::NBitsHigh(node));
  const BaseContainer* bc = node->GetDataInstance();
  j["data"] = ContainerJson(bc ? *bc : BaseContainer());
  if (NodeData* nd = node->GetNodeData()) {
    HyperFile hf;
    const Int32 level = host::RegisteredDiskLevel(node->GetType());
    hf.SetFileVersion(level);
    // Left out when Write fails, so after loading the node data keeps what its initialisation gave
    // it.
    if (nd->Write(node, &hf)) j["nodeData"] = {{"level", level}, {"bytes", EncodeBase64(hf.GetBytes())}};
  }
  return j;
}

json TagJson(BaseTag* tag) {
  json j = NodeJson(tag);
  if (tag->GetType() == Tuvw) {
    const auto* uvw = static_cast<const UVWTag*>(tag);
    json entries = json::array();
    for (Int32 i = 0; i < uvw->GetDataCount(); ++i) {
      const UVWStruct e = uvw->GetSlow(i);
      entries.push_back(json::array({VectorJson(e.a), VectorJson(e.b), VectorJson(e.c), VectorJson(e.d)}));
    }
    j["uvw"] = entries;
  } else if (tag->GetType() == Tpolygonselection) {
    j["selected"] = static_cast<const SelectionTag*>(tag)->GetBaseSelect()->GetAll();
  }
  return j;
}

// Each channel is saved as a pair of number and state, for example [3, true]. Shaders are written
// in list order, and CreateMaterials inserts them one after another to restore that order.
json MaterialJson(BaseMaterial* mat) {
  json j = NodeJson(mat);
  if (mat->GetType() == Mmaterial) {
    json channels = json::array();
    for (const auto& [ch, on] : static_cast<Material*>(mat)->Channels()) channels.push_back({ch, on});
    j["channels"] = channels;
  }
  json shaders = json::array();
  for (BaseShader* sh = mat->GetFirstShader(); sh; sh = sh->GetNext()) shaders.push_back(NodeJson(sh));
  j["shaders"] = shaders;
  return j;
}

// Recurses through the children, so the JSON has the same shape as the object tree. Tags and
// children are written in sibling order, on which the loader depends since no positions are
// stored.
json ObjectJson(BaseObject* op) {
  json j = NodeJson(op);
  j["ml"] = MatrixJson(op->GetMl());
  // An undefined mode is left out, and the loader sets a mode only when the member is there.
  if (op->GetEditorMode() != MODE_UNDEF) j["editorMode"] = op->GetEditorMode();
  if (op->GetRenderMode() != MODE_UNDEF) j["renderMode"] = op->GetRenderMode();
  if (op->GetType() == 5100) {
    const auto* poly = static_cast<const PolygonObject*>(op);
    json points = json::array(), polygons = json::array();
    for (Int32 i = 0; i < poly->GetPointCount(); ++i) points.push_back(VectorJson(poly->GetPointR()[i]));
    for (Int32 i = 0; i < poly->GetPolygonCount(); ++i) {
      const CPolygon& p = poly->GetPolygonR()[i];
      polygons.push_back(json::array({p.a, p.b, p.c, p.d}));
    }
    j["points"] = points;
    j["polygons"] = polygons;
  }
  json tags = json::array();
  for (BaseTag* tag = op->GetFirstTag(); tag; tag = tag->GetNext()) tags.push_back(TagJson(tag));
  j["tags"] = tags;
  json children = json::array();
  for (BaseObject* child = op->GetDown(); child; child = child->GetNext()) children.push_back(ObjectJson(child));
  j["children"] = children;
  return j;
}

// First pass: every object with its identity and tree place; containers and node data follow once
// all nodes exist, so links between them resolve.
struct Pending {
  // Not owned here: each node is already in the document, which frees it if loading fails.
  BaseList2D* op;
  // Points into the parsed scene, so that must stay alive and unchanged until the last FillObject
  // call.
  const json* j;
  // Only real objects get the document message at the end of loading; tags, materials, hooks and
  // render data do not.
  bool isObject = true;
};

// Identity fields shared by every node kind.
void ReadIdentity(BaseList2D* node, const json& j) {
  std::string marker;
  UInt64 guid = 0, nbits = 0;
  if (j.contains("marker") && j["marker"].is_string() && Unhex(j["marker"].get<std::string>(), marker))
    node->SetUniqueMarker(marker);
  if (j.contains("guid") && ReadGuid(j["guid"], guid)) node->SetGUID(guid);
  if (j.contains("nbits") && ReadGuid(j["nbits"], nbits)) HostNodeAccess::SetNBits(node, nbits);
  if (j.contains("nbitsHigh") && ReadGuid(j["nbitsHigh"], nbits)) HostNodeAccess::SetNBitsHigh(node, nbits);
  if (Int32 bits = 0; j.contains("bits") && ReadInt32(j["bits"], bits)) HostNodeAccess::SetBits(node, bits);
  if (j.contains("name") && j["name"].is_string()) node->SetName(String(j["name"].get<std::string>()));
}

bool ReadTypeOf(const json& j, Int32& type) {
  return j.is_object() && j.contains("type") && ReadInt32(j["type"], type);
}

// Tags of an object, in order, with their UVW entries or selections.
bool CreateTags(const json& list, BaseObject* op, std::vector<Pending>& pending, std::string& error) {
  if (!list.is_array()) {
    error = "tags is not a list";
    return false;
  }
  BaseTag* last = nullptr;
  for (const json& j : list) {
    Int32 type = 0;
    if (!ReadTypeOf(j, type)) {
      error = "tag without a type";
      return false;
    }
    BaseTag* tag = nullptr;
    if (type == Tuvw) {
      const json* entries = j.contains("uvw") && j["uvw"].is_array() ? &j["uvw"] : nullptr;
      // The tag is made with one slot for each saved entry, so the index in the loop below stays
      // within both the tag and the list.
      UVWTag* uvw = UVWTag::Alloc(entries ? static_cast<Int32>(entries->size()) : 0);
      for (Int32 i = 0; uvw && entries && i < uvw->GetDataCount(); ++i) {
        const json& e = (*entries)[i];
        Vector c[4];
        if (!e.is_array() || e.size() != 4 || !ReadVector(e[0], c[0]) || !ReadVector(e[1], c[1]) ||
            !ReadVector(e[2], c[2]) || !ReadVector(e[3], c[3])) {
          // The tag is not on the object yet, so freeing the document would not free it. Free
          // takes a reference to a BaseTag pointer, hence the extra variable.
          BaseTag* doomed = uvw;
          BaseTag::Free(doomed);
          error = "malformed UVW entry";
          return false;
        }
        uvw->SetSlow(i, c[0], c[1], c[2], c[3]);
      }
      tag = uvw;
    } else {
      tag = BaseTag::Alloc(type);
    }
    if (!tag) {
      error = "unknown tag type " + std::to_string(type);
      return false;
    }
    if (type == Tpolygonselection && j.contains("selected") && j["selected"].is_array())
      for (const json& i : j["selected"])
        if (Int32 index = 0; ReadInt32(i, index)) static_cast<SelectionTag*>(tag)->GetBaseSelect()->Select(index);
    // From here on the object owns the tag, so a later failure needs no cleanup of its own.
    // Inserting after the last tag keeps the file's order.
    op->InsertTag(tag, last);
    last = tag;
    ReadIdentity(tag, j);
    pending.push_back({tag, &j, false});
  }
  return true;
}

// Materials in list order, each with its shaders.
bool CreateMaterials(const json& list, BaseDocument* doc, std::vector<Pending>& pending, std::string& error) {
  if (!list.is_array()) {
    error = "materials is not a list";
    return false;
  }
  BaseMaterial* last = nullptr;
  for (const json& j : list) {
    Int32 type = 0;
    if (!ReadTypeOf(j, type)) {
      error = "material without a type";
      return false;
    }
    BaseMaterial* mat = BaseMaterial::Alloc(type);
    if (!mat) {
      error = "unknown material type " + std::to_string(type);
      return false;
    }
    // Inserted at once so the document owns the material if one of its shaders fails below.
    doc->InsertMaterial(mat, last);
    last = mat;
    ReadIdentity(mat, j);
    if (type == Mmaterial && j.contains("channels") && j["channels"].is_array())
      for (const json& c : j["channels"])
        if (Int32 channel = 0; c.is_array() && c.size() == 2 && ReadInt32(c[0], channel) && c[1].is_boolean())
          static_cast<Material*>(mat)->SetChannelState(channel, c[1].get<bool>());
    // The material is queued before its shaders, so its own container and node data are filled
    // first.
    pending.push_back({mat, &j, false});
    if (!j.contains("shaders")) continue;
    if (!j["shaders"].is_array()) {
      error = "shaders is not a list";
      return false;
    }
    BaseShader* lastShader = nullptr;
    for (const json& sj : j["shaders"]) {
      Int32 stype = 0;
      BaseShader* sh = ReadTypeOf(sj, stype) ? BaseShader::Alloc(stype) : nullptr;
      if (!sh) {
        error = "unknown shader type " + std::to_string(stype);
        return false;
      }
      mat->InsertShader(sh, lastShader);
      lastShader = sh;
      ReadIdentity(sh, sj);
      pending.push_back({sh, &sj, false});
    }
  }
  return true;
}

// Builds the tree depth first, with a recursion that the nesting check bounds: an object at tree
// level n opens at JSON depth 2n + 1, so with a limit of 512 there are at most 255 levels. On
// false the nodes made so far stay in the document for the caller to free.
bool CreateObjects(const json& list, BaseDocument* doc, BaseObject* parent, std::vector<Pending>& pending,
                   std::string& error) {
  if (!list.is_array()) {
    error = "objects is not a list";
    return false;
  }
  BaseObject* last = nullptr;
  for (const json& j : list) {
    Int32 type = 0;
    if (!ReadTypeOf(j, type)) {
      error = "object without a type";
      return false;
    }
    BaseObject* op = BaseObject::Alloc(type);
    if (!op) {
      error = "unknown object type " + std::to_string(type);
      return false;
    }
    // Only the first of a list is inserted by its parent, null meaning the top level. The others
    // follow their sibling, which keeps the saved order.
    if (last) op->InsertAfter(last);
    else doc->InsertObject(op, parent, nullptr);
    last = op;
    ReadIdentity(op, j);
    // A missing matrix leaves the object's own one, but a malformed matrix fails the load.
    if (j.contains("ml")) {
      Matrix ml;
      if (!ReadMatrix(j["ml"], ml)) {
        error = "malformed object matrix";
        return false;
      }
      op->SetMl(ml);
    }
    if (j.contains("editorMode") && j["editorMode"].is_number_integer())
      op->SetEditorMode(j["editorMode"].get<Int32>());
    if (j.contains("renderMode") && j["renderMode"].is_number_integer())
      op->SetRenderMode(j["renderMode"].get<Int32>());
    if (op->GetType() == 5100 && j.contains("points") && j.contains("polygons")) {
      const json& pts = j["points"];
      const json& polys = j["polygons"];
      auto* poly = static_cast<PolygonObject*>(op);
      // Sizes the arrays before the loops below write into them through the raw pointers.
      if (!pts.is_array() || !polys.is_array() ||
          !poly->ResizeObject(static_cast<Int32>(pts.size()), static_cast<Int32>(polys.size()))) {
        error = "malformed polygon object";
        return false;
      }
      for (size_t i = 0; i < pts.size(); ++i)
        if (!ReadVector(pts[i], poly->GetPointW()[i])) {
          error = "malformed point";
          return false;
        }
      for (size_t i = 0; i < polys.size(); ++i) {
        const json& p = polys[i];
        Int32 a = 0, b = 0, c = 0, d = 0;
        if (!p.is_array() || p.size() != 4 || !ReadInt32(p[0], a) || !ReadInt32(p[1], b) || !ReadInt32(p[2], c) ||
            !ReadInt32(p[3], d)) {
          error = "malformed polygon";
          return false;
        }
        poly->GetPolygonW()[i] = CPolygon(a, b, c, d);
      }
    }
    // Queued before its tags and children, so the second pass fills a parent before what belongs
    // to it.
    pending.push_back({op, &j, true});
    if (j.contains("tags") && !CreateTags(j["tags"], op, pending, error)) return false;
    if (j.contains("children") && !CreateObjects(j["children"], doc, op, pending, error)) return false;
  }
  return true;
}

// Scene hooks: the document's instance of each saved hook takes the saved identity, container and
// node data; a hook whose plugin is not registered now is skipped.
bool CreateSceneHooks(const json& list, BaseDocument* doc, std::vector<Pending>& pending, std::string& error) {
  if (!list.is_array()) {
    error = "malformed scene hooks";
    return false;
  }
  for (const json& j : list) {
    Int32 type = 0;
    if (!ReadTypeOf(j, type)) {
      error = "scene hook without a type";
      return false;
    }
    BaseSceneHook* hook = doc->FindSceneHook(type);
    // The document makes its own hooks, so nothing is allocated here; the saved state goes into
    // the existing instance.
    if (!hook) continue;
    ReadIdentity(hook, j);
    pending.push_back({hook, &j, false});
  }
  return true;
}

// Render data in list order, each with its video posts; they replace the document's default render
// data. A file without the list keeps the defaults. Entries a render data's container lacks take
// their default after the fill (CompleteRenderData). A video post whose plugin is not registered
// now is skipped.
bool CreateRenderData(const json& list, BaseDocument* doc, std::vector<Pending>& pending,
                      std::vector<RenderData*>& made, std::string& error) {
  if (!list.is_array()) {
    error = "renderData is not a list";
    return false;
  }
  // Also clears the active render data, so the first one inserted below becomes active unless the
  // file marks another. An empty list leaves the document without render data.
  HostNodeAccess::DropRenderData(doc);
  RenderData* last = nullptr;
  RenderData* active = nullptr;
  for (const json& j : list) {
    if (!j.is_object()) {
      error = "malformed render data";
      return false;
    }
    RenderData* rd = RenderData::Alloc();
    if (!rd) {
      error = "out of memory";
      return false;
    }
    doc->InsertRenderData(rd, nullptr, last);
    last = rd;
    made.push_back(rd);
    ReadIdentity(rd, j);
    pending.push_back({rd, &j, false});
    // If several entries are marked active, the last one wins.
    if (j.contains("active") && j["active"].is_boolean() && j["active"].get<bool>()) active = rd;
    if (!j.contains("videoPosts")) continue;
    if (!j["videoPosts"].is_array()) {
      error = "videoPosts is not a list";
      return false;
    }
    BaseVideoPost* lastPost = nullptr;
    for (const json& vj : j["videoPosts"]) {
      Int32 type = 0;
      if (!ReadTypeOf(vj, type)) {
        error = "video post without a type";
        return false;
      }
      BaseVideoPost* vp = BaseVideoPost::Alloc(type);
      // Unlike an unknown object or tag type, this does not fail the load. lastPost stays as it
      // was, so the posts around the gap keep their order.
      if (!vp) continue;
      rd->InsertVideoPost(vp, lastPost);
      lastPost = vp;
      ReadIdentity(vp, vj);
      pending.push_back({vp, &vj, false});
    }
  }
  if (active) doc->SetActiveRenderData(active);
  return true;
}

// Appends each entry of `defaults` that `bc` lacks, so the file's entries keep their order.
void AddMissingEntries(BaseContainer& bc, const BaseContainer& defaults) {
  for (Int32 i = 0; i < defaults.GetCount(); ++i)
    if (!bc.GetData(defaults.GetIndexId(i))) bc.SetData(defaults.GetIndexId(i), *defaults.GetIndexData(i));
}

void CompleteRenderData(RenderData* rd) {
  BaseContainer* bc = rd->GetDataInstance();
  if (!bc) return;
  BaseContainer defaults;
  // Filled apart from the real container because FillDefaults overwrites, and doing it in place
  // would lose the values from the file.
  RenderData::FillDefaults(defaults);
  AddMissingEntries(*bc, defaults);
}

// The file's container and node data go into a node that its Init has already given its defaults;
// an entry the file lacks keeps the default, as when the user makes the node.
bool FillObject(const Pending& p, std::string& error) {
  const json& j = *p.j;
  if (j.contains("data")) {
    // Read into a local container first, so a bad entry leaves the node's own container untouched.
    BaseContainer bc;
    if (!ReadContainer(j["data"], bc, error)) return false;
    if (BaseContainer* target = p.op->GetDataInstance()) {
      // Saved before the assignment below replaces the whole container; these entries are then
      // used to fill the gaps.
      const BaseContainer initDefaults = *target;
      *target = bc;
      AddMissingEntries(*target, initDefaults);
    }
  }
  if (NodeData* nd = p.op->GetNodeData(); nd && j.contains("nodeData")) {
    const json& n = j["nodeData"];
    std::vector<unsigned char> bytes;
    if (!n.is_object() || !n.contains("bytes") || !n["bytes"].is_string() || !DecodeBase64(n["bytes"].get<std::string>(), bytes)) {
      error = "malformed node data";
      return false;
    }
    // Stays 0 when the file gives no level, and 0 is then passed to Read.
    Int32 level = 0;
    if (!ReadOptionalInt32(n, "level", level)) {
      error = "node data level is not an integer";
      return false;
    }
    HyperFile hf(std::move(bytes));
    hf.SetFileVersion(level);
    // Runs after the container is filled, so a plugin's Read sees the loaded parameters. It must
    // accept the level the data was written with, which may differ from the one registered now.
    if (!nd->Read(p.op, &hf, level)) {
      error = "node data of type " + std::to_string(p.op->GetType()) + " could not be read";
      return false;
    }
  }
  return true;
}

// Writes a scene file's text to `name`. A RAM-disk file (or a memory file) is replaced at once under
// the disk's lock. An OS file goes through the project's atomic writer, the one that saves presets
// and PDFs: a temporary file beside the target renamed over it, a symbolic link written through, the
// replaced file's permissions kept, leftovers of killed writers in that folder removed, and a target
// that is not a regular file (a folder, a FIFO, a device such as /dev/full) refused before anything
// is written. False with a phrase in `why`.
bool WriteSceneFile(const Filename& name, const std::string& text, std::string& why) {
  std::string disk, file;
  if (host::SplitRamPath(name.GetPath(), disk, file)) {
    if (WriteFileBytes(name, text.data(), text.size())) return true;
    why = "the file could not be written";
    return false;
  }
  // The writer fills its temporary file through the virtual layer, so the fault site "File.Write"
  // still fails a save.
  const auto fill = [&text](const std::filesystem::path& temporary) {
    return WriteFileBytes(Filename(temporary.string()), text.data(), text.size());
  };
  return vellum_core::WriteFileAtomically(name.GetPath(), fill, &why);
}

}  // namespace

// Builds the whole scene as one JSON text in memory before the target is touched. The document
// takes the new name and path only after the write has succeeded, so a refused save leaves it with
// its old ones.
Bool SaveDocument(BaseDocument* doc, const Filename& name, Int32 flags) {
  if (!doc || name.IsEmpty()) return false;
  json root;
  root["format"] = kFormat;
  root["version"] = kVersion;
  root["name"] = doc->GetName().ToUtf8();
  root["marker"] = Hex(doc->GetUniqueMarker());
  root["guid"] = GuidText(doc->GetGUID());
  const BaseContainer* bc = doc->GetDataInstance();
  root["data"] = ContainerJson(bc ? *bc : BaseContainer());
  json objects = json::array();
  for (BaseObject* op = doc->GetFirstObject(); op; op = op->GetNext()) objects.push_back(ObjectJson(op));
  root["objects"] = objects;
  json materials = json::array();
  for (BaseMaterial* mat = doc->GetFirstMaterial(); mat; mat = mat->GetNext()) materials.push_back(MaterialJson(mat));
  root["materials"] = materials;
  json hooks = json::array();
  // Without a hook root the list is still written, but empty.
  if (GeListNode* hookRoot = HostNodeAccess::SceneHookRoot(doc, false))
    for (GeListNode* n = hookRoot->GetDown(); n; n = n->GetNext()) hooks.push_back(NodeJson(static_cast<BaseList2D*>(n)));
  root["sceneHooks"] = hooks;
  json renderData = json::array();
  for (RenderData* rd = doc->GetFirstRenderData(); rd; rd = rd->GetNext()) {
    json j = NodeJson(rd);
    // Only the active one has this member; the others have none, and the loader reads that as not
    // active.
    if (rd == doc->GetActiveRenderData()) j["active"] = true;
    json posts = json::array();
    for (BaseVideoPost* vp = rd->GetFirstVideoPost(); vp; vp = vp->GetNext()) posts.push_back(NodeJson(vp));
    j["videoPosts"] = posts;
    renderData.push_back(j);
  }
  root["renderData"] = renderData;
  const std::string text = root.dump(2);
  std::string why;
  if (!WriteSceneFile(name, text, why)) {
    host::LogEvent("sceneSaveRefused", name.GetPath() + ": " + why);
    return false;
  }
  doc->SetDocumentName(name.GetFile());
  doc->SetDocumentPath(name.GetDirectory());
  return true;
}

namespace {

// The loader proper; LoadDocument adds the guard against exceptions.
BaseDocument* ReadDocument(const Filename& name, std::string& why) {
  std::error_code ec;
  // The error code form does not throw. If the path cannot be examined, the result is false and
  // ReadFileBytes below reports the problem.
  if (std::filesystem::is_directory(name.GetPath(), ec)) {
    why = name.GetPath() + " is a folder, not a scene file";
    return nullptr;
  }
  std::vector<unsigned char> bytes;
  std::string unread;
  if (!ReadFileBytes(name, bytes, kWholeFileMaxBytes, &unread)) {
    why = "cannot read " + name.GetPath() + ": " + unread;
    return nullptr;
  }
  // Must come before the parse and the readers after it, which recurse as deep as the text nests.
  if (NestsDeeperThan(bytes, kMaxSceneNesting)) {
    why = "the scene nests deeper than " + std::to_string(kMaxSceneNesting) + " levels";
    return nullptr;
  }
  // The last argument turns exceptions off: bad syntax gives a discarded value, which is not an
  // object and so fails the next test.
  const json root = json::parse(bytes.begin(), bytes.end(), nullptr, false);
  bytes = {};
  if (!root.is_object() || !root.contains("format") || !root["format"].is_string() ||
      root["format"].get_ref<const std::string&>() != kFormat) {
    why = "not a scene file";
    return nullptr;
  }
  Int32 version = 0;
  if (!root.contains("version") || !ReadInt32(root["version"], version) || version > kVersion) {
    why = "unsupported scene file version";
    return nullptr;
  }
  // Freed with everything loaded so far on any failure, an exception included.
  struct Guard {
    BaseDocument* doc = BaseDocument::Alloc();
    ~Guard() {
      if (doc) BaseDocument::Free(doc);
    }
  } guard;
  BaseDocument* doc = guard.doc;
  if (!doc) {
    why = "out of memory";
    return nullptr;
  }
  std::vector<Pending> pending;
  bool ok = true;
  if (root.contains("name") && root["name"].is_string()) doc->SetName(String(root["name"].get<std::string>()));
  std::string marker;
  UInt64 guid = 0;
  if (root.contains("marker") && root["marker"].is_string() && Unhex(root["marker"].get<std::string>(), marker))
    doc->SetUniqueMarker(marker);
  if (root.contains("guid") && ReadGuid(root["guid"], guid)) doc->SetGUID(guid);
  if (root.contains("materials")) ok = CreateMaterials(root["materials"], doc, pending, why);
  if (ok && root.contains("objects")) ok = CreateObjects(root["objects"], doc, nullptr, pending, why);
  if (ok && root.contains("sceneHooks")) ok = CreateSceneHooks(root["sceneHooks"], doc, pending, why);
  std::vector<RenderData*> renderData;
  if (ok && root.contains("renderData")) ok = CreateRenderData(root["renderData"], doc, pending, renderData, why);
  // Built only after all nodes exist and have their saved GUIDs. If two share a GUID, the later
  // one in pending takes the place, so links to that GUID lead to it.
  std::map<UInt64, BaseList2D*> loaded;
  loaded[doc->GetGUID()] = doc;
  for (const Pending& p : pending) loaded[p.op->GetGUID()] = p.op;
  // Declared after the map, so it is destroyed first and does not outlast the map whose address it
  // holds.
  host::GuidScope scope(&loaded);
  if (ok && root.contains("data")) {
    BaseContainer bc;
    ok = ReadContainer(root["data"], bc, why);
    // Replaces the document's container as a whole. Unlike FillObject, it does not add back
    // defaults that the file lacks.
    if (ok && doc->GetDataInstance()) *doc->GetDataInstance() = bc;
  }
  for (size_t i = 0; ok && i < pending.size(); ++i) ok = FillObject(pending[i], why);
  if (!ok) return nullptr;
  for (RenderData* rd : renderData) {
    // Done before the size check, so a file without a width or height is tested with the defaults
    // of 640 x 360 and not with 0.
    CompleteRenderData(rd);
    const BaseContainer* bc = rd->GetDataInstance();
    const Int32 width = bc ? bc->GetInt32(5008) : 0, height = bc ? bc->GetInt32(5009) : 0;
    if (bc && !RenderSizeAllowed(width, height)) {
      why = cinema_test::RenderSettings::SizeProblem(width, height);
      return nullptr;
    }
  }
  // Hands the document to the caller. All returns that report a failure are above this line, where
  // the guard still frees it.
  guard.doc = nullptr;
  DocumentInfoData info;
  info.type = MSG_DOCUMENTINFO_TYPE_LOAD;
  info.doc = doc;
  // Sent only when each node is filled, so a plugin that reacts to the message can follow links to
  // other loaded nodes. Parents come before their children.
  for (const Pending& p : pending)
    if (p.isObject) p.op->Message(MSG_DOCUMENTINFO, &info);
  return doc;
}

}  // namespace

BaseDocument* LoadDocument(const Filename& name, Int32 flags, void* thread, String* error) {
  std::string why;
  BaseDocument* doc = nullptr;
  // Must enclose the whole read, or the values taken from the file would be recorded as render
  // settings writes.
  host::HostWriteScope hostWrites;  // loading writes are the host's own
  try {
    doc = ReadDocument(name, why);
  } catch (const std::bad_alloc&) {
    // This handler stands before the general one because bad_alloc is itself a std::exception and
    // would be reported there as a malformed file.
    why = "out of memory";
  } catch (const std::exception& e) {
    // Every member is checked before use; this only keeps an overlooked case from ending the host.
    why = std::string("malformed scene file (") + e.what() + ")";
  }
  // Written only on failure, so after a successful load the caller's string is unchanged. The
  // general text covers a failure that left no reason.
  if (!doc && error) *error = String(why.empty() ? "cannot read the scene" : why);
  if (doc) {
    // Name and path come from the file that was opened and not from its contents, so a moved or
    // renamed scene reports where it is now.
    doc->SetDocumentName(name.GetFile());
    doc->SetDocumentPath(name.GetDirectory());
  }
  return doc;
}

}  // namespace cinema
