// Test control of the host stand-in: resets state, boots a module through its entry, drives the
// clock and the main-thread queue, arms faults and reads what the host recorded. Only tests and the
// runner use it; module code never includes it.
#pragma once

#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "cinema/cinema.h"

namespace cinema_test {

using cinema::Int32;

// One entry of the host's ordered event log.
struct LogEntry {
  long long seq = 0;
  Int32 timeMs = 0;
  bool mainThread = true;
  std::string kind;  // "registration", "console", "job", "formatError", "fatal", "event", "updateUI", ...
  std::string text;
  Int32 id = 0;
};

// One accepted registration, in the order the module made them.
struct RegistrationRecord {
  std::string kind;  // "object", "shader", "icon", "scenehook", "tool", "command", "videopost",
                     // "preference", "description", "customdatatype", "customgui"
  Int32 id = 0;
  std::string name;
  std::string description;  // description resource name, or help line for tools and commands
  Int32 info = 0;
  bool hasIcon = false;
  Int32 iconWidth = 0, iconHeight = 0;
  Int32 priority = 0;
  Int32 diskLevel = 0;
  Int32 parentId = 0, sortId = 0;
};

// Failure injection. A site is a string constant beside the call it breaks, e.g. "Register#4" (the
// 4th registration attempt), "Register:1069639" (the registration of an id), "RamDisk.Create",
// "BaseBitmap.Save", "BaseBitmap.Init", "Job.Post", "Gradient.InitRender", "File.Write".
// Pictures: "BaseBitmap.Alloc", "BaseBitmap.Save.PNG" / ".JPEG" / ".TIFF", "GeClipMap.Alloc",
// "GeClipMap.Init", and "GuiColor:<id>" (GeUserArea::GetColorRGB of one interface colour).
class Faults {
 public:
  // The nth hit of the site (1-based) and the count-1 hits after it fail.
  static void Arm(const std::string& site, int nth = 1, int count = 1);
  static void Clear();
  // How often a site was consulted.
  static int Hits(const std::string& site);
};

using EntryPoint = Int32 (*)(Int32, void*, void*, void*);

class Host {
 public:
  // Frees documents (node data destructors run), then clears the registry, world data, logs,
  // queues, faults, RAM disks and the clock. The calling thread becomes the main thread.
  static void Reset();

  // Starts a module the way the host does: system start (c4d_main 1), plugin messages 0 and 1,
  // plugin start (2), message 1002 with the arguments, message 450000215. False when the entry
  // refused the system start or the plugin start failed (the later steps are then skipped).
  static bool Boot(EntryPoint entry, const std::vector<std::string>& args = {},
                   Int32 apiVersion = cinema::HOST_API_VERSION);
  // Ends a module: plugin message 1001, then c4d_main 3.
  static void Shutdown(EntryPoint entry);

  // Runs main-thread jobs until none is left (bounded); returns how many ran.
  static int DrainJobs();
  // Drains jobs, fires due timers (due time at or before the clock) and delivers a core message 604
  // pending since EventAdd (to the Attribute Manager's mounted GUIs, then to the areas attached with
  // USERAREA_COREMESSAGE) until idle; returns how many jobs, timers and deliveries ran.
  static int Pump();
  // Evaluates the document as ExecutePasses(null, true, true, true, 0) does (passes, and the build:
  // GetVirtualObjects of every generator, depth first, also of generators inside new caches; a
  // returned root other than the current cache replaces it and the old cache is freed; each object
  // with object data first gets CheckDirty(op, doc)). Returns how many build calls were made (0,
  // logged "error", during another evaluation).
  static int Evaluate(cinema::BaseDocument* doc);
  // Advances the virtual clock by `ms`, stopping at each timer that falls due on the way: the clock
  // is set to the timer's due time and it fires (timers armed by a firing job fire too when they
  // fall due inside the step); then the clock reaches the end and main-thread jobs are drained.
  // On the real-time clock it waits `ms`, then fires what is due at the end of the wait.
  static void Advance(Int32 ms);
  // The names of the module threads (cinema::C4DThread) whose Main has not returned yet, in the
  // order they were started; the runner keeps the host alive while this is not empty. Reset does
  // not touch it: a running thread is real.
  static std::vector<std::string> RunningThreadNames();
  // One-shot timers still pending, and timers fired since the last Reset.
  static int PendingTimers();
  static int FiredTimers();
  // Evaluation (BaseDocument::ExecutePasses). The build priority: passes below it run before the
  // cache build, passes at or above it after (Reset: 4500).
  static void SetBuildPriority(Int32 priority);
  // Worker mode: passes and builds run on `threads` new threads per phase (0: on the calling main
  // thread, the default after Reset).
  static void SetEvaluationWorkers(int threads);
  // Sends MSG_DOCUMENTINFO {kind, doc, object} to every object of the document, depth first (not
  // inside caches); returns how many objects got it.
  static int SendDocumentInfo(cinema::BaseDocument* doc, Int32 kind, cinema::BaseList2D* object = nullptr);
  // DrawViews calls since the last Reset: their flags, in order.
  static std::vector<Int32> DrawViewsCalls();
  static void SetClock(Int32 ms);
  // The clock's mode. Virtual (after Reset, and what tests keep): the clock moves only when a test
  // or the module moves it (SetClock, Advance, GeSleep). Real time (our choice for the runner, which
  // turns it on; a self-test's progress seconds and render time-outs are then real): the clock reads
  // the monotonic clock counted from boot, shifted so that it goes on from its value when the mode
  // was turned on and never goes back; GeSleep and Advance really wait, and each Pump fires the
  // timers due when it began (one pass: a timer due again after a slow tick waits for the next
  // Pump, so the runner can keep its limit). A test step that moves the clock forward still does so.
  static void SetRealTimeClock(bool on);
  static bool RealTimeClock();
  // Address reuse (Reset: off): while on, the next document (BaseDocument::Alloc, LoadDocument) and
  // the next bitmap (BaseBitmap::Alloc) are built in the storage of the last one of their kind freed
  // since, so they lie at its address (with a new identity: links to the old one stay null).
  static void SetAddressReuse(bool on);
  // Forces GeIsMainThread's answer for the calling thread (nullopt: the real answer).
  static void SetMainThreadAnswer(std::optional<bool> answer);

