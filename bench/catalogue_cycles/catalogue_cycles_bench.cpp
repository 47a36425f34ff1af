// catalogue_cycles_bench: a catalogue choice list (the cycle the Attribute Manager shows for brand,
// model, lens or frame) is built entry by entry into the host's container. A catalogue may hold
// hundreds of thousands of models, all listed when no brand is chosen, so the build must cost about
// the same per entry at any length: the list of 200,000 entries is timed against the list of 20,000
// in the same run (best of several builds each) and their time per entry printed as a ratio.
// Goal: at most 2 (a build that scans the entries for every new one gives about 10).
#include <cstdio>
#include <string>
#include <vector>

#include "bench_options.h"
#include "best_time.h"
#include "figure_report.h"
#include "projector/catalogue_cycles.h"

using namespace cinema;

namespace {

// `count` model entries as a sorted model list holds them: ids in no particular order, labels of a
// catalogue's length.
std::vector<CycleEntry> Entries(int count) {
  std::vector<CycleEntry> entries;
  entries.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const Int32 id = static_cast<Int32>((static_cast<long long>(i) * 7919) % 1000003) + 1;
    entries.push_back({id, "Projector model " + std::to_string(i)});
  }
  return entries;
}

// Seconds per entry of the best of `repeats` builds of the list.
double PerEntry(const std::vector<CycleEntry>& entries, int repeats, Int32& count) {
  const double seconds = BestSeconds(
      [&] {
        const GeData cycle = CycleData(entries);
        const BaseContainer* bc = cycle.GetContainer();
        count = bc ? bc->GetCount() : -1;
      },
      repeats);
  return seconds / static_cast<double>(entries.size());
}

// An entry count as the figure names it: "20k" for whole thousands, the number otherwise.
std::string SizeLabel(int entries) {
  return entries % 1000 == 0 ? std::to_string(entries / 1000) + "k" : std::to_string(entries);
}

}  // namespace

int main(int argc, char** argv) {
  int small = 20000;
  int factor = 10;
  int repeats = 5;
  if (!ParseIntOptions(argc, argv, "catalogue_cycles_bench",
                       {{"--entries", "N", 1000, &small}, {"--factor", "K", 2, &factor}, {"--repeats", "N", 1, &repeats}}))
    return 2;
  const std::vector<CycleEntry> few = Entries(small);
  const std::vector<CycleEntry> many = Entries(small * factor);
  Int32 fewCount = 0, manyCount = 0;
  const double fewPer = PerEntry(few, repeats, fewCount);
  const double manyPer = PerEntry(many, repeats, manyCount);
  if (fewCount != small || manyCount != small * factor) return ReportFailure("a cycle lost entries");
  std::printf("cycle of %d entries: %.1f ms, %.0f ns per entry (best of %d)\n", small, fewPer * small * 1000,
              fewPer * 1e9, repeats);
  std::printf("cycle of %d entries: %.1f ms, %.0f ns per entry (best of %d)\n", small * factor,
              manyPer * small * factor * 1000, manyPer * 1e9, repeats);
  const double ratio = manyPer / fewPer;
  ReportFigure("per entry " + SizeLabel(small * factor) + "/" + SizeLabel(small), ratio, GoalAtMost(2), "cycle build per entry, %d against %d entries: %.2f",
               small * factor, small, ratio);
  return FigureExitStatus();
}
