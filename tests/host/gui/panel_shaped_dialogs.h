// Test dialogs shaped like the module's: the two-mode configuration panel (header area, type and
// brand row, database and custom content, a scroll group, Apply and Close), the large search layout
// (BRAND with many children, thirteen panel areas), a one-area editor dialog with a 40 ms timer and a
// list dialog with a 140 ms timer, and the modal tree pick. They use only the host's dialog calls,
// so pictures, benchmarks and tests of the stand-in share one set of layouts.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cinema/cinema.h"
#include "cinema/treeview.h"

namespace dialog_shapes {

using cinema::Bool;
using cinema::Int32;

// A user area with a fixed minimum size that records what the host called and answers input.
class PlaceholderArea : public cinema::GeUserArea {
 public:
  PlaceholderArea(std::string name, Int32 minW, Int32 minH) : name_(std::move(name)), minW_(minW), minH_(minH) {}
  Bool GetMinSize(Int32& w, Int32& h) override;
  Bool InitValues() override;
  void Sized(Int32 w, Int32 h) override;
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const cinema::BaseContainer& msg) override;
  Bool InputEvent(const cinema::BaseContainer& msg) override;
  Bool CoreMessage(Int32 id, const cinema::BaseContainer& msg) override;
  void Timer(const cinema::BaseContainer& msg) override;

  std::vector<std::string> calls;  // "InitValues", "Sized 120x40", "Draw", "Input 12,30", "Core 604", "Timer"
  Int32 lastX = 0, lastY = 0;      // last mouse event, in screen coordinates
  Int32 lastChannel = 0, lastValue = 0;
  bool redrawOnCore = false;       // ask for a redraw on each core message

 private:
  std::string name_;
  Int32 minW_, minH_;
};

// Records Command, CoreMessage, Timer, AskClose and DestroyWindow in one trace.
class TracingDialog : public cinema::GeDialog {
 public:
  Bool Command(Int32 id, const cinema::BaseContainer& msg) override;
  Bool CoreMessage(Int32 id, const cinema::BaseContainer& msg) override;
  void Timer(const cinema::BaseContainer& msg) override;
  Bool AskClose() override;
  void DestroyWindow() override;

  std::vector<std::string> trace;  // "Command 1000", "Core 604", "Timer @<ms>", "AskClose", "Destroy"
  bool keepOpen = false;           // AskClose's answer
  int eventAddsPerCore = 0;        // EventAdd calls made inside each CoreMessage (a 604 chain)
  // Timer ticks also go here as "<name> @<ms>" when set (several dialogs in one time line).
  std::vector<std::string>* sharedTimers = nullptr;
  std::string name = "dialog";
};

// The configuration panel's shape at 380 x 360: area 1004 (header, fit width, minimum height 40);
// group 1014 (two columns: "Type:", combobox 1000, "Brand:" 1013, combobox 1010); a separator;
// group 1015 (fills) holding group 1008 (database content: group 1012 with list areas 1009 and 1006,
// card area 1005, the titled "Tabs visible in AM" group 1016 with border space 20, 0, 0, 10) and
// scroll group 1002 (flags 516, height 300) holding group 1003 (custom content: titled section
// groups with checkbox and number rows); a separator; a right-aligned group with buttons 1200
// "Apply" and 1201 "Close". Custom mode hides 1008, 1013 and 1010; database mode hides 1002.
class TwoModePanelDialog : public TracingDialog {
 public:
  static constexpr Int32 kPluginId = 1069549;
  TwoModePanelDialog();
  Bool CreateLayout() override;
  Bool InitValues() override;
  // Builds one mode's content (the other's group emptied and hidden) and lays the groups out again.
  void ShowMode(bool custom);
  // Empties group 1008 and builds the database content again (the custom-to-database rebuild).
  void RebuildDatabaseContent();

  bool customMode = false;
  std::unique_ptr<PlaceholderArea> header, seriesList, modelList, card, showAllEye;

 private:
  void BuildDatabaseContent();
  void BuildCustomContent();
};

// The search dialog's layout at 1240 x 860: the header band, the BRAND row (combobox 1003 with
// `brands` children, lumens fields and sliders, the status text 1006), the query row (edit text 1000
// and the tool buttons area 1023), the chips row (1011), the tab bar (1012), the results page group
// 1031 (group-by bar 1013, results tree 1015, sheet title 1016, sheet 1017, lens list 1018) and the
// compare page group 1032 (1019, 1020, hidden), the divider 1022 and the button bar 1021: thirteen
// areas at their minimum sizes.
class SearchLayoutDialog : public TracingDialog {
 public:
  static constexpr Int32 kPluginId = 1069548;
  explicit SearchLayoutDialog(int brands = 200);
  Bool CreateLayout() override;

  std::vector<std::unique_ptr<PlaceholderArea>> areas;  // in the order above

 private:
  int brands_;
};

// One area 2000 filling the dialog (flags 63, user-area flags 4) and a timer of `timerMs` started in
// InitValues: the report editor's shape with 40 ms, a list dialog's with 140 ms.
class TimedAreaDialog : public TracingDialog {
 public:
  TimedAreaDialog(Int32 timerMs, Int32 areaId = 2000);
  Bool CreateLayout() override;
  Bool InitValues() override;

  std::unique_ptr<PlaceholderArea> area;

 private:
  Int32 timerMs_, areaId_;
};

// The quick pick's modal shape at 380 x 460: a filling group (border 6, spacing 0 x 4) with edit
// text 1000 (flags 16), tree view 1001 (minimum height 320) over `count` entries named "Entry 00001"
// ... and static text 1002. Typing filters (substring), Down/Up move the selection, Enter and OK
// pick the selection, a left click on a row picks it and closes.
class TreePickDialog : public TracingDialog {
 public:
  static constexpr Int32 kPluginId = 1068745;
  explicit TreePickDialog(int count);
  ~TreePickDialog() override;
  Bool CreateLayout() override;
  Bool InitValues() override;
  Bool Command(Int32 id, const cinema::BaseContainer& msg) override;
  Int32 Message(const cinema::BaseContainer& msg, cinema::BaseContainer& result) override;

  struct Entry {
    Entry* next = nullptr;
    Entry* prev = nullptr;
    bool selected = false;
    int row = 0;
    std::string text;
  };
  void ApplyFilter(const std::string& query);
  void Move(int delta);
  bool Pick();

  cinema::TreeViewCustomGui* tree = nullptr;
  std::vector<std::string> rows;
  std::vector<Entry> entries;
  int selected = -1;
  int picked = -1;

 private:
  class Functions;
  std::unique_ptr<Functions> functions_;
};

}  // namespace dialog_shapes
