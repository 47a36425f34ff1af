// Address reuse for documents and bitmaps: one kept block of storage per kind.
#include "core/address_reuse.h"

#include <mutex>
#include <new>

namespace cinema::host {

namespace {

struct ReuseState {
  std::mutex mutex;
  bool on = false;
  void* kept[2] = {nullptr, nullptr};
};

ReuseState& Reuse() {
  static ReuseState state;
  return state;
}

int Index(ReuseKind kind) { return kind == ReuseKind::Document ? 0 : 1; }

}  // namespace

void SetAddressReuse(bool on) {
  ReuseState& st = Reuse();
  std::lock_guard lock(st.mutex);
  st.on = on;
}

void* TakeReusedStorage(ReuseKind kind) {
  ReuseState& st = Reuse();
  std::lock_guard lock(st.mutex);
  if (!st.on) return nullptr;
  void* storage = st.kept[Index(kind)];
  st.kept[Index(kind)] = nullptr;
  return storage;
}

bool KeepForReuse(ReuseKind kind, void* storage) {
  ReuseState& st = Reuse();
  std::lock_guard lock(st.mutex);
  if (!st.on || !storage) return false;
  ::operator delete(st.kept[Index(kind)]);  // only the last freed one is kept
  st.kept[Index(kind)] = storage;
  return true;
}

void ResetAddressReuse() {
  ReuseState& st = Reuse();
  std::lock_guard lock(st.mutex);
  st.on = false;
  for (void*& storage : st.kept) {
    ::operator delete(storage);
    storage = nullptr;
  }
}

}  // namespace cinema::host
