// The shared test dialogs: layouts built only from the host's dialog calls.
#include "panel_shaped_dialogs.h"

#include <cstdio>

namespace dialog_shapes {

using namespace cinema;

// ---- PlaceholderArea ---------------------------------------------------------------------------

Bool PlaceholderArea::GetMinSize(Int32& w, Int32& h) {
  w = minW_;
  h = minH_;
  return true;
}

Bool PlaceholderArea::InitValues() {
  calls.push_back("InitValues");
  return true;
}

void PlaceholderArea::Sized(Int32 w, Int32 h) { calls.push_back("Sized " + std::to_string(w) + "x" + std::to_string(h)); }

// The passed rectangle is filled first and the name is drawn over it at 2,2 with a transparent
// text background, so the fill stays visible behind the letters.
void PlaceholderArea::DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer&) {
  calls.push_back("Draw");
  DrawSetPen(COLOR_BG_EDIT);
  DrawRectangle(x1, y1, x2, y2);
  DrawSetTextCol(COLOR_TEXT, COLOR_TRANS);
  DrawText(String(name_), 2, 2);
}

// The coordinates arrive as floats and are cut toward zero, so 12.9 is kept as 12. The fields are
// set before the entry is pushed because its text is made from them.
Bool PlaceholderArea::InputEvent(const BaseContainer& msg) {
  lastX = static_cast<Int32>(msg.GetFloat(BFM_INPUT_X));
  lastY = static_cast<Int32>(msg.GetFloat(BFM_INPUT_Y));
  lastChannel = msg.GetInt32(BFM_INPUT_CHANNEL);
  lastValue = msg.GetInt32(BFM_INPUT_VALUE);
  calls.push_back("Input " + std::to_string(lastX) + "," + std::to_string(lastY));
  return true;
}

// The entry is pushed before Redraw, so a draw caused by the message stands after it in calls.
Bool PlaceholderArea::CoreMessage(Int32 id, const BaseContainer&) {
  calls.push_back("Core " + std::to_string(id));
  if (redrawOnCore) Redraw();
  return true;
}

void PlaceholderArea::Timer(const BaseContainer&) { calls.push_back("Timer"); }

// ---- TracingDialog -----------------------------------------------------------------------------

Bool TracingDialog::Command(Int32 id, const BaseContainer&) {
  trace.push_back("Command " + std::to_string(id));
  return true;
}

Bool TracingDialog::CoreMessage(Int32 id, const BaseContainer&) {
  trace.push_back("Core " + std::to_string(id));
  // The count is not lowered here. If the events added lead to another core message, this loop
  // runs again, and the chain goes on until a test sets eventAddsPerCore back to 0.
  for (int i = 0; i < eventAddsPerCore; ++i) EventAdd();
  return true;
}

void TracingDialog::Timer(const BaseContainer&) {
  trace.push_back("Timer @" + std::to_string(GeGetTimer()));
  // The list is borrowed, not owned: it must outlive the dialog's ticks, or the pointer must be
  // cleared first.
  if (sharedTimers) sharedTimers->push_back(name + " @" + std::to_string(GeGetTimer()));
}

Bool TracingDialog::AskClose() {
  trace.push_back("AskClose");
  // True refuses the close and false lets it go on. The attempt is in the trace either way.
  return keepOpen;
}

void TracingDialog::DestroyWindow() { trace.push_back("Destroy"); }

// ---- TwoModePanelDialog ------------------------------------------------------------------------

TwoModePanelDialog::TwoModePanelDialog()
    : header(std::make_unique<PlaceholderArea>("header", 100, 40)),
      seriesList(std::make_unique<PlaceholderArea>("series", 110, 120)),
      modelList(std::make_unique<PlaceholderArea>("models", 120, 120)),
      card(std::make_unique<PlaceholderArea>("card", 200, 60)),
      showAllEye(std::make_unique<PlaceholderArea>("eye", 20, 16)) {}

