// Plugin materials: names, markers, creation and repair of casing, catalogue and lens-on materials,
// and the texture-tag and display-colour helpers.
#include "objects/plugin_materials.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "catalogue/catalogue_handle.h"
#include "core/projector_prefs.h"
#include "projector/pass_snapshot.h"
#include "shader/projectortexture_shader.h"

namespace cinema {

namespace {

// Finds or creates marked materials by name, and gives them shaders, colours and tags. A name is
// built from sizes and tint, so an equal name means a material can be shared, while the marker
// keeps a user's material of the same name from being taken. Lookups on the main thread use an
// index of links; on other threads they use a mutex-guarded index inside a lookup scope, or walk
// the list. Creation and repair happen on the main thread only, so other threads get an existing
// material or null. The lens-on material is different: it is a private copy bound to one
// projector.
constexpr Int32 kHiddenInManagersBit = 63;

Vector Multiply(const Vector& a, const Vector& b) { return Vector(a.x * b.x, a.y * b.y, a.z * b.z); }

Float Clamp(Float v, Float lo, Float hi) { return std::min(std::max(v, lo), hi); }

// Plugin materials by name for one document, so that every projector's execution pass can find its
// materials without walking the document's material list (and copying every name) per lookup. An
// entry answers while its material lives in that document under that name with the marker; a name
// not indexed, or an entry that no longer answers, refills the index from one walk of the list, the
// first marked material of each name winning as in the walk. Main thread only.
struct LinkFree {
  void operator()(BaseLink* link) const { BaseLink::Free(link); }
};
struct PluginMaterialIndex {
  UInt64 documentSerial = 0;
  std::unordered_map<std::string, std::unique_ptr<BaseLink, LinkFree>> byName;
};

// Returns a single index that holds one document at a time; looking up in another document
// replaces its contents. It has no lock, so its fields may be touched on the main thread only.
PluginMaterialIndex& MainThreadIndex() {
  static PluginMaterialIndex index;
  return index;
}

// Walks the list from the head, so the first marked match wins. The index lookups must give the
// same answer as this walk.
BaseMaterial* ScanPluginMaterial(BaseDocument* doc, const String& name) {
  for (BaseMaterial* mat = doc->GetFirstMaterial(); mat; mat = mat->GetNext())
    if (mat->GetName() == name && GetPluginMaterialKind(mat) > 0) return mat;
  return nullptr;
}

// Points the index entry of `name` at `mat`; a failed link allocation only leaves the name unindexed.
void IndexPluginMaterial(PluginMaterialIndex& index, const std::string& name, BaseMaterial* mat) {
  std::unique_ptr<BaseLink, LinkFree> link(BaseLink::Alloc());
  if (!link) return;
  link->SetLink(mat);
  index.byName[name] = std::move(link);
}

void RefillPluginMaterialIndex(PluginMaterialIndex& index, BaseDocument* doc) {
  index.documentSerial = doc->GetSerial();
  index.byName.clear();
  for (BaseMaterial* mat = doc->GetFirstMaterial(); mat; mat = mat->GetNext()) {
    if (GetPluginMaterialKind(mat) <= 0) continue;
    const std::string name = mat->GetName().ToUtf8();
    // A name already present is skipped, which keeps the material nearest the head.
    if (!index.byName.count(name)) IndexPluginMaterial(index, name, mat);
  }
}

BaseMaterial* IndexedPluginMaterial(const PluginMaterialIndex& index, BaseDocument* doc, const std::string& key,
                                    const String& name) {
  // Null from here means that the index cannot answer, not that the material is absent, so the
  // caller refills and asks once more. The link, name and marker are checked again because a
  // material may have been deleted, renamed or unmarked since it was indexed.
  if (index.documentSerial != doc->GetSerial()) return nullptr;
  const auto found = index.byName.find(key);
  if (found == index.byName.end()) return nullptr;
  auto* mat = static_cast<BaseMaterial*>(found->second->GetLink(doc));
  if (!mat || mat->GetName() != name || GetPluginMaterialKind(mat) <= 0) return nullptr;
  return mat;
}

// A marked material just inserted at the head of the list is the first of its name.
void IndexHeadMaterial(BaseDocument* doc, BaseMaterial* mat) {
  PluginMaterialIndex& index = MainThreadIndex();
  // Another thread, or an index filled from a different document, leaves the entry alone; a later
  // main-thread lookup then finds the material by refilling.
  if (GeIsMainThread() && index.documentSerial == doc->GetSerial()) IndexPluginMaterial(index, mat->GetName().ToUtf8(), mat);
}

// The sizes part of a casing name keeps at most this many bytes, as the names always had.
constexpr size_t kCasingNameLimit = 111;

// printf's "%.1f" of the value, in the C locale whatever the process's numeric locale: the name
// finds its material again in a scene saved under another locale.
std::string OneDecimal(Float value) {
  char buffer[400];  // the largest double in fixed notation with one decimal takes 311 bytes
  const std::to_chars_result made = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
  // Rounds to one decimal, so 80 gives "80.0" and 12.34 gives "12.3". A failed conversion gives an
  // empty string.
  return made.ec == std::errc() ? std::string(buffer, made.ptr) : std::string();
}

// Marks, hides and inserts a new plugin material at the head of the document's list.
void InsertPluginMaterial(BaseDocument* doc, BaseMaterial* mat, PluginMaterialKind kind) {
  mat->Message(MSG_UPDATE);
  // The marker goes in before the material is inserted and indexed, since lookups ignore a
  // material whose marker is not above 0.
  mat->GetDataInstance()->SetInt32(kPluginMaterialMarkerId, static_cast<Int32>(kind));
  mat->ChangeNBit(kHiddenInManagersBit, true);
  doc->InsertMaterial(mat);
  IndexHeadMaterial(doc, mat);
}

// Off the main thread (the projectors' body builds, on evaluation threads), inside a lookup scope:
// one document's materials by name, with what the list looked like when it was read: its head, its
// length and a hash over each material's address and data change count from the head on.
struct MaterialNameIndex {
  UInt64 documentSerial = 0;
  const BaseMaterial* head = nullptr;
  size_t count = 0;
  UInt64 hash = 0;
  std::unordered_map<std::u32string, std::vector<BaseMaterial*>> byName;
  UInt64 lastUse = 0;
};

constexpr UInt64 kHashSeed = 0xcbf29ce484222325ULL;
// Folds one material into the running hash. Each step multiplies the earlier value, so the order
// of the list counts as well as its contents, and the data change count makes an edited material
// show up. Unsigned overflow wraps and is part of the mixing.
UInt64 MixMaterial(UInt64 h, const BaseMaterial* mat) {
  h = (h ^ reinterpret_cast<uintptr_t>(mat)) * 0x100000001b3ULL;
  return (h ^ mat->GetDirty(DIRTYFLAGS_DATA)) * 0x100000001b3ULL + 0x9e3779b97f4a7c15ULL;
}

void AddToIndex(MaterialNameIndex& index, BaseMaterial* mat) {
  std::vector<BaseMaterial*>& named = index.byName[mat->GetName().Chars()];
  // The same pointer is stored once per name, while different materials sharing a name are all
  // kept for Find to judge.
  if (std::find(named.begin(), named.end(), mat) == named.end()) named.push_back(mat);
}

// Brings the index in line with the document's list. When the list read from the old head on is
// unchanged, only the materials in front of it (inserted since) are read; otherwise every one.
void Refresh(MaterialNameIndex& index, BaseDocument* doc) {
  // Two hashes are taken in one walk: full from the present head, and rest from the remembered
  // head on. Since rest starts from the same seed, it equals the stored hash when the old part of
  // the list is unchanged.
  UInt64 full = kHashSeed, rest = kHashSeed;
  size_t count = 0;
  bool reachedOldHead = false;
  std::vector<BaseMaterial*> added;
  for (BaseMaterial* mat = doc->GetFirstMaterial(); mat; mat = mat->GetNext()) {
    if (mat == index.head && index.head) reachedOldHead = true;
    if (reachedOldHead) {
      rest = MixMaterial(rest, mat);
    } else {
      added.push_back(mat);
    }
    full = MixMaterial(full, mat);
    ++count;
  }
  const BaseMaterial* head = doc->GetFirstMaterial();
  if (head == index.head && count == index.count && full == index.hash) return;
  // With A, B, C indexed and X, Y inserted in front, added holds X and Y, rest matches the old
  // hash and the count is 5 = 3 + 2, so just two names are read. A fresh index has no head and
  // fails this test, which forces the full read.
  const bool onlyAdded = index.head && reachedOldHead && rest == index.hash && count == index.count + added.size();
  if (!onlyAdded) {
    index.byName.clear();
    added.clear();
    for (BaseMaterial* mat = doc->GetFirstMaterial(); mat; mat = mat->GetNext()) added.push_back(mat);
  }
  // New materials are appended behind older ones of the same name, so the order within a name is
  // not the list's order.
  for (BaseMaterial* mat : added) AddToIndex(index, mat);
  index.head = head;
  index.count = count;
  index.hash = full;
}

// The scoped indexes of the few documents looked up last (the active one and its render copies),
// shared by the evaluation threads under one mutex.
class ScopedMaterialIndexes {
 public:
  // Refreshes the document's index (made when absent) at the opening of a scope.
  void Open(BaseDocument* doc) {
    std::lock_guard lock(mutex_);
    Refresh(Slot(doc), doc);
  }

