// The report editor's record: its colours, the one-shot style of the next text field, the address
// of an editable report text, the clickable regions of the last paint, the shared UI text helpers
// (wrapping, caret position, field lookup), the tooltip, the paint entry and the widget painters.
// Relies on the canvas (rb_canvas.h) for every pixel; runs on the main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "report/editor/rb_canvas.h"

namespace cinema {

class BaseBitmap;
struct RbReport;
struct RbBlock;
struct RbSection;
struct RbSceneData;
struct RbPage;
struct RbSheet;
struct RbLayoutPreset;
class RbRenderCache;
class BaseContainer;

// How the editor reaches its owner (the dialog, or a self-test's idle or counting host).
class RbEditorHost {
 public:
  virtual ~RbEditorHost();
  // The report changed; blockId is the changed block, 0 for header or structure.
  virtual void Changed(int blockId) = 0;
  // A request of the editor to its owner (render, export, demo content ...), by number.
  virtual void Command(int kind, int blockId) = 0;
  // The editor wants the keyboard; (x, y) is the point that asked, in editor pixels.
  virtual void FocusEditor(double x, double y) = 0;
  // Shows a pop-up menu at the mouse; answers the chosen id, 0 when none.
  virtual int PopupMenu(const BaseContainer& menu) = 0;
};

// The editor's colours. A new palette holds the dark defaults.
struct RbPalette {
  RbColour window, panel, raised, hover, border, text, textSecondary, textMuted, textFaint, accent,
      accentText, accentLight, accentBright, accentDeep, accentDark, selection, accentWash, barTop,
      barBottom;

  RbPalette();
  // The palette to paint with: the defaults on a dark host theme (GUI colour 1000 summing below
  // 1.5), else members blended from the host's background (1000) and text (1003) colours.
  static RbPalette FromTheme();
  // The light-theme blend for a background and a text colour; FromTheme's pure core.
  static RbPalette FromColours(const RbColour& background, const RbColour& text);
};

// One-shot style of the next text field or area; the field painters copy it and reset it.
struct RbFieldStyle {
  bool set = false;  // false: the UI look
  double size = 0;   // text size in u
  int role = RbFontRole::Ui;  // RbFontRole
  double lineFactor = 1.55;  // line pitch as a multiple of the text size
  RbColour colour{0, 0, 0};