// Creates the containers of both modes but fills just the one customMode asks for. ShowMode later
// empties and refills these same containers, so their ids must stay the same in both places.
Bool TwoModePanelDialog::CreateLayout() {
  SetTitle("Projector Configuration");
  AddUserArea(1004, BFH_SCALEFIT, 0, 40);
  AttachUserArea(*header, 1004, USERAREA_COREMESSAGE);
  // With two columns the children pair up in the order they are added: label and combobox 1000 in
  // the first row, label 1013 and combobox 1010 in the second.
  if (GroupBegin(1014, BFH_SCALEFIT, 2, 0)) {
    AddStaticText(0, BFH_LEFT, 0, 0, "Type:");
    AddComboBox(1000, BFH_SCALEFIT);
    AddChild(1000, 0, "From database");
    AddChild(1000, 1, "Custom");
    AddStaticText(1013, BFH_LEFT, 0, 0, "Brand:");
    AddComboBox(1010, BFH_SCALEFIT);
    AddChild(1010, 7, "Brand A");
    AddChild(1010, 9, "Brand B");
  }
  GroupEnd();
  AddSeparatorH(0, BFH_FIT);
  if (GroupBegin(1015, BFH_SCALEFIT | BFV_SCALEFIT, 1, 0)) {
    // GroupBegin stands before the mode test so that group 1008 exists even when its content is
    // left out. ShowMode needs it there to fill it later.
    if (GroupBegin(1008, BFH_SCALEFIT | BFV_SCALEFIT, 1, 0) && !customMode) BuildDatabaseContent();
    GroupEnd();
    if (ScrollGroupBegin(1002, BFH_SCALEFIT | BFV_SCALEFIT, 516, 0, 300)) {
      // The custom rows go into group 1003 inside the scroll group, so a rebuild can empty 1003
      // and leave scroll group 1002 itself in place.
      if (GroupBegin(1003, BFH_SCALEFIT | BFV_TOP, 1, 0) && customMode) BuildCustomContent();
      GroupEnd();
    }
    GroupEnd();
  }
  GroupEnd();
  // The gadgets must exist before they can be hidden, so this follows the groups. With customMode
  // true, 1008, 1013 and 1010 go away and 1002 shows; with false it is the reverse.
  HideElement(1008, customMode);
  HideElement(1013, customMode);
  HideElement(1010, customMode);
  HideElement(1002, !customMode);
  AddSeparatorH(0, BFH_FIT);
  if (GroupBegin(0, BFH_RIGHT, 2, 0)) {
    AddButton(1200, BFH_LEFT, 0, 0, "Apply");
    AddButton(1201, BFH_LEFT, 0, 0, "Close");
  }
  GroupEnd();
  return true;
}

Bool TwoModePanelDialog::InitValues() {
  if (!GeDialog::InitValues()) return false;
  // Comboboxes are set by child id, not by position: 0 and 1 are the two types, and 7 below is the
  // first brand's id.
  SetInt32(1000, customMode ? 1 : 0);
  SetInt32(1010, 7);
  Enable(1200, false);
  return true;
}

// Adds to whichever group is open, so call it inside GroupBegin for 1008 or between
// LayoutFlushGroup and LayoutChanged for 1008. The area objects belong to the dialog and outlive a
// flush; each rebuild attaches the same objects to new gadgets.
void TwoModePanelDialog::BuildDatabaseContent() {
  if (GroupBegin(1012, BFH_SCALEFIT | BFV_SCALEFIT, 2, 0)) {
    GroupSpace(0, 0);
    AddUserArea(1009, BFH_LEFT | BFV_SCALEFIT);
    AttachUserArea(*seriesList, 1009);
    AddUserArea(1006, BFH_SCALEFIT | BFV_SCALEFIT);
    AttachUserArea(*modelList, 1006);
  }
  GroupEnd();
  AddUserArea(1005, BFH_SCALEFIT, 0, 60);
  AttachUserArea(*card, 1005);
  if (GroupBegin(1016, BFH_SCALEFIT, 1, 0, "Tabs visible in AM")) {
    GroupBorder(BORDER_GROUP_IN);
    GroupBorderSpace(20, 0, 0, 10);
    if (GroupBegin(0, BFH_SCALEFIT, 2, 0)) {
      AddUserArea(1007, BFH_LEFT);
      AttachUserArea(*showAllEye, 1007);
      AddStaticText(0, BFH_LEFT, 0, 0, "Show all");
    }
    GroupEnd();
  }
  GroupEnd();
}

