// The user areas' modal mouse drag read from the input timeline: deltas are previous minus
// current (callers subtract to get the travel), flag 1 passes over steps without movement, the
// button's release finishes and a scripted Escape cancels; and the screen's work area.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "area_control.h"
#include "host_control.h"

using namespace cinema;
using cinema_test::AreaInput;
using cinema_test::DragStep;
using cinema_test::Events;
using cinema_test::Faults;
using cinema_test::Host;
using cinema_test::Screen;
using cinema_test::UserAreaHost;

namespace {

struct Delta {
  Float dx = 0, dy = 0;
  bool operator==(const Delta& o) const { return dx == o.dx && dy == o.dy; }
};

// A press runs the host's drag loop the way the list areas' scrollbar drags do: start at the
// pressed point, collect every reported delta while the host says "continue", then end.
class DraggingArea : public GeUserArea {
 public:
  explicit DraggingArea(Int32 flags) : flags_(flags) {}
  Bool InputEvent(const BaseContainer& msg) override {
    Int32 x = static_cast<Int32>(msg.GetFloat(BFM_INPUT_X)), y = static_cast<Int32>(msg.GetFloat(BFM_INPUT_Y));
    Global2Local(&x, &y);
    MouseDragStart(BFM_INPUT_MOUSELEFT, x, y, flags_);
    Float dx = 0, dy = 0;
    BaseContainer channels;
    while ((result = MouseDrag(&dx, &dy, &channels)) == MOUSEDRAGRESULT_CONTINUE) {
      deltas.push_back({dx, dy});
      qualifiers.push_back(channels.GetInt32(BFM_INPUT_QUALIFIER));
      travelX -= dx;
      travelY -= dy;
    }
    MouseDragEnd();
    return true;
  }
  std::vector<Delta> deltas;
  std::vector<Int32> qualifiers;
  Float travelX = 0, travelY = 0;
  Int32 result = 0;

 private:
  Int32 flags_;
};

class AreaDragTest : public ::testing::Test {
 protected:
  void SetUp() override { Host::Reset(); }
  void TearDown() override { Host::Reset(); }
};

struct DragCase {
  const char* name;
  Int32 flags;
  Int32 originX, originY;
  long long escapeAt;  // -1: none
  std::vector<Delta> deltas;
  Int32 result;
  Float travelX, travelY;
};

// From (10, 20): right 5 at 16 ms, a still step at 32 ms, down 8 at 48 ms, left 3 at 64 ms; the
// button is up at 65 ms.
const std::vector<DragStep> kSteps = {{15, 20, 16}, {15, 20, 16}, {15, 28, 16}, {12, 28, 16}};

TEST_F(AreaDragTest, DeltasArePreviousMinusCurrentAndEndAsScripted) {
  const std::vector<DragCase> cases = {
      {"flag 1 passes over the still step", MOUSEDRAGFLAGS_DONTHIDEMOUSE, 0, 0, -1,
       {{-5, 0}, {0, -8}, {3, 0}}, MOUSEDRAGRESULT_FINISHED, 2, 8},
      {"a shifted origin changes no delta", MOUSEDRAGFLAGS_DONTHIDEMOUSE, 300, 140, -1,
       {{-5, 0}, {0, -8}, {3, 0}}, MOUSEDRAGRESULT_FINISHED, 2, 8},
      {"NOMOVE reports the still step", MOUSEDRAGFLAGS_DONTHIDEMOUSE | MOUSEDRAGFLAGS_NOMOVE, 0, 0, -1,
       {{-5, 0}, {0, 0}, {0, -8}, {3, 0}}, MOUSEDRAGRESULT_FINISHED, 2, 8},
      {"Escape between two steps cancels", MOUSEDRAGFLAGS_DONTHIDEMOUSE, 0, 0, 40,
       {{-5, 0}}, MOUSEDRAGRESULT_ESCAPE, 5, 0},
  };
  for (const DragCase& c : cases) {
    SCOPED_TRACE(c.name);
    Host::Reset();
    DraggingArea area(c.flags);
    UserAreaHost::SetOrigin(area, c.originX, c.originY);
    if (c.escapeAt >= 0) AreaInput::EscapeAt(c.escapeAt);
    ASSERT_TRUE(Events::Drag(area, 10, 20, kSteps));
    EXPECT_EQ(area.deltas, c.deltas);
    EXPECT_EQ(area.result, c.result);
    EXPECT_EQ(area.travelX, c.travelX);
    EXPECT_EQ(area.travelY, c.travelY);
  }
}

TEST_F(AreaDragTest, EachStepMovesTheClockWithoutFiringTimers) {
  int fired = 0;
  auto timer = CreateTimer(0.020, [&fired] { ++fired; });
  DraggingArea area(MOUSEDRAGFLAGS_DONTHIDEMOUSE);
  cinema_test::ClickOptions options;
  options.qualifiers = QSHIFT;
  Events::Drag(area, 10, 20, kSteps, options);
  EXPECT_EQ(GeGetTimer(), 65);  // the release step after the last point
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(area.qualifiers, (std::vector<Int32>{QSHIFT, QSHIFT, QSHIFT}));
}

TEST_F(AreaDragTest, WithoutAStartOrOffTheMainThreadTheDragStops) {
  DraggingArea area(MOUSEDRAGFLAGS_DONTHIDEMOUSE);
  Float dx = 7, dy = 7;
  EXPECT_EQ(area.MouseDrag(&dx, &dy, nullptr), MOUSEDRAGRESULT_FINISHED);
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dy, 0);

