// Input into dialogs as a user gives it: edits, clicks, combobox choices, typing and keys into the
// focused gadget, clicks and the wheel in user areas, and the default Message routing of a child's
// action to Command. Gadgets that are disabled or not shown refuse input, logged "inputRefused".
#include <algorithm>
#include <cmath>

#include "gui/gadget_hosting.h"

namespace cinema {

// Only BFM_ACTION is routed. The id stored under BFM_ACTION_ID goes to Command along with the
// whole message, so Command can also read the value from it. Every other message answers 0, which
// the callers here read as unhandled.
Int32 GeDialog::Message(const BaseContainer& msg, BaseContainer& result) {
  if (msg.GetId() == BFM_ACTION) return Command(msg.GetInt32(BFM_ACTION_ID), msg) ? 1 : 0;
  return 0;
}

// Runs the dialog's Message at once and returns whether it answered nonzero. An area without a
// dialog gets false with no log line.
Bool GeUserArea::SendParentMessage(const BaseContainer& msg) {
  GeDialog* dialog = GetDialog();
  if (!dialog) return false;
  if (!GeIsMainThread()) {
    host::LogEvent("threadViolation", "GeUserArea::SendParentMessage off the main thread", GetId());
    return false;
  }
  host::LogEvent("parentMessage", "area", GetId());
  BaseContainer result;
  // Starts at 0 and is set only when Message returns, so a call that does not finish counts as
  // unhandled.
  Int32 answer = 0;
  host::Guarded("GeDialog::Message", GetId(), [&] { return (answer = dialog->Message(msg, result)) != 0; });
  return answer != 0;
}

}  // namespace cinema