  void Reset() { *this = RbFieldStyle(); }
};

// Address of an editable report text: field 1 title, 2 place, 3 client, 4 dates, 5 version,
// 6 summary, 7 title of the section `section`, 8 text and 9 caption of the block `block`. 0: none.
struct RbFieldKey {
  int field = 0;
  int section = 0;
  int block = 0;
  bool operator==(const RbFieldKey&) const = default;
};

// What a hit region is.
enum RbHitType : int {
  kRbHitAction = 0,
  kRbHitTextField = 1,
  kRbHitOption = 2,
  kRbHitCheck = 3,
  kRbHitLayout = 4,
  kRbHitEditScroll = 5,
  kRbHitPageScroll = 6,
};

// The action of a region (0: none, e.g. a text field). The comments give each kind's target name.
enum RbHitKind : int {
  kRbKindNone = 0,
  kRbKindDemo = 1,            // demo
  kRbKindReload = 2,          // reload
  kRbKindRenderAll = 3,       // render_all
  kRbKindExport = 4,          // export
  kRbKindSectionUp = 5,       // sec_up
  kRbKindSectionDown = 6,     // sec_down
  kRbKindSectionRemove = 7,   // sec_remove
  kRbKindBlockRemove = 8,     // blk_remove
  kRbKindAddText = 9,         // add_text
  kRbKindAddRender = 10,      // add_render
  kRbKindAddTable = 11,       // add_table
  kRbKindAddAllViews = 12,    // add_allvps
  kRbKindRenderBlock = 13,    // render_block
  kRbKindLayout = 14,         // layout
  kRbKindPattern = 15,        // pattern
  kRbKindAllPattern = 16,     // allpattern
  kRbKindQuality = 17,        // quality
  kRbKindRatio = 18,          // ratio
  kRbKindCamera = 19,         // camera
  kRbKindViewColumns = 20,    // vpcols
  kRbKindSource = 21,         // source
  kRbKindSolo = 22,           // solo
  kRbKindAllSolo = 23,        // allsolo
  kRbKindModeEdit = 24,       // mode_edit
  kRbKindModePages = 25,      // mode_pages
  kRbKindSectionBreak = 26,   // sec_break
  kRbKindBlockSelect = 27,    // blk_select
  kRbKindBlockUp = 28,        // blk_up
  kRbKindBlockDown = 29,      // blk_down
  kRbKindHeaderAdd = 30,      // header_add
  kRbKindHeaderRemove = 31,   // header_remove
  kRbKindAddSection = 32,     // add_section_end / _top, add_page_end / _top (arg 0 to 3)
  kRbKindExpandStacks = 33,   // expandstacks
  kRbKindFlagRange = 34,      // flagrange
};

// One clickable region of the last paint; its clickable part is the rectangle cut by the clip
// recorded with it ((0, 0, 1e9, 1e9) is unclipped). Later regions lie on top of earlier ones.
struct RbHitRegion {
  double x = 0, y = 0, w = 0, h = 0;
  double clipLeft = 0, clipTop = 0, clipRight = 1e9, clipBottom = 1e9;
  int type = kRbHitAction;
  int kind = 0;
  int section = 0;
  int block = 0;
  int value = 0;
  int arg = 0;
  bool disabled = false;
  RbFieldKey key;
  bool multiLine = false;
  // A text field's or area's drawing metrics (pixels), so that a click places the caret where the
  // text was drawn: font role, text size, text inset from the region's left, first line's top below
  // the region's top (scroll not included), line pitch and the field's scroll when it was drawn.
  // A size of 0 marks a region no field painter made.
  int fieldRole = RbFontRole::Ui;
  double fieldSize = 0;
  double fieldInset = 0;
  double fieldTop = 0;
  double fieldPitch = 0;
  double fieldScrollX = 0, fieldScrollY = 0;
  std::string tipTitle;
  std::string tipText;
};

// The editor's hit test: index of the topmost region whose visible part (its rectangle cut by its
// clip) holds the point, that is the last recorded one; -1 for none. With `enabledActions` only
// enabled Action regions count.
int RbTopmostRegion(const std::vector<RbHitRegion>& hits, double x, double y, bool enabledActions);

// Lines of a wrapped text: (begin, end) byte offsets.
using RbTextLines = std::vector<std::pair<size_t, size_t>>;

// Told each byte offset that the search for a line's break reads, with the offset where that line
// begins.
using RbWrapLook = std::function<void(size_t lineStart, size_t byte)>;

// The wrapping behind RbEditor::WrapText, without its cache, measured on `canvas` (none: every
// stretch measures 0). `looked`, when set, sees every byte the search for a break reads, so a test
// can tell that a line's search stays within the line and costs about the line's own length.
RbTextLines RbWrapTextLines(RbCanvas* canvas, const std::string& text, double maxWidth, int role, double size,
                            const RbWrapLook& looked);

// The report editor. Bound to objects the dialog (or a self-test) owns; owns only its regions, the
// edit buffer, the page thumbnails and their canvas. Every paint redraws everything and rebuilds
// `hits`. Main thread only.
class RbEditor {
 public:
  RbEditor() = default;
  ~RbEditor();  // frees the thumbnails and the thumbnail canvas
  RbEditor(const RbEditor&) = delete;
  RbEditor& operator=(const RbEditor&) = delete;

  // Stores the four pointers (not owned) and ends any editing without writing back. Mode,
  // selection, scroll offsets and thumbnails stay.
  void Bind(RbReport* report, RbSceneData* scene, RbRenderCache* cache, RbEditorHost* host);

  // Paints the whole editor at width x height pixels and UI scale, rebuilding `hits`. The canvas
  // is between BeginDraw and EndDraw. Without a bound report or scene only `window` is filled.
  void Paint(RbCanvas& canvas, int width, int height, double uiScale);

  // Input from the dialog's user area, in editor pixels, on the regions of the last paint; each
  // answers whether a repaint is due. Hover: the hovered enabled action changed. Wheel: the scroll
  // moved. MouseDown: a drag follows (Drag with each pointer move, then EndDrag). Drag: the caret
  // or the scroll moved. KeyDown: the key was handled.
  bool Hover(double x, double y);
  bool Wheel(double x, double y, double notches);
  bool MouseDown(double x, double y, bool doubleClick);
  bool Drag(double x, double y);
  void EndDrag();
  bool KeyDown(int channel, int qualifier, const std::string& text);
  // Ends the edit in progress, keeping the typed text (nothing is reported); nothing when not editing.
  void EndEdit();
  // Forgets the edit in progress (key, buffer, caret, edit geometry and scroll) without writing back.
  void ClearEdit();
  // Caret blink: toggles `caretVisible` while a field is edited; answers whether one is.
  bool BlinkCaret();
  // Frees and empties the page thumbnails (the relayout calls it when the pages change) and sets
  // `thumbsStale`, so that the next page view forgets the scaled copies kept under their addresses.
  void FreeThumbnails();

