// The configuration panel's header (bound projector's name, mode badge, selection count) and
// model data card (twelve catalogue values of the picked model with their N.C count). Both are
// custom-drawn user areas the panel owns; they hold texts the panel writes and handle no input.
// Host GUI thread, inside the areas' draws and the panel's updates.
#pragma once

#include <string>
#include <vector>

#include "cinema/cinema.h"
#include "ui/gadgets/info_sheet_content.h"

namespace cinema {

// Gadget 1004: minimum 320 x 40.
class ConfigHeaderArea : public GeUserArea {
 public:
  Bool GetMinSize(Int32& w, Int32& h) override;
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
  // A pill ending at x = right around `text` (font 1), centred on centreY; returns its left edge.
  Int32 DrawBadge(Int32 right, Int32 centreY, const std::string& text, const Vector& tint, const Vector& background,
                  const Vector& foreground);

  std::string name;         // the bound projector's object name
  std::string tag;          // "Database" or "Custom"; empty when unbound
  Int32 selectedCount = 0;  // selected projector objects (the targets of Apply)
  Bool hasTarget = false;   // a projector is bound
};

// Gadget 1005: minimum 320 x 158 (a 20-pixel strip, four rows of 34 and 2).
class SpecCardArea : public GeUserArea {
 public:
  Bool GetMinSize(Int32& w, Int32& h) override;
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;

  std::vector<DatasheetLine> lines;  // an empty value stands for "N.C"
  Int32 ncCount = 0;                 // lines with an empty value
  Bool hasModel = false;             // the lines describe a catalogue model
};

// The text when it is at most maxWidth wide in the area's current font; else the longest start of
// whole UTF-8 characters that fits with "..." appended, then "..."; empty when maxWidth < 1.
std::string FitStringToWidth(GeUserArea& area, const std::string& text, Int32 maxWidth);

}  // namespace cinema
