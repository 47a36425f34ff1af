// Popup menus: the menu container is read into items (entries, separators, submenus, ticks),
// logged with its structure and answered from the test's script. Relies on the modal thread rule
// and the pointer script of the input timeline.
#include <cmath>
#include <deque>
#include <mutex>

#include "cinema/dialogs.h"
#include "core/host_state.h"
#include "gui/gadget_hosting.h"
#include "modal_control.h"

namespace cinema {
namespace host {
namespace {

// A menu container is read into a tree of items, the tree is written out as one line for the log,
// and the front scripted id is checked against the tree before it becomes the answer. The state's
// mutex is held only to take the answer and later to store the finished record, not while the menu
// is read or logged. A refused call is still logged and recorded.
constexpr char kTickMark[] = "&c&";

struct MenuState {
  std::mutex mutex;
  std::deque<Int32> answers;
  std::vector<cinema_test::MenuRecord> records;
};

MenuState& Menus() {
  static auto* state = new MenuState();  // never destroyed: module code may still run at exit
  return *state;
}

// Walks by index rather than by id, since several separators can share id 0. Submenus are read by
// recursion and the menu's order is kept.
std::vector<cinema_test::MenuItemRecord> ReadItems(const BaseContainer& menu) {
  std::vector<cinema_test::MenuItemRecord> items;
  for (Int32 i = 0; i < menu.GetCount(); ++i) {
    const Int32 id = menu.GetIndexId(i);
    const GeData& value = *menu.GetIndexData(i);
    cinema_test::MenuItemRecord item;
    item.id = id;
    // Tested before the type, so id 0 makes a separator whatever value it holds.
    if (id == 0) {
      item.kind = "separator";
    } else if (value.GetType() == DA_CONTAINER) {
      // A copy, so that removing the title below does not change the caller's menu.
      BaseContainer entries = *value.GetContainer();
      item.kind = "submenu";
      item.text = entries.GetString(POPUP_SUBMENU_TITLE).ToUtf8();
      // Left in place, the title would be read as an item of its own submenu.
      entries.RemoveData(POPUP_SUBMENU_TITLE);
      item.items = ReadItems(entries);
    } else if (value.GetType() == DA_STRING) {
      item.kind = "entry";
      item.text = value.GetString().ToUtf8();
      // sizeof counts the terminating zero, so the mark is 3 characters long: "Open&c&" becomes
      // "Open" with a tick. The length test comes first because the unsigned subtraction would
      // wrap on a shorter text.
      const size_t mark = sizeof(kTickMark) - 1;
      if (item.text.size() >= mark && item.text.compare(item.text.size() - mark, mark, kTickMark) == 0) {
        item.ticked = true;
        item.text.resize(item.text.size() - mark);
      }
    } else {
      // Values of other types are skipped, so they show up neither in the log nor among the ids on
      // offer.
      continue;
    }
    items.push_back(std::move(item));
  }
  return items;
}

// A ticked entry, a separator and a submenu give: 1 "Open" [x] | --- | 5 "More" { 6 "All" }.
std::string Structure(const std::vector<cinema_test::MenuItemRecord>& items) {
  std::string out;
  for (const auto& item : items) {
    if (!out.empty()) out += " | ";
    if (item.kind == "separator") {
      out += "---";
    } else if (item.kind == "submenu") {
      out += std::to_string(item.id) + " \"" + item.text + "\" { " + Structure(item.items) + " }";
    } else {
      out += std::to_string(item.id) + " \"" + item.text + "\"" + (item.ticked ? " [x]" : "");
    }
  }
  return out;
}

// Only entries can be chosen. A submenu's own id does not count, but entries at any depth inside
// it do.
bool Offers(const std::vector<cinema_test::MenuItemRecord>& items, Int32 id) {
  for (const auto& item : items) {
    if (item.kind == "entry" && item.id == id) return true;
    if (item.kind == "submenu" && Offers(item.items, id)) return true;
  }
  return false;
}

// The scripted pointer's position now (the latest point whose time has come; (0, 0) before any).
void PointerNow(Int32& x, Int32& y) {
  State& st = GetState();
  std::lock_guard lock(st.inputMutex);
  const Int64 now = st.clockMs.load();
  Float px = 0, py = 0;
  for (const auto& point : st.pointer) {
    // Needs the points sorted by time and follows the same rule as GetInputState, so a menu and a
    // poll at the same moment agree on the position.
    if (point.from > now) break;
    px = point.x;
    py = point.y;
  }
  // lround rounds halves away from zero: 10.5 gives 11 and -10.5 gives -11.
  x = static_cast<Int32>(std::lround(px));
  y = static_cast<Int32>(std::lround(py));
}

}  // namespace

void ResetMenus() {
  MenuState& st = Menus();
  std::lock_guard lock(st.mutex);
  st.answers.clear();
  st.records.clear();
}

}  // namespace host

Int32 ShowPopupMenu(GeDialog* dialog, Int32 x, Int32 y, const BaseContainer& menu, Int32 flags) {
  cinema_test::MenuRecord record;
  record.forDialog = dialog != nullptr;
  // MOUSEPOS in either coordinate moves both to the pointer; the other one is then ignored.
  record.atPointer = x == MOUSEPOS || y == MOUSEPOS;
  record.flags = flags;
  record.mainThread = GeIsMainThread();
  if (record.atPointer) {
    host::PointerNow(record.x, record.y);
  } else {
    record.x = x;
    record.y = y;
  }
  record.items = host::ReadItems(menu);
  record.structure = host::Structure(record.items);
  const bool dialogClosed = dialog && DialogState::Of(*dialog).Closed();
  {
    host::MenuState& st = host::Menus();
    std::lock_guard lock(st.mutex);
    // Off the main thread or for a closed dialog no answer is taken, so it waits for the next
    // menu.
    record.scripted = record.mainThread && !dialogClosed && !st.answers.empty();
    if (record.scripted) {
      record.scriptedId = st.answers.front();
      st.answers.pop_front();
    }
  }
  // Only the first matching reason is logged: a call off the main thread for a closed dialog is
  // reported as a thread violation alone.
  if (!record.mainThread) {
    host::LogEvent("threadViolation", "popup menu off the main thread");
  } else if (dialogClosed) {
    host::LogEvent("dialogClosed", "ShowPopupMenu");
  } else if (!record.scripted) {
    host::LogEvent("unexpectedModal", "popup menu: " + record.structure);
  } else if (record.scriptedId != 0 && !host::Offers(record.items, record.scriptedId)) {
    // The id has already left the queue, so the next menu gets the next one. A scripted 0 skips
    // the check and is used as it is.
    record.offered = false;
    host::LogEvent("menuAnswerNotOffered", "popup menu answer not offered", record.scriptedId);
  } else {
    record.answer = record.scriptedId;
  }
  host::LogEvent("popupMenu", record.structure, record.answer);
  {
    // Stored only now, because the answer and `offered` are settled after the first lock was
    // released.
    host::MenuState& st = host::Menus();
    std::lock_guard lock(st.mutex);
    st.records.push_back(record);
  }
  return record.answer;
}

}  // namespace cinema

namespace cinema_test {

// Appends to the script, and each menu that takes an answer uses one id from the front.
void Menus::ScriptAnswers(const std::vector<Int32>& ids) {
  auto& st = cinema::host::Menus();
  std::lock_guard lock(st.mutex);
  st.answers.insert(st.answers.end(), ids.begin(), ids.end());
}

std::vector<MenuRecord> Menus::Records() {
  auto& st = cinema::host::Menus();
  std::lock_guard lock(st.mutex);
  return st.records;
}

void Menus::Clear() { cinema::host::ResetMenus(); }

}  // namespace cinema_test