  // Appends a region with the current clip and returns it for the caller to fill in. Never called
  // while measuring. The reference is valid until the next region is added.
  RbHitRegion& AddHit(int type, double x, double y, double w, double h);
  // Gives the last region its tooltip; nothing while measuring, with a null title or no region.
  void SetTooltip(const char* title, const char* text);
  // The bound report's text that the key addresses; null without a report, for an unknown field
  // number or a section / block id that no longer exists.
  std::string* FieldText(const RbFieldKey& key) const;
  // Lines of a UI text wrapped to `maxWidth` in the role and size (see rb_editor.cpp). Never
  // empty; ends on any bytes and any width (0, negative, NaN: one character per line).
  RbTextLines WrapText(const std::string& text, double maxWidth, int role, double size) const;
  // x offset of the caret from the start of its line, and that line's index in `line`. A caret
  // past the text's end reads as the end.
  double CaretInLines(const std::string& text, const RbTextLines& lines, size_t caret, int role,
                      double size, int* line) const;
  // Draws the hovered region's tooltip; called last by Paint. Records no region.
  void PaintTooltip();

  // Widgets (rb_widgets.cpp). Lengths in pixels unless "u"; sizes in u. While `measuring` they draw
  // nothing and record nothing; those with a height return the same height as when drawing.
  double PaintCaption(double x, double y, const char* text, const RbColour& colour);  // 14.5 u
  double PaintWrapped(double x, double y, double width, const char* text, double size, const RbColour& colour);
  void PaintButton(double x, double y, double w, double h, const char* label, double size, bool active,
                   bool disabled, int kind, int section, int block, bool noBorder, bool pale);
  double PaintPageBreak(double x, double y, double width, int page, int section);  // 42 u
  // 24 u high in the UI look, else 2 u + style size x uiScale x lineFactor in whole pixels.
  void PaintTextField(double x, double y, double width, const RbFieldKey& key, const char* placeholder,
                      int uiRole);
  double PaintTextArea(double x, double y, double width, const RbFieldKey& key, const char* placeholder);
  // The box behind a text field or area: on the paper (`paperLook`) only when edited or hovered.
  void PaintFieldFrame(double x, double y, double w, double h, bool paperLook, bool edited);
  void PaintDropdown(double x, double y, double width, const char* label, int kind, const RbBlock* block,
                     int value);  // 24 u high
  double PaintCheckbox(double x, double y, const char* label, bool ticked, int kind, const RbBlock* block,
                       int value);  // 18.85 u
  void PaintLayoutIcon(double x, double y, const RbLayoutPreset& preset, bool selected,
                       const RbBlock* block);  // 48 u x 32 u

  // Frames (rb_editor_frame.cpp): the edit view with its paper, option panel and scroll bar; the
  // "+ Section" / "+ Page break" bar (22 u); the page view; the top bar over (0, 0, w, 44 u).
  void PaintEditView(double x, double y, double w, double h);
  double PaintSectionBar(double x, double y, double w, bool top);
  void PaintPages(double x, double y, double w, double h);
  void PaintTopBar(double w);

  // The edit view's contents (rb_edit_view.cpp). Each returns the height it uses; while
  // `measuring` it draws and records nothing.
  double PaintHeaderRow(double x, double y, double w);
  double PaintTitleBlock(double x, double y, double w);
  double PaintSection(double x, double y, double w, int sectionIndex);
  double PaintAddBlockRow(double x, double y, double w, int sectionId, int beforeBlockId);  // 22 u
  double PaintBlock(double x, double y, double w, RbSection& section, RbBlock& block);
  double PaintBlockBody(double x, double y, double w, RbSection& section, RbBlock& block);
  double PaintSheetOps(double x, double y, int blockId, int sectionId);
  // The block with that id in the bound report, with its section and index there; null when none.
  RbBlock* FindBlock(int blockId, RbSection** section, int* index) const;

