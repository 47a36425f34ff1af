// Module entry (c4d_main), plugin start with the fixed registration order, plugin messages, the
// start-up update decision and the plugin root path.
#include "core/plugin_main.h"

#include <atomic>
#include <chrono>
#include <mutex>

#include "catalogue/catalogue_handle.h"
#include "catalogue/catalogue_log.h"
#include "catalogue/lens_prefetch.h"
#include "catalog/catalog_command.h"
#include "catalog/database_sync.h"
#include "catalog/force_database_download_command.h"
#include "catalog/projector_search_command.h"
#include "catalog/startup_update.h"
#include "core/plugin_root.h"
#include "core/projector_prefs.h"
#include "core/texture_ramdisk.h"
#include "objects/frame.h"
#include "objects/lens_generator.h"
#include "objects/openbox.h"
#include "objects/projector_builder.h"
#include "objects/sonde_generator.h"
#include "projector/deferred_message.h"
#include "projector/projector_generator.h"
#include "scenehook/projector_scenehook.h"
#include "projector/test_pattern_proxies.h"
#include "report/editor/rb_canvas.h"
#include "report/report_builder_command.h"
#include "report/selftest/selftest_probes.h"
#include "scene/active_view_redraw.h"
#include "scene/casing_settle_timer.h"
#include "scene/gobo_cache.h"
#include "shader/projectortexture_shader.h"
#include "shader/test_pattern_caches.h"
#include "shader/testpattern_shader.h"
#include "tools/beam_overlay_command.h"
#include "tools/luma_map_videopost.h"
#include "tools/lux_meter_tool.h"
#include "tools/projector_view_command.h"
#include "ui/gadgets/am_gadgets.h"
#include "ui/panel/projector_config_dialog_command.h"
#include "ui/manager/projector_manager_command.h"
#include "update/update_work_folder.h"

