// Drawing of the configuration panel's header and model data card, and the panel operations
// that fill them. Colours are recomputed from the interface colours at every draw.
#include "ui/panel/config_header.h"

#include "catalogue/catalogue_handle.h"
#include "ui/panel/config_panel.h"
#include "ui/panel/card_lines.h"
#include "ui/kit/ui_kit.h"

namespace cinema {

namespace {

const Vector kFallbackBackground(0.086, 0.094, 0.149);
const Vector kFallbackText(0.914, 0.914, 0.929);
const Vector kAccent(0.498, 0.525, 0.784);
const Vector kTint(0.329, 0.353, 0.6);

struct AreaColours {
  Vector b, f;
};

AreaColours ReadColours(const GeUserArea& area) {
  AreaColours c{kFallbackBackground, kFallbackText};
  Int32 r = 0, g = 0, bl = 0;
  if (area.GetColorRGB(COLOR_BG, r, g, bl)) c.b = Vector(r / 255.0, g / 255.0, bl / 255.0);
  if (area.GetColorRGB(COLOR_TEXT, r, g, bl)) c.f = Vector(r / 255.0, g / 255.0, bl / 255.0);
  return c;
}

Vector Blend(const Vector& a, double wa, const Vector& b, double wb) { return a * wa + b * wb; }

void FillRect(GeUserArea& area, Int32 x1, Int32 y1, Int32 x2, Int32 y2, const Vector& colour) {
  area.DrawSetPen(colour);
  area.DrawRectangle(x1, y1, x2, y2);
}

void Line(GeUserArea& area, Int32 x1, Int32 y1, Int32 x2, Int32 y2) { area.DrawLine(x1, y1, x2, y2); }

}  // namespace

std::string FitStringToWidth(GeUserArea& area, const std::string& text, Int32 maxWidth) {
  if (maxWidth < 1) return {};
  return FitTextWithEllipsis(area, text, maxWidth);
}

// ---- Header ----

Bool ConfigHeaderArea::GetMinSize(Int32& w, Int32& h) {
  w = 320;
  h = 40;
  return true;
}

Int32 ConfigHeaderArea::DrawBadge(Int32 right, Int32 centreY, const std::string& text, const Vector& tint,
                                  const Vector& background, const Vector& foreground) {
  DrawSetFont(FONT_DEFAULT);
  const Int32 tw = MeasureTextWidth(*this, text);
  const Int32 th = DrawGetFontHeight();
  const Int32 x0 = right - tw;
  const Int32 top = centreY - (th + 6) / 2;
  const Int32 bottom = top + th;
  const Vector fill = Blend(background, 0.78, tint, 0.22);
  FillRect(*this, x0 - 13, top, right - 1, bottom + 6, fill);
  FillRect(*this, x0 - 14, top + 1, right, bottom + 5, fill);
  DrawTextLeft(*this, x0 - 7, top + 3, text, Blend(tint, 0.65, foreground, 0.35), fill);
  return x0 - 14;
}

void ConfigHeaderArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
  const Int32 w = GetWidth();
  const Int32 h = GetHeight();
  const Int32 cy = h / 2;
  const AreaColours c = ReadColours(*this);
  if (h > 1) {
    const Vector top = Blend(c.b, 0.93, c.f, 0.07);
    if (h == 2) {
      FillRect(*this, 0, 0, w, 0, top);
    } else {
      for (Int32 i = 0; i <= h - 2; ++i) {
        const double t = static_cast<double>(i) / (h - 2);
        FillRect(*this, 0, i, w, i, top * (1 - t) + c.b * t);
      }
    }
  }
  DrawSetPen(Blend(c.b, 0.45, kAccent, 0.55));
  Line(*this, 0, h - 1, w, h - 1);

  const Vector mid = Blend(c.b, 0.38, c.f, 0.62);
  DrawSetPen(hasTarget ? kAccent : mid);
  Line(*this, 10, cy + 6, 16, cy - 6);
  Line(*this, 16, cy - 6, 22, cy + 6);
  Line(*this, 13, cy, 19, cy);
  Line(*this, 11, cy + 6, 17, cy - 6);
  Line(*this, 17, cy - 6, 23, cy + 6);
  Line(*this, 13, cy + 1, 19, cy + 1);