  // The block option panel (rb_option_panel.cpp): box and content right of the paper, nothing
  // while measuring; its rows from top y; the render button and status line, advancing y.
  void PaintOptionPanel(double x, double y, RbSection& section, RbBlock& block);
  double PaintBlockOptions(double x, double y, double w, RbSection& section, RbBlock& block);
  void PaintRenderStatus(double& y, double x, double w, bool busy, const std::string& status, int frames,
                         RbSection& section, RbBlock& block, int quality);

  // Input (rb_editor_input.cpp): the action of a clicked region and the menu of a drop-down.
  void DoAction(const RbHitRegion& region);
  void OptionMenu(const RbHitRegion& region);

  // Text editing (rb_editor_edit.cpp), on the live text of `editKey` in the bound report. KeyDown
  // (key code, qualifiers Shift 1 | Ctrl 2, the key's typed UTF-8) answers whether the key was used
  // and reports a changed text as Changed(-1). BeginEdit starts editing the region's field with the
  // metrics it was drawn with (provisional ones for a region no field painter made); CancelEdit
  // restores the text from before the edit. CaretIndexAt: the boundary nearest to a point, 0
  // without a field or canvas. InsertText replaces each ill-formed UTF-8 sequence by U+FFFD, drops
  // carriage returns and other control bytes and, in a single-line field, turns line feeds into
  // spaces. Offsets are kept on character boundaries; a stray byte counts as a character.
  void BeginEdit(const RbHitRegion& region);
  void CancelEdit();
  size_t CaretIndexAt(double x, double y) const;
  void DeleteSelection();
  void InsertText(const std::string& text);
  std::pair<size_t, size_t> CaretLineBounds() const;
  void MoveCaretLine(int delta, bool shift);

  // n u in pixels.
  double U(double n) const { return n * uiScale; }

  RbFieldStyle fieldStyle;
  RbReport* report = nullptr;
  RbSceneData* scene = nullptr;
  RbRenderCache* cache = nullptr;
  RbEditorHost* host = nullptr;
  const std::vector<RbPage>* pages = nullptr;
  const RbSheet* sheet = nullptr;
  RbPalette palette;
  int mode = 0;  // 0 edit view, 1 page view
  int selectedBlock = 0;
  double optionPanelY = 0;
  RbCanvas* canvas = nullptr;
  double uiScale = 1;
  double width = 0, height = 0;
  bool measuring = false;
  std::vector<RbHitRegion> hits;
  double clip[4] = {0, 0, 1e9, 1e9};  // left, top, right, bottom
  double scroll[2] = {0, 0};          // edit view, page view
  double contentHeight[2] = {0, 0};
  double viewTop = 0;
  double viewHeight = 0;
  RbFieldKey editKey;
  std::string editBuffer;
  size_t caret = 0, anchor = 0;
  bool editMultiLine = false;
  double editTextX = 0, editTextY = 0, editWidth = 0;
  double editScrollX = 0;
  double editScrollY = 0;
  // Metrics the edited field is drawn with (pixels), so that input measures as it was drawn.
  int editRole = RbFontRole::Ui;
  double editSize = 0;
  double editPitch = 0;
  bool caretVisible = true;
  int hoverIndex = -1;
  int hoverKind = 0, hoverSection = 0, hoverBlock = 0, hoverValue = -1, hoverArg = 0;
  double mouseX = -1, mouseY = -1;
  int dragMode = 0;
  double dragOffset = 0;
  std::vector<BaseBitmap*> thumbnails;
  RbCanvas* thumbCanvas = nullptr;
  bool thumbsStale = false;

  // Wrapped lines of the texts painted lately, so that a text is measured once per width, role
  // and size until it changes (a paint wraps each text several times: measuring passes, then
  // drawing). Owned, private to WrapText (rb_editor.cpp), bounded in size.
  struct WrapCache;
  mutable WrapCache* wrapCache = nullptr;
};

// Upper-cases ASCII letters only; bytes 0x80 and above stay as they are.
std::string RbAsciiUpper(const std::string& text);

// Length of the UTF-8 character at i of [i, end): a valid sequence whole, any other byte alone, so
// that a walk by characters always advances and never splits a valid character. i < end.
size_t RbCharLength(const std::string& text, size_t i, size_t end);

}  // namespace cinema