  static void SetPluginPath(const std::string& path);
  // World plugin data: the host keeps none (GetWorldPluginData is null even after a set).
  static void SetWorldDataKeepsNone(bool keepsNone);
  // World preferences: the host has none (GetWorldContainerInstance null; Reset: it has them).
  static void SetWorldPreferencesMissing(bool missing);
  // Write time of a file cannot be read.
  static void SetFileTimeUnreadable(const std::string& path, bool unreadable);

  static std::vector<RegistrationRecord> Registrations();
  static std::vector<LogEntry> Log(const std::string& kind = "");
  // Console lines as UTF-8, in order.
  static std::vector<std::string> ConsoleLines();
  static void ClearLog();
  // Echo console lines to standard output as they are written (the runner does).
  static void SetConsoleEcho(bool echo);
  static int CountOf(const std::string& kind);
  // Files of a RAM disk (empty when it does not exist).
  static std::vector<std::string> RamDiskFiles(const std::string& id);
  static bool RamDiskExists(const std::string& id);

  // Bitmaps and clip maps alive now (a clip map's own bitmap counts as a bitmap); compare before
  // and after a call to find leaks on error paths.
  static long long LiveBitmaps();
  static long long LiveClipMaps();
  // Pixel writes that fell outside their bitmap since the last Reset.
  static long long OutOfBoundsPixelWrites();
};

// Fonts of the stand-in. Reset restores the normal mode, advance 7 and the default folders.
enum class FontMode { Normal, Empty, FixedMetrics };
class Fonts {
 public:
  // Empty: no font at all; FixedMetrics: one face "Stand-in Fixed" whose characters advance by the
  // fixed advance at any size, with a text cell 13 pixels high.
  static void SetMode(FontMode mode);
  // The fixed face's advance per character (7; 1 and 13 are the other documented values).
  static void SetFixedAdvance(Int32 advance);
  // Folders read for TrueType files, in order; empty gives the defaults: <plugin path>/res/fonts,
  // then /usr/share/fonts/truetype/dejavu. A family and style found twice keeps the first file.
  static void SetFolders(const std::vector<std::string>& folders);
  // "family / style" of every installed face, in order.
  static std::vector<std::string> FaceNames();
};

// Interface colours. Reset restores the dark theme.
enum class GuiTheme { Dark, Light };
class Gui {
 public:
  static void SetTheme(GuiTheme theme);
  // Overrides one colour of the current theme (0..255 channels).
  static void SetColor(Int32 id, Int32 r, Int32 g, Int32 b);
};

// One recorded drawing call of a user area, with the state it used.
struct UserAreaOp {
  std::string kind;  // "rect", "line", "text", "clip", "clearClip", "offscreen"
  Int32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  Int32 r = 0, g = 0, b = 0;  // pen or text colour, 0..255
  bool transparentBackground = true;  // text: COLOR_TRANS background
  Int32 br = 0, bg = 0, bb = 0;       // text background, 0..255
  Int32 font = 0;                     // text: host font id
  std::string text;                   // text: UTF-8
};

// Drives user areas the way the host's layout and paint do.
class UserAreas {
 public:
  // Sets the area's size and calls its Sized slot.
  static void SetSize(cinema::GeUserArea& area, Int32 w, Int32 h);
  // Paints the whole area: a fresh canvas filled with the theme's background, an empty display
  // list, then DrawMsg(0, 0, w - 1, h - 1). False (nothing called) when the area has no size.
  static bool Paint(cinema::GeUserArea& area);
  // The calls of the last paint, in order.
  static std::vector<UserAreaOp> DisplayList(const cinema::GeUserArea& area);
  // The last paint's pixels (null before a paint); owned by the area.
  static const cinema::BaseBitmap* Picture(const cinema::GeUserArea& area);
  // A pixel of the last paint; false outside or before a paint.
  static bool Pixel(const cinema::GeUserArea& area, Int32 x, Int32 y, Int32& r, Int32& g, Int32& b);
  static bool SavePng(const cinema::GeUserArea& area, const std::string& path);
  static int RedrawRequests(const cinema::GeUserArea& area);
};

// Modal message dialogs (cinema/dialogs.h): scripted answers and what was shown.
struct ModalRecord {
  std::string kind;  // "message" (MessageDialog, GeOutString) or "question" (QuestionDialog)
  Int32 flags = 0;
  std::string text;  // UTF-8
  Int32 answer = 0;
  bool scripted = false;  // false: the default answered and an "unexpectedModal" entry was logged
  bool mainThread = true;
};

// One file dialog (Filename::FileSelect).
struct FileSelectRecord {
  std::string mode;         // "load", "save" or "directory" (the flags; "load" for unknown ones)
  Int32 type = 0;           // FILESELECTTYPE_*
  std::string title;        // UTF-8
  std::string suffix;       // the forced suffix, empty for none
  std::string defaultName;  // the file name's text before the call
  bool cancelled = true;
  std::string path;         // the chosen path as returned (forced suffix applied); empty when cancelled
  bool scripted = false;    // false: unscripted, cancelled and logged "unexpectedModal"
  bool mainThread = true;   // false: refused as a thread violation
};

class Modals {
 public:
  // Answers for the next modal calls, first in first out (appended to unused ones).
  static void ScriptAnswers(const std::vector<Int32>& answers);
  // Every modal shown since the last Clear, in order.
  static std::vector<ModalRecord> Records();
  // The next file dialog's answer, first in first out: a path, or nullopt for cancel.
  static void ScriptFileSelect(const std::optional<std::string>& path);
  // Every file dialog since the last Clear, in order.
  static std::vector<FileSelectRecord> FileSelects();
  // Forgets the records and unused answers (of message boxes and file dialogs).
  static void Clear();
};

// Configuration variables (cinema/config.h).
struct ConfigVariableRecord {
  std::string name;
  bool value = false;         // what GetConfigBool answers
  bool defaultValue = false;
  Int32 category = 0;
  std::string help;
};

class Config {
 public:
  // The host's own value for a variable, as from its configuration; registration keeps it.
  static void SetBool(const std::string& name, bool value);
  // The registered variable, or nullopt when no module registered the name.
  static std::optional<ConfigVariableRecord> Find(const std::string& name);
  // Forgets every variable and configured value.
  static void Clear();
};

// ---- Nodes, tags and materials --------------------------------------------------------------

class Nodes {
 public:
  // Gives an object a generated cache as if a build had returned it: the host takes `cache` (a free
  // object, removed first if linked), frees the old cache and raises the object's cache counter.
  // The build stamps are left alone: IsDirty answers as before the call (true for an object never
  // built), so a test that wants to keep the cache does not evaluate. Null removes the cache.
  static void SetCache(cinema::BaseObject* op, cinema::BaseObject* cache);
  // MSG_UPDATE messages the node received since it was allocated.
  static unsigned UpdateMessages(const cinema::GeListNode* node);
  // Makes a node containerless (GetDataInstance null) or gives its container back.
  static void SetContainerless(cinema::BaseList2D* node, bool on);
  // Sets the object's own bounding box (centre and half size, object space), which then wins over
  // points and caches in GetMp/GetRad; `set` false forgets it.
  static void SetBoundingBox(cinema::BaseObject* op, const cinema::Vector& mp, const cinema::Vector& rad,
                             bool set = true);
  // Gives an object a deform cache (BaseObject::GetDeformCache): the host takes `cache` (a free
  // object, removed first if linked), frees the old one and raises the object's cache counter.
  // Null removes it. The deform cache is freed with the object.
  static void SetDeformCache(cinema::BaseObject* op, cinema::BaseObject* cache);
  // Overrides the object's info flags (BaseObject::GetInfo answers `info`); ClearInfo goes back to
  // the registered flags.
  static void SetInfo(cinema::BaseObject* op, Int32 info);
  static void ClearInfo(cinema::BaseObject* op);
};

// Undo history of a document (BaseDocument::StartUndo ...).
struct UndoEntryRecord {
  Int32 type = 0;                // UNDOTYPE_*
  unsigned long long serial = 0; // the node's serial
};
class Undo {
 public:
  // Steps that can be undone, and redone.
  static int StepCount(const cinema::BaseDocument* doc);
  static int RedoCount(const cinema::BaseDocument* doc);
  // The entries of the last undoable step, in the order they were added (empty without one).
  static std::vector<UndoEntryRecord> LastStep(const cinema::BaseDocument* doc);
};

// Registered commands (cinema/plugins.h; CallCommand runs one and logs "command").
class Commands {
 public:
  // What a menu shows for the command: its GetState on the active document (null when none),
  // logged as "commandState" with the id and the state in decimal. -1 when no command has the id;
  // 0 when GetState throws (logged "fatal").
  static Int32 State(Int32 id);
};

// Views of documents (cinema/draw.h).
class Views {
 public:
  // Appends a new view (0, 0, 640, 480, editor camera at the origin looking along +Z); returns it.
  static cinema::BaseDraw* Add(cinema::BaseDocument* doc);
  // Frees every view of the document: it then has none (GetActiveBaseDraw null).
  static void RemoveAll(cinema::BaseDocument* doc);
  // Makes the view with this index the active one (ignored outside the range).
  static void SetActive(cinema::BaseDocument* doc, int index);
  static void SetFrame(cinema::BaseDraw* view, Int32 left, Int32 top, Int32 right, Int32 bottom);
};

// One element of an Attribute-Manager snapshot.
struct AmElement {
  Int32 id = 0;        // first level of the DescID
  Int32 dtype = 0;     // data type (the last level's)
  Int32 creator = 0;   // creator of the last level (0 for static elements)
  Int32 parent = 0;    // parent group id (0: top level)
  std::string name;       // DESC_NAME, UTF-8
  std::string shortName;  // DESC_SHORT_NAME, UTF-8 (the name when absent)
  bool hidden = false;    // DESC_HIDE
  bool enabled = true;    // GetDEnabling's answer for the element's current value
  Int32 customGui = 0;    // DESC_CUSTOMGUI (0 when absent)
  std::vector<std::pair<Int32, std::string>> cycle;  // DESC_CYCLE entries in order
  cinema::BaseContainer settings;                     // every setting as written
};

// What the Attribute Manager would show for one node.
struct AmSnapshot {
  bool described = false;  // GetDDescription answered true
  bool loaded = false;     // it added the loaded flag (2)
  std::vector<AmElement> elements;  // in description order
  // The element with this id, or null.
  const AmElement* Find(Int32 id) const;
  // Ids of the elements whose parent is `group`, in order.
  std::vector<Int32> Children(Int32 group) const;
};

// One custom GUI mounted by Am::Open.
struct AmGui {
  Int32 elementId = 0;             // the description element it shows
  Int32 guiId = 0;                 // its DESC_CUSTOMGUI
  cinema::iCustomGui* gui = nullptr;  // owned by the session
  Int32 width = 0, height = 0;     // the size the host gave it (asked again after 'fLAY')
};

// One 'bACT' a mounted GUI sent its parent.
struct AmPost {
  Int32 elementId = 0;
  Int32 gadgetId = 0;     // its 'meid' (0 when absent)
  bool live = false;      // its 'medr': a change while dragging
  cinema::GeData value;   // its 'meva'
  int nodesSet = 0;       // nodes whose Am::Set answered true
};

// The Attribute Manager's sessions the module's objects answer to.
class Am {
 public:
  // Runs the node data's GetDDescription on a fresh description (flags 0), then GetDEnabling for
  // every element with its current parameter value (GetParameter; nil when unreadable). A node
  // without node data, or a false GetDDescription, gives `described` false and no elements.
  static AmSnapshot Show(cinema::BaseList2D* node);
  // A button press: Message(18) with the button's description id; the node's answer.
  static bool Press(cinema::BaseList2D* node, Int32 id);
  // A user edit: SetParameter as a user interaction, then Message(19) with the id. As the Attribute
  // Manager's field does, an Int32 or Float value is first held to the element's DESC_MIN and
  // DESC_MAX when the node's description (GetDDescription) gives them (our choice: a bound of the
  // other numeric type is converted; a NaN is left as it is).
  static bool Set(cinema::BaseList2D* node, Int32 id, const cinema::GeData& value);
  // Runs the node data's GetDDescription; the element's hide flag (15), or nullopt when the
  // description failed or lacks the element.
  static std::optional<bool> Hidden(cinema::BaseList2D* node, Int32 id);