  // The answer of the index, or null when the list must be read.
  BaseMaterial* Find(BaseDocument* doc, const String& name) {
    std::lock_guard lock(mutex_);
    MaterialNameIndex& index = Slot(doc);
    // Comparing heads is a cheap test for materials inserted at the front since the last refresh;
    // the comparison of the whole list runs inside Refresh.
    if (doc->GetFirstMaterial() != index.head) Refresh(index, doc);
    const auto named = index.byName.find(name.Chars());
    if (named == index.byName.end()) return nullptr;
    BaseMaterial* found = nullptr;
    for (BaseMaterial* mat : named->second) {
      // Names are grouped from an earlier reading, so the marker and the present name are checked
      // again before a material counts as a match.
      if (GetPluginMaterialKind(mat) <= 0 || !(mat->GetName() == name)) continue;
      if (found) return nullptr;  // several marked materials: the first in the list is wanted
      found = mat;
    }
    return found;
  }

 private:
  static constexpr size_t kDocuments = 4;
  // Returns the document's slot, or resets the least recently used one. Unused slots have lastUse
  // 0 and are taken first. With documents A, B, C and D last used at 1 to 4, a fifth document
  // takes A's slot and gets lastUse 5. The caller must hold the mutex for as long as it uses the
  // reference, since another call may reset the slot.
  MaterialNameIndex& Slot(BaseDocument* doc) {
    MaterialNameIndex* oldest = &indexes_[0];
    for (MaterialNameIndex& index : indexes_) {
      if (index.documentSerial == doc->GetSerial()) {
        index.lastUse = ++uses_;
        return index;
      }
      if (index.lastUse < oldest->lastUse) oldest = &index;
    }
    *oldest = MaterialNameIndex();
    oldest->documentSerial = doc->GetSerial();
    oldest->lastUse = ++uses_;
    return *oldest;
  }