// Needs group 1003 open, as BuildDatabaseContent needs 1008. Four sections of three rows use the
// ids 1112 to 1123; the third row of each is a checkbox (1114, 1117, 1120, 1123) and the others
// are number fields.
void TwoModePanelDialog::BuildCustomContent() {
  static const char* const kSections[] = {"Projector body", "Matrix", "Optics", "Frame"};
  Int32 gadget = 1112;
  for (const char* title : kSections) {
    if (GroupBegin(0, BFH_SCALEFIT, 1, 0, title)) {
      GroupBorder(BORDER_GROUP_IN);
      GroupBorderSpace(20, 0, 0, 10);
      // The id advances in the loop header together with the row, so a row passed over by continue
      // still uses up its id and the later ids do not shift.
      for (int row = 0; row < 3; ++row, ++gadget) {
        if (!GroupBegin(0, BFH_SCALEFIT, 2, 0)) continue;
        AddStaticText(0, BFH_LEFT, 0, 0, "Field " + std::to_string(gadget));
        if (row == 2) AddCheckbox(gadget, BFH_LEFT, 0, 0, "");
        else AddEditNumberArrows(gadget, BFH_SCALEFIT, 70, 0);
        GroupEnd();
      }
    }
    GroupEnd();
  }
}

// Both content groups are flushed and one is filled, so gadgets of the other mode do not stay
// behind under their ids. Visibility is switched after that, and the enclosing groups are laid out
// last.
void TwoModePanelDialog::ShowMode(bool custom) {
  customMode = custom;
  LayoutFlushGroup(1008);
  if (!custom) BuildDatabaseContent();
  LayoutChanged(1008);
  LayoutFlushGroup(1003);
  if (custom) BuildCustomContent();
  // The flush was on 1003, but the layout is renewed from scroll group 1002, which encloses it.
  LayoutChanged(1002);
  HideElement(1008, custom);
  HideElement(1013, custom);
  HideElement(1010, custom);
  HideElement(1002, !custom);
  // Hiding changes the space inside the parents: 1013 and 1010 sit in 1014, 1008 and 1002 in 1015.
  // Both parents are laid out again so that the freed space is given out anew.
  LayoutChanged(1014);
  LayoutChanged(1015);
}

// Leaves customMode and the hidden states as they are, so it suits a dialog already in database
// mode; to switch modes, use ShowMode.
void TwoModePanelDialog::RebuildDatabaseContent() {
  LayoutFlushGroup(1008);
  BuildDatabaseContent();
  LayoutChanged(1008);
}

// ---- SearchLayoutDialog ------------------------------------------------------------------------

SearchLayoutDialog::SearchLayoutDialog(int brands) : brands_(brands) {
  // The position in this table is the index CreateLayout passes to attach, from 0 for "header" to
  // 12 for "buttons". Moving a row puts another area's name and minimum size on a gadget.
  const struct {
    const char* name;
    Int32 w, h;
  } kAreas[] = {{"header", 400, 44},   {"tools", 150, 24},  {"chips", 200, 26},   {"tabs", 300, 28},
                {"groupBy", 300, 26},  {"results", 420, 300}, {"sheetTitle", 300, 28}, {"sheet", 300, 300},
                {"lenses", 200, 300},  {"compareBar", 300, 28}, {"compare", 400, 300}, {"divider", 10, 1},
                {"buttons", 300, 34}};
  for (const auto& a : kAreas) areas.push_back(std::make_unique<PlaceholderArea>(a.name, a.w, a.h));
}