  // ---- Custom GUIs (one session at a time; Reset and Close end it) ----
  // Mounts the GUIs of the nodes' page: for each element of Show(nodes[0]), in description order,
  // whose customGui is a registered custom GUI (FindCustomGuiData): Alloc(settings), CreateLayout,
  // SetData with a TriState of every node's value of the element (GetParameter; nil when
  // unreadable), InitValues, then the size: `width` when above 0, else CustomGuiWidth (0: 300);
  // CustomGuiHeight (0: the attached areas' minimum heights added). Every attached area gets the
  // size minus the border space (SetSize and Sized). A missing class or a null Alloc is logged
  // "amGuiMissing", a false CreateLayout "amGuiFailed" (that GUI is freed). Null nodes are left
  // out. Ends the previous session first. Returns the mounted GUIs in element order.
  // While mounted:
  // - 'bACT' from a GUI becomes Set(node, element, 'meva') on every session node still alive, in
  //   order, recorded as an AmPost ('medr' true: live) and logged "amSet"; the GUIs are not
  //   refreshed by it (call Refresh, as the host does after its evaluation);
  // - 'fLAY' is logged "amLayout" with the element id; sizes are asked again and the areas resized;
  // - EventAdd makes the next Host::Pump send CoreMessage(604) to every mounted GUI and then to
  //   every area attached with USERAREA_COREMESSAGE (logged "coreMessage").
  static std::vector<AmGui> Open(const std::vector<cinema::BaseList2D*>& nodes, Int32 width = 0);
  // Hands every mounted GUI a fresh TriState of the live nodes' values (SetData); returns how many
  // GUIs took it (answered true).
  static int Refresh();
  // Unmounts every GUI (CustomGuiData::Free) and forgets the session.
  static void Close();
  static std::vector<AmGui> Mounted();
  // The 'bACT' posts of this session, in order.
  static std::vector<AmPost> Posts();
};

// The input timeline GetInputState reads (cinema/gui.h). Reset releases the button and the
// qualifiers and clears the script.
class Input {
 public:
  // The left button is down from virtual time `fromMs` (inclusive) to `untilMs` (exclusive), on the
  // host's 64-bit clock (Host::SetClock/Advance/GeSleep move it). Intervals add up; a test can
  // script several presses.
  static void PressLeftButton(long long fromMs, long long untilMs);
  // Down (or up) from now on, until changed: replaces the script.
  static void SetLeftButton(bool down);
  // Qualifier keys (QSHIFT | QCTRL) held from `fromMs` (inclusive) to `untilMs` (exclusive); the
  // bits of overlapping intervals add up.
  static void HoldQualifiers(Int32 qualifiers, long long fromMs, long long untilMs);
  // Qualifiers held from now on, until changed: replaces the qualifier script (0 releases all).
  static void SetQualifiers(Int32 qualifiers);
  // Forgets the script: the button is up and no qualifier is held.
  static void Clear();
  // How often GetInputState was called since the last Reset.
  static int Reads();
};

// ---- Parallel loops, break threads and shader sampling ----

// Modes of cinema::ParallelFor (Reset: Sequential).
enum class ParallelForMode {
  Sequential,       // one job on the calling thread
  Threads,          // `value` real threads take chunks dynamically (1 or less: as Sequential)
  FailBeforeStart,  // an error before any chunk runs
  FailAfterChunks,  // `value` chunks run (sequentially), then the loop stops with an error
};

class Threads {
 public:
  static void SetParallelFor(ParallelForMode mode, int value = 0);
  // A scripted thread for break tests, owned by the host until Reset: TestBreak answers true from
  // poll `breakAtPoll` on (1-based; 0 never) or once GeGetMilliSeconds() >= `breakAtMs` (below 0
  // never).
  static cinema::BaseThread* MakeBreakThread(long long breakAtPoll, double breakAtMs = -1);
  // TestBreak calls of the thread so far.
  static long long Polls(const cinema::BaseThread* thread);
};

// A synthetic render context for Shaders::SampleGrid: every sample gets `vd` (its fields as set).
struct SampleOptions {
  cinema::BaseDocument* doc = nullptr;  // InitRenderStruct's document
  bool linearWorkflow = false;          // InitRenderStruct's flag
  cinema::VolumeData* vd = nullptr;     // null: samples without render context
};

struct SampledGrid {
  Int32 initResult = 0;  // what InitRender answered (no samples unless 0)
  Int32 width = 0, height = 0;
  std::vector<cinema::Vector> colours;  // row by row, top row (v near 0) first
};

// Drives shaders the way a render and the material preview do.
class Shaders {
 public:
  // InitRender, then Output at the centre of every cell of a w x h grid over uv 0..1 (u = (x + 0.5)
  // / w, v = (y + 0.5) / h, deltas 1 / w and 1 / h), then FreeRender. A shader without ShaderData
  // gives initResult -102.
  static SampledGrid SampleGrid(cinema::BaseShader* shader, Int32 w, Int32 h, const SampleOptions& options = {});
  // The grid as a 24-bit bitmap (each channel clamped to 0..1, times 255, rounded; no encoding);
  // the caller frees it. Null when the grid is empty.
  static cinema::BaseBitmap* ToBitmap(const SampledGrid& grid);
  // The shader-to-bitmap call and the bitmap-size query of the shader's ShaderData; false without.
  static bool ShaderToBitmap(cinema::BaseShader* shader, cinema::BaseDocument* doc, cinema::BaseThread* thread,
                             cinema::BaseBitmap* bitmap, bool linearWorkflow);
  static bool BitmapSize(cinema::BaseShader* shader, Int32 sizeCode, bool keepFullSize, Int32& w, Int32& h);
};

// ---- Generated scenes: build flags, render settings, tree dumps and allocation faults ----------
//
// Allocation fault sites. Every allocation consults a site for all calls and one for its type (both
// on every call, in this order; either failing gives the documented null):
//   "BaseObject.Alloc", "BaseObject.Alloc:<type>"    (BaseObject::Alloc, also per copied object of
//                                                     a clone)
//   "BaseObject.Alloc:5100", "PolygonObject.Alloc"   (PolygonObject::Alloc; it leaves the site of
//                                                     every object alone, so counts of
//                                                     "BaseObject.Alloc" stay as they were)
//   "BaseTag.Alloc", "BaseTag.Alloc:<type>"          (BaseTag::Alloc, MakeTag, UVWTag::Alloc with
//                                                     type 5671, MakeVariableTag)
//   "BaseMaterial.Alloc", "BaseMaterial.Alloc:<type>" (BaseMaterial::Alloc, Material::Alloc: 5703)
//   "BaseShader.Alloc", "BaseShader.Alloc:<type>"
//   "CustomData.Alloc", "CustomData.Alloc:<type>"    (a custom value's payload, e.g. ":1009290")
//   "BaseDocument.Alloc", "BaseSceneHook.Alloc", "BaseBitmap.Alloc", "GeClipMap.Alloc",
//   "BaseFile.Alloc", "MemoryFileStruct.Alloc"       (one kind each)
// Arm them with Faults::Arm; an nth counts the hits of that one site.

// The build flags evaluations hand to the generators (HierarchyHelp::GetBuildFlags).
class Builds {
 public:
  // Flags for every later evaluation (Host::Evaluate, ExecutePasses) until set again: 0 an editor
  // build (Reset), 6 a render build.
  static void SetBuildFlags(Int32 flags);
  static Int32 BuildFlags();
  // One evaluation as Host::Evaluate with these build flags, then the flags set before are back.
  // Returns the number of build calls.
  static int Evaluate(cinema::BaseDocument* doc, Int32 buildFlags);
};

// A document's render settings (BaseDocument::GetActiveRenderData).
class RenderSettings {
 public:
  // Frees every render data of the document (with their video posts): GetActiveRenderData and
  // GetFirstRenderData answer null from then on.
  static void Remove(cinema::BaseDocument* doc);
  // Gives the document new render data with the default settings when it has no active one (it
  // becomes active); returns the active one.
  static cinema::RenderData* Restore(cinema::BaseDocument* doc);

