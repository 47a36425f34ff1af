// Modal dialog sessions: GeDialog::Open of a modal dialog hands the open dialog to the session
// runner here, which plays the test's scripted steps through the dialog test control until the
// dialog closes, and reports the steps left over. Relies on the dialogs' modal-open hook.
#include <deque>

#include "core/host_state.h"
#include "gui/gadget_hosting.h"
#include "gui/modal_hosting.h"
#include "host_control.h"
#include "modal_control.h"

namespace cinema {
namespace host {
namespace {

struct Script {
  Int32 pluginId = 0;
  std::vector<cinema_test::ModalStep> steps;
};

struct ModalScriptState {
  std::deque<Script> scripts;
  std::vector<cinema_test::ModalSessionRecord> sessions;
};

ModalScriptState& Scripts() {
  static auto* state = new ModalScriptState();  // main thread; never destroyed
  return *state;
}

// The first script for this plugin id, else the first for any dialog (id 0).
std::optional<Script> TakeScript(Int32 pluginId) {
  auto& scripts = Scripts().scripts;
  for (Int32 wanted : {pluginId, 0}) {
    for (auto it = scripts.begin(); it != scripts.end(); ++it) {
      if (it->pluginId != wanted) continue;
      Script script = std::move(*it);
      scripts.erase(it);
      return script;
    }
  }
  return std::nullopt;
}

// Plays one step on the open dialog; false when the step could not act.
bool RunStep(GeDialog& dialog, const cinema_test::ModalStep& step) {
  using Kind = cinema_test::ModalStep::Kind;
  using cinema_test::Dialogs;
  switch (step.kind) {
    case Kind::Type:
      return step.text.empty() || Dialogs::Type(dialog, step.text) > 0;
    case Kind::Key:
      Dialogs::Key(dialog, step.key, step.qualifiers);
      return true;
    case Kind::TreeClick:
    case Kind::TreeClickBelowRows: {
      TreeViewCustomGui* tree = cinema_test::TreeViews::Find(dialog, step.gadget);
      if (!tree) return false;
      return step.kind == Kind::TreeClick ? cinema_test::TreeViews::ClickRow(*tree, step.row, step.right)
                                          : cinema_test::TreeViews::ClickBelowRows(*tree, step.right);
    }
    case Kind::Ok:
      Dialogs::Click(dialog, IDC_OK);
      return true;
    case Kind::UserClose:
      Dialogs::UserClose(dialog);
      return true;
    case Kind::Wait:
      cinema_test::Host::Advance(step.ms);
      return true;
    case Kind::SavePicture:
      return Dialogs::SavePng(dialog, step.text, step.boxes);
  }
  return false;
}

// The modal-open hook: false when no script waits for this dialog.
bool RunSession(GeDialog& dialog) {
  cinema_test::ModalSessionRecord record;
  record.pluginId = cinema_test::Dialogs::Window(dialog).pluginId;
  std::optional<Script> script = TakeScript(record.pluginId);
  if (!script) {
    record.endedBy = "unscripted";
    Scripts().sessions.push_back(record);
    return false;
  }
  record.scripted = true;
  LogEvent("modalSession", std::to_string(script->steps.size()) + " steps", record.pluginId);
  size_t next = 0;
  for (; next < script->steps.size() && dialog.IsOpen(); ++next) {
    const auto& step = script->steps[next];
    if (!RunStep(dialog, step)) LogEvent("modalStepFailed", step.Describe(), record.pluginId);
    ++record.stepsRun;
  }
  if (dialog.IsOpen()) {
    // The steps ran out with the window open: the user closes it; a window that refuses is closed
    // without asking, so that Open returns.
    record.endedBy = "scriptEnd";
    if (!cinema_test::Dialogs::UserClose(dialog) && dialog.IsOpen()) {
      LogEvent("modalForcedClose", "AskClose kept the window after the last step", record.pluginId);
      dialog.Close();
    }
  } else {
    record.endedBy = "dialog";
    for (; next < script->steps.size(); ++next) {
      record.unusedSteps.push_back(script->steps[next].Describe());
      LogEvent("modalStepUnused", record.unusedSteps.back(), record.pluginId);
    }
  }
  Scripts().sessions.push_back(record);
  return true;
}

// The dialogs' modal-open hook, set from start-up on.
const bool registered = (SetModalRunner(&RunSession), true);

}  // namespace

void ResetModalScripts() {
  Scripts().scripts.clear();
  Scripts().sessions.clear();
}

}  // namespace host
}  // namespace cinema

namespace cinema_test {

ModalStep ModalStep::Type(const std::string& utf8) {
  ModalStep step;
  step.kind = Kind::Type;
  step.text = utf8;
  return step;
}

ModalStep ModalStep::Key(Int32 key, Int32 qualifiers) {
  ModalStep step;
  step.kind = Kind::Key;
  step.key = key;
  step.qualifiers = qualifiers;
  return step;
}

ModalStep ModalStep::TreeClick(Int32 row, bool right, Int32 gadget) {
  ModalStep step;
  step.kind = Kind::TreeClick;
  step.row = row;
  step.right = right;
  step.gadget = gadget;
  return step;
}

ModalStep ModalStep::TreeClickBelowRows(bool right, Int32 gadget) {
  ModalStep step = TreeClick(0, right, gadget);
  step.kind = Kind::TreeClickBelowRows;
  return step;
}

ModalStep ModalStep::Ok() {
  ModalStep step;
  step.kind = Kind::Ok;
  return step;
}

ModalStep ModalStep::UserClose() {
  ModalStep step;
  step.kind = Kind::UserClose;
  return step;
}

ModalStep ModalStep::Wait(Int32 ms) {
  ModalStep step;
  step.kind = Kind::Wait;
  step.ms = ms;
  return step;
}

ModalStep ModalStep::SavePicture(const std::string& path, bool boxes) {
  ModalStep step;
  step.kind = Kind::SavePicture;
  step.text = path;
  step.boxes = boxes;
  return step;
}

std::string ModalStep::Describe() const {
  const std::string button = right ? " right" : "";
  switch (kind) {
    case Kind::Type: return "type \"" + text + "\"";
    case Kind::Key: return "key " + std::to_string(key);
    case Kind::TreeClick: return "tree click row " + std::to_string(row) + button;
    case Kind::TreeClickBelowRows: return "tree click below rows" + button;
    case Kind::Ok: return "ok";
    case Kind::UserClose: return "user close";
    case Kind::Wait: return "wait " + std::to_string(ms) + " ms";
    case Kind::SavePicture: return "save picture " + text;
  }
  return "";
}

void ModalScripts::Script(const std::vector<ModalStep>& steps, Int32 pluginId) {
  cinema::host::Scripts().scripts.push_back({pluginId, steps});
}

std::vector<ModalSessionRecord> ModalScripts::Sessions() { return cinema::host::Scripts().sessions; }

void ModalScripts::Clear() { cinema::host::ResetModalScripts(); }

}  // namespace cinema_test
