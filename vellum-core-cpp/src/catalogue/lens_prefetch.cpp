// The lens prefetch worker: a queue of (snapshot, projector, lens) jobs served by one thread that is
// started on first use and stopped and joined by StopLensPrefetch or at unload.
#include "catalogue/lens_prefetch.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "catalogue/catalogue_handle.h"

namespace vellum_core {
namespace {

struct PrefetchJob {
  std::shared_ptr<const ProjectorDatabase> snapshot;
  int32_t projectorId = 0;
  int32_t lensId = 0;
};

// Each started thread has its own stop flag, so a thread that is still finishing after a stop never
// picks up work queued for its successor.
class PrefetchWorker {
 public:
  ~PrefetchWorker() { Stop(); }

  bool Enqueue(PrefetchJob job) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!thread_.joinable()) {
      auto stop = std::make_shared<std::atomic<bool>>(false);
      try {
        thread_ = std::thread([this, stop] { Run(*stop); });
      } catch (const std::system_error&) {
        return false;
      }
      stop_ = std::move(stop);
    }
    jobs_.push_back(std::move(job));
    wake_.notify_all();
    return true;
  }

  void Stop() {
    std::thread worker;
    std::deque<PrefetchJob> dropped;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stop_) stop_->store(true);
      dropped.swap(jobs_);
      worker = std::move(thread_);
    }
    wake_.notify_all();
    if (worker.joinable()) worker.join();
    // The dropped jobs release their snapshots here, outside the lock.
  }

 private:
  void Run(const std::atomic<bool>& stop) {
    for (;;) {
      PrefetchJob job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return stop.load() || !jobs_.empty(); });
        if (stop.load()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      PrefetchLensGeometries(job.snapshot, job.projectorId, job.lensId, &stop);
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<PrefetchJob> jobs_;
  std::shared_ptr<std::atomic<bool>> stop_;
  std::thread thread_;
};

// Built on first use, so it is destroyed (stopped and joined) before the namespace-scope caches that
// its thread reads.
PrefetchWorker& Worker() {
  static PrefetchWorker worker;
  return worker;
}

}  // namespace

void PrefetchLensGeometries(const std::shared_ptr<const ProjectorDatabase>& snapshot, int32_t projectorId,
                            int32_t lensId, const std::atomic<bool>* stop) {
  if (!snapshot) return;
  for (const LensRecord* lens : snapshot->GetLensesForProjector(projectorId)) {
    if (stop != nullptr && stop->load()) return;
    if (lens->IdLens == lensId || lens->Model3DName.empty()) continue;
    snapshot->GetModel3DGeometry(lens->Model3DName);
  }
}

void PrefetchProjectorAssets(int32_t projectorId, int32_t lensId) {
  if (projectorId <= 0) return;
  try {
    if (!MarkProjectorForPrefetch(projectorId)) return;
    std::shared_ptr<const ProjectorDatabase> snapshot = GetDatabase();
    if (!snapshot) return;
    Worker().Enqueue({std::move(snapshot), projectorId, lensId});
  } catch (const std::exception&) {
    // Out of memory: the prefetch is only an optimisation and is skipped.
  }
}

void StopLensPrefetch() { Worker().Stop(); }

}  // namespace vellum_core