  std::mutex mutex_;
  std::array<MaterialNameIndex, kDocuments> indexes_;
  UInt64 uses_ = 0;
};

ScopedMaterialIndexes& ScopedIndexes() {
  static ScopedMaterialIndexes indexes;
  return indexes;
}

// The document of the innermost lookup scope open on this thread (never set on the main thread).
thread_local BaseDocument* t_scopeDocument = nullptr;

}  // namespace

// Remembers the enclosing scope's document and makes doc the current one for this thread. A nested
// scope on the same document skips the refresh, because the outer scope already did it. On the
// main thread nothing is set, as lookups there use the other index.
PluginMaterialLookupScope::PluginMaterialLookupScope(BaseDocument* doc) : previous_(t_scopeDocument) {
  if (GeIsMainThread()) return;
  if (doc && doc != previous_) ScopedIndexes().Open(doc);
  t_scopeDocument = doc;
}

// Restoring the saved document makes nesting work, provided that scopes end in reverse order on
// the thread that opened them.
PluginMaterialLookupScope::~PluginMaterialLookupScope() { t_scopeDocument = previous_; }

// Fills the key from one of two sources. If flag 9040 is set and the size in 9041 is positive on
// each axis, the values of 9041 to 9043 are taken as they stand; otherwise the separate size
// parameters are used, with defaults and limits. Null data returns the key as constructed.
CasingKey GetCasingKey(const BaseContainer* data) {
  CasingKey key;
  if (!data) return key;
  if (data->GetBool(9040)) {
    const Vector size = data->GetVector(9041);
    if (size.x > 0 && size.y > 0 && size.z > 0) {
      const Vector lens = data->GetVector(9042);
      key.width = size.x;
      key.height = size.y;
      key.depth = size.z;
      key.lensX = lens.x;
      key.lensY = lens.y;
      key.lensDiameter = lens.z;
      key.colour = data->GetVector(9043, Vector(1, 1, 1));
      return key;
    }
  }
  // A size that is zero, negative or not a number fails the > 0 test and takes its default, so the
  // divisions and limits below work on positive sizes.
  const Float w = data->GetFloat(5102), h = data->GetFloat(5103), d = data->GetFloat(5104), l = data->GetFloat(5202);
  key.width = w > 0 ? w : 80;
  key.height = h > 0 ? h : 40;
  key.depth = d > 0 ? d : 110;
  key.lensDiameter = l > 0 ? l : 10;
  // Half the free space around the lens limits its offset: width 80 and diameter 10 give 35, so an
  // offset of 50 becomes 35. A lens wider than the casing gives 0 and is centred, because the
  // limit is never allowed below zero.
  const Float hx = std::max((key.width - key.lensDiameter) / 2, 0.0);
  const Float hy = std::max((key.height - key.lensDiameter) / 2, 0.0);
  key.lensX = Clamp(data->GetFloat(5204), -hx, hx);
  key.lensY = Clamp(data->GetFloat(5205), -hy, hy);
  key.colour = data->GetVector(kProjectorColour, Vector(1, 1, 1));
  return key;
}

// Leaves the name alone for a tint that is white or brighter, otherwise appends the tint as hex
// bytes: (1, 0.5, 0) gives 255, 128, 0 and the suffix " #FF8000". Differently tinted versions thus
// get separate names and separate materials.
String MaterialNameWithTint(const std::string& name, const Vector& colour) {
  const Float channels[3] = {colour.x, colour.y, colour.z};
  bool white = true;
  for (Float c : channels)
    if (!(c >= 0.999)) white = false;  // a channel that is not a number counts as below
  if (white) return String(name);
  int bytes[3];
  for (int i = 0; i < 3; ++i) {
    const Float c = channels[i];
    // The value is limited before lround, since a huge number would not fit its result, and then
    // again to a byte. Not-a-number is handled first because Clamp would pass it on.
    bytes[i] = std::isnan(c) ? 0 : static_cast<int>(std::clamp<long>(std::lround(255.0 * Clamp(c, -1e6, 1e6)), 0, 255));
  }
  char suffix[16];
  std::snprintf(suffix, sizeof(suffix), " #%02X%02X%02X", bytes[0], bytes[1], bytes[2]);
  return String(name + suffix);
}

String CasingName(const CasingKey& key) {
  std::string name = "Custom Casing " + OneDecimal(key.width) + "x" + OneDecimal(key.height) + "x" +
                     OneDecimal(key.depth) + " lens " + OneDecimal(key.lensDiameter) + " at " + OneDecimal(key.lensX) +
                     "," + OneDecimal(key.lensY);
  // The cut comes before the suffixes are added, so a long size part cannot push out the unbranded
  // mark or the tint, which tell materials apart.
  if (name.size() > kCasingNameLimit) name.resize(kCasingNameLimit);
  if (!key.branded) name += " unbranded";
  return MaterialNameWithTint(name, key.colour);
}

// Two casings are the same when their names are, so differences lost in rounding do not count:
// widths 80.01 and 80.04 both read "80.0".
Bool SameCasing(const CasingKey& a, const CasingKey& b) { return CasingName(a) == CasingName(b); }

// Accepts six or eight hex digits with an optional leading '#'. In the longer form the last two
// digits are neither read nor checked. The output is written after all three channels have parsed,
// so a failure leaves the caller's colour as it was.
Bool ParseHexColour(const std::string& text, Vector& colour) {
  std::string t = text;
  if (!t.empty() && t[0] == '#') t.erase(0, 1);
  if (t.size() != 6 && t.size() != 8) return false;
  int v[3];
  for (int i = 0; i < 3; ++i) {
    int pair = 0;
    for (int k = 0; k < 2; ++k) {
      const char c = t[2 * i + k];
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else return false;
      pair = pair * 16 + d;
    }
    v[i] = pair;
  }
  colour = Vector(v[0] / 255.0, v[1] / 255.0, v[2] / 255.0);
  return true;
}

// Gives 0 for a null pointer, a missing container or an unmarked material, so callers can test for
// > 0 without checks of their own.
Int32 GetPluginMaterialKind(const BaseList2D* mat) {
  const BaseContainer* bc = mat ? mat->GetDataInstance() : nullptr;
  return bc ? bc->GetInt32(kPluginMaterialMarkerId, 0) : 0;
}

// On the main thread a miss costs one refill and a second try. On other threads the scoped index
// answers first if its document is the one asked for.
BaseMaterial* FindPluginMaterial(BaseDocument* doc, const String& name) {
  if (!doc) return nullptr;
  if (!GeIsMainThread()) {
    if (doc == t_scopeDocument) {
      if (BaseMaterial* found = ScopedIndexes().Find(doc, name)) return found;
    }
    // Also reached when the scoped index has no single answer: the name may be absent or carried
    // by several marked materials, and the walk settles both cases.
    return ScanPluginMaterial(doc, name);
  }
  PluginMaterialIndex& index = MainThreadIndex();
  const std::string key = name.ToUtf8();
  if (BaseMaterial* mat = IndexedPluginMaterial(index, doc, key, name)) return mat;
  RefillPluginMaterialIndex(index, doc);
  return IndexedPluginMaterial(index, doc, key, name);
}

BaseShader* CreateCasingTextureShader(const CasingKey& key) {
  BaseShader* shader = BaseShader::Alloc(kProjectorDbTextureShaderId);
  if (!shader) return nullptr;
  BaseContainer* bc = shader->GetDataInstance();
  if (!bc) return shader;
  // Lengths are scaled by 0.01 for the shader, so a width of 80 is stored as 0.8.
  bc->SetFloat(1003, key.width * 0.01);
  bc->SetFloat(1004, key.height * 0.01);
  bc->SetFloat(1005, key.depth * 0.01);
  bc->SetFloat(1006, key.lensX * 0.01);
  bc->SetFloat(1007, key.lensY * 0.01);
  bc->SetFloat(1008, key.lensDiameter * 0.01);
  // The shader's flag has the opposite sense to the key's, hence the negation.
  bc->SetBool(1009, !key.branded);
  bc->SetVector(1002, key.colour);
  bc->SetVector(1001, Vector(1, 1, 1));
  return shader;
}

BaseMaterial* GetOrCreateCasingMaterial(BaseDocument* doc, const CasingKey& key) {
  if (!doc) return nullptr;
  const String name = CasingName(key);
  if (BaseMaterial* found = FindPluginMaterial(doc, name)) return found;
  // An existing material may be returned on any thread, but creating one changes the document, so
  // other threads stop here with null and the caller needs a fallback.
  if (!GeIsMainThread()) return nullptr;
  Material* mat = Material::Alloc();
  if (!mat) return nullptr;
  mat->SetName(name);
  mat->SetChannelState(CHANNEL_COLOR, true);
  mat->SetChannelState(CHANNEL_LUMINANCE, true);
  BaseContainer* bc = mat->GetDataInstance();
  bc->SetInt32(504, 1);
  bc->SetInt32(MATERIAL_PREVIEWSIZE, 11);
  if (BaseShader* colour = CreateCasingTextureShader(key)) {
    mat->InsertShader(colour);
    bc->SetLink(MATERIAL_COLOR_SHADER, colour);
  }
  // A second shader is made for luminance instead of linking the first twice, so each channel has
  // its own. Either may fail to allocate; the material is still inserted without it.
  if (BaseShader* luminance = CreateCasingTextureShader(key)) {
    mat->InsertShader(luminance);
    bc->SetLink(MATERIAL_LUMINANCE_SHADER, luminance);
    bc->SetFloat(MATERIAL_LUMINANCE_BRIGHTNESS, 0.0);
    bc->SetInt32(MATERIAL_LUMINANCE_TEXTUREMIXING, 1);
    bc->SetFloat(MATERIAL_LUMINANCE_TEXTURESTRENGTH, GetPrefTexturedMaterialStrength());
  }
  InsertPluginMaterial(doc, mat, PluginMaterialKind::Body);
  return mat;
}

BaseShader* CreateCatalogueTextureShader(const vellum_core::PbrMaterialRecord& record, const Vector& tint) {
  BaseShader* shader = BaseShader::Alloc(kProjectorDbTextureShaderId);
  if (!shader) return nullptr;
  BaseContainer* bc = shader->GetDataInstance();
  if (!bc) return shader;
  bc->SetInt32(1000, record.AlbedoTextureId);
  bc->SetVector(1002, tint);
  Vector base;
  // A missing or unreadable colour leaves the shader's own value in place.
  if (!record.AlbedoColor.empty() && ParseHexColour(record.AlbedoColor, base)) bc->SetVector(1001, base);
  return shader;
}

// Picks a preview step from the longer side of the stored texture. Up to 64 pixels gives 6 and
// each doubling adds one, so 1024 gives 10; above 4096 it stays at 13. A missing, empty or
// unreadable texture gives 10.
Int32 TexturePreviewSize(Int32 idTexture) {
  if (idTexture <= 0) return 10;
  const auto db = CurrentSnapshot();
  vellum_core::TextureBlob blob;
  if (!db || !db->LoadTexture(idTexture, blob) || blob.bytes.empty()) return 10;
  BaseBitmap* bmp = BaseBitmap::Alloc();
  if (!bmp) return 10;
  Int32 s = -1;
  if (bmp->InitFromBytes(blob.bytes.data(), static_cast<Int64>(blob.bytes.size())) == IMAGERESULT_OK)
    s = std::max(bmp->GetBw(), bmp->GetBh());
  BaseBitmap::Free(bmp);
  if (s <= 0) return 10;
  Int32 step = 6;
  for (Int32 limit = 64; s > limit && step < 13; limit *= 2) ++step;
  return step;
}

BaseMaterial* GetOrCreateCatalogueMaterial(BaseDocument* doc, Int32 idPbrMaterial, Bool isBody, const Vector& tint) {
  if (!doc || idPbrMaterial < 1) return nullptr;
  const auto db = CurrentSnapshot();
  // The record is a pointer obtained from db, so db has to stay in scope for as long as the record
  // is read.
  const vellum_core::PbrMaterialRecord* record = db ? db->FindPbrMaterial(idPbrMaterial) : nullptr;
  if (!record || record->Label.empty()) return nullptr;
  const PluginMaterialKind kind = isBody ? PluginMaterialKind::Body : PluginMaterialKind::Part;
  const String name = MaterialNameWithTint(record->Label, tint);
  Vector parsed;
  const bool parses = !record->AlbedoColor.empty() && ParseHexColour(record->AlbedoColor, parsed);

  if (BaseMaterial* found = FindPluginMaterial(doc, name)) {
    if (record->AlbedoTextureId > 0 && GeIsMainThread()) {
      BaseContainer* bc = found->GetDataInstance();
      BaseList2D* linked = bc->GetLink(MATERIAL_COLOR_SHADER);
      // A found material is repaired when the record has a texture but the colour channel's link
      // is gone or leads to another kind of shader. The material itself is kept, so the tags that
      // use it still point at it.
      if (!linked || !linked->IsInstanceOf(kProjectorDbTextureShaderId)) {
        // The replacement is made and linked before the old shader is freed, so a failed
        // allocation changes nothing and the link never points at a freed shader.
        if (BaseShader* shader = CreateCatalogueTextureShader(*record, tint)) {
          found->InsertShader(shader);
          bc->SetLink(MATERIAL_COLOR_SHADER, shader);
          bc->SetInt32(MATERIAL_PREVIEWSIZE, TexturePreviewSize(record->AlbedoTextureId));
          // Only a shader of this material is freed; a link into another node is just dropped.
          if (auto* old = dynamic_cast<BaseShader*>(linked); old && old->GetOwner() == found) BaseShader::Free(old);
          found->Message(MSG_UPDATE);
        }
      }
    }
    return found;
  }
  if (!GeIsMainThread()) return nullptr;
  Material* mat = Material::Alloc();
  if (!mat) return nullptr;
  mat->SetName(name);
  mat->SetChannelState(CHANNEL_COLOR, true);
  BaseContainer* bc = mat->GetDataInstance();
  if (isBody) {
    bc->SetInt32(504, 1);
    bc->SetInt32(MATERIAL_PREVIEWSIZE, TexturePreviewSize(record->AlbedoTextureId));
  }
  // A texture comes first; without one, or when its shader cannot be made, the parsed colour times
  // the tint is used. A parsed 0.5 with a tint of 0.5 gives 0.25. If neither exists the new
  // material keeps its default colour.
  BaseShader* colourShader = record->AlbedoTextureId > 0 ? CreateCatalogueTextureShader(*record, tint) : nullptr;
  if (colourShader) {
    mat->InsertShader(colourShader);
    bc->SetLink(MATERIAL_COLOR_SHADER, colourShader);
  } else if (parses) {
    bc->SetVector(MATERIAL_COLOR_COLOR, Multiply(parsed, tint));
  }
  mat->SetChannelState(CHANNEL_LUMINANCE, true);
  BaseShader* lumShader = record->AlbedoTextureId > 0 ? CreateCatalogueTextureShader(*record, tint) : nullptr;
  if (lumShader) {
    mat->InsertShader(lumShader);
    bc->SetLink(MATERIAL_LUMINANCE_SHADER, lumShader);
    // A textured body gets brightness 0 and takes its strength from the texture setting, while a
    // part uses the plain brightness preference.
    if (isBody) {
      bc->SetFloat(MATERIAL_LUMINANCE_BRIGHTNESS, 0.0);
      bc->SetInt32(MATERIAL_LUMINANCE_TEXTUREMIXING, 1);
      bc->SetFloat(MATERIAL_LUMINANCE_TEXTURESTRENGTH, GetPrefTexturedMaterialStrength());
    } else {
      bc->SetFloat(MATERIAL_LUMINANCE_BRIGHTNESS, GetPrefPlainMaterialStrength());
    }
  } else {
    if (parses) bc->SetVector(MATERIAL_LUMINANCE_COLOR, Multiply(parsed, tint));
    if (!isBody) bc->SetFloat(MATERIAL_LUMINANCE_BRIGHTNESS, GetPrefPlainMaterialStrength());
  }
  InsertPluginMaterial(doc, mat, kind);
  return mat;
}

void EnsureLensOnMaterial(BaseObject* projector, BaseDocument* doc, Int32 idPbrMaterial) {
  if (!projector || !doc || !GeIsMainThread()) return;
  BaseContainer* pdata = projector->GetDataInstance();
  BaseMaterial* copy = nullptr;
  if (pdata) {
    BaseList2D* linked = pdata->GetLink(kProjectorLensOnMaterial, doc);
    // The linked material is reused only if its own link leads back to this projector. One owned
    // by another projector is passed over, since recolouring it would change that projector's lens
    // too.
    if (linked && linked->IsInstanceOf(Mbase) &&
        GetPluginMaterialKind(linked) == static_cast<Int32>(PluginMaterialKind::LensOn) &&
        linked->GetDataInstance()->GetLink(kLensOnOwnerLinkId) == projector)
      copy = static_cast<BaseMaterial*>(linked);
  }
  if (!copy) {
    BaseMaterial* shared = GetOrCreateCatalogueMaterial(doc, idPbrMaterial, false, Vector(1, 1, 1));
    if (!shared) return;
    copy = shared->GetClone(0);
    if (!copy) return;
    BaseContainer* bc = copy->GetDataInstance();
    // The clone carries the shared material's marker, so it is marked again as lens-on; the test
    // above would otherwise reject it on the next call and make another copy.
    bc->SetInt32(kPluginMaterialMarkerId, static_cast<Int32>(PluginMaterialKind::LensOn));
    bc->SetLink(kLensOnOwnerLinkId, projector);
    // Both shader links are cleared so that the plain colours set below decide the look, not the
    // catalogue texture.
    bc->SetLink(MATERIAL_COLOR_SHADER, nullptr);
    bc->SetLink(MATERIAL_LUMINANCE_SHADER, nullptr);
    copy->ChangeNBit(kHiddenInManagersBit, true);
    doc->InsertMaterial(copy);
    IndexHeadMaterial(doc, copy);
    if (pdata) pdata->SetLink(kProjectorLensOnMaterial, copy);
  }
  BaseContainer* bc = copy->GetDataInstance();
  const Vector target = pdata ? pdata->GetVector(kProjectorColour, Vector(1, 1, 1)) : Vector(1, 1, 1);
  bool changed = false;
  for (Int32 id : {MATERIAL_COLOR_COLOR, MATERIAL_LUMINANCE_COLOR}) {
    const Vector v = bc->GetVector(id);
    const Vector d = v - target;
    // Values are written only when they differ by more than a small tolerance, so repeated calls
    // on an up-to-date material send no update message.
    if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) > 1e-6) {
      bc->SetVector(id, target);
      changed = true;
    }
  }
  if (std::abs(bc->GetFloat(MATERIAL_LUMINANCE_BRIGHTNESS) - 1.0) > 1e-6) {
    bc->SetFloat(MATERIAL_LUMINANCE_BRIGHTNESS, 1.0);
    changed = true;
  }
  const String name = String("LensOn_") + projector->GetName();
  // The name follows the projector's on each call. A new copy was indexed under the shared
  // material's name, so after this rename that entry fails the name check and the next main-thread
  // lookup refills the index.
  if (copy->GetName() != name) copy->SetName(name);
  if (changed) copy->Message(MSG_UPDATE);
}