Bool SearchLayoutDialog::CreateLayout() {
  // The gadget is added first because AttachUserArea looks it up by id. The index is not checked
  // and must be 0 to 12.
  auto attach = [this](Int32 id, Int32 flags, int index) {
    AddUserArea(id, flags);
    AttachUserArea(*areas[index], id, USERAREA_COREMESSAGE);
  };
  SetTitle("Projector Search  [v7 - search and compare]");
  attach(1010, BFH_SCALEFIT, 0);
  // Nine columns for nine children, so the row does not wrap: brand label and combobox, then
  // label, field and slider for each lumens limit, then the group around 1006. Another child needs
  // another column.
  if (GroupBegin(0, BFH_SCALEFIT, 9, 0)) {
    GroupBorderSpace(14, 8, 14, 0);
    GroupSpace(8, 0);
    AddStaticText(0, BFH_LEFT, 70, 0, "BRAND");
    AddComboBox(1003, BFH_LEFT, 240, 0, false, true);
    AddChild(1003, 0, "All brands");
    // Id 0 is taken by "All brands", so the loop starts at 1 and the total is brands_: 200 gives
    // Brand 001 to Brand 199. With 1 or less, "All brands" stands alone.
    for (int i = 1; i < brands_; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "Brand %03d", i);
      AddChild(1003, i, name);
    }
    AddStaticText(0, BFH_LEFT, 0, 0, "LUMENS MIN");
    AddEditNumber(1004, BFH_LEFT, 65, 0);
    AddSlider(1007, BFH_SCALEFIT, 180, 0);
    AddStaticText(0, BFH_LEFT, 0, 0, "MAX");
    AddEditNumber(1005, BFH_LEFT, 65, 0);
    AddSlider(1008, BFH_SCALEFIT, 180, 0);
    if (GroupBegin(0, BFH_SCALEFIT, 1, 0)) AddStaticText(1006, BFH_RIGHT, 160, 0, "");
    GroupEnd();
  }
  GroupEnd();
  if (GroupBegin(0, BFH_SCALEFIT, 3, 0)) {
    GroupBorderSpace(14, 7, 14, 0);
    GroupSpace(10, 0);
    AddStaticText(0, BFH_LEFT, 70, 0, "SEARCH");
    AddEditText(1000, BFH_SCALEFIT);
    attach(1023, BFH_LEFT, 1);
  }
  GroupEnd();
  if (GroupBegin(0, BFH_SCALEFIT, 2, 0)) {
    GroupBorderSpace(14, 7, 14, 0);
    GroupSpace(10, 0);
    // Has the width of the SEARCH label, and the row has the same border and spacing, so the chips
    // area starts below the edit text.
    AddStaticText(0, BFH_LEFT, 70, 0, "");
    attach(1011, BFH_SCALEFIT, 2);
  }
  GroupEnd();
  if (GroupBegin(0, BFH_SCALEFIT | BFV_SCALEFIT, 1, 0)) {
    GroupBorderSpace(14, 9, 14, 0);
    GroupSpace(0, 0);
    attach(1012, BFH_SCALEFIT, 3);
    // Group 1030 holds both pages, 1031 and 1032, one under the other. Both are built in full, and
    // the one shown is chosen by hiding the other.
    if (GroupBegin(1030, BFH_SCALEFIT | BFV_SCALEFIT, 1, 0)) {
      GroupSpace(0, 0);
      if (GroupBegin(1031, BFH_SCALEFIT | BFV_SCALEFIT, 1, 0)) {
        attach(1013, BFH_SCALEFIT, 4);
        if (GroupBegin(0, BFH_SCALEFIT | BFV_SCALEFIT, 2, 0)) {
          if (GroupBegin(0, BFH_SCALEFIT | BFV_SCALEFIT, 1, 0)) attach(1015, BFH_SCALEFIT | BFV_SCALEFIT, 5);
          GroupEnd();
          // This group asks to stretch in height only, which leaves spare width to the results
          // group beside it.
          if (GroupBegin(0, BFV_SCALEFIT, 1, 0)) {
            attach(1016, BFH_SCALEFIT, 6);
            if (GroupBegin(0, BFH_SCALEFIT | BFV_SCALEFIT, 2, 0)) {
              attach(1017, BFV_SCALEFIT, 7);
              attach(1018, BFH_SCALEFIT | BFV_SCALEFIT, 8);
            }
            GroupEnd();
          }
          GroupEnd();
        }
        GroupEnd();
      }
      GroupEnd();
      if (GroupBegin(1032, BFH_SCALEFIT | BFV_SCALEFIT, 1, 0)) {
        GroupSpace(0, 0);
        attach(1019, BFH_SCALEFIT, 9);
        attach(1020, BFH_SCALEFIT | BFV_SCALEFIT, 10);
      }
      GroupEnd();
    }
    GroupEnd();
  }
  GroupEnd();
  // The dialog opens on the results page. The compare areas are attached all the same, so they
  // exist while hidden.
  HideElement(1032, true);
  if (GroupBegin(0, BFH_SCALEFIT, 1, 0)) {
    GroupBorderSpace(0, 10, 0, 0);
    attach(1022, BFH_SCALEFIT, 11);
  }
  GroupEnd();
  if (GroupBegin(0, BFH_SCALEFIT, 1, 0)) {
    GroupBorderSpace(14, 8, 14, 10);
    attach(1021, BFH_SCALEFIT, 12);
  }
  GroupEnd();
  return true;
}

// ---- TimedAreaDialog ---------------------------------------------------------------------------

