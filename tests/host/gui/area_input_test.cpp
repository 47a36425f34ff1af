// User areas as gadgets: periodic timers on the virtual clock (time order, stop, never after the
// area is gone), scripted presses, keys and typed text with global points, the polled timeline a
// drag loop reads at the virtual clock, cursor requests, the clipboard, record-only painting and
// the per-face font caches that must leave every pixel as it was.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host_control.h"

using namespace cinema;
using cinema_test::Clipboard;
using cinema_test::ClickOptions;
using cinema_test::DragStep;
using cinema_test::Events;
using cinema_test::Faults;
using cinema_test::FontCaches;
using cinema_test::FontMode;
using cinema_test::Fonts;
using cinema_test::Host;
using cinema_test::UserAreaHost;
using cinema_test::UserAreas;

namespace {

// Shared log of "name@ms" entries, filled by TickingArea::Timer and by the one-shot callback in
// the timer test. It outlives a test, so it is cleared before each phase that compares it.
std::vector<std::string> g_ticks;

class TickingArea : public GeUserArea {
 public:
  TickingArea(std::string name, Int32 ms) : name_(std::move(name)), ms_(ms) {}
  Bool Init() override {
    // Arming in Init means that attaching the area starts the timer; the first tick comes one full
    // interval later, at 60 ms for an interval of 60.
    SetTimer(ms_);
    return true;
  }
  void Timer(const BaseContainer&) override {
    g_ticks.push_back(name_ + "@" + std::to_string(GeGetTimer()));
    // Runs after the entry is logged, so a tick that stops its own timer still shows up in
    // g_ticks.
    if (onTick) onTick();
  }
  std::function<void()> onTick;

 private:
  std::string name_;
  Int32 ms_;
};

// Records every event; a press starts a polling loop like the gadgets' drags: while the polled
// button is down, read the pointer and sleep 1 ms.
class InputArea : public GeUserArea {
 public:
  struct Seen {
    Int32 device = 0, channel = 0, qualifiers = 0;
    Int32 x = 0, y = 0;  // area coordinates
    bool doubleClick = false;
    std::string text;
  };
  Bool InputEvent(const BaseContainer& msg) override {
    Seen s;
    s.device = msg.GetInt32(BFM_INPUT_DEVICE);
    s.channel = msg.GetInt32(BFM_INPUT_CHANNEL);
    s.qualifiers = msg.GetInt32(BFM_INPUT_QUALIFIER);
    s.doubleClick = msg.GetBool(BFM_INPUT_DOUBLECLICK);
    s.text = msg.GetString(BFM_INPUT_ASC).ToUtf8();
    s.x = static_cast<Int32>(msg.GetFloat(BFM_INPUT_X));
    s.y = static_cast<Int32>(msg.GetFloat(BFM_INPUT_Y));
    // The event carries global points. With the origin at (100, 40), a press sent as (105, 46)
    // becomes (5, 6).
    Global2Local(&s.x, &s.y);
    seen.push_back(s);
    if (s.device == BFM_INPUT_MOUSE) Follow();
    // Mouse events count as handled whatever they hold; a key is refused when its text is exactly
    // "x". A key without text, such as KEY_LEFT, is therefore handled.
    return s.device == BFM_INPUT_MOUSE || s.text != "x";
  }
  // Answers cursor requests and nothing else. Left of local x 50 it returns 0 and leaves the
  // result untouched; from 50 on it names the hand cursor.
  Int32 Message(const BaseContainer& msg, BaseContainer& result) override {
    if (msg.GetId() != BFM_GETCURSORINFO) return 0;
    Int32 x = msg.GetInt32(BFM_CURSORINFO_X), y = msg.GetInt32(BFM_CURSORINFO_Y);
    Global2Local(&x, &y);
    if (x < 50) return 0;
    result.SetId(BFM_GETCURSORINFO);
    result.SetInt32(RESULT_CURSOR, MOUSE_POINT_HAND);
    return 1;
  }
  // Runs inside InputEvent, so the press does not return until the scripted button is up, a read
  // fails or 10000 polls have passed.
  void Follow() {
    BaseContainer state;
    for (int guard = 0; guard < 10000; ++guard) {
      // The read must succeed before BFM_INPUT_VALUE is looked at; a failed read and a released
      // button end the loop in the same way.
      if (!GetInputState(BFM_INPUT_MOUSE, BFM_INPUT_MOUSELEFT, state) || !state.GetBool(BFM_INPUT_VALUE)) break;
      Int32 x = static_cast<Int32>(state.GetFloat(BFM_INPUT_X)), y = static_cast<Int32>(state.GetFloat(BFM_INPUT_Y));
      Global2Local(&x, &y);
      // Logs x when it differs from the last entry, so polling 10, 10, 14, 14 leaves {10, 14}.
      if (track.empty() || track.back() != x) track.push_back(x);
      qualifiersSeen |= state.GetInt32(BFM_INPUT_QUALIFIER);
      // This sleep is what moves the virtual clock along the scripted timeline; without it each
      // poll would read the same moment until the guard ran out.
      GeSleep(1);
    }
    // Set on every way out of the loop, a failed read included, so a value here does not prove
    // that the button was released.
    releasedAt = GeGetTimer();
  }
  std::vector<Seen> seen;
  std::vector<Int32> track;
  Int32 qualifiersSeen = 0;
  Int32 releasedAt = -1;
};

class TextArea : public GeUserArea {
 public:
  void DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) override {
    DrawSetPen(Vector(0.2, 0.3, 0.4));
    DrawRectangle(0, 0, GetWidth() - 1, 12);
    for (Int32 font : {FONT_DEFAULT, FONT_BOLD, FONT_SMALL}) {
      DrawSetFont(font);
      DrawSetTextCol(COLOR_TEXT, COLOR_TRANS);
      // The font id doubles as the row number, 12 pixels to a row, so faces with different ids do
      // not share a line.
      DrawText(String("Throw ratio 1.25 - AVA Wij"), 3, 2 + font * 12);
      // Measures in the font set just above. Each paint appends three widths and clears none, so
      // two paints leave six.
      widths.push_back(DrawGetTextWidth(String("Throw ratio 1.25 - AVA Wij")));
    }
  }
  std::vector<Int32> widths;
};

}  // namespace

