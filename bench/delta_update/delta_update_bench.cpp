// delta_update_bench: the delta update of a large catalogue (release 1 -> 2 of `--scale` models, one
// change per model) against writing release 2 whole with make_catalogue, in the same run. The delta
// runs through DatabaseUpdateChecker::DeltaUpdate from a loopback server: download, signature,
// deciphering, base check and copy, the changes in one transaction, sync, manifest and both renames.
// Every measured run is a child process (this program again), so no two runs share a high-water mark
// of memory; the best of --runs counts. Both are timed alike, inside their child without its start:
// the apply is the time DeltaUpdate takes, the reference the time of make_catalogue's steps for
// "--scale N --revision 2 --form plain" (the sample writer, the plain file form, the manifest). The
// result must equal release 2 record for record. Peak memory of the same number of changes applied
// to a catalogue of `--large-scale` models shows whether the apply grows with the catalogue. Goals:
// ratio apply/write of at most 0.20, peak memory within 10 %.
#include <fcntl.h>
#include <httplib.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <memory>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "catalogue_file_forms.h"
#include "catalogue_key_file.h"
#include "child_process.h"
#include "delta_maker.h"
#include "figure_report.h"
#include "manifest_writer.h"
#include "sample_catalogue.h"
#include "update/database_update_checker.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kFromVersion = "2025.1";
constexpr const char* kToVersion = "2025.2";
constexpr double kRatioGoal = 0.20;
constexpr double kMemoryTolerance = 0.10;

struct ChildRun {
  double seconds = 0;         // the child process from spawn to exit
  double workSeconds = 0;     // the child's own time of its work (DeltaUpdate, or the write)
  long peakKiB = 0;
  int status = -1;
  std::string output;
};

// Runs `args` as a child process with its standard output captured.
ChildRun RunChild(const std::vector<std::string>& args) {
  const kestrove_bench::ChildProcessRun child = kestrove_bench::RunChildProcess(args);
  ChildRun run;
  run.seconds = child.seconds;
  run.peakKiB = child.peakKiB;
  run.status = child.status;
  run.output = child.output;
  return run;
}

// Keeps the faster run's times and output (by the child's own time of its work), and the higher peak
// memory of both.
void KeepBest(ChildRun& best, const ChildRun& run, bool first) {
  const long peak = std::max(best.peakKiB, run.peakKiB);
  if (first || run.workSeconds < best.workSeconds) best = run;
  best.peakKiB = peak;
}

