// The thread's pinned snapshot.
#include "projector/pass_snapshot.h"

#include "catalogue/catalogue_handle.h"

namespace cinema {

namespace {

struct RememberedCandidates {
  CandidateKey key;
  std::vector<vellum_core::LensThrowRange> list;
};

constexpr size_t kRememberedLists = 4;

// Each thread has its own pin, lists and counters, so no lock is needed here.
thread_local std::shared_ptr<const vellum_core::ProjectorDatabase> t_pinned;
thread_local bool t_active = false;
thread_local std::vector<RememberedCandidates> t_lists;
thread_local size_t t_nextSlot = 0;
thread_local uint64_t t_passNumber = 0;
// Not reset between passes: a thread's first pass is 1, the next 2, and 0 stays free for "no
// pass".
thread_local uint64_t t_lastPass = 0;

}  // namespace

std::shared_ptr<const vellum_core::ProjectorDatabase> CurrentSnapshot() {
  // Tests the flag, not the pointer, so a null database stays pinned too.
  if (t_active) return t_pinned;
  return vellum_core::GetDatabase();
}

uint64_t CurrentPassNumber() { return t_active ? t_passNumber : 0; }

const std::vector<vellum_core::LensThrowRange>* FindPassCandidates(const CandidateKey& key) {
  if (!t_active) return nullptr;
  for (const RememberedCandidates& entry : t_lists) {
    // The pointer holds only until the next RememberPassCandidates call or the end of the pass.
    if (entry.key == key) return &entry.list;
  }
  return nullptr;
}

void RememberPassCandidates(const CandidateKey& key, const std::vector<vellum_core::LensThrowRange>& list) {
  if (!t_active) return;
  if (t_lists.size() < kRememberedLists) {
    t_lists.push_back({key, list});
    return;
  }
  // With four lists held, the fifth replaces slot 0, the sixth slot 1.
  t_lists[t_nextSlot] = {key, list};
  t_nextSlot = (t_nextSlot + 1) % kRememberedLists;
}

PassSnapshot::PassSnapshot() {
  // A nested object joins the running pass.
  if (t_active) return;
  t_pinned = vellum_core::GetDatabase();
  t_active = true;
  t_passNumber = ++t_lastPass;
  pinned_ = true;
}

PassSnapshot::~PassSnapshot() {
  // Only the object that pinned the snapshot ends the pass.
  if (!pinned_) return;
  t_active = false;
  t_pinned.reset();
  t_lists.clear();
  t_nextSlot = 0;
}

}  // namespace cinema