  if (!hasTarget) {
    DrawSetFont(FONT_LIST);
    DrawTextLeft(*this, 34, cy - DrawGetFontHeight() / 2, "No projector selected", mid, c.b);
    return;
  }
  Int32 right = w - 10;
  if (!tag.empty()) right = DrawBadge(right, cy, tag, kTint, c.b, c.f) - 6;
  if (selectedCount > 1) right = DrawBadge(right, cy, std::to_string(selectedCount) + " selected", mid, c.b, c.f) - 6;
  DrawSetFont(FONT_BIG_BOLD);
  const std::string fitted = FitStringToWidth(*this, name, right - 42);
  if (!fitted.empty()) DrawTextLeft(*this, 34, cy - DrawGetFontHeight() / 2, fitted, c.f, c.b);
}

// ---- Model data card ----

Bool SpecCardArea::GetMinSize(Int32& w, Int32& h) {
  w = 320;
  h = 158;
  return true;
}

void SpecCardArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
  const Int32 w = GetWidth();
  const Int32 h = GetHeight();
  const AreaColours c = ReadColours(*this);
  const Vector strip = Blend(c.b, 0.95, c.f, 0.05);
  const Vector grid = Blend(c.b, 0.87, c.f, 0.13);
  const Vector label = Blend(c.b, 0.38, c.f, 0.62);
  const Vector value = Blend(c.b, 0.06, c.f, 0.94);
  const Vector dim = Blend(c.b, 0.62, c.f, 0.38);

  FillRect(*this, 0, 0, w, h, c.b);
  FillRect(*this, 0, 0, w, 19, strip);
  DrawSetFont(FONT_DEFAULT);
  const Int32 stripY = (20 - DrawGetFontHeight()) / 2;
  DrawTextLeft(*this, 12, stripY, kDataSheetCaption, label, strip);
  if (hasModel && ncCount > 0) {
    const std::string count = std::to_string(ncCount) + " N.C";
    DrawTextLeft(*this, w - MeasureTextWidth(*this, count) - 12, stripY, count, dim, strip);
  }
  if (!hasModel || lines.empty()) {
    DrawSetFont(FONT_LIST);
    DrawTextLeft(*this, 12, 32, "No model selected", dim, c.b);
    return;
  }
  const Int32 colW = w / 3;
  const Int32 valueW = w / 3 - 18;
  for (size_t i = 0; i < lines.size() && i < 12; ++i) {
    const Int32 x = colW * static_cast<Int32>(i % 3);
    const Int32 y = 34 * static_cast<Int32>(i / 3);
    DrawSetPen(grid);
    Line(*this, x, y + 20, x, y + 53);
    Line(*this, 0, y + 20, w, y + 20);
    DrawSetFont(FONT_DEFAULT);
    DrawTextLeft(*this, x + 10, y + 25, lines[i].label, label, c.b);
    if (!lines[i].value.empty()) {
      DrawSetFont(FONT_BIG_BOLD);
      DrawTextLeft(*this, x + 10, y + 38, FitStringToWidth(*this, lines[i].value, valueW), value, c.b);
    } else {
      DrawSetFont(FONT_LIST);
      DrawTextLeft(*this, x + 10, y + 38, "N.C", dim, c.b);
    }
  }
}

// ---- Panel operations ----

void ProjectorConfigDialog::UpdateHeader() {
  if (!layoutBuilt) return;
  BaseObject* bound = BoundProjector();
  if (bound) {
    headerArea.tag = WorkingType() == 1 ? "Custom" : "Database";
    headerArea.name = bound->GetName().ToUtf8();
    headerArea.selectedCount = static_cast<Int32>(CollectSelectedProjectors().size());
    headerArea.hasTarget = true;
  } else {
    headerArea.tag.clear();
    headerArea.name.clear();
    headerArea.selectedCount = 0;
    headerArea.hasTarget = false;
  }
  headerArea.Redraw();
}

void ProjectorConfigDialog::UpdateSpecCard() {
  if (!layoutBuilt || customMode) return;
  const Int32 modelId = WorkingModel();
  specCard.lines.clear();
  specCard.hasModel = false;
  if (std::shared_ptr<const vellum_core::ProjectorDatabase> catalogue = vellum_core::GetDatabase()) {
    specCard.hasModel = BuildSpecCardLines(*catalogue, modelId, specCard.lines);
  }
  specCard.ncCount = specCard.hasModel ? CountMissingCardValues(specCard.lines) : 0;
  specCard.Redraw();
}

}  // namespace cinema