TimedAreaDialog::TimedAreaDialog(Int32 timerMs, Int32 areaId)
    : area(std::make_unique<PlaceholderArea>("editor", 200, 100)), timerMs_(timerMs), areaId_(areaId) {}

Bool TimedAreaDialog::CreateLayout() {
  SetTitle("Timed");
  // If the gadget cannot be added, the attach is not tried and the layout reports failure.
  return AddUserArea(areaId_, 63, 0, 0) && AttachUserArea(*area, areaId_, USERAREA_COREMESSAGE);
}

Bool TimedAreaDialog::InitValues() {
  // The ticks end in the inherited Timer, which writes them to trace and, when set, to
  // sharedTimers.
  SetTimer(timerMs_);
  return true;
}

// ---- TreePickDialog ----------------------------------------------------------------------------

class TreePickDialog::Functions : public TreeViewFunctions {
 public:
  explicit Functions(TreePickDialog& dialog) : dialog_(dialog) {}
  // The handles given to the tree are raw pointers into entries. They hold until ApplyFilter
  // clears that vector, after which the tree must be refreshed.
  void* GetFirst(void*, void*) override { return dialog_.entries.empty() ? nullptr : &dialog_.entries[0]; }
  void* GetDown(void*, void*, void*) override { return nullptr; }
  void* GetNext(void*, void*, void* obj) override { return static_cast<Entry*>(obj)->next; }
  void* GetPred(void*, void*, void* obj) override { return static_cast<Entry*>(obj)->prev; }
  Bool IsSelected(void*, void*, void* obj) override { return static_cast<Entry*>(obj)->selected; }
  // Clearing every entry first keeps at most one selected, whatever mode is passed. A null obj
  // just clears the selection. The position comes from pointer distance: an entry three places
  // after data() gives 3.
  void Select(void*, void*, void* obj, Int32) override {
    for (Entry& e : dialog_.entries) e.selected = false;
    dialog_.selected = -1;
    if (!obj) return;
    auto* entry = static_cast<Entry*>(obj);
    entry->selected = true;
    dialog_.selected = static_cast<int>(entry - dialog_.entries.data());
  }
  String GetName(void*, void*, void* obj) override {
    ++named;
    return String(static_cast<Entry*>(obj)->text);
  }
  Int64 GetId(void*, void*, void* obj) override { return reinterpret_cast<Int64>(obj); }
  // False leaves the click to the host's own handling, which is how a right click comes to select.
  // A left click stores the index into rows, not the position in the filtered list, and a pick
  // already made is not replaced.
  Bool MouseDown(void*, void*, void* obj, Int32, MouseInfo*, Bool right) override {
    if (right || !obj || dialog_.picked >= 0) return false;
    dialog_.picked = static_cast<Entry*>(obj)->row;
    dialog_.Close();
    return true;
  }
  long long named = 0;

 private:
  TreePickDialog& dialog_;
};

// Fills rows only; entries stays empty until InitValues applies the first filter. Functions just
// stores the reference, so passing the half-built dialog is fine.
TreePickDialog::TreePickDialog(int count) : functions_(std::make_unique<Functions>(*this)) {
  for (int i = 1; i <= count; ++i) {
    char text[32];
    std::snprintf(text, sizeof text, "Entry %05d", i);
    rows.emplace_back(text);
  }
}

// Defined here because the unique_ptr needs the complete Functions class to delete it, and the
// header only declares that class.
TreePickDialog::~TreePickDialog() = default;

Bool TreePickDialog::CreateLayout() {
  SetTitle("Projector Catalog");
  if (GroupBegin(0, BFH_SCALEFIT | BFV_SCALEFIT, 1, 0)) {
    GroupBorderSpace(6, 6, 6, 6);
    GroupSpace(0, 4);
    AddEditText(1000, BFH_SCALEFIT, 0, 0, EDITTEXT_HELPTEXT);
    BaseContainer settings;
    settings.SetInt32(TREEVIEW_BORDER, 1);
    settings.SetBool(TREEVIEW_HAS_HEADER, false);
    settings.SetBool(TREEVIEW_FIXED_LAYOUT, true);
    settings.SetBool(TREEVIEW_ALTERNATE_BG, true);
    settings.SetBool(TREEVIEW_NO_MULTISELECT, true);
    // A failed AddCustomGui leaves tree null, so the methods that use it test it first.
    tree = static_cast<TreeViewCustomGui*>(
        AddCustomGui(1001, CUSTOMGUI_TREEVIEW, "", BFH_SCALEFIT | BFV_SCALEFIT, 0, 320, settings));
    AddStaticText(1002, BFH_SCALEFIT, 0, 0, "");
  }
  GroupEnd();
  return true;
}