// Serves packages at "/delta/<name>", as the update server offers them: each from memory, loaded
// once by Offer and sent without a copy per request, so that the server's own work (reading the file,
// building the body) takes as little of the measured download as an update server's cache would.
class DeltaServer {
 public:
  DeltaServer() {
    server_.Get(R"(/delta/([A-Za-z0-9_.]+))", [this](const httplib::Request& request, httplib::Response& response) {
      std::shared_ptr<const std::string> bytes;
      {
        std::lock_guard lock(mutex_);
        auto it = packages_.find(request.matches[1].str());
        if (it != packages_.end()) bytes = it->second;
      }
      if (!bytes) {
        response.status = 404;
        return;
      }
      response.set_content_provider(
          bytes->size(), "application/zip",
          [bytes](size_t offset, size_t length, httplib::DataSink& sink) {
            return sink.write(bytes->data() + offset, std::min(length, bytes->size() - offset));
          });
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~DeltaServer() {
    server_.stop();
    thread_.join();
  }
  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Serves the file `path` as `name` from now on (in place of any earlier one); false when unreadable.
  bool Offer(const std::string& name, const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::lock_guard lock(mutex_);
    packages_[name] = std::make_shared<const std::string>(bytes.str());
    return true;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const std::string>> packages_;
};

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// This process's peak resident memory since its exec (VmHWM), in KiB; 0 when unreadable.
long OwnPeakKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

// The child: one DeltaUpdate of the catalogue at `catalogue`; prints the changes applied, its own
// peak memory and the time DeltaUpdate took (the process's start-up is not part of the apply; the
// loopback download is, about 1 MiB). Its own peak memory which counts nothing of the parent's (wait4's figure includes the parent's memory
// that a spawned child shares until its exec).
int ChildApply(char** argv) {
  const std::string baseUrl = argv[0];
  const fs::path catalogue = argv[1], manifest = argv[2], publicKey = argv[3], keyFile = argv[4];
  vellum_core::CatalogueKeyMaterial keys;
  std::string error;
  if (!catalogue_maker::LoadOrCreateKeyFile(keyFile, false, keys, &error)) {
    std::fprintf(stderr, "child: %s\n", error.c_str());
    return 1;
  }
  vellum_core::DatabaseUpdateChecker checker(baseUrl, catalogue, manifest, ReadText(publicKey), keys.key, keys.iv);
  const auto start = std::chrono::steady_clock::now();
  const vellum_core::UpdateResult result = checker.DeltaUpdate(kFromVersion, kToVersion);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!result.ok) {
    std::fprintf(stderr, "child: delta update failed: %s\n", result.message.c_str());
    return 1;
  }
  std::printf("%d %ld %.6f\n", result.changeCount, OwnPeakKiB(), seconds);
  return 0;
}

// The reference child: what "make_catalogue --scale N --revision 2 --form plain --output FILE" does,
// timed from its first step to its last as the apply is; prints that time.
int ChildWrite(char** argv) {
  const int scale = std::atoi(argv[0]);
  const fs::path output = argv[1];
  catalogue_maker::SampleCatalogueOptions options = catalogue_maker::ScaledCatalogueOptions(scale);
  options.revision = 2;
  fs::path plain = output;
  plain += ".plain.tmp";
  std::string error;
  std::error_code ec;
  fs::create_directories(output.parent_path(), ec);
  const auto start = std::chrono::steady_clock::now();
  const bool written =
      catalogue_maker::WriteSampleCatalogue(plain, options, &error) &&
      catalogue_maker::WriteCatalogueFile(plain, catalogue_maker::CatalogueFileForm::Plain, nullptr, output, &error) &&
      catalogue_maker::WriteCatalogueManifest(output.parent_path() / "projectors.manifest", plain, output, kToVersion,
                                              false, &error);
  fs::remove(plain, ec);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!written) {
    std::fprintf(stderr, "child: %s\n", error.c_str());
    return 1;
  }
  std::printf("%.6f\n", seconds);
  return 0;
}

// A scratch catalogue pair of one size: release 1 installed as the client holds it, the package on
// the server, and release 2 to compare with.
struct Setup {
  int scale = 0;
  fs::path release1, release2;
  fs::path installed, manifest;
  size_t changes = 0;
};

bool WriteRelease(const fs::path& path, int scale, int revision, std::string* error) {
  catalogue_maker::SampleCatalogueOptions options = catalogue_maker::ScaledCatalogueOptions(scale);
  options.revision = revision;
  return catalogue_maker::WriteSampleCatalogue(path, options, error);
}

bool WritePackage(const fs::path& file, const std::string& changes, const vellum_core::CatalogueKeyMaterial& keys,
                  const std::string& signingPem, std::string* error) {
  std::vector<uint8_t> package;
  const std::string document = delta_maker::MakeDeltaDocument(kFromVersion, kToVersion, "1.10", changes);
  if (!delta_maker::BuildDeltaPackage(document, keys.key, keys.iv, signingPem, package, error)) return false;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(package.data()), static_cast<std::streamsize>(package.size()));
  return static_cast<bool>(out);
}

// The child that makes one size in `dir`: release 1, release 2 and the package of the changes between
// them (the first `limit` when not 0) named `packageName`; prints the number of changes.
int ChildSetup(char** argv) {
  const fs::path dir = argv[0];
  const int scale = std::atoi(argv[1]);
  const size_t limit = std::strtoull(argv[2], nullptr, 10);
  const fs::path keyFile = argv[3], signingKeyFile = argv[4];
  const std::string packageName = argv[5];
  vellum_core::CatalogueKeyMaterial keys;
  std::string changes, error;
  const bool made = catalogue_maker::LoadOrCreateKeyFile(keyFile, false, keys, &error) &&
                    WriteRelease(dir / "release1.db", scale, 1, &error) &&
                    WriteRelease(dir / "release2.db", scale, 2, &error) &&
                    delta_maker::DiffCatalogues(dir / "release1.db", dir / "release2.db", changes, &error);
  if (!made) {
    std::fprintf(stderr, "child: %s\n", error.c_str());
    return 1;
  }
  nlohmann::json list = nlohmann::json::parse(changes);
  if (limit > 0 && list.size() > limit) {
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(limit), list.end());
    changes = list.dump();
  }
  if (!WritePackage(dir / packageName, changes, keys, ReadText(signingKeyFile), &error)) {
    std::fprintf(stderr, "child: %s\n", error.c_str());
    return 1;
  }
  std::printf("%zu\n", list.size());
  return 0;
}

