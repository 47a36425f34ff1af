// Input messages of the report editor's area become editor calls, and unusable ones none.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "cinema/gui_input.h"
#include "report/editor/editor_input.h"

namespace cinema {
namespace {

// Builds input messages as the host would send them, passes them to TranslateEditorInput and
// checks the resulting call. The flag tells whether a text is being edited, which key messages
// need and mouse messages do not; the two optional numbers are the area's screen origin. A message
// with a missing, mistyped or non-finite value must give the kind None, so the editor is never
// called with it. The last test covers the separate UI scale function.
BaseContainer Mouse(Int32 channel, double x, double y) {
  BaseContainer msg(BFM_INPUT);
  msg.SetInt32(BFM_INPUT_DEVICE, BFM_INPUT_MOUSE);
  msg.SetInt32(BFM_INPUT_CHANNEL, channel);
  msg.SetFloat(BFM_INPUT_X, x);
  msg.SetFloat(BFM_INPUT_Y, y);
  return msg;
}

BaseContainer KeyMessage(Int32 channel, const char* text) {
  BaseContainer msg(BFM_INPUT);
  msg.SetInt32(BFM_INPUT_DEVICE, BFM_INPUT_KEYBOARD);
  msg.SetInt32(BFM_INPUT_CHANNEL, channel);
  msg.SetInt32(BFM_INPUT_QUALIFIER, QSHIFT);
  // A null text leaves the entry out altogether, which the translation treats differently from an
  // empty string.
  if (text) msg.SetString(BFM_INPUT_ASC, String(text));
  return msg;
}

TEST(EditorInput, LeftPressTruncatesTheScreenPointIntoTheArea) {
  BaseContainer msg = Mouse(BFM_INPUT_MOUSELEFT, 110.9, 57.2);
  msg.SetBool(BFM_INPUT_DOUBLECLICK, true);
  const EditorInputCall call = TranslateEditorInput(msg, false, 100, 50);
  EXPECT_EQ(call.kind, EditorInputKind::MouseDown);
  // 110.9 less the origin 100 is 10.9, cut to 10; rounding would give 11 and hit the next pixel.
  EXPECT_EQ(call.x, 10);
  EXPECT_EQ(call.y, 7);
  EXPECT_TRUE(call.doubleClick);
}

TEST(EditorInput, WheelNotchesFromTheFloatOrTheIntegerValue) {
  struct Case {
    // Separate flags are needed because a value of 0 and a missing value are different inputs.
    bool hasFloat;
    double notches;
    bool hasInt;
    Int32 delta;
    double expected;
  };
  const Case cases[] = {
      {true, 0, true, 240, 2},       // float 0: the integer / 120
      {true, 7.5, true, 0, 3},       // limited to 3
      {true, -7.5, true, 0, -3},
      {true, 1.5, true, 9999, 1.5},  // the float wins when not 0
      {false, 0, true, -120, -1},    // no float: the integer
      {false, 0, true, 60, 0.5},
  };
  for (const Case& c : cases) {
    BaseContainer msg = Mouse(BFM_INPUT_MOUSEWHEEL, 5, 6);
    if (c.hasFloat) msg.SetFloat(BFM_INPUT_SCROLL_NOTCHES, c.notches);
    if (c.hasInt) msg.SetInt32(BFM_INPUT_VALUE, c.delta);
    const EditorInputCall call = TranslateEditorInput(msg, false);
    EXPECT_EQ(call.kind, EditorInputKind::Wheel) << c.notches << " " << c.delta;
    EXPECT_DOUBLE_EQ(call.notches, c.expected) << c.notches << " " << c.delta;
    EXPECT_EQ(call.x, 5);
  }
}

TEST(EditorInput, KeysOnlyWhileEditingAndWithTheirText) {
  EXPECT_EQ(TranslateEditorInput(KeyMessage('a', "a"), false).kind, EditorInputKind::None);
  // The text is one accented letter in two UTF-8 bytes. It must arrive whole and apart from the
  // channel, which holds only the plain key.
  const EditorInputCall call = TranslateEditorInput(KeyMessage('e', "\xC3\xA9"), true);
  EXPECT_EQ(call.kind, EditorInputKind::Key);
  EXPECT_EQ(call.channel, 'e');
  EXPECT_EQ(call.qualifier, QSHIFT);
  EXPECT_EQ(call.text, "\xC3\xA9");
  // Arrow keys carry an empty text and still count as keys; only a message without any text entry
  // is dropped.
  EXPECT_EQ(TranslateEditorInput(KeyMessage(KEY_LEFT, ""), true).kind, EditorInputKind::Key);
  EXPECT_EQ(TranslateEditorInput(KeyMessage('a', nullptr), true).kind, EditorInputKind::None);
}

TEST(EditorInput, MissingOrNonFiniteValuesAreNotUsed) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<BaseContainer> unused;
  unused.push_back(Mouse(BFM_INPUT_MOUSELEFT, nan, 1));
  unused.push_back(Mouse(BFM_INPUT_MOUSELEFT, 1, inf));
  // Finite, but far beyond the range of an integer, where the conversion would be undefined.
  unused.push_back(Mouse(BFM_INPUT_MOUSELEFT, 1e300, 1));
  BaseContainer noPosition(BFM_INPUT);
  noPosition.SetInt32(BFM_INPUT_DEVICE, BFM_INPUT_MOUSE);
  noPosition.SetInt32(BFM_INPUT_CHANNEL, BFM_INPUT_MOUSELEFT);
  unused.push_back(noPosition);
  // A NaN wheel value drops the message, even though the integer beside it would be a valid single
  // notch.
  BaseContainer wheelNan = Mouse(BFM_INPUT_MOUSEWHEEL, 1, 1);
  wheelNan.SetFloat(BFM_INPUT_SCROLL_NOTCHES, nan);
  wheelNan.SetInt32(BFM_INPUT_VALUE, 120);
  unused.push_back(wheelNan);
  unused.push_back(Mouse(BFM_INPUT_MOUSEWHEEL, 1, 1));  // no wheel value at all
  unused.push_back(Mouse(BFM_INPUT_MOUSERIGHT, 1, 1));
  BaseContainer textAsNumber = KeyMessage('a', nullptr);
  // The text entry exists but holds a number, so it cannot be read as a string.
  textAsNumber.SetInt32(BFM_INPUT_ASC, 97);
  unused.push_back(textAsNumber);
  for (size_t i = 0; i < unused.size(); ++i)
    EXPECT_EQ(TranslateEditorInput(unused[i], true).kind, EditorInputKind::None) << i;
}

TEST(EditorInput, UiScaleFromTheWidthOfZero) {
  // The scale is the width over 7, kept between 0.8 and 3: 14 / 7 = 2, 3 / 7 is raised to 0.8 and
  // 30 / 7 is cut to 3. NaN falls back to 1.
  EXPECT_DOUBLE_EQ(UiScaleFromZeroWidth(14), 2);
  EXPECT_DOUBLE_EQ(UiScaleFromZeroWidth(3), 0.8);
  EXPECT_DOUBLE_EQ(UiScaleFromZeroWidth(30), 3);
  EXPECT_DOUBLE_EQ(UiScaleFromZeroWidth(std::numeric_limits<double>::quiet_NaN()), 1);
}

}  // namespace
}  // namespace cinema