  // Every write to a render data's container since the last Reset (or ClearWrites), in order:
  // SetData (and the typed setters), RemoveData, FlushAll and assignments, also writes to a
  // sub-container reached through the render data container's GetContainerInstance (e.g. the
  // module's backup 1069639). The host's own writes (defaults at allocation, scene loading, clones)
  // are not recorded. Thread-safe recording; read on the main thread.
  struct Write {
    unsigned long long renderData = 0;  // the render data's serial
    Int32 parent = 0;   // 0: a key of the render data's container; else the sub-container's key
    Int32 key = 0;      // the key written; 0 for an assignment or FlushAll of the whole container
    bool mainThread = true;  // GeIsMainThread() of the writer
  };
  static std::vector<Write> Writes();
  // Writes made off the main thread since the last Reset (or ClearWrites).
  static int OffMainThreadWrites();
  static void ClearWrites();
  // Why cinema::RenderSizeAllowed refuses a render size, one phrase naming the size and the bound
  // ("render size 0 x 360 is outside 1 to 32768 pixels a side"); empty when it is allowed.
  static std::string SizeProblem(Int32 width, Int32 height);
};

// What a tree dump shows besides the fixed fields.
struct TreeDumpOptions {
  // Container keys shown for every object that has them, in this order (e.g. 60020, 60021, 9030).
  std::vector<Int32> keys;
  // Also dump the generated cache of every generator in the subtree, below its children.
  bool caches = false;
};

class Trees {
 public:
  // A text dump of `root` and everything below it (not its siblings), for golden files. One line
  // per object, indented two spaces per level, children in order:
  //   <type> "<name>" pos=(x, y, z) hpb=(h, p, b) editor=<on|off|undef> render=<on|off|undef>
  //   [nbits=63,78] [keys={id=value, ...}]
  // position rounded to 1e-4, HPB (GetRelRot, radians) to 1e-6 with -pi written as pi, -0 as 0; nbits lists the
  // set bits among 63 and 78, keys the chosen keys present. Below the object, its tags in order:
  //   tag <type> "<name>" {id=value, ...} [sel=i,j,...]
  // with every container entry of the tag, and the selected indices of a polygon selection. Values:
  // integers as they are, floats rounded to 1e-6 (%.6f with trailing zeros cut), vectors (x, y, z),
  // strings "quoted", links ->"name" (->null when unresolved), sub-containers {..}, InExclude values
  // ["name":flags, ...] (null entries as null:flags), other custom types custom<type>. A generated
  // cache (with `caches`) follows as a line "cache:" one level deeper, then its tree. Each line ends
  // with '\n'; a null root gives "".
  static std::string Dump(const cinema::BaseObject* root, const TreeDumpOptions& options = {});
};

// ---- Viewport: draw driver, display lists, rasteriser, handle drags and the pointer ----------

// One recorded drawing op of a view (cinema/draw.h), with the state in force when it was made.
struct DrawOp {
  std::string kind;  // "line", "line2d", "polygon", "fan2d", "texture", "hudText"
  bool screen = false;           // in screen pixels (SetMatrix_Screen, and every "line2d"/"fan2d"/"hudText")
  cinema::Matrix matrix;         // else: world = matrix x point (SetMatrix_Matrix)
  unsigned long long object = 0; // serial of SetMatrix_Matrix's object (0: none)
  Int32 depthOffset = 0;         // SetMatrix_Matrix's depth offset
  cinema::Vector pen;            // RGB 0..1
  Int32 transparency = 0;        // as set (-255..0); polygons and textures use |t| / 255
  Int32 textureMode = 0;         // switch A (DRAW_PARAMETER_TEXTURE_MODE)
  Int32 depthOffsetParam = 0;    // switch B (DRAW_PARAMETER_DEPTH_OFFSET)
  bool depthTest = true;         // switch C (DRAW_PARAMETER_DEPTH_TEST)
  std::vector<cinema::Vector> points;   // as given: line 2, polygon 3 or 4, texture 3 or 4
  std::vector<cinema::Vector> colours;  // polygon, fan2d (the pen) and texture: one per point
  std::vector<cinema::Vector> normals;  // texture
  std::vector<cinema::Vector> uvw;      // texture
  bool quad = false;             // polygon
  Int32 alphaMode = 0, flags = 0;  // texture (flags also of "line")
  Int32 bitmapWidth = 0, bitmapHeight = 0;
  bool bitmapAlpha = false;
  std::vector<unsigned char> rgba;  // texture: copy of the bitmap, 4 bytes per pixel, rows top first
                                    // (empty at RecordLevel::NoPixelCopies)
  std::string text;              // hudText, UTF-8
  bool mainThread = true;        // the op was recorded on the main thread
};

// One ObjectData::Draw or SceneHookData::Draw call the driver made.
struct DrawCallRecord {
  unsigned long long serial = 0;  // the object's (or scene hook's) serial
  Int32 pass = 0;                 // DRAWPASS_*, -1 for a scene hook
  Int32 result = 0;               // DRAWRESULT_* (a hook: 1 true, 0 false)
  bool mainThread = true;
};

// One step of a handle drag: the pointer, the qualifiers held (QSHIFT | QCTRL) and the virtual
// time the step takes (the clock advances by it before the step, as GeSleep does: no timers or
// jobs fire).
struct PointerStep {
  double x = 0, y = 0;
  Int32 qualifiers = 0;
  Int32 ms = 16;
};

struct HandleDragResult {
  Int32 hit = -1;  // what DetectHandle answered on the press (-1: no drag followed)
  int moves = 0;   // MoveHandle calls
};

// Recording level: Full keeps a pixel copy of every texture; NoPixelCopies keeps its size only
// (for benchmarks; the rasteriser then leaves textures out).
enum class RecordLevel { Full, NoPixelCopies };

class Viewport {
 public:
  // Draws one view of `doc` on the calling thread: the view's display list starts afresh (state
  // reset), then, with a BaseDrawHelp of the document (highlight as set):
  // 1. ObjectData::Draw(op, DRAWPASS_OBJECT) for every object with object data whose editor mode
  //    is not MODE_OFF, depth first (not inside generated caches);
  // 2. ObjectData::Draw(op, DRAWPASS_HANDLES) for the active ones (BIT_ACTIVE), in the same order;
  // 3. SceneHookData::Draw of each scene hook instance the document made, flags 1 when `view` is
  //    the document's active view, else 0.
  // An exception escaping a Draw is logged as "fatal". Returns the Draw calls made. A null
  // document or view does nothing (0).
  static int Draw(cinema::BaseDocument* doc, cinema::BaseDraw* view);
  // Draws several views: one after another on the calling thread, or, in worker mode, each on a
  // new thread of its own, all at once (GeIsMainThread() false there), joined before returning.
  // Returns the Draw calls made in all.
  static int DrawViews(cinema::BaseDocument* doc, const std::vector<cinema::BaseDraw*>& views);
  // Worker mode of DrawViews (Reset: off).
  static void SetDrawWorkers(bool on);
  // The BaseDrawHelp's highlight query (Reset: false).
  static void SetHighlight(bool on);
  // Recording level (Reset: Full).
  static void SetRecordLevel(RecordLevel level);
  // Pixels per unit of the view's parallel projection (Reset and new views: 1; not above 0: 1).
  static void SetParallelScale(cinema::BaseDraw* view, double pixelsPerUnit);

