// One catalogue snapshot for a whole derived-values pass. Asking the shared handle checks the
// catalogue file each time; a pass asks many times, so it pins the snapshot it took first on its
// thread, and the lookups it calls take the pinned one.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "catalogue/projector_database.h"
#include "optics/lens_candidates.h"

namespace cinema {

// The snapshot pinned on this thread by the innermost PassSnapshot, else the shared one (null
// without a catalogue). Any thread.
std::shared_ptr<const vellum_core::ProjectorDatabase> CurrentSnapshot();

// What a candidate list depends on: the projector (node and model id), the width and resolution,
// and in distance mode the throw distance the formulas are driven by.
struct CandidateKey {
  const void* object = nullptr;
  int32_t projectorId = 0;
  double widthCm = 0;
  int32_t resolutionH = 0;
  int32_t resolutionV = 0;
  bool distanceMode = false;
  double distanceCm = 0;
  bool operator==(const CandidateKey&) const = default;
};

// Within a pinned pass, the candidate list collected last for the same key (the pass asks for the
// same width several times); null outside a pass or when not remembered.
const std::vector<vellum_core::LensThrowRange>* FindPassCandidates(const CandidateKey& key);
// Remembers a list for the rest of the pinned pass (a few lists are kept); nothing outside a pass.
void RememberPassCandidates(const CandidateKey& key, const std::vector<vellum_core::LensThrowRange>& list);

// A number for the pass pinned on this thread, new with each outermost pin; 0 while none is pinned.
// Lets a lookup keep what it read for the rest of one pass.
uint64_t CurrentPassNumber();

// Pins the shared snapshot on the calling thread for its lifetime; nests (the outer pin stays).
class PassSnapshot {
 public:
  PassSnapshot();
  ~PassSnapshot();
  PassSnapshot(const PassSnapshot&) = delete;
  PassSnapshot& operator=(const PassSnapshot&) = delete;

 private:
  bool pinned_ = false;
};

}  // namespace cinema