  cinema_test::Input::SetLeftButton(true);
  cinema_test::Pointer::MoveAt(10, 50, 50);
  area.MouseDragStart(BFM_INPUT_MOUSELEFT, 0, 0, 0);
  Int32 offThread = 0;
  std::thread([&] { offThread = area.MouseDrag(&dx, &dy, nullptr); }).join();
  EXPECT_EQ(offThread, MOUSEDRAGRESULT_ESCAPE);
  EXPECT_EQ(Host::Log("threadViolation").size(), 1u);
  // A button held with nothing more scripted ends after the last point.
  EXPECT_EQ(area.MouseDrag(&dx, &dy, nullptr), MOUSEDRAGRESULT_CONTINUE);
  EXPECT_EQ(dx, -50);
  EXPECT_EQ(area.MouseDrag(&dx, &dy, nullptr), MOUSEDRAGRESULT_FINISHED);
  EXPECT_EQ(area.MouseDrag(&dx, &dy, nullptr), MOUSEDRAGRESULT_FINISHED);
}

TEST_F(AreaDragTest, TheWorkAreaIsSettableAndCanFail) {
  Int32 l = -1, t = -1, r = -1, b = -1;
  ASSERT_TRUE(GeGetScreenDimensions(500, 300, false, &l, &t, &r, &b));
  EXPECT_EQ((std::vector<Int32>{l, t, r, b}), (std::vector<Int32>{0, 0, 1920, 1040}));
  ASSERT_TRUE(GeGetScreenDimensions(500, 300, true, &l, &t, &r, &b));
  EXPECT_EQ((std::vector<Int32>{l, t, r, b}), (std::vector<Int32>{0, 0, 1920, 1080}));

  Screen::SetWorkArea(0, 25, 1280, 700);
  ASSERT_TRUE(GeGetScreenDimensions(0, 0, false, &l, &t, &r, &b));
  EXPECT_EQ((std::vector<Int32>{l, t, r, b}), (std::vector<Int32>{0, 25, 1280, 700}));

  Faults::Arm("Screen.WorkArea");
  l = t = r = b = -1;
  EXPECT_FALSE(GeGetScreenDimensions(0, 0, false, &l, &t, &r, &b));
  EXPECT_EQ((std::vector<Int32>{l, t, r, b}), (std::vector<Int32>{-1, -1, -1, -1}));
  Host::Reset();
  ASSERT_TRUE(GeGetScreenDimensions(0, 0, false, &l, &t, &r, &b));
  EXPECT_EQ(b, 1040);
}

}  // namespace