  // The view's last display list, in record order (ops made outside the driver append to it).
  static std::vector<DrawOp> DisplayList(const cinema::BaseDraw* view);
  // Empties the view's display list and resets its draw state, as the driver does.
  static void ClearDisplayList(cinema::BaseDraw* view);
  // Draw calls of the driver since the last Reset, in order (per thread, in completion order).
  static std::vector<DrawCallRecord> DrawCalls();

  // Rasterises the view's last display list into a PNG of the frame's size. Our rules: a dark
  // background (60, 60, 64); ops in record order, no depth buffer; 3D ops go through the pinhole
  // (world = matrix x point), clipped at camera depth 1 (parallel views too); screen ops are pixels
  // relative to the frame's top-left. Lines: one pixel wide, in the pen, opaque. Polygons and
  // textures: convex, clipped, then a fan from point 0 (a quad: 0 1 2 and 0 2 3); a pixel is covered
  // when its centre (x, y) lies inside or on an edge, once per op (an edge two ops share is blended
  // by both); colours interpolate per vertex; blended over what is there with alpha 1 - |t| / 255.
  // Textures: nearest texel of the affine (screen-space) uvw (texel floor(u w), floor(v h),
  // clamped), texel x vertex colour, alpha = texel alpha / 255 (1 without an alpha channel) x
  // (1 - |t| / 255); a texture recorded without pixel copy is left out. HUD text: the font
  // registry's default face at 13 px, white, blended by coverage. False when the view is null, has
  // no frame, a frame larger than a BaseBitmap may be (kBitmapMaxSide, kBitmapMaxPixels), the
  // picture's memory cannot be had, or the file cannot be written.
  static bool RenderPng(const cinema::BaseDraw* view, const std::string& path);
  // The same picture as an RGB pixel array (3 bytes per pixel, rows top first), and its size; empty
  // (size 0 x 0) in the cases above where RenderPng has no picture.
  static std::vector<unsigned char> Render(const cinema::BaseDraw* view, Int32& width, Int32& height);

