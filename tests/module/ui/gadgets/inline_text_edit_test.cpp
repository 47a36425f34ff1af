// The inline text editor: key table, character steps over UTF-8, selections, out-of-range offsets
// and random keys on random and malformed text.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ui/gadgets/inline_text_edit.h"

using namespace cinema;

namespace {

// Sets the fields directly and clamps nothing, so a test can start from offsets outside the text,
// such as caret 10 in "abc". HandleKey is then what has to bring them back into range.
InlineTextEdit Open(const std::string& text, int32_t anchor, int32_t caret) {
  InlineTextEdit e;
  e.active = true;
  e.text = text;
  e.anchor = anchor;
  e.caret = caret;
  return e;
}

// One starting state, one key and the state expected after it. Offsets count bytes, not
// characters: behind the e acute of kAE the caret is 3, not 2. The anchor is the fixed end of a
// selection and the caret the moving one, so equal values mean that nothing is selected, and the
// caret may lie before the anchor.
struct KeyCase {
  const char* name;
  std::string text;
  int32_t anchor, caret;
  int32_t key;
  uint32_t qualifiers;
  std::string typed;
  bool handled;
  std::string textAfter;
  int32_t anchorAfter, caretAfter;
};

// Three bytes with character boundaries at 0, 1 and 3. An offset of 2 would fall inside the
// accented character, so no row expects it.
const std::string kAE = "a\xC3\xA9";  // a, e acute

}  // namespace

TEST(InlineTextEdit, KeyTableCases) {
  // Moves and edits treat stray offsets differently. A move steps first and clamps afterwards:
  // caret 10 in "abc" goes to 9 and then to 3, not to 2. An edit clamps first: anchor -4 and caret
  // 99 become 0 and 3, which selects everything, so typing "x" leaves just "x".
  const std::vector<KeyCase> cases = {
      {"left over a two-byte character", kAE, 3, 3, kKeyLeft, 0, "", true, kAE, 1, 1},
      {"left to the start", kAE, 1, 1, kKeyLeft, 0, "", true, kAE, 0, 0},
      {"right from 0", kAE, 0, 0, kKeyRight, 0, "", true, kAE, 1, 1},
      {"right over a two-byte character", kAE, 1, 1, kKeyRight, 0, "", true, kAE, 3, 3},
      {"backspace deletes the whole character", kAE, 3, 3, kKeyBackspace, 0, "", true, "a", 1, 1},
      {"delete deletes the whole character", kAE, 1, 1, kKeyDelete, 0, "", true, "a", 1, 1},
      {"backspace at 0 is handled, changes nothing", "ab", 0, 0, kKeyBackspace, 0, "", true, "ab", 0, 0},
      {"delete at the end is handled", "ab", 2, 2, kKeyDelete, 0, "", true, "ab", 2, 2},
      {"typing replaces the selection", "12.5", 0, 4, 55, 0, "7", true, "7", 1, 1},
      {"right collapses to the selection's end", "abcd", 1, 3, kKeyRight, 0, "", true, "abcd", 3, 3},
      {"shift right grows the selection", "abcd", 1, 3, kKeyRight, kQualifierShift, "", true, "abcd", 1, 4},
      {"left collapses to the selection's start", "abcd", 3, 1, kKeyLeft, 0, "", true, "abcd", 1, 1},
      {"shift left keeps the anchor", "abcd", 1, 3, kKeyLeft, kQualifierShift, "", true, "abcd", 1, 2},
      {"home", "abcd", 2, 2, kKeyHome, 0, "", true, "abcd", 0, 0},
      {"shift end", "abcd", 1, 1, kKeyEnd, kQualifierShift, "", true, "abcd", 1, 4},
      {"ctrl a selects all", "abcd", 2, 2, 97, kQualifierCtrl, "a", true, "abcd", 0, 4},
      {"ctrl c is not handled", "abcd", 2, 2, 99, kQualifierCtrl, "c", false, "abcd", 2, 2},
      {"ctrl backspace still deletes", "abcd", 2, 2, kKeyBackspace, kQualifierCtrl, "", true, "acd", 1, 1},
      {"tab is not inserted", "ab", 1, 1, 9, 0, "\t", false, "ab", 1, 1},
      {"return is not inserted", "ab", 1, 1, 13, 0, "\r", false, "ab", 1, 1},
      {"no typed text", "ab", 1, 1, 70, 0, "", false, "ab", 1, 1},
      {"non-ASCII is inserted whole", "ab", 1, 1, 233, 0, "\xC3\xA9", true, "a\xC3\xA9" "b", 3, 3},
      {"caret past the end steps one back, then clamps", "abc", 10, 10, kKeyLeft, 0, "", true, "abc", 3, 3},
      {"caret before the start steps one forward, then clamps", "abc", -6, -6, kKeyRight, 0, "", true, "abc", 0, 0},
      {"shift right from before the start clamps", "abc", -3, -6, kKeyRight, kQualifierShift, "", true, "abc", 0, 0},
      {"insert with offsets out of range clamps first", "abc", -4, 99, 120, 0, "x", true, "x", 1, 1},
      {"backspace past the end deletes the last character", "abc", 7, 7, kKeyBackspace, 0, "", true, "ab", 2, 2},
      {"delete before the start deletes the first character", "abc", -3, -3, kKeyDelete, 0, "", true, "bc", 0, 0},
      {"malformed run is stepped over whole", "a\x80\x80\x80", 4, 4, kKeyBackspace, 0, "", true, "", 0, 0},
  };
  for (const KeyCase& c : cases) {
    InlineTextEdit e = Open(c.text, c.anchor, c.caret);
    // The result tells whether the key was consumed, not whether something changed: backspace at 0
    // gives true with the text intact. In the rows that expect false, text and offsets stay as
    // they were.
    EXPECT_EQ(e.HandleKey(c.key, c.qualifiers, c.typed), c.handled) << c.name;
    EXPECT_EQ(e.text, c.textAfter) << c.name;
    EXPECT_EQ(e.anchor, c.anchorAfter) << c.name;
    EXPECT_EQ(e.caret, c.caretAfter) << c.name;
  }
}