namespace cinema_test {

using cinema::BaseContainer;
using cinema::DialogState;
using cinema::GeDialog;
using HostGadget = cinema::host::Gadget;
using cinema::host::Guarded;
using cinema::host::LogEvent;

namespace {

// The gadget when it may take input, else null with an "inputRefused" line.
HostGadget* Receiver(GeDialog& dialog, Int32 id) {
  // Holds the reason for a refusal and doubles as the flag: null at the end means the gadget may
  // take input. The tests below run in order, so the gadget is looked up only in a dialog that is
  // not closed, and its state is read only once it is found.
  const char* why = nullptr;
  HostGadget* g = nullptr;
  DialogState& ds = DialogState::Of(dialog);
  if (!cinema::GeIsMainThread()) {
    LogEvent("threadViolation", "dialog input off the main thread", id);
    return nullptr;
  }
  if (ds.Closed()) why = "the dialog is closed";
  else if (!(g = ds.Find(id))) why = "no such gadget";
  else if (!cinema::host::IsShown(*g)) why = "the gadget is hidden";
  else {
    // Being disabled is inherited: a disabled group refuses input for everything inside it, so the
    // walk climbs through the parents.
    for (const HostGadget* at = g; at; at = at->parent)
      if (!at->rec.enabled) why = "the gadget is disabled";
  }
  if (why) {
    LogEvent("inputRefused", why, id);
    return nullptr;
  }
  return g;
}

// Callers that change a gadget store its new value before calling this, so Command already finds
// the new state when it reads the gadget.
bool CallCommand(GeDialog& dialog, Int32 id, const BaseContainer& msg) {
  LogEvent("dialogCommand", "", id);
  return Guarded("GeDialog::Command", id, [&] { return dialog.Command(id, msg); });
}

// Builds the same message shape that GeDialog::Message routes to Command. Callers with nothing to
// report pass an empty GeData.
BaseContainer ActionOf(Int32 id, const cinema::GeData& value) {
  BaseContainer msg(cinema::BFM_ACTION);
  msg.SetInt32(cinema::BFM_ACTION_ID, id);
  msg.SetData(cinema::BFM_ACTION_VALUE, value);
  return msg;
}

bool IsNumber(const HostGadget& g) {
  return g.rec.kind == "editNumber" || g.rec.kind == "editNumberArrows" || g.rec.kind == "slider";
}

double Clamped(const HostGadget& g, double v) {
  // NaN has to go first, because its comparisons are all false and std::clamp would hand it back.
  // With a range of 1 to 10, 12.5 gives 10, while NaN becomes 0 and then 1.
  if (std::isnan(v)) v = 0;
  return IsNumber(g) ? std::clamp(v, g.rec.min, g.rec.max) : v;
}

cinema::GeUserArea* FocusedArea() { return cinema::host::Gadgets().focused; }

// Typing into an edit text: the characters at the caret, one Command per character.
bool TypeChar(GeDialog& dialog, HostGadget& g, const std::string& ch) {
  auto& r = g.rec;
  // The caret is a byte offset into UTF-8 text. It is held between 0 and the text length because
  // insert throws on a position past the end: a caret of 9 in a three-byte text inserts at 3.
  const size_t at = std::min<size_t>(static_cast<size_t>(std::max(0, r.caret)), r.text.size());
  r.text.insert(at, ch);
  // Moves on by bytes, not characters, so after a two-byte character the caret is again on a
  // character boundary.
  r.caret = static_cast<Int32>(at + ch.size());
  r.hasValue = true;
  CallCommand(dialog, r.id, ActionOf(r.id, cinema::GeData(cinema::String(r.text))));
  return true;
}

BaseContainer KeyEvent(Int32 key, Int32 qualifiers, const std::string& text) {
  return cinema::host::KeyInputMessage(key, qualifiers, text);
}

// The id is only handed to Guarded; it is not part of the message.
bool ToMessage(GeDialog& dialog, const BaseContainer& msg, Int32 id) {
  BaseContainer result;
  Int32 answer = 0;
  Guarded("GeDialog::Message", id, [&] { return (answer = dialog.Message(msg, result)) != 0; });
  return answer != 0;
}

// The focused gadget of an open dialog (an area counts only while it holds the host's focus).
HostGadget* Focused(GeDialog& dialog) {
  DialogState& ds = DialogState::Of(dialog);
  if (ds.focusId < 0) return nullptr;
  HostGadget* g = ds.Find(ds.focusId);
  // For an area two records must agree: the dialog's focusId and the host-wide focused pointer.
  // Once another area takes the host focus, this one gets no more keys, though focusId still names
  // it.
  if (g && g->rec.area && g->rec.area != FocusedArea()) return nullptr;
  return g;
}

}  // namespace

bool Dialogs::Edit(GeDialog& dialog, Int32 id, const cinema::GeData& value) {
  HostGadget* g = Receiver(dialog, id);
  if (!g) return false;
  auto& r = g->rec;
  // Stays the caller's own value except for number gadgets, where clamping may have changed it.
  cinema::GeData sent = value;
  if (r.kind == "editText" || r.kind == "staticText") {
    r.text = value.GetString().ToUtf8();
    // The caret goes to the end, so typing that follows appends to the new text.
    r.caret = static_cast<Int32>(r.text.size());
  } else if (r.kind == "checkbox") {
    r.value = value.GetBool() ? 1 : 0;
  } else if (r.kind == "comboBox") {
    r.value = value.GetInt32();
  } else if (IsNumber(*g)) {
    r.value = Clamped(*g, value.GetFloat());
    // Command gets the clamped value in the kind of number the caller used. With a range of 0 to
    // 10, a real 12.5 is sent as 10.0 and an integer 12 as 10.
    sent = value.GetType() == cinema::DA_REAL ? cinema::GeData(r.value) : cinema::GeData(static_cast<Int32>(std::lround(r.value)));
  } else {
    LogEvent("inputRefused", "the gadget takes no value", id);
    return false;
  }
  r.hasValue = true;
  return CallCommand(dialog, id, ActionOf(id, sent));
}

bool Dialogs::Click(GeDialog& dialog, Int32 id) {
  DialogState& ds = DialogState::Of(dialog);
  // IDC_OK is accepted even when no gadget carries that id. If one does, the ordinary path below
  // applies, with its checks for hidden and disabled gadgets.
  if (id == cinema::IDC_OK && !ds.Find(id)) {
    if (ds.Closed() || !cinema::GeIsMainThread()) {
      LogEvent("inputRefused", "the dialog is closed", id);
      return false;
    }
    return CallCommand(dialog, id, ActionOf(id, cinema::GeData()));
  }
  HostGadget* g = Receiver(dialog, id);
  if (!g) return false;
  if (g->rec.kind == "checkbox") {
    // Flips before Command runs: 0 becomes 1 and any other value becomes 0. The message then
    // carries the new state as a bool.
    g->rec.value = g->rec.value != 0 ? 0 : 1;
    g->rec.hasValue = true;
    return CallCommand(dialog, id, ActionOf(id, cinema::GeData(g->rec.value != 0)));
  }
  if (g->rec.kind != "button") {
    LogEvent("inputRefused", "the gadget is no button or checkbox", id);
    return false;
  }
  return CallCommand(dialog, id, ActionOf(id, cinema::GeData()));
}

namespace {

// Folds only A to Z. The bytes of multi-byte UTF-8 characters lie outside that range and pass
// unchanged, so the text stays intact, but an accented capital does not match its small form.
std::string AsciiLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The filter matches anywhere in a label and ignores ASCII case: "ar" keeps "Area" and "Star" and
// drops "Disc". The order of the items is kept, and an empty filter offers them all.
std::vector<std::pair<Int32, std::string>> Offered(const GadgetNode& rec) {
  if (rec.filter.empty()) return rec.items;
  const std::string filter = AsciiLower(rec.filter);
  std::vector<std::pair<Int32, std::string>> offered;
  for (const auto& item : rec.items) {
    if (AsciiLower(item.second).find(filter) != std::string::npos) offered.push_back(item);
  }
  return offered;
}

}  // namespace

// Looks the gadget up directly instead of through Receiver, so it also answers for hidden or
// disabled comboboxes and logs no refusal.
std::vector<std::pair<Int32, std::string>> Dialogs::OfferedChildren(GeDialog& dialog, Int32 id) {
  HostGadget* g = DialogState::Of(dialog).Find(id);
  if (!g || g->rec.kind != "comboBox") return {};
  return Offered(g->rec);
}

bool Dialogs::Choose(GeDialog& dialog, Int32 id, Int32 childId) {
  HostGadget* g = Receiver(dialog, id);
  if (!g) return false;
  // The choice is checked against the filtered list, so a child that the typed filter leaves out
  // is refused even though it is among the items.
  const auto items = g->rec.kind == "comboBox" ? Offered(g->rec) : std::vector<std::pair<Int32, std::string>>();
  if (g->rec.kind != "comboBox" ||
      std::none_of(items.begin(), items.end(), [&](const auto& item) { return item.first == childId; })) {
    LogEvent("inputRefused", "no such combobox child", id);
    return false;
  }
  g->rec.value = childId;
  g->rec.hasValue = true;
  // A choice ends the filtering, and the full list is offered again.
  g->rec.filter.clear();
  return CallCommand(dialog, id, ActionOf(id, cinema::GeData(childId)));
}

// Returns how many characters were taken, counted as code points and not bytes. Each one can run
// module code, so the dialog's state is checked again before the next.
int Dialogs::Type(GeDialog& dialog, const std::string& text) {
  HostGadget* focus = Focused(dialog);
  if (!focus) {
    LogEvent("inputRefused", "no gadget has the focus", 0);
    return 0;
  }
  HostGadget* g = Receiver(dialog, focus->rec.id);
  if (!g) return 0;
  int taken = 0;
  for (char32_t c : cinema::DecodeUtf8(text)) {
    const std::string ch = cinema::EncodeUtf8(std::u32string(1, c));
    // A dialog that was never opened may still be typed into. One that was opened and has lost its
    // window ends the loop, and the count so far is returned.
    if (!DialogState::Of(dialog).window.open && DialogState::Of(dialog).everOpened) break;  // closed meanwhile
    g = DialogState::Of(dialog).Find(focus->rec.id);
    if (!g) break;
    if (g->rec.kind == "editText") {
      taken += TypeChar(dialog, *g, ch) ? 1 : 0;
    } else if (g->rec.kind == "comboBox" && g->rec.allowFiltering) {
      // Typing here only narrows the offered list; no Command runs until Choose.
      g->rec.filter += ch;
      ++taken;
    } else if (g->rec.area) {
      // The code point serves as the key, and the same character travels along as text. One that
      // the area does not use is left out of the count, but the loop goes on.
      bool used = false;
      Guarded("GeUserArea::InputEvent", g->rec.id,
              [&] { return used = g->rec.area->InputEvent(KeyEvent(static_cast<Int32>(c), 0, ch)); });
      taken += used ? 1 : 0;
    } else {
      break;
    }
  }
  return taken;
}

bool Dialogs::Key(GeDialog& dialog, Int32 key, Int32 qualifiers) {
  DialogState& ds = DialogState::Of(dialog);
  if (ds.Closed()) {
    LogEvent("inputRefused", "the dialog is closed", key);
    return false;
  }
  HostGadget* focus = Focused(dialog);
  // A focused gadget that refuses input ends the key here. Without any focused gadget the key goes
  // on to the dialog's Message below.
  if (focus && !Receiver(dialog, focus->rec.id)) return false;
  if (focus && focus->rec.area) {
    bool used = false;
    Guarded("GeUserArea::InputEvent", focus->rec.id,
            [&] { return used = focus->rec.area->InputEvent(KeyEvent(key, qualifiers, "")); });
    // A focused area has the last word: a key it does not use is not passed on to Message.
    return used;
  }
  if (focus && focus->rec.kind == "editText") {
    auto& r = focus->rec;
    // Up and down leave the text and caret alone. Command gets the current text plus a flag that
    // tells which key it was.
    if (key == cinema::KEY_DOWN || key == cinema::KEY_UP) {
      BaseContainer msg = ActionOf(r.id, cinema::GeData(cinema::String(r.text)));
      msg.SetBool(key == cinema::KEY_DOWN ? cinema::BFM_ACTION_KEYDOWN : cinema::BFM_ACTION_KEYUP, true);
      return CallCommand(dialog, r.id, msg);
    }
    if (key == cinema::KEY_BACKSPACE) {
      if (r.caret <= 0) return false;
      // Back over one UTF-8 character.
      size_t at = static_cast<size_t>(std::min<Int32>(r.caret, static_cast<Int32>(r.text.size())));
      // UTF-8 continuation bytes have the form 10xxxxxx, so this steps back to the lead byte. In
      // "aé", three bytes with the caret at 3, from starts at 2, moves to 1, and bytes 1 and 2 are
      // erased.
      size_t from = at - 1;
      while (from > 0 && (static_cast<unsigned char>(r.text[from]) & 0xC0) == 0x80) --from;
      r.text.erase(from, at - from);
      r.caret = static_cast<Int32>(from);
      return CallCommand(dialog, r.id, ActionOf(r.id, cinema::GeData(cinema::String(r.text))));
    }
  }
  // Enter and every other key: the dialog's Message, as keyboard input (nothing when unhandled).
  return ToMessage(dialog, KeyEvent(key, qualifiers, ""), focus ? focus->rec.id : 0);
}

bool Dialogs::ClickArea(GeDialog& dialog, Int32 id, Int32 x, Int32 y, const AreaClickOptions& options) {
  HostGadget* g = Receiver(dialog, id);
  if (!g) return false;
  if (!g->rec.area) {
    LogEvent("inputRefused", "no area attached", id);
    return false;
  }
  // Both focus records are set before the click is delivered, since Focused needs them to agree
  // before it passes keys to the area.
  DialogState::Of(dialog).focusId = id;
  cinema::host::Gadgets().focused = g->rec.area;
  ClickOptions click;
  click.doubleClick = options.doubleClick;
  click.qualifiers = options.qualifiers;
  click.channel = options.right ? Int32(cinema::BFM_INPUT_MOUSERIGHT) : Int32(cinema::BFM_INPUT_MOUSELEFT);
  return Events::Click(*g->rec.area, x, y, click);
}

namespace {

bool SendWheel(GeDialog& dialog, Int32 id, Int32 x, Int32 y, Int32 delta, const double* notches) {
  HostGadget* g = Receiver(dialog, id);
  if (!g) return false;
  if (!g->rec.area) {
    LogEvent("inputRefused", "no area attached", id);
    return false;
  }
  cinema::GeUserArea& area = *g->rec.area;
  // Converts the local position in place, so the message carries global coordinates.
  area.Local2Global(&x, &y);
  BaseContainer msg(cinema::BFM_INPUT);
  msg.SetInt32(cinema::BFM_INPUT_DEVICE, cinema::BFM_INPUT_MOUSE);
  msg.SetInt32(cinema::BFM_INPUT_CHANNEL, cinema::BFM_INPUT_MOUSEWHEEL);
  msg.SetInt32(cinema::BFM_INPUT_VALUE, delta);
  // Present only for WheelNotches. Wheel leaves the entry out instead of sending 0, so an area can
  // tell the two apart.
  if (notches) msg.SetFloat(cinema::BFM_INPUT_SCROLL_NOTCHES, *notches);
  msg.SetInt32(cinema::BFM_INPUT_QUALIFIER, 0);
  msg.SetFloat(cinema::BFM_INPUT_X, x);
  msg.SetFloat(cinema::BFM_INPUT_Y, y);
  bool used = false;
  Guarded("GeUserArea::InputEvent", id, [&] { return used = area.InputEvent(msg); });
  return used;
}

}  // namespace

bool Dialogs::Wheel(GeDialog& dialog, Int32 id, Int32 x, Int32 y, Int32 delta) {
  return SendWheel(dialog, id, x, y, delta, nullptr);
}

bool Dialogs::WheelNotches(GeDialog& dialog, Int32 id, Int32 x, Int32 y, double notches, Int32 delta) {
  return SendWheel(dialog, id, x, y, delta, &notches);
}

}  // namespace cinema_test