BaseTag* AddTextureTag(BaseObject* op, BaseMaterial* mat, const String& selection, BaseTag* pred) {
  if (!op) return nullptr;
  BaseTag* tag = op->MakeTag(Ttexture, pred);
  if (!tag) return nullptr;
  tag->SetMaterial(mat);
  BaseContainer* bc = tag->GetDataInstance();
  bc->SetInt32(TEXTURETAG_PROJECTION, TEXTURETAG_PROJECTION_UVW);
  // An empty selection name writes no restriction, so the material covers the whole object.
  if (!selection.IsEmpty()) bc->SetString(TEXTURETAG_RESTRICTION, selection);
  return tag;
}

void SetDisplayColour(BaseObject* op, const Vector& colour) {
  BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (!bc) return;
  bc->SetInt32(907, 2);
  bc->SetVector(908, colour);
}

// Copies the sizes and lens position without the defaults and limits of GetCasingKey. The key is
// unbranded and white, so its name ends in " unbranded" with no tint, and a branded casing of
// equal size keeps a different material.
CasingKey BuilderCasingKey(const vellum_core::ProceduralModel& model, const vellum_core::LensPlacement& placement) {
  CasingKey key;
  key.width = model.width;
  key.height = model.height;
  key.depth = model.depth;
  key.lensX = placement.mountX;
  key.lensY = placement.mountY;
  key.lensDiameter = model.diameter;
  key.branded = false;
  key.colour = Vector(1, 1, 1);
  return key;
}

String BuilderCasingName(const vellum_core::ProceduralModel& model, const vellum_core::LensPlacement& placement) {
  return CasingName(BuilderCasingKey(model, placement));
}

BaseMaterial* GetOrCreateBuilderCasingMaterial(const vellum_core::ProceduralModel& model,
                                               const vellum_core::LensPlacement& placement, BaseDocument* doc) {
  return GetOrCreateCasingMaterial(doc, BuilderCasingKey(model, placement));
}

void ApplyBuilderCasingMaterial(const vellum_core::ProceduralModel& model, const vellum_core::LensPlacement& placement,
                                BaseObject* body, BaseDocument* doc) {
  if (!body) return;
  // Without a material, as on another thread before one exists, the body gets a white display
  // colour and no texture tag.
  if (BaseMaterial* mat = GetOrCreateBuilderCasingMaterial(model, placement, doc)) AddTextureTag(body, mat, String(), nullptr);
  else SetDisplayColour(body, Vector(1, 1, 1));
}

}  // namespace cinema
