// The built module loaded from the plugin root with dlopen, as the host loads it, and the host
// runner end to end.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "host_control.h"
#include "shell_command.h"

using namespace cinema;
using cinema_test::EntryPoint;
using cinema_test::Host;

namespace {

// Loads the built module afresh for each fixture test, resolves its c4d_main entry and drives it
// either with single messages through Call or by handing it to Host::Boot. The host state is
// process-wide, so it is reset before loading and again before unloading. The Runner tests at the
// end load nothing here: they start the runner through a shell and judge it by exit status and
// printed text.
class LoadedModule : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    Host::SetPluginPath(KESTROVE_PLUGIN_ROOT);
    // RTLD_NOW makes an unresolved function fail here, with dlerror naming it, instead of at its
    // first call.
    handle_ = dlopen(KESTROVE_PLUGIN_ROOT "/kestrove.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    entry_ = reinterpret_cast<EntryPoint>(dlsym(handle_, "c4d_main"));
    ASSERT_NE(entry_, nullptr);
  }
  void TearDown() override {
    // TearDown also runs after a failed assertion in SetUp, so both the entry and the handle may
    // still be null.
    if (entry_) entry_(C4DPL_END, nullptr, nullptr, nullptr);
    Host::Reset();  // node data lives in the module: free it before the module goes
    if (handle_) dlclose(handle_);
  }
  Int32 Call(Int32 action, intptr_t p1 = 0, void* p2 = nullptr) {
    return entry_(action, reinterpret_cast<void*>(p1), p2, nullptr);
  }
  void* handle_ = nullptr;
  EntryPoint entry_ = nullptr;
  HostEntryInfo info_;
};

}  // namespace

TEST_F(LoadedModule, ExportsTheHostSymbols) {
  EXPECT_NE(dlsym(handle_, "g_CpuYieldDelegate"), nullptr);
  EXPECT_NE(dlsym(handle_, "g_maxon"), nullptr);
}

TEST_F(LoadedModule, EntryAnswersEveryMessageType) {
  // One below the accepted 2026000 is refused, and so is a null info. A refusal leaves the check
  // armed: it is skipped only once a call has passed.
  EXPECT_EQ(Call(C4DPL_INIT_SYS, 2025999, &info_), -3);
  EXPECT_EQ(Call(C4DPL_INIT_SYS, 2026000, nullptr), -3);
  EXPECT_EQ(Call(C4DPL_INIT_SYS, 2026000, &info_), 1);
  EXPECT_EQ(Call(C4DPL_INIT_SYS, 0, nullptr), 1);  // only the first call is checked
  EXPECT_EQ(Call(C4DPL_INIT_VERSION), 5);
  EXPECT_EQ(Call(99), -1);
  EXPECT_EQ(Call(C4DPL_INIT), 1);
  EXPECT_EQ(Call(C4DPL_MESSAGE, C4DPL_STARTACTIVITY), 1);
  EXPECT_EQ(Call(C4DPL_MESSAGE, 12345), -1);
  EXPECT_EQ(Call(C4DPL_MESSAGE, C4DPL_ENDACTIVITY), -1);
  EXPECT_EQ(Call(C4DPL_END), 1);
  EXPECT_EQ(Call(C4DPL_END), 1);
}

TEST_F(LoadedModule, BootsLikeTheHostAndRegistersTwentyOnePlugins) {
  ASSERT_TRUE(Host::Boot(entry_, {"host"}));
  int plugins = 0;
  for (const auto& r : Host::Registrations())
    if (r.kind != "description" && r.kind != "icon" && r.kind != "customgui") ++plugins;
  // The first registration counts three times and the other 20 once: 3 + 20 = 23.
  EXPECT_EQ(plugins, 23);  // 21 registrations; the first holds three data types
  EXPECT_EQ(Host::ConsoleLines().front(), std::string("Plugin path: ") + KESTROVE_PLUGIN_ROOT);
  Host::Shutdown(entry_);
  // Host::Shutdown has already had the entry, so clearing it keeps TearDown from sending C4DPL_END
  // again.
  entry_ = nullptr;
}

TEST_F(LoadedModule, OldHostIsRefusedBeforeAnyRegistration) {
  EXPECT_FALSE(Host::Boot(entry_, {}, 2025000));
  EXPECT_TRUE(Host::Registrations().empty());
}

namespace {

// Runs the host runner with arguments; returns its exit status and output.
int RunRunner(const std::string& arguments, std::string& output) {
  // The arguments reach the shell unquoted, so one string can carry several options; 2>&1 puts
  // error text into the output too.
  const std::string command = std::string(KESTROVE_RUNNER) + " --plugin-root " + KESTROVE_PLUGIN_ROOT + " " + arguments + " 2>&1";
  return integration_test::RunShellCommand(command, output);
}

}  // namespace

TEST(Runner, PrintsThePluginPathAndExitsCleanly) {
  std::string output;
  EXPECT_EQ(RunRunner("", output), 0) << output;
  EXPECT_NE(output.find(std::string("Plugin path: ") + KESTROVE_PLUGIN_ROOT + "\n"), std::string::npos) << output;
}

TEST(Runner, OpensTheExampleScene) {
  std::string output;
  EXPECT_EQ(RunRunner("--scene " KESTROVE_SOURCE_DIR "/examples/stage.scene.json", output), 0) << output;
  EXPECT_NE(output.find("(4 top-level objects)"), std::string::npos) << output;
  output.clear();
  EXPECT_NE(RunRunner("--scene /nonexistent.scene.json", output), 0);
  EXPECT_NE(output.find("cannot open scene"), std::string::npos) << output;
}
