// Fuzz target: bytes become the projectors of a document (state parameters of any type or absent,
// names of any bytes up to 10 kB) and the stored group container 9200 (holes, wrong types,
// duplicates, up to 5,000 groups); the manager rebuilds, paints and runs a fixed group-action
// script. Nothing may crash and no projector may have two rows.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "host_control.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "scenehook/projector_scenehook.h"
#include "projector/projector_state.h"
#include "ui/manager/manager_dialog.h"
#include "ui/manager/manager_groups.h"

using namespace cinema;

namespace {

// Reads one byte stream front to back, so each value taken shifts the meaning of every byte after
// it: the projector count, then each projector's name, parameters and place, then the stored
// groups. The document, the plugin registrations and the open dialog are set up on the first input
// and kept for later ones. Each run therefore removes the old objects and, where the scene hook
// has data, overwrites the stored groups before the dialog refreshes. Row checks follow the
// refreshes and the group edits.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // Past the end this yields 0 instead of failing, so short input still builds a document; SetAny
  // then takes case 0 and stores nothing.
  uint8_t Next() { return pos_ < size_ ? data_[pos_++] : 0; }
  bool Done() const { return pos_ >= size_; }
  // The limit applies only to the 255 case: Text(16) can still return 254 bytes when the length
  // byte is 254.
  std::string Text(size_t max) {
    const size_t n = Next();
    if (n == 255) return std::string(max, static_cast<char>(Next()));  // a long name of one byte
    std::string out;
    for (size_t i = 0; i < n && !Done(); ++i) out += static_cast<char>(Next());
    return out;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// One value of a kind chosen by the next byte, or nothing.
void SetAny(BaseContainer& bc, Int32 id, Bytes& in) {
  switch (in.Next() % 7) {
    case 0: break;
    case 1: bc.SetBool(id, in.Next() & 1); break;
    case 2: bc.SetInt32(id, static_cast<int8_t>(in.Next())); break;
    // The signed cast gives negative values too: byte 200 becomes -56 and is stored as -406.0.
    case 3: bc.SetFloat(id, static_cast<int8_t>(in.Next()) * 7.25); break;
    case 4: bc.SetString(id, String(in.Text(64).c_str())); break;
    case 5: bc.SetVector(id, Vector(in.Next() / 255.0, -1.0, 1e300)); break;
    default: bc.SetContainer(id, BaseContainer()); break;
  }
}

const Int32 kStateIds[] = {9100, 9101, 9104, 9105, 9106, 9107, 4010, 2002, 2013, 2014};

BaseContainer GroupContainer(Bytes& in) {
  BaseContainer stored;
  const uint8_t mode = in.Next();
  // Byte 255 selects the large case; others give 0 to 23 groups, so 50 gives 2.
  const Int32 count = mode == 255 ? 5000 : mode % 24;
  for (Int32 i = 0; i < count; ++i) {
    const uint8_t kind = count == 5000 ? 0 : in.Next() % 5;
    // Kind 4 at i = 2 writes id 3 and leaves 2 unwritten unless the previous entry was also kind
    // 4; the next pass may write id 3 again.
    const Int32 index = kind == 4 ? i + 1 : i;  // a hole
    if (kind == 3) {
      stored.SetString(index, String("wrong"));
      continue;
    }
    BaseContainer entry;
    if (count == 5000) {
      // Groups 4000 to 4999 repeat the names G0 to G999, which makes the duplicates.
      entry.SetString(kGroupName, String(("G" + std::to_string(i % 4000)).c_str()));
    } else if (kind == 1) {
      entry.SetInt32(kGroupName, 7);
    } else {
      entry.SetString(kGroupName, String(in.Text(16).c_str()));
    }
    SetAny(entry, kGroupCollapsed, in);
    stored.SetContainer(index, entry);
  }
  return stored;
}

void CheckRows(const ProjectorManagerDialog& dialog) {
  std::set<const BaseList2D*> seen;
  for (const ManagerRow& row : dialog.rows) {
    if (row.kind != ManagerRowKind::Projector) continue;
    // Rows whose link resolves to no object are skipped; the rest are compared by object address,
    // so equal names do not count as duplicates.
    BaseObject* op = ResolveManagerLink(row.projector, nullptr);
    if (op && !seen.insert(op).second) __builtin_trap();
  }
}

BaseDocument* Boot() {
  cinema_test::Host::Reset();
  if (!RegisterProjectorGenerator() || !RegisterProjectorInteractionHook()) return nullptr;
  cinema_test::Fonts::SetMode(cinema_test::FontMode::FixedMetrics);
  cinema_test::Fonts::SetFixedAdvance(7);
  cinema_test::Dialogs::SetPictureRecordOnly(true);
  BaseDocument* doc = BaseDocument::Alloc();
  InsertBaseDocument(doc);
  SetActiveDocument(doc);
  ManagerDialog().Open(DLG_TYPE_ASYNC, kManagerPluginId, -1, -1, kManagerWidth, kManagerHeight);
  return doc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static BaseDocument* doc = Boot();
  if (!doc) __builtin_trap();
  // Remove unlinks the object before it is freed, so the next GetFirstObject call moves on and the
  // loop ends.
  while (BaseObject* op = doc->GetFirstObject()) {
    op->Remove();
    BaseObject::Free(op);
  }
  Bytes in(data, size);
  const Int32 projectors = in.Next() % 9;
  for (Int32 i = 0; i < projectors; ++i) {
    BaseObject* op = BaseObject::Alloc(kProjectorId);
    if (!op) __builtin_trap();
    op->SetName(String(in.Text(10240).c_str()));
    BaseContainer* bc = op->GetDataInstance();
    for (Int32 id : kStateIds) SetAny(*bc, id, in);
    // An odd byte nests the projector under the current first object; the first projector reads no
    // byte here because i > 0 fails first.
    doc->InsertObject(op, (i > 0 && (in.Next() & 1)) ? doc->GetFirstObject() : nullptr);
  }
  if (BaseSceneHook* hook = doc->FindSceneHook(kProjectorInteractionHookId)) {
    if (BaseContainer* hookData = hook->GetDataInstance()) {
      if (in.Next() & 1) {
        hookData->SetContainer(kProjectorGroupsId, GroupContainer(in));
      } else {
        hookData->SetString(kProjectorGroupsId, String("not a container"));
      }
    }
  }

  ProjectorManagerDialog& dialog = ManagerDialog();
  dialog.Refresh();
  CheckRows(dialog);
  cinema_test::Dialogs::SavePng(dialog, "unused.png");

  // A fixed script of group actions on whatever the rows hold.
  const std::string first = dialog.rows.empty() ? std::string() : dialog.rows[0].label;
  // The label was copied into a string, so it stays valid even if an action rebuilds the rows.
  dialog.ToggleCollapsed(doc, first);
  dialog.MoveGroup(doc, first, 1);
  if (dialog.rows.size() > 1) dialog.DropIntoGroup(doc, 1, 0);
  CheckRows(dialog);
  RenameGroup(doc, first, "Renamed");
  dialog.PruneEmptyGroups(doc);
  // RenameGroup receives only the document, so the rows are refreshed before they are checked.
  dialog.Refresh();
  CheckRows(dialog);
  dialog.DeleteGroup(doc, "Renamed");
  CheckRows(dialog);
  cinema_test::Dialogs::SavePng(dialog, "unused.png");
  return 0;
}