TEST(AreaTimers, FireInTimeOrderStopAndNeverAfterTheAreaIsGone) {
  Host::Reset();
  g_ticks.clear();
  GeDialog dialog;
  ASSERT_TRUE(dialog.AddUserArea(1, 0) && dialog.AddUserArea(2, 0));
  TickingArea fast("fast", 60);
  // Held by pointer so that the test can destroy this area while its timer is still running.
  auto slow = std::make_unique<TickingArea>("slow", 100);
  ASSERT_TRUE(dialog.AttachUserArea(fast, 1) && dialog.AttachUserArea(*slow, 2));  // Init arms them
  EXPECT_EQ(UserAreaHost::TimerInterval(fast), 60);
  std::vector<std::string> oneShot;
  // The delay is in seconds here, while SetTimer takes milliseconds: 0.15 shows up as once@150.
  auto once = CreateTimer(0.15, [&] { g_ticks.push_back("once@" + std::to_string(GeGetTimer())); });
  GeSleep(1000);  // a blocking sleep fires nothing
  EXPECT_TRUE(g_ticks.empty());
  // The sleep moved the clock on by 1000 ms; going back to 0 lets the expected times count from
  // zero.
  Host::SetClock(0);
  Host::Advance(200);
  // Multiples of 60 and 100 merged with the one-shot at 150. The end of the span counts, as
  // slow@200 shows.
  const std::vector<std::string> expected = {"fast@60", "slow@100", "fast@120", "once@150", "fast@180", "slow@200"};
  EXPECT_EQ(g_ticks, expected);

  // A tick may stop its own timer; a destroyed area's timer never fires again.
  g_ticks.clear();
  fast.onTick = [&] { fast.SetTimer(0); };
  slow.reset();
  Host::Advance(200);
  // The span runs from 200 to 400. Ticks at 300 and 360 are missing because fast stopped itself at
  // 240, and slow's at 300 and 400 because the area is gone.
  EXPECT_EQ(g_ticks, std::vector<std::string>{"fast@240"});
  EXPECT_EQ(UserAreaHost::TimerInterval(fast), 0);
  // Three ticks up to 200, plus the one at 240.
  EXPECT_EQ(UserAreaHost::TimerCalls(fast), 4);
  EXPECT_EQ(Host::PendingTimers(), 0);
}