// Writes a file's data to the disk, so that no measured run waits behind the writeback of a file
// that an earlier step wrote.
void SyncToDisk(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Puts release 1 back in place with the manifest a client keeps for it, on the disk as an installed
// catalogue is.
bool Install(const Setup& setup, std::string* error) {
  std::error_code ec;
  fs::copy_file(setup.release1, setup.installed, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    if (error) *error = "cannot install release 1: " + ec.message();
    return false;
  }
  if (!catalogue_maker::WriteCatalogueManifest(setup.manifest, setup.installed, setup.installed, kFromVersion, false,
                                               error)) {
    return false;
  }
  SyncToDisk(setup.installed);
  SyncToDisk(setup.manifest);
  return true;
}

// Every table of both files holds the same rows (as sets, with equal counts). Empty when equal,
// else what differs.
std::string CompareRecords(const fs::path& actual, const fs::path& expected) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(actual.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return "cannot open " + actual.string();
  }
  std::string differences;
  const auto query = [&](const std::string& sql, const std::function<void(sqlite3_stmt*)>& row) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
      differences += sqlite3_errmsg(db) + std::string(" in ") + sql + "\n";
      sqlite3_finalize(s);
      return;
    }
    while (sqlite3_step(s) == SQLITE_ROW) row(s);
    sqlite3_finalize(s);
  };
  const std::string attach = "ATTACH DATABASE '" + expected.string() + "' AS expected";
  sqlite3_exec(db, attach.c_str(), nullptr, nullptr, nullptr);
  std::vector<std::string> tables;
  const auto text = [](sqlite3_stmt* s, int i) { return std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, i))); };
  // SQLite's own tables (sqlite_sequence) are bookkeeping, not records.
  query("SELECT name FROM main.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' UNION "
        "SELECT name FROM expected.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
        "ORDER BY 1",
        [&](sqlite3_stmt* s) { tables.push_back(text(s, 0)); });
  for (const std::string& table : tables) {
    const std::string t = "\"" + table + "\"";
    query("SELECT (SELECT count(*) FROM main." + t + "), (SELECT count(*) FROM expected." + t +
              "), (SELECT count(*) FROM (SELECT * FROM main." + t + " EXCEPT SELECT * FROM expected." + t +
              ")), (SELECT count(*) FROM (SELECT * FROM expected." + t + " EXCEPT SELECT * FROM main." + t + "))",
          [&](sqlite3_stmt* s) {
            const auto n = [&](int i) { return sqlite3_column_int64(s, i); };
            if (n(0) != n(1) || n(2) != 0 || n(3) != 0) {
              differences += table + ": " + std::to_string(n(0)) + " rows against " + std::to_string(n(1)) + ", " +
                             std::to_string(n(2)) + " not in release 2, " + std::to_string(n(3)) + " missing\n";
            }
          });
  }
  sqlite3_close(db);
  return differences;
}

