// A plain driver for the fuzz targets where libFuzzer is not available (g++ builds): runs the target
// on every seed file given (folders are read file by file) and on a fixed number of deterministic
// mutations of each seed, so CI exercises the parsers briefly on every build.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// Each fuzz target defines this function and is linked with the driver. The result is ignored
// below, so a target reports a failure only by ending the process, which also skips the inputs
// still to come.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// A file that cannot be opened reads as empty, so the target then gets an input of size 0.
std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One mutation: flip bits, overwrite, insert or erase bytes, truncate, or splice in interesting values.
std::vector<uint8_t> Mutate(std::vector<uint8_t> input, std::mt19937& random) {
  // Gives 0 to n - 1. Zero is handled apart because n - 1 would wrap round to the largest size_t.
  const auto below = [&random](size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  static const uint8_t interesting[] = {0x00, 0x01, 0x02, 0x7f, 0x80, 0xff, '"', '[', ']', '{', '}', ',', '-', '9', 'e'};
  // One to four steps run on the same bytes, so each sees the size its predecessor left.
  const int steps = 1 + static_cast<int>(below(4));
  for (int s = 0; s < steps; ++s) {
    switch (below(6)) {
      case 0:
        if (!input.empty()) input[below(input.size())] ^= static_cast<uint8_t>(1u << below(8));
        break;
      case 1:
        if (!input.empty()) input[below(input.size())] = interesting[below(sizeof(interesting))];
        break;
      case 2:
        // The + 1 makes the end a valid position, which also lets an empty input grow.
        input.insert(input.begin() + static_cast<std::ptrdiff_t>(below(input.size() + 1)),
                     interesting[below(sizeof(interesting))]);
        break;
      case 3:
        if (!input.empty()) input.erase(input.begin() + static_cast<std::ptrdiff_t>(below(input.size())));
        break;
      case 4:
        input.resize(below(input.size() + 1));
        break;
      default: {
        if (input.size() < 2) break;
        const size_t from = below(input.size());
        // At most 64 bytes and never past the end: with 100 bytes and from = 90, length is 0 to
        // 10.
        const size_t length = below(std::min<size_t>(input.size() - from, 64) + 1);
        // The chunk is a copy because a vector may not insert a range of its own elements.
        std::vector<uint8_t> chunk(input.begin() + static_cast<std::ptrdiff_t>(from),
                                   input.begin() + static_cast<std::ptrdiff_t>(from + length));
        input.insert(input.begin() + static_cast<std::ptrdiff_t>(below(input.size() + 1)), chunk.begin(), chunk.end());
      }
    }
  }
  return input;
}

}  // namespace

int main(int argc, char** argv) {
  int mutations = 100;
  std::vector<std::filesystem::path> seeds;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--mutations" && i + 1 < argc) {
      mutations = std::atoi(argv[++i]);
    } else if (std::filesystem::is_directory(arg)) {
      for (const auto& entry : std::filesystem::directory_iterator(arg)) {
        if (entry.is_regular_file()) seeds.push_back(entry.path());
      }
    } else {
      seeds.push_back(arg);
    }
  }
  // Folder iteration has no defined order; sorting lets the random sequence meet the seeds in the
  // same order on each run.
  std::sort(seeds.begin(), seeds.end());
  if (seeds.empty()) {
    std::fprintf(stderr, "usage: %s [--mutations N] SEED_FILE_OR_FOLDER...\n", argv[0]);
    return 2;
  }
  // One generator serves all seeds, so adding a seed or changing the mutation count alters the
  // mutations of the seeds after it.
  std::mt19937 random(12345);
  size_t runs = 0;
  for (const auto& seed : seeds) {
    const std::vector<uint8_t> bytes = ReadFile(seed);
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    ++runs;
    for (int m = 0; m < mutations; ++m) {
      // Each mutation starts from the seed's own bytes, not from the previous mutation.
      const std::vector<uint8_t> mutated = Mutate(bytes, random);
      LLVMFuzzerTestOneInput(mutated.data(), mutated.size());
      ++runs;
    }
  }
  std::printf("%zu seeds, %zu inputs run without a crash\n", seeds.size(), runs);
  return 0;
}
