// The built runner beside another instance whose install was stopped while it holds the plugin root's
// catalogue folder: the run waits for it once, says so once and ends, however many loads the scene
// makes; a host that ends while its install waits for that lock, or while it checks a large download
// under it, ends within the worker's stop bound, keeping the installed pair; a host whose lock file
// is removed during its install stops before its rename.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "catalogue/catalogue_key_source.h"
#include "catalogue_file_forms.h"
#include "folder_lock_holder.h"
#include "manifest_writer.h"
#include "sample_catalogue.h"
#include "shell_command.h"
#include "update_test_support.h"

using namespace update_test;

namespace {

// A catalogue whose check takes many seconds (far past the quit below), while its download over
// loopback takes a fraction of one; the host ends a few seconds after its start.
constexpr int kLargeCatalogueModels = 40000;
constexpr int kQuitDuringCheckSeconds = 3;

// A plugin root with the built module and resources and no catalogue yet, as at a first start.
class RunnerBesideAStoppedHolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ReleaseA();  // points the key setting at the releases' key
    integration_test::LinkBuiltModule(root_.PluginRoot());
  }

  TestRoot root_;
};

}  // namespace

TEST_F(RunnerBesideAStoppedHolder, AStageRunWaitsOnceSaysSoOnceAndEnds) {
  const fs::path folder = root_.InstalledCatalogue().parent_path();
  fs::create_directories(folder);
  const folder_lock_test::StoppedFolderLockHolder install(folder, true);
  ASSERT_TRUE(install.Holding());
  ScopedEnv serverSetting("KESTROVE_UPDATE_SERVER", "https://127.0.0.1:" + std::to_string(ClosedPort()));
  std::string output;
  // Each of the stage's loads waiting 5 s anew would outlast the guard's minute.
  EXPECT_EQ(integration_test::RunShellCommand(integration_test::GuardedCommandPrefix() + KESTROVE_RUNNER +
                                                  " --plugin-root '" + root_.PluginRoot().string() + "' --scene '" +
                                                  KESTROVE_SOURCE_DIR + "/examples/stage.scene.json' --output '" +
                                                  (root_.Path() / "run").string() + "' --wait-limit 20 2>&1",
                                              output),
            0)
      << output;
  const std::string line = "[Projector] the catalogue folder " + folder.string() +
                           " stayed locked by another process for 5000 ms; the catalogue is read without waiting "
                           "longer\n";
  EXPECT_NE(output.find(line), std::string::npos) << output;
  size_t lines = 0;
  for (size_t at = output.find("stayed locked"); at != std::string::npos; at = output.find("stayed locked", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1u) << output;
}

namespace {

// As above, with release A installed and an HTTPS server on 127.0.0.1 whose certificate the runs trust.
class RunnerQuitBesideAHeldLock : public RunnerBesideAStoppedHolder {
 protected:
  void SetUp() override {
    RunnerBesideAStoppedHolder::SetUp();
    InstallRelease(root_, ReleaseA());
  }

  TestCertificates certificates_{root_.Path()};
  ScopedEnv caSetting_{"KESTROVE_UPDATE_CA_FILE", certificates_.CaFile().string()};
  ScopedEnv tokenSetting_{"KESTROVE_UPDATE_TOKEN", std::nullopt};
};

}  // namespace

TEST_F(RunnerQuitBesideAHeldLock, AHostEndingWhileItsInstallWaitsForTheLockEndsSoonAndKeepsTheInstalledPair) {
  const fs::path folder = root_.InstalledCatalogue().parent_path();
  const folder_lock_test::StoppedFolderLockHolder install(folder, true);
  ASSERT_TRUE(install.Holding());
  UpdateServer server(&certificates_);
  server.ServeRelease(ReleaseB());
  ScopedEnv serverSetting("KESTROVE_UPDATE_SERVER", server.Origin());
  std::string output;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(integration_test::RunShellCommand(integration_test::GuardedCommandPrefix() + KESTROVE_RUNNER +
                                                  " --plugin-root '" + root_.PluginRoot().string() +
                                                  "' --wait-limit 8 2>&1",
                                              output),
            0)
      << output;
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_NE(output.find("Background work still running after 8 s, ending the host"), std::string::npos) << output;
  // The install's wait (30 s) would have kept the host up past the worker's stop bound.
  EXPECT_EQ(output.find("update worker still stopping"), std::string::npos) << output;
  EXPECT_LT(took, std::chrono::seconds(8 + 15)) << output;
  EXPECT_NE(output.find("[Projector] db sync failed: Failed to install encrypted DB: unable to install encrypted "
                        "database: the wait for the catalogue folder " +
                        folder.string() + " was cancelled\n"),
            std::string::npos)
      << output;
  EXPECT_EQ(Sha256Hex(ReadFile(root_.InstalledCatalogue())), Sha256Hex(ReleaseA().catalogue));
  EXPECT_EQ(ReadFile(root_.InstalledManifest()), ReleaseA().manifest);
}

namespace {

// A release of the catalogue maker's large catalogue of `projectors` models, enciphered with the
// releases' key, as the server offers it.
Release LargeRelease(const fs::path& folder, int projectors, const std::string& version) {
  vellum_core::CatalogueKeyMaterial keys;
  EXPECT_TRUE(vellum_core::LoadCatalogueKeyMaterial(keys));
  const fs::path plain = folder / "large.db";
  const fs::path file = folder / "large.db.enc";
  const fs::path manifest = folder / "large.manifest";
  std::string error;
  EXPECT_TRUE(catalogue_maker::WriteSampleCatalogue(plain, catalogue_maker::ScaledCatalogueOptions(projectors), &error))
      << error;
  EXPECT_TRUE(catalogue_maker::WriteCatalogueFile(plain, catalogue_maker::CatalogueFileForm::PackedEnciphered, &keys, file,
                                                  &error))
      << error;
  EXPECT_TRUE(catalogue_maker::WriteCatalogueManifest(manifest, plain, file, version, true, &error)) << error;
  return Release{ReadFile(file), ReadFile(manifest), version};
}

}  // namespace

// The check of a downloaded catalogue (its digest, its copy beside the installed one, deciphering and
// reading every table) runs under the folder's lock and takes long for a large catalogue: a host that
// ends meanwhile stops it, keeps the installed pair and ends within the worker's stop bound.
TEST_F(RunnerQuitBesideAHeldLock, AHostEndingWhileItsInstallChecksALargeDownloadEndsSoonAndKeepsTheInstalledPair) {
  const Release large = LargeRelease(root_.Path(), kLargeCatalogueModels, "2025.3");
  UpdateServer server(&certificates_);
  server.ServeRelease(large);
  ScopedEnv serverSetting("KESTROVE_UPDATE_SERVER", server.Origin());
  std::string output;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(integration_test::RunShellCommand(integration_test::GuardedCommandPrefix() + KESTROVE_RUNNER +
                                                  " --plugin-root '" + root_.PluginRoot().string() + "' --wait-limit " +
                                                  std::to_string(kQuitDuringCheckSeconds) + " 2>&1",
                                              output),
            0)
      << output;
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_NE(output.find("Background work still running after " + std::to_string(kQuitDuringCheckSeconds) +
                        " s, ending the host"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("[Projector] db sync failed: Failed to install encrypted DB: the install was cancelled\n"),
            std::string::npos)
      << output;
  EXPECT_EQ(output.find("update worker still stopping"), std::string::npos) << output;
  EXPECT_LT(took, std::chrono::seconds(kQuitDuringCheckSeconds + 15)) << output;
  EXPECT_EQ(Sha256Hex(ReadFile(root_.InstalledCatalogue())), Sha256Hex(ReleaseA().catalogue));
  EXPECT_EQ(ReadFile(root_.InstalledManifest()), ReleaseA().manifest);
  EXPECT_EQ(NamesBesideThePair(root_.InstalledCatalogue().parent_path()), std::vector<std::string>{});
}

// Someone removes the lock file while a host's install holds it, and another instance locks the new
// file the next start would make: the host's install stops before its rename, says why and keeps the
// installed pair, so two installs never run at once.
TEST_F(RunnerQuitBesideAHeldLock, AHostWhoseLockFileIsRemovedDuringItsInstallStopsBeforeItsRename) {
  const Release large = LargeRelease(root_.Path(), kLargeCatalogueModels, "2025.3");
  UpdateServer server(&certificates_);
  server.ServeRelease(large);
  ScopedEnv serverSetting("KESTROVE_UPDATE_SERVER", server.Origin());
  const fs::path folder = root_.InstalledCatalogue().parent_path();
  const fs::path lockFile = folder / "projectors.lock";
  std::string output;
  int status = -1;
  std::thread host([&] {
    status = integration_test::RunShellCommand(integration_test::GuardedCommandPrefix() + KESTROVE_RUNNER +
                                                   " --plugin-root '" + root_.PluginRoot().string() +
                                                   "' --wait-limit 60 2>&1",
                                               output);
  });
  // The install's staging copy is made under the lock; its check of the large catalogue takes seconds.
  const auto staging = [&folder] {
    for (const std::string& name : NamesBesideThePair(folder))
      if (name.rfind("projectors.db.enc.new-", 0) == 0) return true;
    return false;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!staging() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const bool staged = staging();
  std::error_code ec;
  fs::remove(lockFile, ec);
  std::optional<folder_lock_test::StoppedFolderLockHolder> second;
  if (staged) second.emplace(folder, true);  // another instance locks the file made anew
  host.join();
  ASSERT_TRUE(staged) << output;
  EXPECT_TRUE(second->Holding());
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("[Projector] db sync failed: Failed to install encrypted DB: unable to install encrypted "
                        "database: unable to promote staged database: the lock file " +
                        lockFile.string() + " was removed or replaced while it was held\n"),
            std::string::npos)
      << output;
  EXPECT_EQ(Sha256Hex(ReadFile(root_.InstalledCatalogue())), Sha256Hex(ReleaseA().catalogue));
  EXPECT_EQ(ReadFile(root_.InstalledManifest()), ReleaseA().manifest);
  EXPECT_FALSE(staging()) << output;
}