double MiB(long kib) { return static_cast<double>(kib) / 1024.0; }

int Fail(const std::string& message) { return ReportFailure(message); }

}  // namespace

int main(int argc, char** argv) {
  if (argc == 7 && std::strcmp(argv[1], "--child-apply") == 0) return ChildApply(argv + 2);
  if (argc == 8 && std::strcmp(argv[1], "--child-setup") == 0) return ChildSetup(argv + 2);
  if (argc == 4 && std::strcmp(argv[1], "--child-write") == 0) return ChildWrite(argv + 2);

  int scale = 5000, largeScale = 20000, runs = 3;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--scale" && i + 1 < argc) scale = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--large-scale" && i + 1 < argc) largeScale = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else {
      std::fprintf(stderr, "usage: delta_update_bench [--scale N (5000)] [--large-scale N (20000)] [--runs N (3)]\n");
      return 2;
    }
  }
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const fs::path folder = fs::temp_directory_path() / ("delta_update_bench_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  struct RemoveFolder {
    fs::path path;
    ~RemoveFolder() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  } removeFolder{folder};

  // Key material of this run: the payload key (a key file, as the child reads it) and the signer.
  const fs::path keyFile = folder / "payload.key";
  const fs::path publicKeyFile = folder / "signer.pem";
  const fs::path signingKeyFile = folder / "signer.key.pem";
  vellum_core::CatalogueKeyMaterial keys;
  std::string signingPem, publicPem, error;
  if (!catalogue_maker::LoadOrCreateKeyFile(keyFile, true, keys, &error)) return Fail(error);
  if (!delta_maker::GenerateSigningKey(signingPem, publicPem)) return Fail("cannot make an Ed25519 key");
  std::ofstream(publicKeyFile, std::ios::binary) << publicPem;
  {
    std::ofstream(signingKeyFile, std::ios::binary).flush();
    fs::permissions(signingKeyFile, fs::perms::owner_read | fs::perms::owner_write);
    std::ofstream(signingKeyFile, std::ios::binary | std::ios::trunc) << signingPem;
  }
  const std::string packageName = std::string("projectors_delta_") + kFromVersion + "_to_" + kToVersion + ".zip";

  // Both sizes, each made by a child so that this process stays small: its memory is part of every
  // child's peak until the child's exec. The large catalogue gets as many changes as the measured
  // one (the first of its own diff), so only the catalogue's size differs.
  std::vector<Setup> setups(2);
  setups[0].scale = scale;
  setups[1].scale = largeScale;
  for (size_t i = 0; i < setups.size(); ++i) {
    Setup& setup = setups[i];
    const fs::path dir = folder / ("scale_" + std::to_string(setup.scale) + "_" + std::to_string(i));
    fs::create_directories(dir);
    setup.release1 = dir / "release1.db";
    setup.release2 = dir / "release2.db";
    setup.installed = dir / "projectors.db";
    setup.manifest = dir / "projectors.manifest";
    const ChildRun made = RunChild({self, "--child-setup", dir.string(), std::to_string(setup.scale),
                                    std::to_string(i == 0 ? 0 : setups[0].changes), keyFile.string(),
                                    signingKeyFile.string(), packageName});
    if (made.status != 0) return Fail("cannot make the catalogues of scale " + std::to_string(setup.scale));
    setup.changes = std::strtoull(made.output.c_str(), nullptr, 10);
  }
  DeltaServer server;

  const auto applyArgs = [&](const Setup& setup) {
    return std::vector<std::string>{self, "--child-apply", server.BaseUrl(), setup.installed.string(),
                                    setup.manifest.string(), publicKeyFile.string(), keyFile.string()};
  };
  // Each setup's package is served in turn.
  const auto serve = [&](const Setup& setup) {
    return server.Offer(packageName, setup.installed.parent_path() / packageName);
  };
  const auto applyOnce = [&](const Setup& setup, ChildRun& run) -> bool {
    if (!Install(setup, &error)) return false;
    run = RunChild(applyArgs(setup));
    if (run.status != 0) error = "the delta update failed at scale " + std::to_string(setup.scale);
    long changes = 0;
    if (run.status == 0 &&
        std::sscanf(run.output.c_str(), "%ld %ld %lf", &changes, &run.peakKiB, &run.workSeconds) != 3) {
      error = "the delta update child printed no figures";
      return false;
    }
    if (run.status == 0 && static_cast<size_t>(changes) != setup.changes) {
      error = "the delta update applied " + std::to_string(changes) + " of " + std::to_string(setup.changes) +
              " changes";
      return false;
    }
    return run.status == 0;
  };

  // The measured size: the apply and the whole release 2's write, alternating.
  const Setup& measured = setups[0];
  if (!serve(measured)) return Fail("cannot serve the package");
  ChildRun apply, write;
  const fs::path written = folder / "written" / "projectors.db";
  for (int run = 0; run < runs; ++run) {
    ChildRun one;
    if (!applyOnce(measured, one)) return Fail(error);
    KeepBest(apply, one, run == 0);
    one = RunChild({self, "--child-write", std::to_string(scale), written.string()});
    if (one.status != 0 || std::sscanf(one.output.c_str(), "%lf", &one.workSeconds) != 1)
      return Fail("writing release 2 failed");
    SyncToDisk(written);
    KeepBest(write, one, run == 0);
  }

  // The large catalogue: the same number of changes, peak memory only.
  const Setup& large = setups[1];
  if (!serve(large)) return Fail("cannot serve the package");
  ChildRun applyLarge;
  for (int run = 0; run < runs; ++run) {
    ChildRun one;
    if (!applyOnce(large, one)) return Fail(error);
    KeepBest(applyLarge, one, run == 0);
  }

  // Compared last: the comparison's memory must not be shared by a measured child.
  const std::string differences = CompareRecords(measured.installed, measured.release2);
  const std::string writtenDifferences = CompareRecords(written, measured.release2);
  std::error_code ec;
  const double ratio = write.workSeconds > 0 ? apply.workSeconds / write.workSeconds : 0;
  const double growth = apply.peakKiB > 0 ? static_cast<double>(applyLarge.peakKiB) / apply.peakKiB - 1 : 0;
  std::printf("catalogue: %d models, %.1f MiB; package: %zu changes, %.2f MiB; best of %d runs\n", scale,
              fs::file_size(measured.release1, ec) / 1048576.0, measured.changes,
              fs::file_size(measured.installed.parent_path() / packageName, ec) / 1048576.0, runs);
  std::printf("delta apply (DeltaUpdate):   %7.3f s (its process %.3f s, peak %6.1f MiB)\n", apply.workSeconds,
              apply.seconds, MiB(apply.peakKiB));
  std::printf("writing release 2 whole:     %7.3f s (its process %.3f s, peak %6.1f MiB)\n", write.workSeconds,
              write.seconds, MiB(write.peakKiB));
  ReportFigure("ratio apply/write", ratio, GoalAtMost(kRatioGoal), "ratio apply/write: %.3f", ratio);
  std::printf("result equals release 2 record for record: %s\n", differences.empty() ? "yes" : "NO");
  if (!differences.empty()) std::printf("%s", differences.c_str());
  if (!writtenDifferences.empty()) std::printf("the written release 2 differs:\n%s", writtenDifferences.c_str());
  ReportFigure("apply peak memory growth (%)", growth * 100, GoalWithin(kMemoryTolerance * 100),
               "peak memory of the apply, %d -> %d models (%zu changes): %.1f -> %.1f MiB (%+.1f %%)", scale,
               largeScale, large.changes, MiB(apply.peakKiB), MiB(applyLarge.peakKiB), growth * 100);
  if (!differences.empty()) ReportFailure("the applied catalogue differs from release 2");
  if (!writtenDifferences.empty()) ReportFailure("the written release 2 differs from the sample writer's");
  return FigureExitStatus();
}