namespace cinema {

namespace {

constexpr Int32 kMinimumApiVersion = 2026000;
constexpr Int32 kEntryVersionAnswer = 5;
constexpr const char* kCatalogueFile = "modules/vellum_core/data/db/projectors.db.enc";

// The start-up update worker: a host thread, so the host knows while the download runs; one at a
// time, joined when the module ends so that no thread runs inside an unloaded module.
class StartupUpdateWorker : public C4DThread {
 public:
  void Main() override {
    StartupUpdateThread();
    StartupUpdateWorkerFinished();
  }
  const Char* GetThreadName() override { return "projector database update"; }
};

std::mutex g_workerMutex;
StartupUpdateWorker* g_updateWorker = nullptr;  // never destroyed: joined at the module's end
std::atomic<bool> g_threadFailureLogged{false};

// The registration table, in its fixed order.
using RegistrationFunction = Bool (*)();
constexpr RegistrationFunction kRegistrations[] = {
    RegisterAmGadgets,
    RegisterProjectorGenerator,
    RegisterProjectorPrefs,
    RegisterProjectorInteractionHook,
    RegisterLuxMeterTool,
    RegisterOpenBox,
    RegisterLensGenerator,
    RegisterFrame,
    RegisterSondeObject,
    RegisterProjectorBuilder,
    RegisterCatalogCommand,
    RegisterSearchCommand,
    RegisterForceDatabaseUpdateCommand,
    RegisterConfigPanelCommand,
    RegisterTestPatternShader,
    RegisterProjectorDbTextureShader,
    RegisterLumaMapVideoPost,
    RegisterViewFromProjectorCommand,
    RegisterViewportSetupCommand,
    RegisterManagerCommand,
    RegisterReportBuilder,
};
static_assert(sizeof(kRegistrations) / sizeof(kRegistrations[0]) == 21);

// How long the module's end waits for a stopped worker. A stop interrupts the worker's transfer at
// once; only a connection attempt (10 s time-out) or a name lookup can hold it longer.
constexpr std::chrono::seconds kWorkerStopBound{15};

void StartUpdateWorker() {
  std::lock_guard lock(g_workerMutex);
  if (!g_updateWorker) g_updateWorker = new StartupUpdateWorker();
  // A worker that still runs holds the download; a second one would only find the flag taken.
  if (g_updateWorker->IsRunning()) return;
  StartupUpdateWorkerStarting();
  if (!g_updateWorker->Start()) {
    StartupUpdateWorkerFinished();
    // Without a thread the update check cannot run during this run of the host.
    if (!g_threadFailureLogged.exchange(true))
      ApplicationOutput("[Projector] update check not started: the host could not start a thread");
  }
}

// Stops the worker and joins it, so that no thread runs inside the module once it is unloaded.
void StopUpdateWorker() {
  std::lock_guard lock(g_workerMutex);
  if (!g_updateWorker) return;
  if (g_updateWorker->IsRunning()) {
    RequestStartupUpdateStop();
    g_updateWorker->End(false);
    if (!WaitForStartupUpdateEnd(kWorkerStopBound))
      ApplicationOutput("[Projector] update worker still stopping; waiting for it to end");
  }
  g_updateWorker->Wait();
}

// Message 450000215: start the update worker unless the check is switched off and a catalogue is
// already installed.
void StartupUpdateDecision() {
  const Bool autoCheck = GetPrefAutoUpdateCheck();
  if (!autoCheck && !GetPluginRootPath().empty() &&
      GeFExist(GetPluginRootFilename() + Filename(kCatalogueFile), false)) {
    ApplicationOutput("[Projector] update check skipped: switched off in the preferences");
    return;
  }
  StartUpdateWorker();
}

}  // namespace

Bool PluginStart() {
  const Filename path = GeGetPluginPath();
  ApplicationOutput("Plugin path: @", path);
  SetPluginRoot(path);
  vellum_core::SetPluginRootFolder(GetPluginRootFilename().GetPath());
  vellum_core::SetCatalogueLogSink([](const std::string& line) { GePrint(String(line)); });
  // A catalogue that a killed install left aside is put back before anything reads it.
  RepairInstalledCatalogue();
  // What killed update runs left in the temporary folder goes at every start, also one that runs no
  // update check.
  vellum_core::RemoveDeadWorkFolders();
  for (RegistrationFunction registration : kRegistrations) {
    if (!registration()) return false;
  }
  return true;
}

Bool PluginMessage(Int32 id, void* data) {
  switch (id) {
    case C4DPL_STARTACTIVITY:
      return true;
    case C4DPL_INIT_RESOURCE:
      return InitModuleResources();
    case C4DPL_ENDACTIVITY:
      ReleaseTextureRamDisk();
      return false;
    case C4DPL_COMMANDLINEARGS:
      if (data) {
        const auto* args = static_cast<const C4DPL_CommandLineArgs*>(data);
        ParseReportTestOptions(args->argc, args->argv);
      }
      return false;
    case C4DPL_PROGRAM_STARTED:
      RunReportSelfTest();
      StartupUpdateDecision();
      return false;
    default:
      return false;
  }
}

void PluginEnd() {
  StopUpdateWorker();
  vellum_core::StopLensPrefetch();
  // A pending warning's timer would run module code after the module ended.
  EndDeferredMessages();
  // Nor may a casing settle or a posted redraw of the active view.
  EndCasingSettleTimers();
  EndActiveViewRedraw();
  EndSceneHookJobs();
  // The sink lives in this module: nothing may call it once the module is gone.
  vellum_core::SetCatalogueLogSink(nullptr);
  ReleaseTestPatternCaches();
  ReleaseTestPatternDefaults();
  // The report self-test's window lives in this module: it closes, and its dialog goes, before the
  // module does, so no timer or message reaches unloaded code.
  ReleaseSelfTestDialog();
  // The report canvas's font descriptions are the module's: none may outlive it.
  RbReleaseFontList();
  // A restarted module numbers its gobo files from 1 again and cleans the gobo folder anew.
  GoboCache::Reset();
}

}  // namespace cinema

namespace {
std::atomic<int> g_systemStarts{0};
}

extern "C" {

__attribute__((visibility("default"))) void* g_CpuYieldDelegate = nullptr;
__attribute__((visibility("default"))) void* g_maxon = nullptr;

// The module entry the host calls with a message type (see cinema/ids.h for the arguments).
__attribute__((visibility("default"))) cinema::Int32 c4d_main(cinema::Int32 action, void* p1, void* p2, void* p3) {
  using namespace cinema;
  switch (action) {
    case C4DPL_INIT_SYS: {
      if (g_systemStarts.fetch_add(1) == 0) {
        const auto apiVersion = static_cast<Int32>(reinterpret_cast<intptr_t>(p1));
        if (apiVersion < kMinimumApiVersion || p2 == nullptr) {
          g_systemStarts.fetch_sub(1);
          return -3;
        }
      }
      return 1;
    }
    case C4DPL_INIT:
      return PluginStart() ? 1 : -1;
    case C4DPL_MESSAGE:
      return PluginMessage(static_cast<Int32>(reinterpret_cast<intptr_t>(p1)), p2) ? 1 : -1;
    case C4DPL_END: {
      int count = g_systemStarts.load();
      while (count > 0 && !g_systemStarts.compare_exchange_weak(count, count - 1)) {
      }
      if (count == 1) PluginEnd();
      return 1;
    }
    case C4DPL_INIT_VERSION:
      return kEntryVersionAnswer;
    default:
      return -1;
  }
}

}  // extern "C"