Bool TreePickDialog::InitValues() {
  if (!GeDialog::InitValues()) return false;
  if (tree) {
    BaseContainer layout;
    layout.SetInt32(1, LV_TREE);
    tree->SetLayout(1, layout);
    // The layout and root are set before the first filter, so its Refresh already has functions to
    // ask. Functions ignores the root and user data passed here.
    tree->SetRoot(this, functions_.get(), this);
  }
  ApplyFilter("");
  Activate(1000);
  return true;
}

// Case-sensitive substring filter that rebuilds entries and selects the first match. With three
// rows, the query "00002" leaves one entry with row 1, and text 1002 reads "1 of 3".
void TreePickDialog::ApplyFilter(const std::string& query) {
  entries.clear();
  // The links below point into this vector, so it must not grow once they are made. They are set
  // in a second pass, when all entries are in place.
  entries.reserve(rows.size());
  for (int i = 0; i < static_cast<int>(rows.size()); ++i)
    if (rows[i].find(query) != std::string::npos) entries.push_back({nullptr, nullptr, false, i, rows[i]});
  for (size_t k = 0; k < entries.size(); ++k) {
    entries[k].prev = k ? &entries[k - 1] : nullptr;
    entries[k].next = k + 1 < entries.size() ? &entries[k + 1] : nullptr;
  }
  selected = entries.empty() ? -1 : 0;
  if (selected == 0) entries[0].selected = true;
  if (tree) {
    tree->Refresh();
    if (selected >= 0) tree->MakeVisible(&entries[selected]);
  }
  SetString(1002, std::to_string(entries.size()) + " of " + std::to_string(rows.size()));
}

void TreePickDialog::Move(int delta) {
  if (entries.empty()) return;
  // Without a selection, a step down starts at the first entry and a step up at the last. The next
  // line clamps instead of wrapping: with five entries and position 4, +1 gives 5, is cut to 4,
  // and nothing changes.
  int target = selected >= 0 ? selected + delta : (delta < 1 ? static_cast<int>(entries.size()) - 1 : 0);
  target = std::max(0, std::min(target, static_cast<int>(entries.size()) - 1));
  if (target == selected) return;
  for (Entry& e : entries) e.selected = false;
  entries[target].selected = true;
  selected = target;
  if (tree) {
    tree->Refresh();
    tree->MakeVisible(&entries[target]);
  }
}

// Turns the position in the filtered list into an index into rows and closes. It returns false,
// leaving the dialog open, when nothing is selected or a pick was already made.
bool TreePickDialog::Pick() {
  if (picked >= 0 || selected < 0 || selected >= static_cast<int>(entries.size())) return false;
  picked = entries[selected].row;
  Close();
  return true;
}

Bool TreePickDialog::Command(Int32 id, const BaseContainer& msg) {
  // Traced before the id is tested, so commands this dialog does not handle are recorded too.
  TracingDialog::Command(id, msg);
  if (id == IDC_OK) {
    Pick();
    return true;
  }
  if (id != 1000) return false;
  // The edit text reports arrow keys and typing under the same id. The key flags are tested first,
  // so an arrow moves the selection and does not filter again, which would put it back on the
  // first entry.
  if (msg.GetBool(BFM_ACTION_KEYDOWN)) Move(+1);
  else if (msg.GetBool(BFM_ACTION_KEYUP)) Move(-1);
  else {
    String text;
    if (GetString(1000, text)) ApplyFilter(text.ToUtf8());
  }
  return true;
}

Int32 TreePickDialog::Message(const BaseContainer& msg, BaseContainer& result) {
  if (msg.GetId() == BFM_INPUT && msg.GetInt32(BFM_INPUT_DEVICE) == BFM_INPUT_KEYBOARD &&
      msg.GetInt32(BFM_INPUT_CHANNEL) == KEY_ENTER && picked < 0) {
    // Enter is taken before the base class sees it. With an empty list Pick fails, and the key
    // goes on to GeDialog::Message.
    if (Pick()) return 1;
  }
  return GeDialog::Message(msg, result);
}

}  // namespace dialog_shapes