TEST(AreaInput, ClicksKeysAndTextArriveWithGlobalPoints) {
  Host::Reset();
  InputArea area;
  UserAreaHost::SetOrigin(area, 100, 40);
  ClickOptions twice;
  twice.doubleClick = true;
  twice.qualifiers = QSHIFT;
  EXPECT_TRUE(Events::Click(area, 5, 6));
  EXPECT_TRUE(Events::Click(area, 70, 8, twice));
  EXPECT_TRUE(Events::Key(area, KEY_LEFT, QCTRL));
  EXPECT_FALSE(Events::Key(area, 'x', 0, "x"));
  // One event per character, not per byte: the two-byte \xc3\xa9 arrives as a single key with
  // channel 0xe9. The result counts the handled ones.
  EXPECT_EQ(Events::Type(area, "1\xc3\xa9x"), 2);  // "x" is not handled

  // Two clicks, two keys and three typed characters; refused events are recorded too.
  ASSERT_EQ(area.seen.size(), 7u);
  EXPECT_EQ(area.seen[0].device, BFM_INPUT_MOUSE);
  EXPECT_EQ(area.seen[0].channel, BFM_INPUT_MOUSELEFT);
  EXPECT_EQ(area.seen[0].x, 5);  // the event carried (105, 46)
  EXPECT_EQ(area.seen[0].y, 6);
  EXPECT_FALSE(area.seen[0].doubleClick);
  EXPECT_TRUE(area.seen[1].doubleClick);
  EXPECT_EQ(area.seen[1].qualifiers, QSHIFT);
  EXPECT_EQ(area.seen[2].device, BFM_INPUT_KEYBOARD);
  EXPECT_EQ(area.seen[2].channel, KEY_LEFT);
  EXPECT_EQ(area.seen[2].qualifiers, QCTRL);
  EXPECT_EQ(area.seen[2].text, "");
  EXPECT_EQ(area.seen[4].channel, '1');
  EXPECT_EQ(area.seen[5].channel, 0xe9);
  EXPECT_EQ(area.seen[5].text, "\xc3\xa9");
  // A plain click scripts nothing: the polling loop reads the button released at once.
  EXPECT_TRUE(area.track.empty());

  Int32 cursor = -1;
  EXPECT_FALSE(UserAreaHost::CursorInfo(area, 10, 10, &cursor));
  // A refused request still overwrites the caller's value, here -1 with 0.
  EXPECT_EQ(cursor, 0);
  EXPECT_TRUE(UserAreaHost::CursorInfo(area, 60, 10, &cursor));
  EXPECT_EQ(cursor, MOUSE_POINT_HAND);
}

TEST(AreaInput, DragLoopReadsTheTimelineAtTheVirtualClock) {
  Host::Reset();
  Host::SetClock(1000);
  InputArea area;
  UserAreaHost::SetOrigin(area, 300, 0);
  ClickOptions shift;
  shift.qualifiers = QSHIFT;
  // Each step is x, y and the milliseconds it takes: x is 14 at 1003, still 14 at 1005 and 30 at
  // 1009, which makes three track entries from four points.
  ASSERT_TRUE(Events::Drag(area, 10, 5, {{14, 5, 3}, {14, 5, 2}, {30, 9, 4}}, shift));
  EXPECT_EQ(area.track, (std::vector<Int32>{10, 14, 30}));
  EXPECT_EQ(area.qualifiersSeen, QSHIFT);
  EXPECT_EQ(area.releasedAt, 1010);  // 9 ms of steps, the last point held 1 ms
  BaseContainer state;
  ASSERT_TRUE(GetInputState(BFM_INPUT_MOUSE, BFM_INPUT_MOUSELEFT, state));
  EXPECT_FALSE(state.GetBool(BFM_INPUT_VALUE));
  EXPECT_EQ(state.GetFloat(BFM_INPUT_X), 330);  // global

  // A failing read ends the loop at once.
  area.track.clear();
  // The second read fails: the first poll logs x 0 and sleeps from 1010 to 1011, then the loop
  // ends there.
  Faults::Arm("Input.Read", 2);
  Events::Drag(area, 0, 0, {{5, 0, 5}, {9, 0, 5}});
  EXPECT_EQ(area.track, std::vector<Int32>{0});
  EXPECT_EQ(area.releasedAt, 1011);
}

