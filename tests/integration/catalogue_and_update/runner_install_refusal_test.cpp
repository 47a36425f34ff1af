// The runner's update where its install would be refused: a lock file the host cannot write, a
// catalogue folder it cannot write (with or without a lock file) and a file where the catalogue's
// folder should be are said with the reason at start and by Force Database Update, and the catalogue
// is never requested from the server. The runner runs as a host without root: as root its
// capabilities that pass over permission bits are dropped.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>

#include "shell_command.h"
#include "update_test_support.h"

namespace runner_install_refusal_test {

using namespace update_test;

constexpr const char* kSetpriv = "/usr/bin/setpriv";

class RunnerInstallRefusal : public ::testing::Test {
 protected:
  void SetUp() override {
    ReleaseA();  // makes the releases and points the key setting at their key
    integration_test::LinkBuiltModule(root_.PluginRoot());
  }
  // Runs the runner with `arguments` as a host without root.
  int Run(const std::string& arguments, std::string& output) {
    const std::string withoutRoot =
        ::geteuid() == 0 ? std::string(kSetpriv) + " --bounding-set=-dac_override,-dac_read_search,-fowner " : "";
    const std::string command = integration_test::GuardedCommandPrefix() + withoutRoot + KESTROVE_RUNNER +
                                " --plugin-root " + root_.PluginRoot().string() + " " + arguments + " 2>&1";
    return integration_test::RunShellCommand(command, output);
  }

  TestRoot root_;
  TestCertificates certificates_{root_.Path()};
  ScopedEnv caSetting_{"KESTROVE_UPDATE_CA_FILE", certificates_.CaFile().string()};
  ScopedEnv tokenSetting_{"KESTROVE_UPDATE_TOKEN", std::nullopt};
};

std::string ThisUsersName() {
  const struct passwd* entry = ::getpwuid(::geteuid());
  return entry ? entry->pw_name : "uid " + std::to_string(::geteuid());
}

TEST_F(RunnerInstallRefusal, WhatTheInstallWouldRefuseIsSaidBeforeTheCatalogueIsRequested) {
  if (::geteuid() == 0 && ::access(kSetpriv, X_OK) != 0)
    GTEST_SKIP() << "needs " << kSetpriv << " to run the runner as a host without root";
  const fs::path folder = root_.InstalledCatalogue().parent_path();
  const fs::path lockFile = folder / "projectors.lock";
  const std::string cannotLock = "the catalogue folder " + folder.string() + " cannot be locked: ";
  const struct {
    const char* name;
    std::function<void()> make;
    std::string reason;
  } cases[] = {
      {"a lock file this host cannot write",
       [&] {
         InstallRelease(root_, ReleaseA());
         WriteFile(lockFile, "");
         fs::permissions(lockFile, fs::perms(0444));
       },
       cannotLock + "projectors.lock belongs to " + ThisUsersName() + " and cannot be written by this user"},
      {"a folder this host cannot write, with a lock file it can",
       [&] {
         InstallRelease(root_, ReleaseA());
         WriteFile(lockFile, "");
         fs::permissions(folder, fs::perms(0555));
       },
       "the catalogue folder " + folder.string() + " cannot be written: Permission denied"},
      {"a folder this host cannot write, without a lock file",
       [&] {
         InstallRelease(root_, ReleaseA());
         fs::permissions(folder, fs::perms(0555));
       },
       cannotLock + "Permission denied"},
      {"a file where the catalogue's folder should be", [&] { WriteFile(folder, "somebody's file"); },
       "unable to create target directory: Not a directory"},
  };
  const std::string catalogueRequest = std::string(kChannelPath) + "/full/projectors.db.enc";
  for (const auto& c : cases) {
    fs::permissions(folder.parent_path(), fs::perms(0755));
    if (fs::is_directory(folder)) fs::permissions(folder, fs::perms(0755));
    fs::remove_all(folder);
    c.make();
    UpdateServer server(&certificates_);
    server.ServeRelease(ReleaseB());
    ScopedEnv serverSetting("KESTROVE_UPDATE_SERVER", server.Origin());
    const std::string said = "Cannot install the database: " + c.reason;

    std::string output;
    ASSERT_EQ(Run("", output), 0) << c.name << ":\n" << output;
    EXPECT_NE(output.find("[Projector] db sync failed: " + said + "\n"), std::string::npos) << c.name << ":\n"
                                                                                           << output;
    output.clear();
    ASSERT_EQ(Run("--command \"Force Database Update\"", output), 0) << c.name << ":\n" << output;
    EXPECT_NE(output.find("[message box] Failed to download the projector database:\n" + said + "\n"),
              std::string::npos)
        << c.name << ":\n"
        << output;

    const std::vector<std::string> requested = server.RequestedPaths();
    EXPECT_EQ(std::count(requested.begin(), requested.end(), catalogueRequest), 0) << c.name;
    if (fs::is_directory(folder)) fs::permissions(folder, fs::perms(0755));
    if (fs::is_regular_file(root_.InstalledCatalogue()))
      EXPECT_EQ(Sha256Hex(ReadFile(root_.InstalledCatalogue())), Sha256Hex(ReleaseA().catalogue)) << c.name;
  }
}

}  // namespace runner_install_refusal_test
