// update_bench: hashes a large file with Sha256File and downloads it from a loopback server with
// the update client's transfer, against `openssl dgst -sha256` and `curl -o` on the same file in the
// same run. Every measured run is a child process (this program again, or the reference tool), so
// wall time and peak resident memory are measured the same way for both; the best of --runs counts.
// Peak memory is also shown for a quarter-size file: flat means it does not grow with the file.
#include <httplib.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "figure_report.h"
#include "update/catalogue_install.h"
#include "update/update_transfer.h"

namespace {

namespace fs = std::filesystem;

using ChildRun = kestrove_bench::ChildProcessRun;

// The best time of `runs` runs, and the highest peak memory among them.
ChildRun Best(const std::vector<std::string>& args, int runs) {
  ChildRun best;
  for (int i = 0; i < runs; ++i) {
    ChildRun run = kestrove_bench::RunChildProcess(args);
    // A failing child ends the series at once and its run is returned as it is, so callers must
    // look at status before they use the times.
    if (run.status != 0) return run;
    if (i == 0 || run.seconds < best.seconds) {
      // The peak is taken before best is overwritten, or the higher peak of an earlier, slower run
      // would be lost. Runs of 2.0 s at 9 MiB and then 1.5 s at 8 MiB give 1.5 s and 9 MiB.
      const long peak = std::max(best.peakKiB, run.peakKiB);
      best = run;
      best.peakKiB = peak;
    } else {
      best.peakKiB = std::max(best.peakKiB, run.peakKiB);
    }
  }
  return best;
}

// Fills the file with a pseudo-random stream from a fixed seed, so equal sizes give equal bytes in
// each run. The state carries on from block to block, so the file is not one block repeated.
bool WritePatternFile(const fs::path& path, uint64_t bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // 128 Ki words of 8 bytes make a block of 1 MiB.
  std::vector<uint64_t> block(128 * 1024);
  // The seed must not be zero: shifts and exclusive ors would keep the state at zero for good.
  uint64_t state = 0x9e3779b97f4a7c15ull;
  // Testing the stream too ends the loop at the first failed write instead of generating the rest
  // of the file.
  for (uint64_t written = 0; written < bytes && out;) {
    for (uint64_t& word : block) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      word = state;
    }
    // The last block is cut to what is left. A quarter of 5 MiB, 1.25 MiB, is one whole block and
    // then 256 KiB.
    const uint64_t n = std::min<uint64_t>(bytes - written, block.size() * sizeof(uint64_t));
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
    written += n;
  }
  return static_cast<bool>(out);
}

