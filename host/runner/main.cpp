// The host runner: loads the module from a plugin root the way the host does (dlopen, c4d_main),
// drives start-up, the command line, main-thread jobs, the clock, the active document's evaluation
// after update events, menu commands and shutdown, and prints the console and every message box.
// While the module has background work (a thread it started through the host) the host stays up,
// as the real one does while a person works.
// With a scene and --output it shows the plan: the viewport and the render from the scene's camera
// as pictures, and each projector's values as its Attribute Manager shows them. With --input it
// then runs a script of a person's steps in the dialog a command opened (input_script.cpp).
// The host's clock is real time here (the input script alone moves a virtual one). When the host
// options ask for the module's report self-test, the host also stays up while its window is open,
// and the runner's exit status is the self-test's verdict (self_test_verdict.cpp). With
// --render-record it writes the renderer's record of the run to a file when the host ends, so a timed
// run can tell the renders' wall time from the rest.
#include <dlfcn.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "host_control.h"
#include "input_script.h"
#include "runner_options.h"
#include "self_test_verdict.h"

namespace {

constexpr const char* kModuleFile = "kestrove.so";
constexpr cinema::Int32 kProjectorType = 1067157;
using runner::kDefaultWaitLimitSeconds;
// How often the waiting host looks at its queue and timers.
constexpr auto kPumpInterval = std::chrono::milliseconds(20);
// File times lag the clock by up to a scheduler tick: a result file written right after the start
// must not read as older than the run.
constexpr auto kFileTimeSlack = std::chrono::milliseconds(50);

void Usage() {
  std::fprintf(stderr,
               "usage: kestrove_runner --plugin-root DIR [--scene FILE] [--output DIR] [--command NAME|ID]...\n"
               "                       [--input FILE] [--wait-limit SECONDS] [--render-record FILE]\n"
               "                       [host options passed to the module...]\n"
               "  --output      writes the scene's viewport.png and render.png there and prints each projector\n"
               "  --command     runs a menu command once the host has started, e.g. \"Force Database Update\"\n"
               "  --input       then runs a script of steps in the dialog the command opened (see the README)\n"
               "  --wait-limit  how long the host stays up for the module's background work and, in the report\n"
               "                self-test, its window (default %d s)\n"
               "  --render-record  when the host ends, writes the renderer's record of the run there, one log line\n"
               "                a line: per render its settings, camera and projectors, \"wall <ms> ms\" and\n"
               "                \"result <code>\"\n",
               kDefaultWaitLimitSeconds);
}

// Prints the picture files the host refused since the last call (a picture file past the bitmap's
// bound, a folder or a FIFO named as a picture, undecodable bytes), each with its reason: otherwise
// a slide picture that cannot be shown would be left out of the plan without a word.
void PrintRefusedPictures() {
  static size_t shown = 0;
  const auto refused = cinema_test::Host::Log("bitmapDecodeRefused");
  for (; shown < refused.size(); ++shown) std::printf("[picture refused] %s\n", refused[shown].text.c_str());
}

// Prints the message boxes shown since the last call, as the user would read them, and the
// pictures refused meanwhile.
void PrintNewMessages(size_t& shown) {
  const auto records = cinema_test::Modals::Records();
  for (; shown < records.size(); ++shown) std::printf("[message box] %s\n", records[shown].text.c_str());
  PrintRefusedPictures();
  std::fflush(stdout);
}

// What the host showed since the last call while a script runs: message boxes, pop-up menus, save
// dialogs, files handed to the system's application and changes of the status bar's text.
struct ShownCounts {
  size_t messages = 0, menus = 0, fileSelects = 0, opened = 0, status = 0;
  std::string lastStatus;
};

void PrintShownDuringScript(ShownCounts& shown) {
  const auto selects = cinema_test::Modals::FileSelects();
  for (; shown.fileSelects < selects.size(); ++shown.fileSelects) {
    const auto& select = selects[shown.fileSelects];
    std::printf("[file dialog] %s (%s): %s\n", select.title.c_str(), select.defaultName.c_str(),
                select.cancelled ? "cancelled" : select.path.c_str());
  }
  const auto menus = cinema_test::Menus::Records();
  for (; shown.menus < menus.size(); ++shown.menus)
    std::printf("[pop-up menu] %s -> %d\n", menus[shown.menus].structure.c_str(), menus[shown.menus].answer);
  PrintNewMessages(shown.messages);
  const auto opened = cinema_test::Choosers::OpenedFiles();
  for (; shown.opened < opened.size(); ++shown.opened)
    std::printf("[open with the system's application] %s\n", opened[shown.opened].c_str());
  const auto status = cinema_test::Host::Log("status");
  for (; shown.status < status.size(); ++shown.status) {
    if (status[shown.status].text == shown.lastStatus) continue;
    shown.lastStatus = status[shown.status].text;
    std::printf("[status bar] %s\n", shown.lastStatus.c_str());
  }
  std::fflush(stdout);
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// Runs what the module posted and, as the host does after an update event (EventAdd), evaluates
// the active document again and runs what that posted, until no new update event comes (at most
// kUpdateRounds evaluations, so a module that asks for one on every evaluation cannot hold the
// loop). Work the scene hook finishes over several evaluations so completes. `stop` ends the pumping
// early (the runner's limit).
constexpr int kUpdateRounds = 16;
void PumpAndUpdate(const std::function<bool()>& stop = {}) {
  using cinema_test::Host;
  static int updatesSeen = 0;
  const auto more = [&stop] { return Host::Pump() > 0 && !(stop && stop()); };
  while (more()) {
  }
  for (int round = 0; round < kUpdateRounds; ++round) {
    const int updates = Host::CountOf("eventAdd");
    cinema::BaseDocument* doc = cinema::GetActiveDocument();
    if (updates == updatesSeen || !doc) break;
    updatesSeen = updates;
    Host::Evaluate(doc);
    while (more()) {
    }
  }
}

// The open asynchronous windows.
std::vector<cinema::GeDialog*> OpenWindows() {
  std::vector<cinema::GeDialog*> windows;
  for (cinema::GeDialog* dialog : cinema_test::Dialogs::Open()) {
    const cinema_test::DialogWindow window = cinema_test::Dialogs::Window(*dialog);
    if (window.open && window.type == cinema::DLG_TYPE_ASYNC) windows.push_back(dialog);
  }
  return windows;
}

// The host's main loop: runs what the module posted, and while the module has threads running
// (with `waitForWindows`, also while an asynchronous window is open: the report self-test's window
// works on its timer) keeps pumping jobs and timers on the real-time clock until they end or
// `limitSeconds` have passed. At the limit open windows are closed as a user would close them;
// true then when a window had to be closed.
bool RunUntilIdle(int limitSeconds, bool waitForWindows, size_t& shownMessages) {
  using cinema_test::Host;
  using Clock = std::chrono::steady_clock;
  const auto pending = [waitForWindows] {
    std::vector<std::string> names = Host::RunningThreadNames();
    if (waitForWindows)
      for (cinema::GeDialog* window : OpenWindows())
        names.push_back("window \"" + cinema_test::Dialogs::Window(*window).title + "\"");
    return names;
  };
  // A window's timer that is due again after every tick keeps the pump busy: the limit counts
  // from here.
  const auto start = Clock::now();
  const auto overLimit = [&] { return Clock::now() - start >= std::chrono::seconds(limitSeconds); };
  PumpAndUpdate(overLimit);
  PrintNewMessages(shownMessages);
  std::vector<std::string> running = pending();
  if (running.empty()) return false;
  std::vector<std::string> announced;
  while (!running.empty()) {
    if (running != announced) {
      std::printf("Waiting up to %d s for background work to finish: %s\n", limitSeconds, JoinNames(running).c_str());
      std::fflush(stdout);
      announced = running;
    }
    if (overLimit()) {
      std::printf("Background work still running after %d s, ending the host: %s\n", limitSeconds,
                  JoinNames(running).c_str());
      std::fflush(stdout);
      bool closed = false;
      if (waitForWindows) {
        for (cinema::GeDialog* window : OpenWindows()) {
          cinema_test::Dialogs::UserClose(*window);
          closed = true;
        }
        while (Host::Pump() > 0) {
        }
        PrintNewMessages(shownMessages);
      }
      return closed;
    }
    std::this_thread::sleep_for(kPumpInterval);
    PumpAndUpdate(overLimit);
    PrintNewMessages(shownMessages);
    running = pending();
  }
  // Jobs the work posted right before it ended.
  PumpAndUpdate();
  PrintNewMessages(shownMessages);
  return false;
}

// Writes the renderer's record of the run (the host log's "render" lines, in order, one a line) to
// `path`, so a timed run of the runner can read each render's wall time; false when it cannot.
bool WriteRenderRecord(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return false;
  bool ok = true;
  for (const cinema_test::LogEntry& entry : cinema_test::Host::Log("render"))
    ok = std::fprintf(file, "%s\n", entry.text.c_str()) >= 0 && ok;
  return std::fclose(file) == 0 && ok;
}

// The first camera object (type 5103) of the scene a person placed, depth first: cameras hidden in
// the managers (node bit 63) and everything below a projector (the module's map cameras live
// there) are passed over.
cinema::BaseObject* FindCamera(cinema::BaseObject* op) {
  for (; op; op = op->GetNext()) {
    if (op->GetType() == kProjectorType) continue;
    if (op->GetType() == cinema::Ocamera && !op->GetNBit(cinema::NBIT_OHIDE)) return op;
    if (cinema::BaseObject* found = FindCamera(op->GetDown())) return found;
  }
  return nullptr;
}

void CollectProjectors(cinema::BaseObject* op, std::vector<cinema::BaseObject*>& out) {
  for (; op; op = op->GetNext()) {
    if (op->GetType() == kProjectorType) out.push_back(op);
    CollectProjectors(op->GetDown(), out);
  }
}

// One value of a node as its Attribute Manager shows it: a cycle entry's text ("(none)" when the
// cycle, even an empty one, has no entry for the value), a number with one decimal and every digit,
// or "?" when the element or value is missing.
std::string ShownValue(cinema::BaseList2D* node, const cinema_test::AmSnapshot& am, cinema::Int32 id) {
  const cinema_test::AmElement* element = am.Find(id);
  cinema::GeData value;
  if (!element || !node->GetParameter(cinema::DescID(id), value)) return "?";
  if (!element->cycle.empty() || element->settings.GetContainerInstance(cinema::DESC_CYCLE)) {
    for (const auto& [key, text] : element->cycle)
      if (key == value.GetInt32()) return text;
    return "(none)";
  }
  // Every digit: a huge value (the illuminance of a 1e300-lumen projector) is printed whole.
  const double number = value.GetFloat();
  const int length = std::snprintf(nullptr, 0, "%.1f", number);
  if (length <= 0) return "?";
  std::vector<char> text(static_cast<size_t>(length) + 1);
  std::snprintf(text.data(), text.size(), "%.1f", number);
  return std::string(text.data(), static_cast<size_t>(length));
}

std::string ShownName(const cinema_test::AmSnapshot& am, cinema::Int32 id) {
  const cinema_test::AmElement* element = am.Find(id);
  return element ? element->name : std::to_string(id);
}

// Shows the plan of the active document: the viewport and the render from the scene's camera into
// `outDir` (viewport.png, render.png, at the render settings' size), and one line per projector.
// False when a picture could not be made or the render settings' size is not one the host accepts.
bool ShowPlan(cinema::BaseDocument* doc, const std::string& outDir) {
  using cinema_test::Host;
  // The host evaluates an opened scene and runs what the evaluation posted, then evaluates again.
  Host::Evaluate(doc);
  while (Host::Pump() > 0) {
  }
  Host::Evaluate(doc);
  cinema::RenderData* rd = doc->GetActiveRenderData();
  cinema::BaseDraw* view = doc->GetRenderBaseDraw();
  if (!rd || !rd->GetDataInstance() || !view) {
    std::fprintf(stderr, "the scene has no render settings or view\n");
    return false;
  }
  const cinema::BaseContainer settings = *rd->GetDataInstance();
  const cinema::Int32 width = settings.GetInt32(5008);
  const cinema::Int32 height = settings.GetInt32(5009);
  // The loaded file's size was checked; the module may have written another since.
  if (const std::string problem = cinema_test::RenderSettings::SizeProblem(width, height); !problem.empty()) {
    std::fprintf(stderr, "cannot show the plan: %s\n", problem.c_str());
    return false;
  }
  if (cinema::BaseObject* camera = FindCamera(doc->GetFirstObject())) view->SetSceneCamera(camera);
  cinema_test::Views::SetFrame(view, 0, 0, width, height);
  std::error_code ec;
  std::filesystem::create_directories(outDir, ec);
  bool ok = true;
  std::vector<cinema::BaseObject*> projectors;
  CollectProjectors(doc->GetFirstObject(), projectors);
  // The projectors are selected, so the viewport shows their projection frustums. As after any change
  // of the selection the host evaluates the scene (with what that posts and the updates it asks for)
  // before anything is drawn: the light budget takes the new selection in, and the pictures show the
  // projection that every later render of the session (the report's frames) sees.
  for (cinema::BaseObject* op : projectors) doc->SetActiveObject(op, cinema::SELECTION_ADD);
  Host::Evaluate(doc);
  PumpAndUpdate();
  cinema_test::Viewport::Draw(doc, view);
  const std::string viewportPath = outDir + "/viewport.png";
  if (cinema_test::Viewport::RenderPng(view, viewportPath)) {
    std::printf("Viewport from the audience camera: %s\n", viewportPath.c_str());
  } else {
    std::fprintf(stderr, "cannot write %s\n", viewportPath.c_str());
    ok = false;
  }
  cinema::BaseBitmap* bmp = cinema::BaseBitmap::Alloc();
  const std::string renderPath = outDir + "/render.png";
  const cinema::Int32 result = bmp && bmp->Init(width, height, 24) == cinema::IMAGERESULT_OK
                                   ? cinema::RenderDocument(doc, settings, nullptr, bmp, 3, nullptr)
                                   : cinema::RENDERRESULT_OUTOFMEMORY;
  if (result == cinema::RENDERRESULT_OK &&
      bmp->Save(cinema::Filename(renderPath), cinema::FILTER_PNG) == cinema::IMAGERESULT_OK) {
    std::printf("Render (%" PRId32 " x %" PRId32 "): %s\n", width, height, renderPath.c_str());
  } else {
    // The renderer says why in words; a render that succeeded failed at saving.
    const std::string reason =
        result != cinema::RENDERRESULT_OK ? cinema_test::RenderControl::LastFailure() : "cannot write " + renderPath;
    std::fprintf(stderr, "the render failed (code %" PRId32 "): %s\n", result, reason.c_str());
    ok = false;
  }
  cinema::BaseBitmap::Free(bmp);
  for (cinema::BaseObject* op : projectors) {
    const cinema_test::AmSnapshot am = cinema_test::Am::Show(op);
    std::string line = op->GetName().ToUtf8();
    const char* separator = ": ";
    for (cinema::Int32 id : {1002, 1003, 2003, 2002, 2005}) {
      line += separator + ShownName(am, id) + " " + ShownValue(op, am, id);
      separator = ", ";
    }
    std::printf("%s\n", line.c_str());
  }
  std::fflush(stdout);
  return ok;
}

// The id of a registered command given by its menu name or its id; 0 when none matches.
cinema::Int32 FindCommand(const std::string& nameOrId) {
  for (const auto& record : cinema_test::Host::Registrations()) {
    if (record.kind != "command") continue;
    if (record.name == nameOrId || std::to_string(record.id) == nameOrId) return record.id;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const auto runStart = std::filesystem::file_time_type::clock::now() - kFileTimeSlack;
  const runner::RunnerOptions options = runner::ParseRunnerOptions(argc, argv);
  if (!options.error.empty()) {
    std::fprintf(stderr, "%s\n", options.error.c_str());
    return 2;
  }
  if (options.help) {
    Usage();
    return 0;
  }
  std::string root = options.root;
  const std::string& scene = options.scene;
  const std::string& outDir = options.outDir;
  const std::vector<std::string>& commands = options.commands;
  const std::string& inputScript = options.inputScript;
  const int waitLimit = options.waitLimit;
  const std::vector<std::string>& hostArgs = options.hostArgs;
  if (root.empty()) {
    Usage();
    return 2;
  }
  std::error_code ec;
  const auto absolute = std::filesystem::weakly_canonical(root, ec);
  if (!ec) root = absolute.string();
  while (root.size() > 1 && root.back() == '/') root.pop_back();

  // The script is read before the host starts: a file that is no script stops the run at once.
  std::string scriptText;
  if (!inputScript.empty()) {
    std::string error;
    if (!runner::ReadInputScript(inputScript, scriptText, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
  }

  // The folder is made absolute before anything can change the working directory.
  runner::SelfTestRun selfTest;
  selfTest.folder = runner::SelfTestFolder(hostArgs);
  selfTest.start = runStart;
  selfTest.limitSeconds = waitLimit;
  const bool waitForWindows = !selfTest.folder.empty();

  using cinema_test::Host;
  Host::Reset();
  Host::SetRealTimeClock(true);
  Host::SetConsoleEcho(true);
  Host::SetPluginPath(root);

  const std::string modulePath = root + "/" + kModuleFile;
  void* module = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    std::fprintf(stderr, "cannot load %s: %s\n", modulePath.c_str(), dlerror());
    return 1;
  }
  auto entry = reinterpret_cast<cinema_test::EntryPoint>(dlsym(module, "c4d_main"));
  if (!entry) {
    std::fprintf(stderr, "%s has no c4d_main\n", modulePath.c_str());
    dlclose(module);
    return 1;
  }

  const bool started = Host::Boot(entry, hostArgs);
  size_t shownMessages = 0;
  // Lets the host settle; a window stopped at the limit ends the host: nothing more is done.
  const auto settle = [&] {
    if (RunUntilIdle(waitLimit, waitForWindows, shownMessages)) selfTest.windowStopped = true;
  };
  const auto goOn = [&] { return started && !selfTest.windowStopped; };
  // The self-test's window works on the document it opened: the host settles before a person acts.
  if (started && waitForWindows) settle();
  bool sceneLoaded = true;
  if (goOn() && !scene.empty()) {
    // The user opens a scene once the host has started.
    cinema::String error;
    cinema::BaseDocument* doc = cinema::LoadDocument(cinema::Filename(scene), 3, nullptr, &error);
    if (doc) {
      cinema::InsertBaseDocument(doc);
      cinema::SetActiveDocument(doc);
      int objects = 0;
      for (cinema::BaseObject* op = doc->GetFirstObject(); op; op = op->GetNext()) ++objects;
      std::printf("Opened scene %s (%d top-level objects)\n", scene.c_str(), objects);
    } else {
      std::fprintf(stderr, "cannot open scene %s: %s\n", scene.c_str(), error.ToUtf8().c_str());
      sceneLoaded = false;
    }
  }
  if (goOn()) settle();
  bool planShown = true;
  if (goOn() && sceneLoaded && !scene.empty() && !outDir.empty()) {
    planShown = ShowPlan(cinema::GetActiveDocument(), outDir);
    PrintNewMessages(shownMessages);
  }
  bool commandsRan = true;
  for (const std::string& name : commands) {
    if (!goOn()) break;
    // A person picks the command from the menu once the host has settled.
    const cinema::Int32 id = FindCommand(name);
    if (id == 0) {
      std::fprintf(stderr, "no command named %s\n", name.c_str());
      commandsRan = false;
      continue;
    }
    std::printf("Running command %s\n", name.c_str());
    std::fflush(stdout);
    if (!cinema::CallCommand(id)) {
      std::fprintf(stderr, "command %s did not run\n", name.c_str());
      commandsRan = false;
    }
    PrintNewMessages(shownMessages);
    settle();
  }
  bool scriptRan = true;
  if (goOn() && !inputScript.empty()) {
    // The person's steps, once the commands have opened what they act on.
    ShownCounts shown;
    shown.messages = shownMessages;
    shown.menus = cinema_test::Menus::Records().size();
    shown.fileSelects = cinema_test::Modals::FileSelects().size();
    shown.opened = cinema_test::Choosers::OpenedFiles().size();
    shown.status = Host::Log("status").size();
    // A script's steps and waits are timed on a virtual clock: a wait lasts exactly its milliseconds
    // (the dialog's timer keeps the phase it got when the window opened).
    Host::SetRealTimeClock(false);
    scriptRan = runner::RunInputScript(inputScript, scriptText, outDir, [&] {
      PumpAndUpdate();
      PrintShownDuringScript(shown);
    });
    shownMessages = shown.messages;
    Host::SetRealTimeClock(true);
    settle();
  }
  Host::Shutdown(entry);
  bool recordWritten = true;
  if (!options.renderRecord.empty() && !WriteRenderRecord(options.renderRecord)) {
    std::fprintf(stderr, "cannot write the render record %s\n", options.renderRecord.c_str());
    recordWritten = false;
  }
  // Free the host's nodes (their node data lives in the module) before the module goes.
  Host::Reset();
  dlclose(module);
  if (!started) std::fprintf(stderr, "the module did not start\n");
  // The self-test's files are complete once the host has ended.
  const bool selfTestPassed = selfTest.folder.empty() || runner::CheckSelfTestVerdict(selfTest, stdout, stderr);
  return started && sceneLoaded && commandsRan && planShown && scriptRan && selfTestPassed && recordWritten ? 0 : 1;
}
