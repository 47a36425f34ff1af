// Interface colours: one table of the current theme (dark or light preset, single colours
// overridable by tests) serving user areas' GetColorRGB and the global GetGuiWorldColor.
#include <array>
#include <map>
#include <mutex>

#include "core/host_state.h"

namespace cinema {

namespace host {

namespace {

using Rgb = std::array<Int32, 3>;

// The presets (our choice of values).
const std::map<Int32, Rgb>& Preset(cinema_test::GuiTheme theme) {
  // Both tables are built once and stay const. Users copy one into the live theme, so a single
  // overridden colour never alters a preset.
  static const std::map<Int32, Rgb> dark = {
      {COLOR_BG, {38, 38, 40}},         {COLOR_BG_EDIT, {24, 24, 26}},   {COLOR_FOCUS, {79, 136, 232}},
      {COLOR_TEXT, {204, 204, 208}},    {COLOR_TEXT_EDIT, {235, 235, 235}}, {COLOR_TEXT_SELECTED, {255, 255, 255}},
  };
  static const std::map<Int32, Rgb> light = {
      {COLOR_BG, {226, 226, 228}},      {COLOR_BG_EDIT, {255, 255, 255}}, {COLOR_FOCUS, {51, 112, 220}},
      {COLOR_TEXT, {32, 32, 36}},       {COLOR_TEXT_EDIT, {0, 0, 0}},     {COLOR_TEXT_SELECTED, {255, 255, 255}},
  };
  return theme == cinema_test::GuiTheme::Light ? light : dark;
}

// The live colours, starting from the same dark preset that a reset restores.
struct Theme {
  std::mutex mutex;
  std::map<Int32, Rgb> colours = Preset(cinema_test::GuiTheme::Dark);
};

Theme& GetTheme() {
  static Theme* theme = new Theme();
  return *theme;
}

}  // namespace

void ResetGuiColours() {
  Theme& t = GetTheme();
  std::lock_guard lock(t.mutex);
  t.colours = Preset(cinema_test::GuiTheme::Dark);
}

// The three components are read under one lock, so they never mix two themes. For an unknown id
// the outputs are left untouched.
bool GuiColour(Int32 id, Int32& r, Int32& g, Int32& b) {
  Theme& t = GetTheme();
  std::lock_guard lock(t.mutex);
  auto it = t.colours.find(id);
  if (it == t.colours.end()) return false;
  r = it->second[0];
  g = it->second[1];
  b = it->second[2];
  return true;
}

}  // namespace host

// Scales 0..255 to 0..1: the dark COLOR_FOCUS red of 79 gives about 0.31. An unknown id gives
// black, which looks the same as a colour that really is black.
Vector GetGuiWorldColor(Int32 colourId) {
  Int32 r = 0, g = 0, b = 0;
  if (!host::GuiColour(colourId, r, g, b)) return Vector(0, 0, 0);
  return Vector(r / 255.0, g / 255.0, b / 255.0);
}

}  // namespace cinema

namespace cinema_test {

// Replaces the whole table, so overrides made with SetColor must come after this call.
void Gui::SetTheme(GuiTheme theme) {
  auto& t = cinema::host::GetTheme();
  std::lock_guard lock(t.mutex);
  t.colours = cinema::host::Preset(theme);
}

void Gui::SetColor(Int32 id, Int32 r, Int32 g, Int32 b) {
  auto& t = cinema::host::GetTheme();
  std::lock_guard lock(t.mutex);
  // Also adds an id that the preset does not have.
  t.colours[id] = {r, g, b};
}

}  // namespace cinema_test
