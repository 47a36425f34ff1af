// The report self-test's scripted editor checks: a real editor painted off-screen at 1332 x 1212,
// clicked at named targets, typed into and answered through a counting host, 32 logged lines.
// Relies on the editor (report/editor) and the self-test log; main thread only.
#pragma once

#include <array>
#include <string>

#include "report/editor/rb_editor.h"
#include "report/selftest/selftest_log.h"

namespace cinema {

struct RbSceneData;

// A named click target: the regions of one action kind (with one argument, or any for -1), or the
// text fields of one field number (kind 0, field 1 to 9).
struct EditorTarget {
  const char* name;
  int kind;   // RbHitKind
  int field;  // RbFieldKey::field of a text field, 0 for an action
  int arg;    // -1 matches any argument
};

// The 43 targets of the editor scripts, names unique.
extern const std::array<EditorTarget, 43> EditorTargetTable;

// An editor host that counts what the editor reports and answers every menu with `popupAnswer`
// (0: closed without a pick, 900000 + n: entry n), showing nothing.
class CountingEditorHost : public RbEditorHost {
 public:
  void Changed(int blockId) override;
  void Command(int kind, int blockId) override;
  void FocusEditor(double x, double y) override;
  int PopupMenu(const BaseContainer& menu) override;

  int changes = 0;
  int lastChangedBlock = -1;  // a change of the whole report (-1) leaves it
  int commands = 0;
  int lastCommand = 1;
  int popupAnswer = 0;
};

// A point (canvas pixels) inside the visible part of the n-th region (from 0, in paint order) that
// matches the named target, at which the editor's own hit test picks that region. False, with x
// and y untouched, for an unknown name, an editor without regions, too few matches, a visible part
// no more than 2 pixels wide or high, or a region covered at all 25 candidate points.
bool LocateEditorTarget(const RbEditor& editor, const std::string& name, int n, double& x, double& y);

// Plays the editing script on the demo report of the scene (which is copied, never changed) and
// appends exactly 32 lines, each label beginning "editor: ". Touches no document or file.
void RunEditorSelfChecks(TestLog& log, const RbSceneData& scene);

}  // namespace cinema
