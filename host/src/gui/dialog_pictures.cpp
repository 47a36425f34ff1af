// Dialog pictures: draws a dialog's shown gadget tree (test control Dialogs::Tree) in the current
// theme, with each user area's and tree view's latest paint copied into its rectangle, and with
// `boxes` the outline and id of every layout box. Relies on the areas' canvases (user_area_canvas.h)
// and the font registry; a record-only mode walks and measures everything without pixels.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "cinema/treeview.h"
#include "gui/area_calls.h"
#include "gui/user_area_canvas.h"
#include "raster/font_registry.h"
#include "area_control.h"
#include "modal_control.h"

namespace cinema {

namespace {

bool recordOnly = false;
GeClipMap* lastPicture = nullptr;

struct Rgb {
  Int32 r = 0, g = 0, b = 0;
};

Rgb Theme(Int32 id) {
  Rgb c;
  host::GuiColour(id, c.r, c.g, c.b);
  return c;
}

// a x (1 - t) + b x t, rounded.
Rgb Mix(Rgb a, Rgb b, double t) {
  auto m = [t](Int32 x, Int32 y) { return static_cast<Int32>(std::lround(x + (y - x) * t)); };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

struct Rect {
  Int32 x1 = 0, y1 = 0, x2 = -1, y2 = -1;  // inclusive
  bool Empty() const { return x2 < x1 || y2 < y1; }
  Rect Cut(const Rect& o) const { return {std::max(x1, o.x1), std::max(y1, o.y1), std::min(x2, o.x2), std::min(y2, o.y2)}; }
};

Rect RectOf(const cinema_test::GadgetNode& node) { return {node.x, node.y, node.x + node.w - 1, node.y + node.h - 1}; }

// Draws into a clip map (null in record-only mode: texts are still measured, nothing is painted).
class Painter {
 public:
  Painter(GeClipMap* map, Int32 w, Int32 h) : map_(map), clip_{0, 0, w - 1, h - 1} {
    font_.face = host::FindFaceByName("DejaVu Sans", "Book");
    font_.size = 13;
    fontHeight_ = host::TextHeightPx(font_);
    if (map_ && font_.face) {
      const BaseContainer description = host::FaceDescription(*font_.face);
      map_->SetFont(&description, font_.size);
    }
    background = Theme(COLOR_BG);
    field = Theme(COLOR_BG_EDIT);
    focus = Theme(COLOR_FOCUS);
    text = Theme(COLOR_TEXT);
    fieldText = Theme(COLOR_TEXT_EDIT);
    dim = Mix(background, text, 0.45);
    frame = Mix(background, text, 0.3);
    raised = Mix(background, text, 0.12);
  }

  Int32 FontHeight() const { return fontHeight_; }
  Int32 TextWidth(const std::string& s) const { return host::TextWidthPx(font_, DecodeUtf8(s)); }

  // Replaces the clip with its cut by `r`; returns the old one for Restore.
  Rect Clip(const Rect& r) {
    const Rect old = clip_;
    clip_ = clip_.Cut(r);
    Apply();
    return old;
  }
  void Restore(const Rect& old) {
    clip_ = old;
    Apply();
  }
  bool Visible(const Rect& r) const { return !clip_.Cut(r).Empty(); }

  void Fill(Int32 x1, Int32 y1, Int32 x2, Int32 y2, Rgb c) {
    if (!map_) return;
    map_->SetColor(c.r, c.g, c.b, 255);
    map_->FillRect(x1, y1, x2, y2);
  }
  void Frame(const Rect& r, Rgb c) {
    if (r.Empty()) return;
    Fill(r.x1, r.y1, r.x2, r.y1, c);
    Fill(r.x1, r.y2, r.x2, r.y2, c);
    Fill(r.x1, r.y1, r.x1, r.y2, c);
    Fill(r.x2, r.y1, r.x2, r.y2, c);
  }
  void Triangle(Int32 x1, Int32 y1, Int32 x2, Int32 y2, Int32 x3, Int32 y3, Rgb c) {
    if (!map_) return;
    const Int32 xy[6] = {x1, y1, x2, y2, x3, y3};
    map_->SetColor(c.r, c.g, c.b, 255);
    map_->FillPolygon(3, xy);
  }
  void Text(const std::string& s, Int32 x, Int32 y, Rgb c) {
    ++texts;
    if (!map_ || s.empty() || !font_.face) return;
    map_->SetColor(c.r, c.g, c.b, 255);
    map_->TextAt(x, y, String(s));
  }
  // A text inside r, aligned by the gadget's horizontal flags (LEFT and FIT to the left, RIGHT to
  // the right, CENTER centred) and centred vertically; `pad` pixels from a side it is aligned to.
  void TextIn(const std::string& s, const Rect& r, Int32 flags, Int32 pad, Rgb c) {
    const Int32 w = TextWidth(s);
    const Int32 horizontal = flags & BFH_MASK;
    Int32 x = r.x1 + pad;
    if (horizontal == BFH_RIGHT) x = r.x2 + 1 - pad - w;
    else if (horizontal == BFH_CENTER) x = r.x1 + (r.x2 - r.x1 + 1 - w) / 2;
    Text(s, x, r.y1 + (r.y2 - r.y1 + 1 - fontHeight_) / 2, c);
  }
  // An area's latest paint with its top-left at (x, y); false when it has none.
  bool Paste(const GeUserArea& area, Int32 x, Int32 y) {
    const GeClipMap* source = UserAreaCanvas::Of(area).map;
    if (!source || source->GetBw() < 1) return false;
    if (map_) map_->Blit(x, y, *source, 0, 0, source->GetBw() - 1, source->GetBh() - 1);
    return true;
  }

  Rgb background, field, focus, text, fieldText, dim, frame, raised;
  long long texts = 0;  // texts drawn or measured

 private:
  void Apply() {
    if (!map_) return;
    if (clip_.Empty()) map_->SetClipRegion(0, 0, -1, -1);
    else map_->SetClipRegion(clip_.x1, clip_.y1, clip_.x2, clip_.y2);
  }

  GeClipMap* map_;
  Rect clip_;
  host::SizedFont font_;
  Int32 fontHeight_ = 13;
};

std::string NumberText(const cinema_test::GadgetNode& node) {
  if (!node.hasValue) return "0";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.6g", node.value);
  return buffer;
}

// The child whose value the combobox holds; the first child before any value was set.
std::string ChosenChild(const cinema_test::GadgetNode& node) {
  if (!node.hasValue) return node.items.empty() ? "" : node.items.front().second;
  for (const auto& [value, text] : node.items)
    if (value == static_cast<Int32>(node.value)) return text;
  return "";
}

class DialogPainter {
 public:
  DialogPainter(const GeDialog& dialog, Painter& paint) : dialog_(dialog), p_(paint) {}

  void Gadget(const cinema_test::GadgetNode& node) {
    if (node.hidden) return;
    const Rect r = RectOf(node);
    if (node.kind != "dialog" && (r.Empty() || !p_.Visible(r))) return;
    const Rgb ink = node.enabled ? p_.text : p_.dim;
    const Rgb fieldInk = node.enabled ? p_.fieldText : p_.dim;
    const Rgb edge = node.focus ? p_.focus : p_.frame;
    const Int32 midY = r.y1 + (r.y2 - r.y1) / 2;
    const std::string& k = node.kind;
    if (k == "dialog") {
      p_.Fill(r.x1, r.y1, r.x2, r.y2, p_.background);
    } else if (k == "group") {
      if (node.border != BORDER_NONE) {
        p_.Frame(r, p_.frame);
        if (node.borderTitle && !node.title.empty()) {
          const Int32 band = p_.FontHeight() + 4;
          p_.Fill(r.x1 + 1, r.y1 + 1, r.x2 - 1, r.y1 + band - 1, p_.raised);
          p_.Text(node.title, r.x1 + 6, r.y1 + 2, ink);
        }
      }
    } else if (k == "scrollGroup") {
      p_.Frame(r, p_.frame);
    } else if (k == "staticText") {
      p_.TextIn(node.text, r, node.flags, 0, ink);
    } else if (k == "comboBox") {
      Field(r, edge);
      const Int32 arrow = r.x2 - 12;
      p_.TextIn(ChosenChild(node), {r.x1, r.y1, arrow - 2, r.y2}, BFH_LEFT, 4, fieldInk);
      p_.Triangle(arrow - 4, midY - 2, arrow + 5, midY - 2, arrow, midY + 3, ink);
    } else if (k == "editText") {
      Field(r, edge);
      p_.TextIn(node.text, r, BFH_LEFT, 4, fieldInk);
      if (node.focus) {
        const Int32 caretX = r.x1 + 4 + p_.TextWidth(node.text.substr(0, std::max(0, node.caret)));
        p_.Fill(caretX, r.y1 + 3, caretX, r.y2 - 3, p_.fieldText);
      }
    } else if (k == "editNumber" || k == "editNumberArrows") {
      Field(r, edge);
      const bool arrows = k == "editNumberArrows";
      const Int32 right = arrows ? r.x2 - 14 : r.x2;
      p_.TextIn(NumberText(node), {r.x1, r.y1, right, r.y2}, BFH_RIGHT, 4, fieldInk);
      if (arrows) {
        const Int32 ax = r.x2 - 8;
        p_.Triangle(ax - 4, midY - 2, ax + 5, midY - 2, ax, midY - 7, ink);
        p_.Triangle(ax - 4, midY + 2, ax + 5, midY + 2, ax, midY + 7, ink);
      }
    } else if (k == "slider") {
      p_.Fill(r.x1 + 4, midY - 1, r.x2 - 4, midY + 1, p_.frame);
      const double span = node.max - node.min;
      const double t = node.hasValue && span > 0 ? std::clamp((node.value - node.min) / span, 0.0, 1.0) : 0.0;
      const Int32 knob = r.x1 + 4 + static_cast<Int32>(std::lround(t * std::max(0, r.x2 - r.x1 - 8)));
      p_.Fill(knob - 3, midY - 6, knob + 3, midY + 6, node.enabled ? p_.focus : p_.dim);
    } else if (k == "checkbox") {
      const Rect box{r.x1, midY - 6, r.x1 + 12, midY + 6};
      Field(box, edge);
      if (node.hasValue && node.value != 0) p_.Fill(box.x1 + 3, box.y1 + 3, box.x2 - 3, box.y2 - 3, node.enabled ? p_.focus : p_.dim);
      p_.TextIn(node.text, {r.x1 + 20, r.y1, r.x2, r.y2}, BFH_LEFT, 0, ink);
    } else if (k == "button") {
      p_.Fill(r.x1, r.y1, r.x2, r.y2, p_.raised);
      p_.Frame(r, edge);
      p_.TextIn(node.text, r, BFH_CENTER, 0, ink);
    } else if (k == "separator") {
      p_.Fill(r.x1, midY, r.x2, midY, p_.frame);
    } else if (k == "userArea") {
      if (!node.area || !p_.Paste(*node.area, r.x1, r.y1)) p_.Fill(r.x1, r.y1, r.x2, r.y2, p_.field);
    } else if (k == "customGui") {
      // The tree view is the host's own gadget: its rows are drawn afresh from the module's callbacks.
      auto* tree = node.customGuiId == CUSTOMGUI_TREEVIEW ? cinema_test::TreeViews::Find(dialog_, node.id) : nullptr;
      if (tree) cinema_test::UserAreas::Paint(cinema_test::TreeViews::Area(*tree));
      if (!tree || !p_.Paste(cinema_test::TreeViews::Area(*tree), r.x1, r.y1)) p_.Fill(r.x1, r.y1, r.x2, r.y2, p_.field);
    }
    if (node.children.empty()) return;
    // A scroll group shows its content inside its frame only, with a thumb when it is taller.
    const bool scroll = k == "scrollGroup";
    const Rect old = scroll ? p_.Clip({r.x1 + 1, r.y1 + 1, r.x2 - 1, r.y2 - 1}) : Rect();
    for (const auto& child : node.children) Gadget(child);
    if (!scroll) return;
    p_.Restore(old);
    Int32 contentBottom = r.y1;
    for (const auto& child : node.children)
      if (!child.hidden) contentBottom = std::max(contentBottom, child.y + child.h);
    const Int32 content = contentBottom - (r.y1 - node.scrollY);
    const Int32 view = r.y2 - r.y1 + 1;
    if (content > view && view > 4) {
      const Int32 thumb = std::max(12, view * view / content);
      const Int32 top = r.y1 + (view - thumb) * node.scrollY / std::max(1, content - view);
      p_.Fill(r.x2 - 5, top + 2, r.x2 - 2, top + thumb - 3, p_.dim);
    }
  }

  // Every shown box's outline and its id in a tag at its top-right (the areas' own captions sit at
  // their top-left); groups and gadgets in two colours.
  void Boxes(const cinema_test::GadgetNode& node) {
    if (node.hidden) return;
    const Rect r = RectOf(node);
    if (node.kind != "dialog" && !r.Empty() && p_.Visible(r)) {
      const bool group = node.kind == "group" || node.kind == "scrollGroup";
      const Rgb colour = group ? Rgb{230, 60, 200} : Rgb{40, 200, 90};
      p_.Frame(r, colour);
      if (node.id > 0) {
        const std::string label = std::to_string(node.id);
        const Int32 w = p_.TextWidth(label) + 4, h = p_.FontHeight();
        const Int32 left = std::max(r.x1, r.x2 + 1 - w);
        p_.Fill(left, r.y1, r.x2, r.y1 + h - 1, colour);
        p_.Text(label, left + 2, r.y1, {0, 0, 0});
      }
    }
    const bool scroll = node.kind == "scrollGroup";
    const Rect old = scroll ? p_.Clip({r.x1 + 1, r.y1 + 1, r.x2 - 1, r.y2 - 1}) : Rect();
    for (const auto& child : node.children) Boxes(child);
    if (scroll) p_.Restore(old);
  }

 private:
  void Field(const Rect& r, Rgb edge) {
    p_.Fill(r.x1, r.y1, r.x2, r.y2, p_.field);
    p_.Frame(r, edge);
  }

  const GeDialog& dialog_;
  Painter& p_;
};

// Draws the picture into `map` (null: record-only); false when the dialog has no size.
bool DrawDialog(const GeDialog& dialog, bool boxes, GeClipMap* map) {
  const cinema_test::GadgetNode root = cinema_test::Dialogs::Tree(dialog);
  if (root.w < 1 || root.h < 1) return false;
  if (map && map->Init(root.w, root.h, 32) != IMAGERESULT_OK) return false;
  Painter paint(map, root.w, root.h);
  DialogPainter painter(dialog, paint);
  painter.Gadget(root);
  if (boxes) painter.Boxes(root);
  return true;
}

}  // namespace

namespace host {

void ResetDialogPictures() {
  recordOnly = false;
  GeClipMap::Free(lastPicture);
}

}  // namespace host

}  // namespace cinema

namespace cinema_test {

bool Dialogs::SavePng(const cinema::GeDialog& dialog, const std::string& path, bool boxes) {
  if (cinema::recordOnly) return cinema::DrawDialog(dialog, boxes, nullptr);
  cinema::GeClipMap* map = cinema::GeClipMap::Alloc();
  bool ok = map && cinema::DrawDialog(dialog, boxes, map) &&
            map->GetBitmap()->Save(cinema::Filename(path), cinema::FILTER_PNG) == cinema::IMAGERESULT_OK;
  cinema::GeClipMap::Free(map);
  return ok;
}

void Dialogs::SetPictureRecordOnly(bool on) { cinema::recordOnly = on; }

const cinema::BaseBitmap* DialogPictures::Draw(const cinema::GeDialog& dialog, bool boxes) {
  if (cinema::recordOnly) return nullptr;
  if (!cinema::lastPicture) cinema::lastPicture = cinema::GeClipMap::Alloc();
  if (!cinema::lastPicture || !cinema::DrawDialog(dialog, boxes, cinema::lastPicture)) return nullptr;
  return cinema::lastPicture->GetBitmap();
}

}  // namespace cinema_test