// Serves every file of `folder` at "/<name>", streamed from disk.
class FileServer {
 public:
  // Binding comes before the thread, so the port is known once the constructor is done. The
  // constructor then waits until the server runs, so that requests are answered and stop() finds a
  // running server. The handler and the thread hold this, so the object must stay where it is.
  explicit FileServer(fs::path folder) : folder_(std::move(folder)) {
    server_.Get(R"(/([A-Za-z0-9_.]+))", [this](const httplib::Request& request, httplib::Response& response) {
      const fs::path path = folder_ / request.matches[1].str();
      std::error_code ec;
      const uint64_t size = fs::file_size(path, ec);
      // The error code form of file_size turns a missing file into a 404 instead of an exception
      // in the server.
      if (ec) {
        response.status = 404;
        return;
      }
      // The content provider runs after this handler has returned, so it shares ownership of the
      // stream and the buffer. Each request gets its own pair, and parallel requests cannot move
      // each other's file position.
      auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
      auto buffer = std::make_shared<std::vector<char>>(256 * 1024);
      response.set_content_provider(size, "application/octet-stream",
                                    [file, buffer](size_t offset, size_t length, httplib::DataSink& sink) {
                                      // The server calls this again with a growing offset until
                                      // the whole size is sent. Length is all that remains, so it
                                      // is capped at the 256 KiB buffer: a 200 MiB file takes at
                                      // least 800 calls.
                                      file->seekg(static_cast<std::streamoff>(offset));
                                      const size_t n = std::min(length, buffer->size());
                                      file->read(buffer->data(), static_cast<std::streamsize>(n));
                                      return sink.write(buffer->data(), static_cast<size_t>(file->gcount()));
                                    });
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~FileServer() {
    // Stopping makes listen_after_bind return, which lets the join finish. Destroying a thread
    // that was not joined would end the program.
    server_.stop();
    thread_.join();
  }
  std::string Url(const std::string& name) const { return "http://127.0.0.1:" + std::to_string(port_) + "/" + name; }

 private:
  fs::path folder_;
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

// Runs in the child process. The digest goes to standard output, where the parent reads it, and an
// empty digest becomes exit status 1.
int ChildHash(const char* path) {
  const std::string digest = vellum_core::Sha256File(path);
  std::printf("%s\n", digest.c_str());
  return digest.empty() ? 1 : 0;
}

// Runs in the child process, so its peak memory leaves out the server, which lives in the parent.
// Only HTTP status 200 counts as success.
int ChildDownload(const char* url, const char* destination) {
  vellum_core::TransferSettings settings;
  settings.credentialOrigin = url;
  std::string error;
  const int status = vellum_core::FetchUrlToFile(settings, url, destination, &error, UINT64_MAX);
  if (status != 200) std::fprintf(stderr, "download failed (%d): %s\n", status, error.c_str());
  return status == 200 ? 0 : 1;
}

double MiB(long kib) { return static_cast<double>(kib) / 1024.0; }

// The ratio is our time over the reference's, so below 1 means ours is faster. A reference time of
// zero prints 0.00.
void PrintLine(const char* what, const ChildRun& ours, const char* reference, const ChildRun& ref) {
  std::printf("%-22s ours %7.3f s (peak %6.1f MiB)   %-14s %7.3f s (peak %6.1f MiB)   ratio %.2f\n", what,
              ours.seconds, MiB(ours.peakKiB), reference, ref.seconds, MiB(ref.peakKiB),
              ref.seconds > 0 ? ours.seconds / ref.seconds : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  // The child modes are checked before the options, which would refuse them with the usage text,
  // and before any test file or server is made.
  if (argc == 3 && std::strcmp(argv[1], "--child-hash") == 0) return ChildHash(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "--child-download") == 0) return ChildDownload(argv[2], argv[3]);

  uint64_t sizeMb = 200;
  int runs = 3;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Text that is not a number parses as 0 and is raised to the minimum, here 4 MB, and one run
    // below. An option without its value falls through to the usage text.
    if (arg == "--size-mb" && i + 1 < argc) sizeMb = std::max<uint64_t>(4, std::strtoull(argv[++i], nullptr, 10));
    else if (arg == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else {
      std::fprintf(stderr, "usage: update_bench [--size-mb N (default 200)] [--runs N (default 3)]\n");
      return 2;
    }
  }
  // The running program's real path lets it start itself whatever argv[0] or the current folder
  // is.
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const fs::path folder = fs::temp_directory_path() / ("update_bench_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path big = folder / "big.bin";
  const fs::path quarter = folder / "quarter.bin";
  if (!WritePatternFile(big, sizeMb << 20) || !WritePatternFile(quarter, (sizeMb << 20) / 4))
    return ReportFailure("cannot write the test files in " + folder.string());
  FileServer server(folder);
  std::printf("file: %llu MB on loopback, best of %d runs\n", static_cast<unsigned long long>(sizeMb), runs);

  const ChildRun hash = Best({self, "--child-hash", big.string()}, runs);
  // With -r openssl prints the digest first, as our child does.
  const ChildRun opensslHash = Best({"openssl", "dgst", "-sha256", "-r", big.string()}, runs);
  if (hash.status != 0 || opensslHash.status != 0) {
    ReportFailure("hashing failed (ours " + std::to_string(hash.status) + ", openssl " +
                  std::to_string(opensslHash.status) + ")");
  } else {
    // A SHA-256 digest is 64 hex digits. The rest of the lines differs, since openssl adds the
    // file name.
    if (opensslHash.output.substr(0, 64) != hash.output.substr(0, 64)) {
      ReportFailure("digests differ: " + hash.output + " vs " + opensslHash.output);
    }
    PrintLine("sha256:", hash, "openssl dgst:", opensslHash);
  }

  const fs::path oursOut = folder / "ours.out";
  const fs::path curlOut = folder / "curl.out";
  const ChildRun download = Best({self, "--child-download", server.Url("big.bin"), oursOut.string()}, runs);
  const ChildRun curl = Best({"curl", "-s", "-o", curlOut.string(), server.Url("big.bin")}, runs);
  if (download.status != 0 || curl.status != 0) {
    ReportFailure("download failed (ours " + std::to_string(download.status) + ", curl " +
                  std::to_string(curl.status) + ")");
  } else {
    if (vellum_core::Sha256File(oursOut) != vellum_core::Sha256File(big)) {
      ReportFailure("the downloaded file differs from the served one");
    }
    PrintLine("download:", download, "curl -o:", curl);
    // Both move the same bytes, so the throughput ratio is the inverse of the time ratio: 0.19 s
    // for curl against 0.20 s for ours gives 0.95.
    const double throughput = download.seconds > 0 ? curl.seconds / download.seconds : 0.0;
    ReportFigure("download throughput / curl's", throughput, GoalAtLeast(0.9), "download throughput: %.2f of curl's",
                 throughput);
  }

  // Flat memory: the same runs on a quarter of the size.
  const ChildRun hashQuarter = Best({self, "--child-hash", quarter.string()}, 1);
  // One run is enough, as only the peak is used. It writes to oursOut again, so it must follow the
  // comparison with the big file.
  const ChildRun downloadQuarter = Best({self, "--child-download", server.Url("quarter.bin"), oursOut.string()}, 1);
  std::printf("peak memory, quarter -> full size: sha256 %.1f -> %.1f MiB, download %.1f -> %.1f MiB\n",
              MiB(hashQuarter.peakKiB), MiB(hash.peakKiB), MiB(downloadQuarter.peakKiB), MiB(download.peakKiB));

  std::error_code ec;
  fs::remove_all(folder, ec);
  return FigureExitStatus();
}
