// Background prefetch of the geometry of a projector's other compatible lenses, so that switching
// lenses finds them cached. One owned worker thread serves every request; the module stops and joins
// it when it ends.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "catalogue/projector_database.h"

namespace vellum_core {

// Starts the prefetch for a projector once per snapshot (projector ids of 0 or less do nothing). The
// work is queued for the worker, which holds a share of the snapshot until the work is done. Never
// throws; when the worker cannot be started the prefetch is skipped. Any thread.
void PrefetchProjectorAssets(int32_t projectorId, int32_t lensId);

// Reads into the snapshot's cache the geometry of every lens of the projector except `lensId` and
// lenses without a model, in the projector's lens order. Returns early once `stop` is set.
void PrefetchLensGeometries(const std::shared_ptr<const ProjectorDatabase>& snapshot, int32_t projectorId,
                            int32_t lensId, const std::atomic<bool>* stop = nullptr);

// Stops the worker: queued work is dropped, the running read finishes, the thread is joined and every
// snapshot it held is released. A later PrefetchProjectorAssets starts a new worker. Not from the
// worker itself.
void StopLensPrefetch();

}  // namespace vellum_core