TEST(ClipboardText, HoldsTextOrSomethingElse) {
  Host::Reset();
  String text("kept");
  // A failed read leaves the target string as it was.
  EXPECT_FALSE(GetStringFromClipboard(&text));  // empty
  EXPECT_EQ(text.ToUtf8(), "kept");
  EXPECT_TRUE(CopyStringToClipboard(String("1.25 \xc3\xa9")));
  EXPECT_EQ(Clipboard::Text(), std::optional<std::string>("1.25 \xc3\xa9"));
  EXPECT_TRUE(GetStringFromClipboard(&text));
  EXPECT_EQ(text.ToUtf8(), "1.25 \xc3\xa9");
  EXPECT_FALSE(GetStringFromClipboard(nullptr));
  Clipboard::SetNonText();
  EXPECT_FALSE(GetStringFromClipboard(&text));
  // Empty text is still text: the read succeeds and empties the target, unlike a read from an
  // empty clipboard.
  Clipboard::SetText("");
  EXPECT_TRUE(GetStringFromClipboard(&text));
  EXPECT_TRUE(text.IsEmpty());
  Faults::Arm("Clipboard.Write");
  EXPECT_FALSE(CopyStringToClipboard(String("lost")));
  // The failed write kept the previous content, the empty text.
  EXPECT_EQ(Clipboard::Text(), std::optional<std::string>(""));
}

TEST(AreaPainting, RecordOnlyKeepsTheDisplayListAndWidthsWithoutPixels) {
  Host::Reset();
  TextArea area;
  UserAreas::SetSize(area, 220, 110);
  ASSERT_TRUE(UserAreas::Paint(area));
  const auto full = UserAreas::DisplayList(area);
  const auto fullWidths = area.widths;
  ASSERT_NE(UserAreas::Picture(area), nullptr);

  // Widths pile up over paints; without this the comparison would set six entries against three.
  area.widths.clear();
  UserAreaHost::SetRecordOnly(true);
  ASSERT_TRUE(UserAreas::Paint(area));
  const auto recorded = UserAreas::DisplayList(area);
  ASSERT_EQ(recorded.size(), full.size());
  for (size_t i = 0; i < full.size(); ++i) {
    EXPECT_EQ(recorded[i].kind, full[i].kind);
    EXPECT_EQ(recorded[i].x2, full[i].x2) << i;  // text cells measured alike
    EXPECT_EQ(recorded[i].text, full[i].text);
  }
  EXPECT_EQ(area.widths, fullWidths);
  // The picture of the first paint is gone as well, so stale pixels cannot be mistaken for new
  // ones.
  EXPECT_EQ(UserAreas::Picture(area), nullptr);
  Int32 r, g, b;
  EXPECT_FALSE(UserAreas::Pixel(area, 1, 1, r, g, b));
  Host::Reset();  // back to pixels
  ASSERT_TRUE(UserAreas::Paint(area));
  EXPECT_NE(UserAreas::Picture(area), nullptr);
}

TEST(AreaPainting, FontCachesLeaveEveryPixelUnchanged) {
  Host::Reset();
  if (Fonts::FaceNames().empty()) GTEST_SKIP() << "no system fonts";
  // Paints a fresh area twice and returns the pixels of both passes, 2 x 220 x 110 values, so one
  // comparison covers the filling of the caches as well as their use.
  auto paint = [](bool cached, std::vector<Int32>& widths) {
    FontCaches::SetEnabled(cached);
    FontCaches::Clear();
    TextArea area;
    UserAreas::SetSize(area, 220, 110);
    std::vector<Int32> pixels;
    for (int pass = 0; pass < 2; ++pass) {  // the second pass draws from the caches
      EXPECT_TRUE(UserAreas::Paint(area));
      for (Int32 y = 0; y < 110; ++y)
        for (Int32 x = 0; x < 220; ++x) {
          Int32 r, g, b;
          UserAreas::Pixel(area, x, y, r, g, b);
          pixels.push_back(r << 16 | g << 8 | b);
        }
    }
    widths = area.widths;
    return pixels;
  };
  std::vector<Int32> plainWidths, cachedWidths;
  const auto plain = paint(false, plainWidths);
  EXPECT_EQ(FontCaches::Hits(), 0);
  const auto cached = paint(true, cachedWidths);
  EXPECT_GT(FontCaches::Hits(), 100);
  EXPECT_EQ(cached, plain);
  EXPECT_EQ(cachedWidths, plainWidths);
  Fonts::SetMode(FontMode::FixedMetrics);  // the fixed face needs no cache and still measures
  TextArea fixed;
  UserAreas::SetSize(fixed, 220, 110);
  ASSERT_TRUE(UserAreas::Paint(fixed));
  // The string has 26 characters and the fixed face gives each 7 pixels, 182 in all.
  EXPECT_EQ(fixed.widths[0], 26 * 7);
}