TEST(InlineTextEdit, ClosedEditorTakesNoKey) {
  InlineTextEdit e = Open("abc", 1, 1);
  e.active = false;
  // An active editor would delete on the first of these keys and select everything on ctrl with
  // 97, so each call depends on the active flag being tested before the key.
  for (int32_t key : {kKeyBackspace, kKeyLeft, 97, 120}) EXPECT_FALSE(e.HandleKey(key, kQualifierCtrl, "x"));
  EXPECT_EQ(e.text, "abc");
  EXPECT_EQ(e.caret, 1);
}

TEST(InlineTextEdit, RandomKeysOnRandomAndMalformedTextStayWithinTheText) {
  // The fixed seed repeats the same sequence on each run, so the round number printed by a failure
  // leads back to the same text and keys.
  std::mt19937 rng(2511);
  const std::vector<int32_t> keys = {kKeyBackspace, kKeyDelete, kKeyLeft, kKeyRight, kKeyHome, kKeyEnd, 97, 65, 120};
  // Whole characters of one to four bytes are mixed with lone continuation bytes and a lead byte
  // without its second byte. Joining can also repair them: "\xC3" followed by "\x80" forms one
  // valid character.
  const std::vector<std::string> pieces = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\x80", "\xBF\xBF", "\xF0\x9F\x98\x80",
                                           "\xC3", "\t", ""};
  for (int round = 0; round < 400; ++round) {
    std::string text;
    const int length = static_cast<int>(rng() % 8);
    for (int i = 0; i < length; ++i) text += pieces[rng() % pieces.size()];
    // The cast comes before the subtraction because rng() is unsigned; otherwise subtracting 20
    // would wrap instead of going negative. The offsets run from -20 to 19.
    InlineTextEdit e = Open(text, static_cast<int32_t>(rng() % 40) - 20, static_cast<int32_t>(rng() % 40) - 20);
    for (int k = 0; k < 30; ++k) {
      // Taken before the key, which may change both the text and the offsets. An unhandled key
      // that started out of range is exempt from the checks below.
      const bool wasInRange = e.caret >= 0 && e.caret <= static_cast<int32_t>(e.text.size()) && e.anchor >= 0 &&
                              e.anchor <= static_cast<int32_t>(e.text.size());
      const int32_t key = keys[rng() % keys.size()];
      const std::string typed = pieces[rng() % pieces.size()];
      const bool handled = e.HandleKey(key, rng() % 4, typed);
      const int32_t size = static_cast<int32_t>(e.text.size());
      // A handled key leaves the offsets inside the text, from any offsets; others keep them.
      if (wasInRange || handled) {
        EXPECT_GE(e.caret, 0) << round;
        EXPECT_LE(e.caret, size) << round;
        EXPECT_GE(e.anchor, 0) << round;
        EXPECT_LE(e.anchor, size) << round;
      }
    }
  }
}