  // Drives one handle drag on the main thread. steps[0] is the press: the clock advances by its ms,
  // the pointer and qualifiers are set (Pointer::Set, Input::SetQualifiers), the left button goes
  // down, and DetectHandle(op, view, x, y, qualifiers | QUALIFIER_MOUSEHIT) runs. On -1 the button
  // is released and nothing else happens. Otherwise: Message(MSG_EDIT_HANDLE_START); a drag-start
  // copy (op->GetClone()); StartUndo and AddUndo(UNDOTYPE_CHANGE, op); for each later step the
  // clock advances by its ms, the pointer and qualifiers are set and
  // MoveHandle(op, copy, (x, y, 0), hit, qualifiers, view) runs; then the button goes up,
  // Message(MSG_DESCRIPTION_USERINTERACTION_END), EndUndo, and the copy is freed. A press alone is
  // a click. The driver replaces the scripts of the button, the qualifiers and the pointer (they
  // stay as the last step left them, the button up). Null arguments or no steps: hit -1.
  static HandleDragResult DragHandle(cinema::BaseDocument* doc, cinema::BaseDraw* view, cinema::BaseObject* op,
                                     const std::vector<PointerStep>& steps);
  // A hover: sets the pointer and calls DetectHandle without QUALIFIER_MOUSEHIT; its answer (-1
  // for a null object, view or an object without object data).
  static Int32 Hover(cinema::BaseDraw* view, cinema::BaseObject* op, double x, double y, Int32 qualifiers = 0);
};

// The pointer position GetInputState reports for the mouse (BFM_INPUT_X, BFM_INPUT_Y), scripted
// over virtual time next to the button and the qualifiers (Input). Reset: (0, 0), no script.
class Pointer {
 public:
  // The pointer is at (x, y) from now on: replaces the script.
  static void Set(double x, double y);
  // The pointer is at (x, y) from virtual time `fromMs` on (until a later point takes over).
  static void MoveAt(long long fromMs, double x, double y);
};

// ---- Gadget hosting: dialogs, user-area input, focus, timers, clipboard, painting modes ----

// Mouse presses, drags and keys into a user area's InputEvent (cinema/gui_input.h). Points are in
// the area's coordinates; the events carry them in global ones (the area's origin added). An
// exception escaping InputEvent is logged "fatal" and answers false.
struct ClickOptions {
  bool doubleClick = false;
  Int32 qualifiers = 0;                       // QSHIFT | QCTRL
  Int32 channel = cinema::BFM_INPUT_MOUSELEFT;
};

// One step of a scripted drag: the pointer moves to (x, y) (area coordinates) once `ms` more
// milliseconds of virtual time have passed.
struct DragStep {
  Int32 x = 0, y = 0;
  Int32 ms = 16;
};

class Events {
 public:
  // A press at (x, y). Nothing is scripted for the polled input: GetInputState then reads the
  // button released. Returns InputEvent's answer.
  static bool Click(cinema::GeUserArea& area, Int32 x, Int32 y, const ClickOptions& options = {});
  // A press at (x, y) held while the pointer moves through `steps`: from now the timeline has the
  // button down until the steps' time has passed (released from then on), the pointer at (x, y),
  // and at each step's point from its time on (qualifiers of `options` held meanwhile; global
  // coordinates in BFM_INPUT_X/Y of GetInputState). Then the press goes to InputEvent; the area's
  // polling loop advances the clock with GeSleep. Returns InputEvent's answer.
  static bool Drag(cinema::GeUserArea& area, Int32 x, Int32 y, const std::vector<DragStep>& steps,
                   const ClickOptions& options = {});
  // One key: `key` is a KEY_* code or a character's code point, `text` the typed text (UTF-8).
  static bool Key(cinema::GeUserArea& area, Int32 key, Int32 qualifiers = 0, const std::string& text = "");
  // Types a UTF-8 text one character at a time (key = its code point, typed text = the character;
  // a malformed sequence arrives as U+FFFD). Returns how many keys were handled.
  static int Type(cinema::GeUserArea& area, const std::string& text, Int32 qualifiers = 0);
};

class UserAreaHost {
 public:
  // The area's top-left corner in global coordinates (Global2Local subtracts it).
  static void SetOrigin(cinema::GeUserArea& area, Int32 x, Int32 y);
  // Gives the keyboard focus to an area (null: to none, as a click on another gadget does).
  static void SetFocus(cinema::GeUserArea* area);
  static cinema::GeUserArea* Focused();
  // Asks for the cursor at (x, y) (area coordinates): Message with a BFM_GETCURSORINFO container
  // holding the global point in BFM_CURSORINFO_X/Y. True when the area handled it (non-zero);
  // `cursor` receives the result's RESULT_CURSOR (0 when absent).
  static bool CursorInfo(cinema::GeUserArea& area, Int32 x, Int32 y, Int32* cursor = nullptr);
  // The area's periodic timer interval in ms (0: none) and its Timer calls so far.
  static Int32 TimerInterval(const cinema::GeUserArea& area);
  static int TimerCalls(const cinema::GeUserArea& area);
  // Record-only painting for every area (Reset: off): Paint keeps the display list with the text
  // cells (widths measured as usual) but touches no pixels (Picture null, Pixel false).
  static void SetRecordOnly(bool on);
};

// The clipboard (cinema/gui_input.h). Reset empties it.
class Clipboard {
 public:
  static void SetText(const std::string& utf8);
  // Something that is not text (GetStringFromClipboard answers false).
  static void SetNonText();
  static void Clear();
  // The text on it, or nullopt.
  static std::optional<std::string> Text();
};

// Per-face caches of glyph advances, kerning pairs and rendered glyphs used by text measuring and
// drawing (user areas and clip maps). They change no result; tests and benchmarks switch them off
// to compare. Reset: on, emptied.
class FontCaches {
 public:
  static void SetEnabled(bool on);
  static void Clear();
  // Lookups answered from a cache since the last Clear.
  static long long Hits();
};

// ---- Timer tolerances, the parameter-set trace, host folders ----------------------------------

// One timer made by cinema::CreateTimer since the last Reset.
struct TimerRecord {
  unsigned long long id = 0;      // the id of the "timerCreated" log entry
  long long dueMs = 0;            // due time on the host's 64-bit clock
  double delaySeconds = 0;        // as asked
  double toleranceSeconds = 0;    // as asked (recorded only: timers fire at their due time)
  bool mainThread = true;         // armed on the main thread
};

class Timers {
 public:
  // Every timer created since the last Reset, in creation order (also those fired or cancelled).
  static std::vector<TimerRecord> Created();
};

// One BaseList2D::SetParameter call, as the trace saw it.
struct ParameterSetRecord {
  unsigned long long serial = 0;          // the node's serial (readable after the node is gone)
  Int32 nodeType = 0;
  std::vector<cinema::DescLevel> levels;  // the DescID's levels, first to last
  cinema::GeData value;                   // a copy of the value set
  Int32 flags = 0;                        // the call's DESCFLAGS_SET_* (USERINTERACTION marks a user's set)
  bool result = false;                    // what SetParameter answered
  bool mainThread = true;
};

// The parameter-set trace: while enabled, every SetParameter call on any node (any thread) is
// recorded in call order, before the node data's hook runs. Direct container writes are not traced.
// Reset: disabled and empty.
class ParameterTrace {
 public:
  static void SetEnabled(bool on);
  static void Clear();
  // Every recorded set, in call order.
  static std::vector<ParameterSetRecord> All();
  // The recorded sets of one node (by its serial), in call order.
  static std::vector<ParameterSetRecord> Of(unsigned long long serial);
};

// Watched node messages: each GeListNode::Message of a watched type (any node, any thread) is
// logged "message" with the node's serial as text and the type as id. Reset: none watched.
class MessageTrace {
 public:
  static void Watch(Int32 type);
};

// Host folders by kind (cinema::GeGetHostFolder). Reset forgets them.
class HostFolders {
 public:
  // `path` empty forgets the kind.
  static void Set(Int32 kind, const std::string& path);
};

}  // namespace cinema_test

#include "dialog_control.h"
#include "render_control.h"
#include "video_post_control.h"
#include "collider_control.h"
