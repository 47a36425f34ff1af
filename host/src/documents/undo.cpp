// Undo: steps of entries, each holding the state of one node captured when the entry was added.
// Undo and redo swap that state with the node's present one, in place, so the node keeps its
// address, serial, marker and GUID. Histories live beside their documents, keyed by the document,
// and go with them.
#include <map>
#include <memory>
#include <mutex>

#include "core/host_state.h"
#include "core/node_access.h"

namespace cinema {

namespace {

BaseList2D* FindLive(UInt64 serial) {
  auto& st = host::GetState();
  std::lock_guard lock(st.mutex);
  auto it = st.liveNodes.find(serial);
  return it == st.liveNodes.end() ? nullptr : it->second;
}

// The captured state of one node for one entry type. Owns its tag copies, its node-data snapshot
// node and, for a removed new object, the object itself.
struct Snapshot {
  Snapshot() = default;
  Snapshot(const Snapshot&) = delete;
  Snapshot& operator=(const Snapshot&) = delete;
  ~Snapshot() {
    for (auto& [serial, tag] : tags) BaseTag::Free(tag);
    if (nodeData) HostNodeAccess::DeleteNode(nodeData);
  }
  BaseContainer data;
  String name;
  Int32 bits = 0;
  UInt64 nbits = 0, nbitsHigh = 0;
  Matrix ml;
  Int32 editorMode = MODE_UNDEF;
  Int32 renderMode = MODE_UNDEF;
  std::vector<std::pair<UInt64, BaseTag*>> tags;  // serial of the original, owned copy
  BaseObject* nodeData = nullptr;                 // hidden snapshot node holding the node data
  // UNDOTYPE_NEW: whether the object is in the document, and where.
  bool inDocument = false;
  UInt64 parent = 0, pred = 0;
};

struct Entry {
  Int32 type = 0;
  UInt64 serial = 0;
  std::unique_ptr<Snapshot> state;
};

struct Step {
  std::vector<Entry> entries;
};

struct History {
  int depth = 0;
  std::vector<Entry> open;
  std::vector<Step> done, undone;
};

std::mutex g_mutex;
std::map<const BaseDocument*, History> g_histories;

History& HistoryOf(const BaseDocument* doc) {
  std::lock_guard lock(g_mutex);
  return g_histories[doc];
}

bool MainThread(const char* call) {
  if (GeIsMainThread()) return true;
  host::LogEvent("threadViolation", std::string(call) + " off the main thread");
  return false;
}

// Captures the state an entry of `type` restores; null when the snapshot cannot be made.
std::unique_ptr<Snapshot> Capture(BaseList2D* node, Int32 type, BaseDocument* doc) {
  auto snap = std::make_unique<Snapshot>();
  auto* op = dynamic_cast<BaseObject*>(node);
  if (type == UNDOTYPE_NEW) {
    // The present state of a new object: where it is, or that it is out of the document.
    snap->inDocument = op && op->GetDocument() == doc;
    if (snap->inDocument) {
      snap->parent = op->GetUp() ? op->GetUp()->GetSerial() : 0;
      snap->pred = op->GetPred() ? op->GetPred()->GetSerial() : 0;
    }
    return snap;
  }
  if (host::FaultHit("Undo.Snapshot")) return nullptr;
  snap->bits = HostNodeAccess::Bits(node);
  snap->nbits = HostNodeAccess::NBits(node);
  snap->nbitsHigh = HostNodeAccess::NBitsHigh(node);
  if (type == UNDOTYPE_BITS) return snap;
  if (const BaseContainer* bc = node->GetDataInstance()) snap->data = *bc;
  if (type == UNDOTYPE_CHANGE_SMALL) return snap;
  snap->name = node->GetName();
  if (!op) return snap;
  snap->ml = op->GetMl();
  snap->editorMode = op->GetEditorMode();
  snap->renderMode = op->GetRenderMode();
  for (BaseTag* tag = op->GetFirstTag(); tag; tag = tag->GetNext()) {
    BaseTag* copy = HostNodeAccess::CloneTag(tag);
    if (!copy) return nullptr;
    snap->tags.emplace_back(tag->GetSerial(), copy);
  }
  if (NodeData* data = op->GetNodeData()) {
    snap->nodeData = HostNodeAccess::AllocObject(op->GetType(), true);
    if (!snap->nodeData) return nullptr;
    bool copied = false;
    try {
      copied = data->CopyTo(snap->nodeData->GetNodeData(), op, snap->nodeData, 0);
    } catch (...) {
      host::LogEvent("fatal", "exception escaped CopyTo", op->GetType());
    }
    if (!copied) return nullptr;
  }
  return snap;
}

void RestoreTags(BaseObject* op, Snapshot& snap) {
  std::vector<BaseTag*> current;
  for (BaseTag* tag = op->GetFirstTag(); tag; tag = tag->GetNext()) current.push_back(tag);
  for (BaseTag* tag : current) tag->Remove();
  BaseTag* last = nullptr;
  for (auto& [serial, copy] : snap.tags) {
    BaseTag* tag = nullptr;
    for (BaseTag*& t : current)
      if (t && t->GetSerial() == serial) {
        tag = t;
        t = nullptr;
      }
    if (tag) {
      // The tag still exists: it gets its captured container, name and bits back.
      HostNodeAccess::SetDataRaw(tag, copy->GetData());
      HostNodeAccess::SetNameRaw(tag, copy->GetName());
      HostNodeAccess::SetBits(tag, HostNodeAccess::Bits(copy));
      HostNodeAccess::CopyNBits(tag, copy);
      tag->SetDirty(DIRTYFLAGS_DATA);
    } else {
      tag = HostNodeAccess::CloneTag(copy);  // freed meanwhile: back with fresh identity
    }
    if (!tag) continue;
    op->InsertTag(tag, last);
    last = tag;
  }
  for (BaseTag* tag : current) BaseTag::Free(tag);  // added after the capture
}

// Puts `snap` back into the node in place.
void Restore(BaseList2D* node, Int32 type, Snapshot& snap, BaseDocument* doc) {
  auto* op = dynamic_cast<BaseObject*>(node);
  if (type == UNDOTYPE_NEW) {
    if (snap.inDocument) {
      auto* parent = dynamic_cast<BaseObject*>(FindLive(snap.parent));
      auto* pred = dynamic_cast<BaseObject*>(FindLive(snap.pred));
      if (parent && parent->GetDocument() != doc) parent = nullptr;
      if (pred && (pred->GetDocument() != doc || pred->GetUp() != parent)) pred = nullptr;
      doc->InsertObject(op, parent, pred);
    } else {
      op->Remove();
    }
    return;
  }
  if (type == UNDOTYPE_BITS || type == UNDOTYPE_CHANGE) {
    HostNodeAccess::SetBits(node, snap.bits);
    HostNodeAccess::SetNBits(node, snap.nbits);
    HostNodeAccess::SetNBitsHigh(node, snap.nbitsHigh);
  }
  if (type != UNDOTYPE_BITS) HostNodeAccess::SetDataRaw(node, snap.data);
  if (type == UNDOTYPE_CHANGE) {
    HostNodeAccess::SetNameRaw(node, snap.name);
    if (op) {
      op->SetMl(snap.ml);
      HostNodeAccess::SetEditorModeRaw(op, snap.editorMode);
      HostNodeAccess::SetRenderModeRaw(op, snap.renderMode);
      RestoreTags(op, snap);
      if (snap.nodeData && op->GetNodeData()) {
        try {
          snap.nodeData->GetNodeData()->CopyTo(op->GetNodeData(), snap.nodeData, op, 0);
        } catch (...) {
          host::LogEvent("fatal", "exception escaped CopyTo", op->GetType());
        }
      }
    }
  }
  node->SetDirty(DIRTYFLAGS_DATA | DIRTYFLAGS_MATRIX);
}

// Swaps the entry's state with the node's present one; false when the node is gone.
bool Swap(Entry& e, BaseDocument* doc) {
  BaseList2D* node = FindLive(e.serial);
  if (!node) return false;
  std::unique_ptr<Snapshot> present = Capture(node, e.type, doc);
  if (!present) {
    host::LogEvent("error", "undo could not capture the present state", e.type);
    return false;
  }
  if (e.type == UNDOTYPE_NEW && e.state->inDocument == present->inDocument) return false;  // moved by others
  Restore(node, e.type, *e.state, doc);
  e.state = std::move(present);
  return true;
}

// Frees what a dropped step owns: a new object that its undo took out of the document and that
// nobody put anywhere since (a free node without parent).
void ReleaseSteps(std::vector<Step>& steps) {
  for (Step& step : steps)
    for (Entry& e : step.entries)
      if (e.type == UNDOTYPE_NEW) {
        auto* op = dynamic_cast<BaseObject*>(FindLive(e.serial));
        if (op && !op->GetDocument() && !op->GetUp() && !op->GetPred() && !op->GetNext()) BaseObject::Free(op);
      }
  steps.clear();
}

bool KnownType(Int32 type) {
  return type == UNDOTYPE_CHANGE || type == UNDOTYPE_CHANGE_SMALL || type == UNDOTYPE_NEW || type == UNDOTYPE_BITS;
}

}  // namespace

Bool BaseDocument::StartUndo() {
  if (!MainThread("StartUndo")) return false;
  ++HistoryOf(this).depth;
  return true;
}

Bool BaseDocument::AddUndo(Int32 type, void* data) {
  if (!MainThread("AddUndo")) return false;
  History& h = HistoryOf(this);
  auto* node = static_cast<BaseList2D*>(data);
  if (h.depth == 0) {
    host::LogEvent("error", "AddUndo outside StartUndo/EndUndo", type);
    return false;
  }
  if (!node || !KnownType(type)) return false;
  if (type == UNDOTYPE_NEW) {
    auto* op = dynamic_cast<BaseObject*>(node);
    if (!op || op->GetDocument() != this) return false;
  }
  Entry e;
  e.type = type;
  e.serial = node->GetSerial();
  if (type == UNDOTYPE_NEW) {
    // Undo removes the object: the state to return to is "not in the document".
    e.state = std::make_unique<Snapshot>();
  } else {
    e.state = Capture(node, type, this);
    if (!e.state) return false;
  }
  h.open.push_back(std::move(e));
  return true;
}

Bool BaseDocument::EndUndo() {
  if (!MainThread("EndUndo")) return false;
  History& h = HistoryOf(this);
  if (h.depth == 0) return false;
  if (--h.depth > 0) return true;
  if (h.open.empty()) return true;
  if (host::FaultHit("BaseDocument.EndUndo")) {
    // The host refuses the step: its entries are dropped and nothing can be undone of it.
    const Int32 count = static_cast<Int32>(h.open.size());
    h.open.clear();
    host::LogEvent("undo", "refused", count);
    return false;
  }
  Step step;
  step.entries = std::move(h.open);
  h.open.clear();
  ReleaseSteps(h.undone);
  const Int32 count = static_cast<Int32>(step.entries.size());
  h.done.push_back(std::move(step));
  host::LogEvent("undo", "step", count);
  return true;
}

Bool BaseDocument::DoUndo(Bool) {
  if (!MainThread("DoUndo")) return false;
  History& h = HistoryOf(this);
  if (h.depth > 0 || h.done.empty()) return false;
  Step step = std::move(h.done.back());
  h.done.pop_back();
  Int32 restored = 0;
  for (auto it = step.entries.rbegin(); it != step.entries.rend(); ++it) restored += Swap(*it, this) ? 1 : 0;
  h.undone.push_back(std::move(step));
  host::LogEvent("undo", "undo", restored);
  return true;
}

Bool BaseDocument::DoRedo() {
  if (!MainThread("DoRedo")) return false;
  History& h = HistoryOf(this);
  if (h.depth > 0 || h.undone.empty()) return false;
  Step step = std::move(h.undone.back());
  h.undone.pop_back();
  Int32 restored = 0;
  for (Entry& e : step.entries) restored += Swap(e, this) ? 1 : 0;
  h.done.push_back(std::move(step));
  host::LogEvent("undo", "redo", restored);
  return true;
}

void HostNodeAccess::DropUndoHistory(const BaseDocument* doc) {
  History h;
  {
    std::lock_guard lock(g_mutex);
    auto it = g_histories.find(doc);
    if (it == g_histories.end()) return;
    h = std::move(it->second);
    g_histories.erase(it);
  }
  ReleaseSteps(h.undone);
  ReleaseSteps(h.done);
}

}  // namespace cinema

namespace cinema_test {

namespace {

const cinema::History* Find(const cinema::BaseDocument* doc) {
  std::lock_guard lock(cinema::g_mutex);
  auto it = cinema::g_histories.find(doc);
  return it == cinema::g_histories.end() ? nullptr : &it->second;
}

}  // namespace

int Undo::StepCount(const cinema::BaseDocument* doc) {
  const cinema::History* h = Find(doc);
  return h ? static_cast<int>(h->done.size()) : 0;
}

int Undo::RedoCount(const cinema::BaseDocument* doc) {
  const cinema::History* h = Find(doc);
  return h ? static_cast<int>(h->undone.size()) : 0;
}

std::vector<UndoEntryRecord> Undo::LastStep(const cinema::BaseDocument* doc) {
  std::vector<UndoEntryRecord> out;
  const cinema::History* h = Find(doc);
  if (!h || h->done.empty()) return out;
  for (const cinema::Entry& e : h->done.back().entries) out.push_back({e.type, e.serial});
  return out;
}

}  // namespace cinema_test
