// File names made from user text: forbidden characters, trimming, reserved device names and the
// 255-byte limit cut on a character boundary.
#include "models/preset_file_names.h"

#include <gtest/gtest.h>

namespace {

using namespace vellum_core;

// Whether `text` is well-formed UTF-8 (no character cut).
bool WellFormedUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80 ? 1 : lead >> 5 == 0x6 ? 2 : lead >> 4 == 0xE ? 3 : lead >> 3 == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

TEST(PresetFileNames, NamesFromUserText) {
  const struct {
    std::string name;
    std::string file;
  } cases[] = {
      {"  My:Proj.. ", "My_Proj"},
      {"Custom Projector", "Custom Projector"},
      {"a\tb\nc", "a_b_c"},
      {"<>:\"/\\|?*", "_________"},
      {"Écran «Nord»", "Écran «Nord»"},
      {"....", ""},
      {"   ", ""},
      {"", ""},
      {". .x. .", ". .x"},
      {"CON", "_CON"},
      {"con", "_con"},
      {"Nul ", "_Nul"},
      {"aux.backup", "_aux.backup"},
      {"PRN .v2", "_PRN .v2"},
      {"COM1", "_COM1"},
      {"lpt9", "_lpt9"},
      {"COM0", "_COM0"},
      {"LPT\xC2\xB9", "_LPT\xC2\xB9"},
      {"CONOUT$", "_CONOUT$"},
      {"COM10", "COM10"},
      {"CONSOLE", "CONSOLE"},
      {"Projector CON", "Projector CON"},
      {"C:ON", "C_ON"},
  };
  for (const auto& c : cases) EXPECT_EQ(PresetFileBaseName(c.name), c.file) << c.name;
}

TEST(PresetFileNames, LongNamesAreCutOnACharacterBoundary) {
  const struct {
    std::string name;
    size_t bytes;
  } cases[] = {
      {std::string(300, 'a'), 250},
      {std::string(250, 'a'), 250},
      {std::string(249, 'a') + "\xE2\x82\xAC", 249},            // the euro sign would end at byte 252
      {std::string(248, 'a') + "\xC3\xA9" + "bbb", 250},        // a two-byte character fits exactly
      {std::string(247, 'a') + "\xF0\x9F\x8E\xA5" + "x", 247},  // a four-byte character does not
      {std::string(248, 'a') + ". " + std::string(50, 'b'), 248},  // trailing full stop trimmed after the cut
  };
  for (const auto& c : cases) {
    const std::string file = PresetFileBaseName(c.name);
    EXPECT_EQ(file.size(), c.bytes) << c.name.size();
    EXPECT_TRUE(WellFormedUtf8(file));
    EXPECT_LE(file.size() + std::string(".json").size(), kMaxFileNameBytes);
  }
  std::string emoji;
  for (int i = 0; i < 100; ++i) emoji += "\xF0\x9F\x8E\xA5";
  EXPECT_EQ(PresetFileBaseName(emoji).size(), 248u);
  EXPECT_TRUE(WellFormedUtf8(PresetFileBaseName(emoji)));
  // A reserved name that is also too long keeps its escape and the limit.
  const std::string reserved = PresetFileBaseName("CON." + std::string(300, 'x'));
  EXPECT_EQ(reserved.substr(0, 5), "_CON.");
  EXPECT_EQ(reserved.size(), 250u);
  // A cut that leaves only full stops still names a file.
  EXPECT_EQ(PresetFileBaseName(std::string(260, '.') + "x"), "_");
}

TEST(PresetFileNames, ReservedDeviceNames) {
  for (const char* name : {"CON", "prn", "Aux", "NUL.txt", "com5", "LPT3.x.y", "COM\xC2\xB2", "conin$", "NUL   "}) {
    EXPECT_TRUE(IsReservedDeviceName(name)) << name;
  }
  for (const char* name : {"CONS", "COM", "LPT", "COMA", "COM12", "NULL", "_CON", "x.CON", "COM\xC2\xB4", ""}) {
    EXPECT_FALSE(IsReservedDeviceName(name)) << name;
  }
}

}  // namespace
