// Document evaluation: the priority list of execution passes (objects with the AddToExecution
// flag, then scene hooks), run in ascending priority with the cache build as one phase at the
// build priority; optionally on worker threads, one priority at a time.
//
// The build, depth first: each object with object data gets CheckDirty, then, when it is a
// generator, GetVirtualObjects; a returned root that differs from the current cache replaces it
// (the old cache is freed), and the generator's dirty counters are stamped so that CheckCache and
// IsDirty tell whether anything changed since. The host's own primitives (the cube) have no object
// data: they build their polygon cache here, when CheckCache asks for it, without counting as a
// build call.
#include <algorithm>
#include <atomic>
#include <thread>

#include "core/host_state.h"
#include "core/node_access.h"
#include "documents/primitives.h"

namespace cinema {

namespace {

constexpr Int32 kDefaultBuildPriority = 4500;

std::atomic<Int32> g_buildPriority{kDefaultBuildPriority};
std::atomic<int> g_workers{0};
std::atomic<bool> g_evaluating{false};
std::atomic<Int32> g_buildFlags{BUILDFLAGS_NONE};

// One pass of the priority list. The node is kept by serial and found again when the pass runs,
// so a pass that frees another node never leaves a dangling entry.
struct PassEntry {
  UInt64 serial = 0;
  Int32 priority = 0;
  Int32 flags = 0;
};

struct PassList {
  std::vector<PassEntry> entries;
};

void StampCounters(BaseObject* op, UInt32* out) {
  for (int slot = 0, bit = 1; slot < 8; ++slot, bit <<= 1) out[slot] = op->GetDirty(bit);
}

void BuildList(BaseObject* first, const HierarchyHelp& hh, std::atomic<int>& calls);

void BuildObject(BaseObject* op, const HierarchyHelp& hh, std::atomic<int>& calls) {
  auto* data = dynamic_cast<ObjectData*>(op->GetNodeData());
  if (data) {
    try {
      data->CheckDirty(op, op->GetDocument());
    } catch (...) {
      host::LogEvent("fatal", "exception escaped CheckDirty", op->GetType());
    }
  }
  if (data && (op->GetInfo() & OBJECT_GENERATOR)) {
    BaseObject* result = nullptr;
    try {
      result = data->GetVirtualObjects(op, &hh);
    } catch (...) {
      host::LogEvent("fatal", "exception escaped GetVirtualObjects", op->GetType());
    }
    ++calls;
    HostNodeAccess::FinishBuild(op, result);
    if (BaseObject* cache = op->GetCache()) BuildList(cache, hh, calls);
  } else if (!data && host::IsPrimitive(op) && (op->GetInfo() & OBJECT_GENERATOR) && op->CheckCache(&hh)) {
    HostNodeAccess::FinishBuild(op, host::BuildPrimitiveCache(op));
  }
  BuildList(op->GetDown(), hh, calls);
}

void BuildList(BaseObject* first, const HierarchyHelp& hh, std::atomic<int>& calls) {
  for (BaseObject* op = first; op; op = op->GetNext()) BuildObject(op, hh, calls);
}

// Runs `work(i)` for i in [0, count): on the calling thread, or shared out among the worker
// threads, which all end before this returns.
template <typename Work>
void RunShared(size_t count, const Work& work) {
  const int workers = g_workers.load();
  if (workers <= 0 || count == 0) {
    for (size_t i = 0; i < count; ++i) work(i);
    return;
  }
  std::atomic<size_t> next{0};
  std::vector<std::thread> threads;
  const size_t n = std::min<size_t>(static_cast<size_t>(workers), count);
  for (size_t t = 0; t < n; ++t)
    threads.emplace_back([&] {
      for (size_t i = next++; i < count; i = next++) work(i);
    });
  for (std::thread& t : threads) t.join();
}

void BuildPhase(BaseDocument* doc, std::atomic<int>& calls) {
  const HierarchyHelp hh(g_buildFlags.load());
  std::vector<BaseObject*> tops;
  for (BaseObject* op = doc->GetFirstObject(); op; op = op->GetNext()) tops.push_back(op);
  RunShared(tops.size(), [&](size_t i) { BuildObject(tops[i], hh, calls); });
}

BaseList2D* FindLive(UInt64 serial) {
  auto& st = host::GetState();
  std::lock_guard lock(st.mutex);
  auto it = st.liveNodes.find(serial);
  return it == st.liveNodes.end() ? nullptr : it->second;
}

void RunPass(BaseDocument* doc, BaseThread* thread, const PassEntry& e) {
  BaseList2D* node = FindLive(e.serial);
  if (!node) return;
  Int32 result = EXECUTIONRESULT_OK;
  try {
    if (auto* hook = dynamic_cast<BaseSceneHook*>(node)) {
      if (auto* data = dynamic_cast<SceneHookData*>(hook->GetNodeData()))
        result = data->Execute(hook, doc, thread, e.priority, e.flags);
    } else if (auto* op = dynamic_cast<BaseObject*>(node)) {
      if (auto* data = dynamic_cast<ObjectData*>(op->GetNodeData()))
        result = data->Execute(op, doc, thread, e.priority, e.flags);
    }
  } catch (...) {
    host::LogEvent("fatal", "exception escaped Execute", node->GetType());
    return;
  }
  if (result != EXECUTIONRESULT_OK) host::LogEvent("executeResult", std::to_string(e.priority), result);
}

// Runs the passes of [from, to) one priority at a time.
void RunPasses(BaseDocument* doc, BaseThread* thread, const std::vector<PassEntry>& entries, size_t from, size_t to) {
  while (from < to) {
    size_t end = from;
    while (end < to && entries[end].priority == entries[from].priority) ++end;
    RunShared(end - from, [&](size_t i) { RunPass(doc, thread, entries[from + i]); });
    from = end;
  }
}

void CollectObjectPasses(BaseObject* first, PassList& list) {
  for (BaseObject* op = first; op; op = op->GetNext()) {
    auto* data = dynamic_cast<ObjectData*>(op->GetNodeData());
    if (data && (op->GetInfo() & OBJECT_CALL_ADDEXECUTION)) {
      PriorityList pl = HostNodeAccess::MakePriorityList(&list, op);
      try {
        data->AddToExecution(op, &pl);
      } catch (...) {
        host::LogEvent("fatal", "exception escaped AddToExecution", op->GetType());
      }
    }
    CollectObjectPasses(op->GetDown(), list);
  }
}

void CollectHookPasses(BaseDocument* doc, PassList& list) {
  std::vector<Int32> hooks;
  {
    auto& st = host::GetState();
    std::lock_guard lock(st.mutex);
    for (const auto& r : st.registrations)
      if (r.kind == "scenehook") hooks.push_back(r.id);
  }
  for (Int32 id : hooks) {
    BaseSceneHook* hook = doc->FindSceneHook(id);
    auto* data = hook ? dynamic_cast<SceneHookData*>(hook->GetNodeData()) : nullptr;
    if (!data) continue;
    PriorityList pl = HostNodeAccess::MakePriorityList(&list, hook);
    try {
      data->AddToExecution(hook, &pl);
    } catch (...) {
      host::LogEvent("fatal", "exception escaped AddToExecution", id);
    }
  }
}

// The whole evaluation; returns the number of build calls.
int Evaluate(BaseDocument* doc, BaseThread* thread, bool expressions, bool caches) {
  PassList list;
  CollectObjectPasses(doc->GetFirstObject(), list);
  CollectHookPasses(doc, list);
  std::vector<PassEntry>& entries = list.entries;
  std::stable_sort(entries.begin(), entries.end(),
                   [](const PassEntry& a, const PassEntry& b) { return a.priority < b.priority; });
  const Int32 buildPriority = g_buildPriority.load();
  const size_t split = static_cast<size_t>(
      std::partition_point(entries.begin(), entries.end(), [&](const PassEntry& e) { return e.priority < buildPriority; }) -
      entries.begin());
  std::atomic<int> calls{0};
  if (expressions) RunPasses(doc, thread, entries, 0, split);
  if (caches) BuildPhase(doc, calls);
  if (expressions) RunPasses(doc, thread, entries, split, entries.size());
  return calls.load();
}

}  // namespace

Bool PriorityList::Add(GeListNode* node, Int32 priority, Int32 flags) {
  if (!node || node != asking_ || !entries_) return false;
  static_cast<PassList*>(entries_)->entries.push_back({static_cast<BaseList2D*>(node)->GetSerial(), priority, flags});
  return true;
}

PriorityList HostNodeAccess::MakePriorityList(void* entries, GeListNode* asking) {
  PriorityList list;
  list.entries_ = entries;
  list.asking_ = asking;
  return list;
}

Bool BaseDocument::ExecutePasses(BaseThread* thread, Bool animation, Bool expressions, Bool caches, Int32 flags) {
  host::LogEvent("executePasses",
                 std::string("thread=") + (thread ? "1" : "0") + " animation=" + (animation ? "1" : "0") +
                     " expressions=" + (expressions ? "1" : "0") + " caches=" + (caches ? "1" : "0"),
                 flags);
  if (!GeIsMainThread()) {
    host::LogEvent("threadViolation", "ExecutePasses off the main thread", GetType());
    return false;
  }
  if (g_evaluating.exchange(true)) {
    host::LogEvent("error", "ExecutePasses during an evaluation", GetType());
    return false;
  }
  Evaluate(this, thread, expressions, caches);
  g_evaluating = false;
  return true;
}

void HostNodeAccess::FinishBuild(BaseObject* op, BaseObject* result) {
  SetCache(op, result);
  op->built_ = true;
  StampCounters(op, op->builtCounters_);
}

Bool BaseObject::CheckCache(const HierarchyHelp*) const { return !cache_ || IsDirty(DIRTYFLAGS_DATA); }

Bool BaseObject::IsDirty(Int32 flags) const {
  if (!built_) return true;
  UInt32 stamped = 0;
  for (int slot = 0, bit = 1; slot < 8; ++slot, bit <<= 1)
    if (flags & bit) stamped += builtCounters_[slot];
  return GetDirty(flags) != stamped;
}

namespace host {

void ResetEvaluation() {
  g_buildPriority = kDefaultBuildPriority;
  g_workers = 0;
  g_buildFlags = BUILDFLAGS_NONE;
}

}  // namespace host

}  // namespace cinema

namespace cinema_test {

int Host::Evaluate(cinema::BaseDocument* doc) {
  if (!doc) return 0;
  if (cinema::g_evaluating.exchange(true)) {
    cinema::host::LogEvent("error", "Evaluate during an evaluation", doc->GetType());
    return 0;
  }
  const int calls = cinema::Evaluate(doc, nullptr, true, true);
  cinema::g_evaluating = false;
  return calls;
}

void Host::SetBuildPriority(Int32 priority) { cinema::g_buildPriority = priority; }

void Host::SetEvaluationWorkers(int threads) { cinema::g_workers = threads < 0 ? 0 : threads; }

}  // namespace cinema_test

namespace cinema_test {

void Builds::SetBuildFlags(Int32 flags) { cinema::g_buildFlags = flags; }

Int32 Builds::BuildFlags() { return cinema::g_buildFlags.load(); }

int Builds::Evaluate(cinema::BaseDocument* doc, Int32 buildFlags) {
  const Int32 before = cinema::g_buildFlags.exchange(buildFlags);
  const int calls = Host::Evaluate(doc);
  cinema::g_buildFlags = before;
  return calls;
}

}  // namespace cinema_test
