// The start-up catalogue update: one sync on the worker thread, its messages posted to the main
// thread, and the worker's stop request and running state for the module's end.
#include "catalog/startup_update.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "catalog/database_sync.h"
#include "cinema/cinema.h"

namespace cinema {
namespace {

std::atomic<bool> g_newerPluginMessageShown{false};

struct WorkerState {
  std::mutex mutex;
  std::condition_variable ended;
  int running = 0;
  std::shared_ptr<vellum_core::UpdateCancellation> cancellation = std::make_shared<vellum_core::UpdateCancellation>();
};

WorkerState& Worker() {
  static WorkerState* state = new WorkerState();  // never destroyed: a late worker may still read it
  return *state;
}

std::shared_ptr<vellum_core::UpdateCancellation> CurrentCancellation() {
  WorkerState& st = Worker();
  std::lock_guard lock(st.mutex);
  return st.cancellation;
}

// Runs `show` on the main thread: at once there, else as a job the thread does not wait for.
void ShowOnMainThread(std::function<void()> show) {
  if (GeIsMainThread()) show();
  else PostMainThreadJob(std::move(show));
}

}  // namespace

void ShowNewerPluginNeededMessage() {
  MessageDialog(String(
      "A newer projector database is available, but it requires a newer version of the Kestrove plugin.\n\n"
      "Your current database keeps working. Update the plugin to receive the latest projector data."));
}

void ShowDownloadFailedMessage(const std::string& error) {
  MessageDialog(String("Kestrove could not download the projector database.\n\n" + error +
                       "\n\nCheck your connection, then use Extensions > Force Database Update."));
}

void StartupUpdateThread() {
  const std::shared_ptr<vellum_core::UpdateCancellation> cancellation = CurrentCancellation();
  try {
    const DatabaseSyncResult result = SyncProjectorDatabase(cancellation);
    // The module is ending: a message would run after it is gone.
    if (cancellation->IsStopRequested()) return;
    if (result.newerClientRequired) {
      if (!g_newerPluginMessageShown.exchange(true)) ShowOnMainThread([] { ShowNewerPluginNeededMessage(); });
    } else if (!result.ok && result.firstRun) {
      ShowOnMainThread([error = result.error] { ShowDownloadFailedMessage(error); });
    }
  } catch (...) {
    // Posting the message failed (out of memory); the run already ended and released its flag.
  }
}

void StartupUpdateWorkerStarting() {
  WorkerState& st = Worker();
  std::lock_guard lock(st.mutex);
  st.cancellation = std::make_shared<vellum_core::UpdateCancellation>();
  ++st.running;
}

void StartupUpdateWorkerFinished() {
  WorkerState& st = Worker();
  {
    std::lock_guard lock(st.mutex);
    if (st.running > 0) --st.running;
  }
  st.ended.notify_all();
}

void RequestStartupUpdateStop() { CurrentCancellation()->RequestStop(); }

bool WaitForStartupUpdateEnd(std::chrono::milliseconds bound) {
  WorkerState& st = Worker();
  std::unique_lock lock(st.mutex);
  return st.ended.wait_for(lock, bound, [&] { return st.running == 0; });
}

void ResetStartupUpdateForTesting() {
  g_newerPluginMessageShown.store(false);
  WorkerState& st = Worker();
  std::lock_guard lock(st.mutex);
  st.cancellation = std::make_shared<vellum_core::UpdateCancellation>();
}

}  // namespace cinema
