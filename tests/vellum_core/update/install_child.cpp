// The install child test and its parameters, passed in the environment.
#include "install_child.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <thread>

#include "child_test_process.h"
#include "update_test_support.h"

using namespace vellum_core;

namespace update_test {
namespace {

// gtest leaves a DISABLED_ test out of an ordinary run, so this one runs only when a parent asks
// for it. The string has to match the suite and name in the TEST below: a rename there would still
// compile.
constexpr const char* kInstallChildTest = "InstallChild.DISABLED_InstallsTheDownload";
constexpr const char* kDownloadParameter = "VELLUM_TEST_INSTALL_DOWNLOAD";
constexpr const char* kCatalogueParameter = "VELLUM_TEST_INSTALL_CATALOGUE";
constexpr const char* kManifestParameter = "VELLUM_TEST_INSTALL_MANIFEST";
constexpr const char* kRepairParameter = "VELLUM_TEST_INSTALL_REPAIR";    // "1": repair first
constexpr const char* kStepParameter = "VELLUM_TEST_INSTALL_STOP_AT";     // the step's number
constexpr const char* kStopForParameter = "VELLUM_TEST_INSTALL_STOP_FOR"; // "forever" or ms
constexpr const char* kReadyParameter = "VELLUM_TEST_INSTALL_READY";
constexpr const char* kUserParameter = "VELLUM_TEST_INSTALL_USER";  // the user id to become

}  // namespace

pid_t SpawnInstallChild(const InstallChildRun& run, const std::filesystem::path& log) {
  std::map<std::string, std::string> parameters{{kDownloadParameter, run.download.string()},
                                                {kCatalogueParameter, run.catalogue.string()},
                                                {kManifestParameter, run.manifest.string()},
                                                {kRepairParameter, run.repairFirst ? "1" : "0"},
                                                {kStopForParameter, run.stopFor},
                                                {kReadyParameter, run.ready.string()}};
  // An unset step is left out rather than sent as a number, because 0 could itself be a step. The
  // child installs its hook only when the value is not empty.
  if (run.stopAt) parameters[kStepParameter] = std::to_string(static_cast<int>(*run.stopAt));
  if (run.asUser) parameters[kUserParameter] = std::to_string(*run.asUser);
  return SpawnChildTest(kInstallChildTest, parameters, log);
}

pid_t SpawnStoppedInstallChild(const InstallChildRun& run, const std::filesystem::path& log) {
  const pid_t child = SpawnInstallChild(run, log);
  if (child < 0) return -1;
  if (WaitForChildReady(child, run.ready, std::chrono::seconds(60))) return child;
  // The child is ended before its log is read, so the message holds all that it wrote.
  KillChild(child);
  ADD_FAILURE() << "the install never reached its step:\n" << ReadFile(log);
  return -1;
}

}  // namespace update_test

using namespace update_test;

TEST(InstallChild, DISABLED_InstallsTheDownload) {
  if (const std::string user = ChildParameter(kUserParameter); !user.empty()) {
    const auto id = static_cast<uid_t>(std::stoul(user));
    // The order matters: setuid gives up root, and the two group calls need root. Each ASSERT ends
    // the test, so a failed change never leads to an install as the wrong user.
    ASSERT_EQ(::setgroups(0, nullptr), 0);
    ASSERT_EQ(::setgid(id), 0);  // the user's own group of the same number
    ASSERT_EQ(::setuid(id), 0);
  }
  const std::string step = ChildParameter(kStepParameter);
  const std::string stopFor = ChildParameter(kStopForParameter);
  const std::string ready = ChildParameter(kReadyParameter);
  if (!step.empty()) {
    const auto stopAt = static_cast<InstallStep>(std::atoi(step.c_str()));
    // The hook stays installed after this block ends and `stopAt` with it, so the captures are
    // copies.
    SetInstallStepHookForTesting([stopAt, stopFor, ready](InstallStep reached) {
      if (reached != stopAt) return false;
      // The parent waits for this file, so it is made before the stop and only once the step is
      // reached.
      WriteFile(ready, "");
      if (stopFor == "forever")
        for (;;) ::pause();
      std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(stopFor.c_str())));
      return false;
    });
  }
  const std::filesystem::path download = ChildParameter(kDownloadParameter);
  const std::filesystem::path catalogue = ChildParameter(kCatalogueParameter);
  const std::filesystem::path manifest = ChildParameter(kManifestParameter);
  if (ChildParameter(kRepairParameter) == "1") RepairCatalogueFolder(catalogue, manifest);
  std::string error;
  // EXPECT rather than ASSERT, so that a failed install still reaches the line that clears the
  // hook.
  EXPECT_TRUE(InstallEncryptedDownload(download / "projectors.db.enc", download / "projectors.manifest", catalogue,
                                       manifest, &error))
      << error;
  SetInstallStepHookForTesting(nullptr);
}
