// Host dialog speed. A dialog must open, relayout and repaint well inside a frame for the module's
// dialogs to feel immediate, so each figure is printed as a fraction of a 16 ms frame, measured
// record-only (display lists with measured texts, no pixels):
// - opening the search layout (BRAND with 200 children, thirteen areas at their minimum sizes) and
//   a tree view of 5,000 entries, up to their first complete paint (goal 0.25);
// - a resize of the search layout: relayout, Sized and the resized areas' paints (goal 0.05);
// - the tree's Refresh with MakeVisible of its last (or first) entry and its repaint (goal 0.05).
// Beside them the search layout's pixel picture (Dialogs::SavePng's drawing, without the file) as a
// ratio to an empty pixel paint of the same size in the same run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_options.h"
#include "area_control.h"
#include "figure_report.h"
#include "host_control.h"
#include "modal_control.h"
#include "panel_shaped_dialogs.h"

using namespace cinema;
using cinema_test::Dialogs;
using cinema_test::Host;
using cinema_test::UserAreaHost;
using cinema_test::UserAreas;
using dialog_shapes::SearchLayoutDialog;
using dialog_shapes::TreePickDialog;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kFrameSeconds = 0.016;
constexpr Int32 kSearchW = 1240, kSearchH = 860;

double Seconds(const std::function<void()>& step) {
  const auto start = Clock::now();
  step();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The median of `rounds` timed steps, each after an untimed set-up.
double MedianSeconds(int rounds, const std::function<void(int)>& setUp, const std::function<void(int)>& step) {
  std::vector<double> times;
  for (int round = 0; round < rounds; ++round) {
    setUp(round);
    times.push_back(Seconds([&] { step(round); }));
  }
  return Median(times);
}

void PrintFraction(const char* what, double seconds, double goal) {
  const double fraction = seconds / kFrameSeconds;
  ReportFigure(what, fraction, GoalAtMost(goal), "%-58s %9.1f us = %.4f of a 16 ms frame", what, seconds * 1e6,
               fraction);
}

// A user area that draws nothing: its paint is the host's canvas alone.
class EmptyArea : public GeUserArea {
 public:
  void DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) override {}
};

// Every shown area of the search layout and the tree's area hold a paint (display list).
bool CompletelyPainted(SearchLayoutDialog& search, TreePickDialog& pick) {
  for (const auto& area : search.areas) {
    const auto gadget = Dialogs::Gadget(search, area->GetId());
    const bool shown = gadget && gadget->w > 0 && gadget->h > 0;  // hidden groups give empty rectangles
    if (shown && UserAreas::DisplayList(*area).empty()) return false;
  }
  return pick.tree && !UserAreas::DisplayList(cinema_test::TreeViews::Area(*pick.tree)).empty();
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 200;
  if (!ParseIntOptions(argc, argv, "dialogs_bench", {{"--rounds", "N", 3, &rounds}})) return 2;
  Host::Reset();
  UserAreaHost::SetRecordOnly(true);
  // Each timed opening meets dialog objects that were never opened, as the module's first opening
  // does; the objects (and the 5,000 row names) are made before the clock starts.
  auto search = std::make_unique<SearchLayoutDialog>(200);
  auto pick = std::make_unique<TreePickDialog>(5000);
  const auto fresh = [&] {
    search.reset();
    pick.reset();
    search = std::make_unique<SearchLayoutDialog>(200);
    pick = std::make_unique<TreePickDialog>(5000);
  };
  const auto open = [&] {
    search->Open(DLG_TYPE_ASYNC, SearchLayoutDialog::kPluginId, -1, -1, kSearchW, kSearchH);
    pick->Open(DLG_TYPE_ASYNC, TreePickDialog::kPluginId, -1, -1, 380, 460);
    Host::Pump();
    // The pump paints the attached areas that asked; the tree's own area is painted here.
    if (pick->tree) UserAreas::Paint(cinema_test::TreeViews::Area(*pick->tree));
  };
  open();
  if (!search->IsOpen() || !pick->IsOpen() || !CompletelyPainted(*search, *pick) || pick->entries.size() != 5000)
    return ReportFailure("the dialogs did not open completely painted");
  std::printf("search layout: %zu areas, BRAND with 200 children; tree view: %zu entries\n", search->areas.size(),
              pick->entries.size());
  std::printf("record-only (display lists and text measures, no pixels):\n");
  PrintFraction("open search layout and 5,000-entry tree to first paint",
                MedianSeconds(rounds, [&](int) { fresh(); }, [&](int) { open(); }), 0.25);
  PrintFraction("resize relayout of the search layout", MedianSeconds(rounds, [](int) {}, [&](int round) {
                  Dialogs::Resize(*search, kSearchW + (round % 2) * 60, kSearchH + (round % 2) * 40);
                }), 0.05);
  PrintFraction("tree Refresh, MakeVisible of the last entry, repaint", MedianSeconds(rounds, [&](int round) {
                  // Every timed round scrolls: the first entry is brought back untimed.
                  pick->tree->MakeVisible(&pick->entries.front());
                }, [&](int) {
                  pick->tree->Refresh();
                  pick->tree->MakeVisible(&pick->entries.back());
                  UserAreas::Paint(cinema_test::TreeViews::Area(*pick->tree));
                }), 0.05);

  // The pixel picture of the search layout against an empty pixel paint of its size; the two
  // alternate so that both meet the same allocator and cache state.
  UserAreaHost::SetRecordOnly(false);
  Dialogs::Resize(*search, kSearchW, kSearchH);
  for (const auto& area : search->areas) UserAreas::Paint(*area);
  const cinema_test::GadgetNode root = Dialogs::Tree(*search);
  EmptyArea empty;
  UserAreas::SetSize(empty, root.w, root.h);
  std::vector<double> pictureTimes, emptyTimes;
  for (int round = 0; round < std::max(3, rounds / 4); ++round) {
    emptyTimes.push_back(Seconds([&] { UserAreas::Paint(empty); }));
    pictureTimes.push_back(Seconds([&] { cinema_test::DialogPictures::Draw(*search); }));
  }
  const double picture = Median(pictureTimes), blank = Median(emptyTimes);
  std::printf("pixel picture:\n%-58s %9.1f us = %.2f x an empty %d x %d paint (%.1f us)\n",
              "search layout picture (gadgets and 13 area paints)", picture * 1e6, picture / blank, root.w, root.h,
              blank * 1e6);
  search.reset();
  pick.reset();
  Host::Reset();
  return FigureExitStatus();
}
