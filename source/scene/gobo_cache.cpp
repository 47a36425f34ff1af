// The gobo cache: one process-wide state under one mutex. A render picture is found in the
// least-recently-used list, a viewport picture under its (document serial, projector GUID, unit
// key); anything else is baked, written into the texture RAM disk and remembered.
#include "scene/gobo_cache.h"

#include <limits>
#include <list>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>

#include "core/texture_ramdisk.h"
#include "scene/gobo_folder_cleanup.h"
#include "scene/gobo_names.h"
#include "shader/testpattern_shader.h"

namespace cinema {

namespace {

// One baked picture and what shaped it.
struct GoboCacheEntry {
  BaseContainer parameters;  // the Test Pattern's whole container at bake time
  Float uLeft = 0;
  Float vTop = 0;
  Float extent = 0;
  Int32 size = 0;
  String fileName;  // empty for a viewport slot that has no picture yet
  GoboAddress address;
};

// Viewport pictures are keyed by host identities, never addresses: a freed document or projector
// cannot alias a new one that happens to reuse its memory.
struct ViewportKey {
  UInt64 document = 0;   // the document's host serial
  UInt64 projector = 0;  // the projector's GUID
  Int32 unitKey = 0;
  bool operator<(const ViewportKey& o) const {
    return std::tie(document, projector, unitKey) < std::tie(o.document, o.projector, o.unitKey);
  }
};

struct ViewportSlot {
  GoboCacheEntry entry;
  GeData documentLink;   // resolves while the document exists
  GeData projectorLink;  // resolves while the projector exists in that document
  UInt64 lastUse = 0;
};

// One projector of one document, as the viewport builds know it.
using ProjectorKey = std::pair<UInt64, UInt64>;  // document serial, projector GUID

struct GoboCacheState {
  std::mutex mutex;
  std::list<GoboCacheEntry> render;  // least recently used first
  std::map<ViewportKey, ViewportSlot> viewport;
  std::map<ProjectorKey, UInt64> openBuilds;  // the use clock when each running build began
  UInt64 useClock = 0;
  Int32 counter = 0;
  Bool cleaned = false;
};

GoboCacheState& State() {
  static GoboCacheState state;
  return state;
}

// Same size, rectangle origin and extent (exactly; a NaN never matches), same parameters, and the
// file still in the RAM disk (an empty name is never there).
Bool Matches(const GoboCacheEntry& e, const BaseContainer& snapshot, Float uLeft, Float vTop, Float extent,
             Int32 size) {
  return e.size == size && e.uLeft == uLeft && e.vTop == vTop && e.extent == extent && e.parameters == snapshot &&
         RamDiskTextureExists(e.fileName);
}

// Drops viewport pictures whose document was closed or whose projector no longer resolves in it.
void DropOrphanedViewportEntries(GoboCacheState& st) {
  for (auto it = st.viewport.begin(); it != st.viewport.end();) {
    auto* document = static_cast<BaseDocument*>(it->second.documentLink.GetLink());
    const Bool alive = document && it->second.projectorLink.GetLink(document) != nullptr;
    if (alive) {
      ++it;
      continue;
    }
    RemoveRamDiskTexture(it->second.entry.fileName);
    it = st.viewport.erase(it);
  }
}

// Drops the projector's viewport pictures that were last asked for before `since`: its latest
// build no longer shows them.
void DropUnitsNotBuiltSince(GoboCacheState& st, const ProjectorKey& projector, UInt64 since) {
  auto it = st.viewport.lower_bound(ViewportKey{projector.first, projector.second, std::numeric_limits<Int32>::min()});
  while (it != st.viewport.end() && it->first.document == projector.first && it->first.projector == projector.second) {
    if (it->second.lastUse > since) {
      ++it;
      continue;
    }
    RemoveRamDiskTexture(it->second.entry.fileName);
    it = st.viewport.erase(it);
  }
}

// Bakes the rectangle into a new size x size bitmap; null when the bitmap or the bake fails.
BaseBitmap* BakeGobo(BaseShader* shader, Float uLeft, Float vTop, Float uRight, Float vBottom, Int32 size) {
  BaseBitmap* bitmap = BaseBitmap::Alloc();
  if (!bitmap) return nullptr;
  if (bitmap->Init(size, size, 24) != IMAGERESULT_OK || !BakeTestPattern(shader, bitmap, uLeft, vTop, uRight, vBottom))
    BaseBitmap::Free(bitmap);
  return bitmap;
}

}  // namespace

GoboAddress GoboCache::AcquireGoboPicture(const GoboRequest& request, BaseShader* shader, Float uLeft, Float vTop,
                                          Float uRight, Float vBottom, Float extent, Int32 size) {
  if (!shader) return {};
  const Bool render = request.renderMode == 2;
  if (!render && (!request.projector || !request.document)) return {};
  const BaseContainer snapshot = shader->GetData();

  GoboCacheState& st = State();
  std::lock_guard lock(st.mutex);
  DropOrphanedViewportEntries(st);

  ViewportSlot* slot = nullptr;
  if (render) {
    for (auto it = st.render.begin(); it != st.render.end(); ++it) {
      if (!Matches(*it, snapshot, uLeft, vTop, extent, size)) continue;
      st.render.splice(st.render.end(), st.render, it);
      return it->address;
    }
  } else {
    const ViewportKey key{request.document->GetSerial(), request.projector->GetGUID(), request.unitKey};
    auto it = st.viewport.find(key);
    if (it == st.viewport.end()) {
      it = st.viewport.emplace(key, ViewportSlot{}).first;
      it->second.documentLink.SetLink(request.document);
      it->second.projectorLink.SetLink(request.projector);
    }
    slot = &it->second;
    slot->lastUse = ++st.useClock;
    if (Matches(slot->entry, snapshot, uLeft, vTop, extent, size)) return slot->entry.address;
  }

  BaseBitmap* bitmap = BakeGobo(shader, uLeft, vTop, uRight, vBottom, size);
  if (!bitmap) return {};
  if (!st.cleaned) {
    st.cleaned = true;
    CleanGoboFolder(GoboCleanupFolder());
  }
  const Int32 number = ++st.counter;
  const UInt64 projectorId = request.projector ? request.projector->GetGUID() : 0;
  const String name(GoboFileName(render, projectorId, request.unitKey, number));
  String url;
  const Bool written = WriteRamDiskTexture(bitmap, name, render ? FILTER_PNG : FILTER_TIF, url);
  BaseBitmap::Free(bitmap);
  if (!written) return {};

  GoboCacheEntry entry{snapshot, uLeft, vTop, extent, size, name, GoboAddress(url)};
  if (slot) {
    if (slot->entry.fileName != name) RemoveRamDiskTexture(slot->entry.fileName);
    slot->entry = std::move(entry);
    return slot->entry.address;
  }
  st.render.push_back(std::move(entry));
  const GoboAddress address = st.render.back().address;
  if (static_cast<Int32>(st.render.size()) > kRenderCapacity) {
    RemoveRamDiskTexture(st.render.front().fileName);
    st.render.pop_front();
  }
  return address;
}

void GoboCache::BeginViewportBuild(BaseDocument* document, BaseObject* projector) {
  if (!document || !projector) return;
  GoboCacheState& st = State();
  std::lock_guard lock(st.mutex);
  st.openBuilds[ProjectorKey{document->GetSerial(), projector->GetGUID()}] = ++st.useClock;
}

void GoboCache::EndViewportBuild(BaseDocument* document, BaseObject* projector) {
  if (!document || !projector) return;
  GoboCacheState& st = State();
  std::lock_guard lock(st.mutex);
  const ProjectorKey key{document->GetSerial(), projector->GetGUID()};
  const auto open = st.openBuilds.find(key);
  if (open == st.openBuilds.end()) return;
  const UInt64 since = open->second;
  st.openBuilds.erase(open);
  DropUnitsNotBuiltSince(st, key, since);
  DropOrphanedViewportEntries(st);
}

void GoboCache::Reset() {
  GoboCacheState& st = State();
  std::lock_guard lock(st.mutex);
  st.render.clear();
  st.viewport.clear();
  st.openBuilds.clear();
  st.useClock = 0;
  st.counter = 0;
  st.cleaned = false;
}

Int32 GoboCache::RenderEntryCount() {
  GoboCacheState& st = State();
  std::lock_guard lock(st.mutex);
  return static_cast<Int32>(st.render.size());
}

Int32 GoboCache::ViewportEntryCount() {
  GoboCacheState& st = State();
  std::lock_guard lock(st.mutex);
  return static_cast<Int32>(st.viewport.size());
}

Int32 GoboCache::FileCounter() {
  GoboCacheState& st = State();
  std::lock_guard lock(st.mutex);
  return st.counter;
}

}  // namespace cinema
