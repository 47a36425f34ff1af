// The runner's update client and its work folders end to end: a start that only checks, and one
// without an update server, removes the work folders that killed runs left; a TMPDIR set but empty
// reads as unset; a work file whose path is too long is named with the system's reason, and no HTTP
// status, since no request was made.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <string>

#include "shell_command.h"
#include "runner_on_test_root.h"
#include "update_test_support.h"

namespace runner_work_folder_test {

using namespace update_test;

class RunnerWorkFolders : public integration_test::RunnerOnTestRoot {};

TEST_F(RunnerWorkFolders, AStartThatOnlyChecksRemovesTheWorkFoldersKilledRunsLeft) {
  InstallRelease(root_, ReleaseB());
  UpdateServer server(&certificates_);
  server.ServeRelease(ReleaseB());
  ScopedEnv serverSetting("KESTROVE_UPDATE_SERVER", server.Origin());
  std::vector<fs::path> dead;
  for (const char* kind : {"vellum-core-check", "vellum-core-full-update", "vellum-core-delta-update"}) {
    dead.push_back(root_.Tmp() / (std::string(kind) + "-dead00"));
    WriteFile(dead.back() / "projectors.db.enc", "half a download");
  }
  // A live run's folder: its lock is held.
  const fs::path live = root_.Tmp() / "vellum-core-full-update-live00";
  WriteFile(live / "projectors.db.enc", "half a download");
  const int liveLock = ::open(live.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(::flock(liveLock, LOCK_EX), 0);
  std::string output;
  ASSERT_EQ(Run("", output), 0) << output;
  ::close(liveLock);
  EXPECT_NE(output.find("[Projector] database ready (2025.2, 0 change(s))\n"), std::string::npos) << output;
  // Only the manifest was fetched: the start checked and downloaded nothing.
  const auto paths = server.RequestedPaths();
  EXPECT_EQ(std::count(paths.begin(), paths.end(), std::string(kChannelPath) + "/full/projectors.db.enc"), 0);
  for (const fs::path& path : dead) EXPECT_FALSE(fs::exists(path)) << path << "\n" << output;
  EXPECT_TRUE(fs::exists(live / "projectors.db.enc"));
}

TEST_F(RunnerWorkFolders, AStartWithoutAnUpdateServerRemovesTheWorkFoldersKilledRunsLeft) {
  InstallRelease(root_, ReleaseB());
  ScopedEnv serverSetting("KESTROVE_UPDATE_SERVER", std::nullopt);
  const fs::path dead = root_.Tmp() / "vellum-core-check-dead00";
  WriteFile(dead / "projectors.manifest", "half a download");
  const fs::path live = root_.Tmp() / "vellum-core-check-live00";
  WriteFile(live / "projectors.manifest", "a live run's download");
  const int liveLock = ::open(live.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(::flock(liveLock, LOCK_EX), 0);
  std::string output;
  ASSERT_EQ(Run("", output), 0) << output;
  ::close(liveLock);
  EXPECT_NE(output.find("[Projector] db sync failed: No update server is configured"), std::string::npos) << output;
  EXPECT_FALSE(fs::exists(dead)) << output;
  EXPECT_EQ(ReadFile(live / "projectors.manifest"), "a live run's download");
}

TEST_F(RunnerWorkFolders, AWorkFileWhosePathIsTooLongIsNamedWithTheReasonAndNoHttpStatus) {
  InstallRelease(root_, ReleaseA());
  UpdateServer server(&certificates_);
  server.ServeRelease(ReleaseB());
  ScopedEnv serverSetting("KESTROVE_UPDATE_SERVER", server.Origin());
  // A temporary folder as long as the system lets a work folder be made in it: the fetched
  // manifest's path inside that work folder is then too long.
  fs::path tmpdir = root_.Tmp();
  const size_t length = PATH_MAX - 42;
  while (tmpdir.string().size() < length)
    tmpdir /= std::string(std::min<size_t>(length - tmpdir.string().size() - 1, 200), 't');
  fs::create_directories(tmpdir);
  ScopedEnv tmpdirSetting("TMPDIR", tmpdir.string());
  std::string output;
  ASSERT_EQ(Run("", output), 0) << output;
  const std::string prefix = "[Projector] db sync failed: Failed to fetch remote manifest: Cannot open destination file: " +
                             tmpdir.string() + "/vellum-core-check-";
  const size_t at = output.find(prefix);
  ASSERT_NE(at, std::string::npos) << output;
  const std::string rest = output.substr(at + prefix.size(), output.find('\n', at) - at - prefix.size());
  EXPECT_EQ(rest.substr(6), "/projectors.manifest: File name too long") << rest;
  EXPECT_EQ(output.find("HTTP -1"), std::string::npos) << output;
  EXPECT_TRUE(server.Requests().empty());
  // The run's work folder went with it, and the installed catalogue stays.
  EXPECT_TRUE(fs::is_empty(tmpdir));
  EXPECT_EQ(ReadFile(root_.InstalledCatalogue()), ReleaseA().catalogue);
}

TEST_F(RunnerWorkFolders, AnEmptyTmpdirReadsAsUnsetAndTheUpdateInstalls) {
  InstallRelease(root_, ReleaseA());
  UpdateServer server(&certificates_);
  server.ServeRelease(ReleaseB());
  ScopedEnv serverSetting("KESTROVE_UPDATE_SERVER", server.Origin());
  ScopedEnv tmpdir("TMPDIR", std::string());
  std::string output;
  ASSERT_EQ(Run("", output), 0) << output;
  EXPECT_EQ(output.find("Cannot prepare work folder"), std::string::npos) << output;
  EXPECT_NE(output.find("[Projector] database ready (2025.2, 0 change(s))\n"), std::string::npos) << output;
  EXPECT_EQ(ReadFile(root_.InstalledCatalogue()), ReleaseB().catalogue);
}

}  // namespace runner_work_folder_test
