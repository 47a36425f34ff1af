// Report layout speed. The editor lays the report out again 80 ms after the last edit, so the
// layout of a long report (200 projectors, 2,000 rig rows, 100 text blocks: some 75 pages, the
// rig rows alone fill over 60) is printed as a fraction of that delay, alone and together with
// writing the PDF. A 100 KB paste without
// blanks must wrap in linear time: the 100 KB to 10 KB time ratio is printed and should stay
// near 10.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "report/model/report_document.h"
#include "report/layout/report_pagination.h"
#include "report/pdf/report_pdf_writer.h"
#include "report/layout/report_wrap.h"
#include "long_report.h"

using namespace cinema;

namespace {

constexpr double kRelayoutDelaySeconds = 0.080;

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_RelayoutLongReport(benchmark::State& state) {
  const RbSceneData scene = report_bench::LongReportScene();
  const RbReport report = report_bench::LongReport();
  size_t pages = 0;
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const std::vector<RbPage> laid = LayoutPages(report, scene, {});
    const RbSheet sheet = LayoutSheet(report, scene, {});
    total += Seconds(std::chrono::steady_clock::now() - start);
    pages = laid.size();
    benchmark::DoNotOptimize(sheet.height);
  }
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["fraction_of_80ms"] = total / static_cast<double>(state.iterations()) / kRelayoutDelaySeconds;
}
BENCHMARK(BM_RelayoutLongReport)->Unit(benchmark::kMillisecond)->MinTime(0.5);

void BM_LayoutAndWriteLongReport(benchmark::State& state) {
  const RbSceneData scene = report_bench::LongReportScene();
  const RbReport report = report_bench::LongReport();
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "kestrove_report_bench.pdf";
  size_t bytes = 0;
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const std::vector<RbPage> pages = LayoutPages(report, scene, {});
    std::string error;
    if (!WritePdf(file, pages, report, {}, error)) state.SkipWithError(error.c_str());
    total += Seconds(std::chrono::steady_clock::now() - start);
  }
  std::error_code ec;
  bytes = static_cast<size_t>(std::filesystem::file_size(file, ec));
  std::filesystem::remove(file, ec);
  state.counters["pdf_bytes"] = static_cast<double>(bytes);
  state.counters["fraction_of_80ms"] = total / static_cast<double>(state.iterations()) / kRelayoutDelaySeconds;
}
BENCHMARK(BM_LayoutAndWriteLongReport)->Unit(benchmark::kMillisecond)->MinTime(0.5);

std::string PasteWithoutBlanks(size_t bytes) {
  const std::string pattern = "Projektionsfl\xC3\xA4" "che-Kalibrierung_0123456789";
  std::string text;
  while (text.size() < bytes) text += pattern;
  return text;
}

void BM_WrapPasteWithoutBlanks(benchmark::State& state) {
  const std::string text = PasteWithoutBlanks(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(RbWrap(text, 10.5, false, 408.66));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WrapPasteWithoutBlanks)->Arg(10 * 1024)->Arg(100 * 1024)->Complexity(benchmark::oN)->MinTime(0.3);

// Times both sizes in the same run and prints their ratio.
void BM_WrapPasteLinearity(benchmark::State& state) {
  const std::string small = PasteWithoutBlanks(10 * 1024);
  const std::string large = PasteWithoutBlanks(100 * 1024);
  double smallTime = 0, largeTime = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i) benchmark::DoNotOptimize(RbWrap(small, 10.5, false, 408.66));
    smallTime += Seconds(std::chrono::steady_clock::now() - start);
    start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(RbWrap(large, 10.5, false, 408.66));
    largeTime += Seconds(std::chrono::steady_clock::now() - start);
  }
  // smallTime covers ten wraps of 10 KB.
  state.counters["ratio_100k_to_10k"] = largeTime / (smallTime / 10);
}
BENCHMARK(BM_WrapPasteLinearity)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

BENCHMARK_MAIN();
