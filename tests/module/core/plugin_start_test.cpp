// Module start: the 21 registrations in their fixed order, the stop rule, the plugin messages and
// the start-up update decision, and the dead work folders every start removes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "core/plugin_main.h"
#include "core/plugin_root.h"
#include "core/projector_prefs.h"
#include "host_control.h"
#include "projector/deferred_message.h"
#include "report/report_builder_command.h"

using namespace cinema;
using cinema_test::Faults;
using cinema_test::Host;
using cinema_test::RegistrationRecord;

namespace {

// The registrations a user sees in the host (descriptions, icons and GUIs are their companions).
std::vector<RegistrationRecord> PluginRegistrations() {
  static const std::set<std::string> kinds = {"object", "preference", "scenehook", "tool", "command",
                                              "shader", "videopost", "customdatatype"};
  std::vector<RegistrationRecord> out;
  for (const auto& r : Host::Registrations())
    if (kinds.count(r.kind)) out.push_back(r);
  return out;
}

class PluginStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    root_ = std::filesystem::temp_directory_path() / ("plugin_start_" + std::to_string(getpid()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "res");
    Host::SetPluginPath(root_.string());
  }
  void TearDown() override {
    PluginEnd();
    Host::Reset();
    std::filesystem::remove_all(root_);
  }
  void InstallCatalogue() {
    std::filesystem::create_directories(root_ / "modules/vellum_core/data/db");
    std::ofstream(root_ / "modules/vellum_core/data/db/projectors.db.enc") << "x";
  }
  std::filesystem::path root_;
};

}  // namespace

TEST_F(PluginStartTest, RegistersEveryPluginInTableOrder) {
  ASSERT_TRUE(PluginStart());
  struct Expected {
    const char* kind;
    Int32 id;
    const char* name;
    const char* description;  // resource name; for commands and tools the start of the help line
    Int32 info;
    Int32 priority;
    bool icon;  // drawn icons serve when the plugin root has no icon files
  };
  const Expected table[] = {
      {"customdatatype", 1070179, "Projector Info Sheet", "", 520, 0, false},
      {"customdatatype", 1069936, "Projector Calculation Block", "", 520, 0, false},
      {"customdatatype", 1070177, "Projector Throw Ratio Scale", "", 520, 0, false},
      {"object", 1067157, "Custom Generator", "projector", 0x8004, 0, true},
      {"preference", 1070099, "Orvex Engine", "projectorprefs", 0, 0, false},
      {"scenehook", 1069639, "Projector Interaction", "", 0, 3000, false},
      {"tool", 1069640, "Lux Meter", "Hover a surface", 0, 0, true},
      {"object", 1067570, "OpenBox", "oopenbox", 0x20000004, 0, false},
      {"object", 1068748, "Lens Generator", "lens_generator", 0x20000004, 0, false},
      {"object", 1067521, "Frame", "frame", 0x20000004, 0, false},
      {"object", 1069767, "Sonde", "osonde", 0x20000004, 0, true},
      {"object", 1070176, "Projector Builder", "oprojectorbuilder", 4, 0, true},
      {"command", 1068745, "Projector Catalog...", "Search the catalog", 0, 0, true},
      {"command", 1069548, "Projector Search", "Search the projector database", 0, 0, true},
      {"command", 1069365, "Force Database Update", "Force download", 0, 0, true},
      {"command", 1069549, "Projector Configuration...", "Open the floating", 0x20000000, 0, true},
      {"shader", 1069758, "Test Pattern", "Xtestpattern", 0, 0, false},
      {"shader", 1069828, "Projector DB Texture", "Xprojectortexture", 0, 0, false},
      {"videopost", 1069770, "Luma Map", "vplumamap", 0, 500, false},
      {"command", 1069815, "View From Projector", "Move the viewport camera", 0, 0, true},
      {"command", 1070098, "Set Up Viewport And Render", "Set this viewport's shadows", 0, 0, false},
      {"command", 1069967, "Projector Manager", "Every projector in the scene", 0, 0, true},
      {"command", 1070268, "Installation Report...", "Build a PDF report", 0, 0, false},
  };
  const auto regs = PluginRegistrations();
  ASSERT_EQ(regs.size(), std::size(table));
  for (size_t i = 0; i < regs.size(); ++i) {
    SCOPED_TRACE(table[i].name);
    EXPECT_EQ(regs[i].kind, table[i].kind);
    EXPECT_EQ(regs[i].id, table[i].id);
    EXPECT_EQ(regs[i].name, table[i].name);
    EXPECT_EQ(regs[i].description.rfind(table[i].description, 0), 0u) << regs[i].description;
    EXPECT_EQ(regs[i].info, table[i].info);
    EXPECT_EQ(regs[i].priority, table[i].priority);
    EXPECT_EQ(regs[i].hasIcon, table[i].icon);
    if (regs[i].hasIcon) {
      EXPECT_EQ(regs[i].iconWidth, 32);
    }
  }
  // The host copies icons: every picture the module made for a registration is freed again.
  EXPECT_EQ(Host::LiveBitmaps(), 0);
  EXPECT_EQ(Host::LiveClipMaps(), 0);
  // Shaders register no icon of their own when their kind has no picture.
  for (const auto& r : Host::Registrations()) EXPECT_NE(r.kind, "icon") << r.id;
  // Scene-file levels: the info sheet and the projector and hook at 1, the others at 0.
  EXPECT_EQ(regs[0].diskLevel, 1);
  EXPECT_EQ(regs[1].diskLevel, 0);
  EXPECT_EQ(regs[3].diskLevel, 1);
  EXPECT_EQ(regs[5].diskLevel, 1);
  EXPECT_EQ(Host::ConsoleLines().front(), "Plugin path: " + root_.string());
  EXPECT_EQ(GetPluginRootPath(), String(root_.string()).ToUtf16());
}

TEST_F(PluginStartTest, ARefusedRegistrationStopsTheChain) {
  Faults::Arm("Register:1069639");  // the scene hook, fourth in the table
  EXPECT_FALSE(PluginStart());
  const auto regs = PluginRegistrations();
  ASSERT_EQ(regs.size(), 5u);  // the three gadget types, the projector and the preference page
  EXPECT_EQ(regs[3].id, 1067157);
  EXPECT_EQ(regs[4].id, 1070099);
  EXPECT_EQ(Faults::Hits("Register:1069640"), 0);  // the tool was never attempted
}

TEST_F(PluginStartTest, PluginMessagesAnswerAsTheTableSays) {
  ASSERT_TRUE(PluginStart());
  EXPECT_TRUE(PluginMessage(0, nullptr));
  EXPECT_TRUE(PluginMessage(1, nullptr));  // the resource folder exists
  std::filesystem::remove_all(root_ / "res");
  EXPECT_FALSE(PluginMessage(1, nullptr));
  EXPECT_FALSE(PluginMessage(1001, nullptr));
  EXPECT_FALSE(PluginMessage(1002, nullptr));
  EXPECT_FALSE(PluginMessage(7, nullptr));
  EXPECT_FALSE(PluginMessage(450000214, nullptr));
}

TEST_F(PluginStartTest, UpdateCheckSwitchedOffWithACatalogueOnlyLogsTheSkip) {
  ASSERT_TRUE(PluginStart());
  InstallCatalogue();
  EnsurePrefsContainer()->SetFloat(PREF_AUTO_UPDATE_CHECK, 0);
  Host::ClearLog();
  EXPECT_FALSE(PluginMessage(450000215, nullptr));
  EXPECT_EQ(Host::ConsoleLines(), std::vector<std::string>{"[Projector] update check skipped: switched off in the preferences"});
}

// What killed update runs left in the temporary folder goes at the start, also when the check is
// then skipped; a live run's folder (its lock held) stays.
TEST_F(PluginStartTest, TheStartRemovesDeadWorkFoldersAlsoWhenTheCheckIsSwitchedOff) {
  const std::filesystem::path tmp = root_ / "tmp";
  const std::filesystem::path dead = tmp / "vellum-core-check-dead00";
  const std::filesystem::path live = tmp / "vellum-core-full-update-live00";
  std::filesystem::create_directories(dead);
  std::filesystem::create_directories(live);
  std::ofstream(dead / "projectors.manifest") << "half";
  const int liveLock = ::open(live.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(::flock(liveLock, LOCK_EX), 0);
  const char* saved = std::getenv("TMPDIR");
  const std::string previous = saved ? saved : "";
  ::setenv("TMPDIR", tmp.c_str(), 1);
  InstallCatalogue();
  const bool started = PluginStart();
  EnsurePrefsContainer()->SetFloat(PREF_AUTO_UPDATE_CHECK, 0);
  Host::ClearLog();
  PluginMessage(450000215, nullptr);
  if (saved) ::setenv("TMPDIR", previous.c_str(), 1);
  else ::unsetenv("TMPDIR");
  ::close(liveLock);
  ASSERT_TRUE(started);
  EXPECT_EQ(Host::ConsoleLines(), std::vector<std::string>{"[Projector] update check skipped: switched off in the preferences"});
  EXPECT_FALSE(std::filesystem::exists(dead));
  EXPECT_TRUE(std::filesystem::exists(live));
}

TEST_F(PluginStartTest, UpdateCheckRunsWithoutACatalogueWhateverThePreference) {
  ASSERT_TRUE(PluginStart());
  EnsurePrefsContainer()->SetFloat(PREF_AUTO_UPDATE_CHECK, 0);
  Host::ClearLog();
  EXPECT_FALSE(PluginMessage(450000215, nullptr));
  PluginEnd();  // waits for the worker's run
  const auto lines = Host::ConsoleLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().rfind("[Projector] db sync", 0), 0u) << lines.front();
  for (const auto& line : lines) EXPECT_EQ(line.find("update check skipped"), std::string::npos);
}

TEST_F(PluginStartTest, ModuleEndCancelsAPendingWarning) {
  ASSERT_TRUE(PluginStart());
  ShowMessageLater(String("Refused while dragging"));
  ASSERT_EQ(Host::PendingTimers(), 1);
  PluginEnd();
  EXPECT_EQ(Host::PendingTimers(), 0);
  Host::Advance(1000);
  EXPECT_TRUE(cinema_test::Modals::Records().empty());
}

TEST_F(PluginStartTest, CommandLineOptionsStartTheSelfTestOnce) {
  ResetReportTestOptions();
  ASSERT_TRUE(PluginStart());
  // The run writes into its folder: both folders lie in a scratch folder of this test.
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("kestrove-plugin-start-" + std::to_string(::getpid()));
  std::string a0 = "host", a1 = "-qv_report_test", a2 = (scratch / "out").string(),
              a3 = "-qv_report_scene=/s.json", a4 = "-qv_report_render";
  char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data()};
  C4DPL_CommandLineArgs args{5, argv};
  EXPECT_FALSE(PluginMessage(1002, &args));
  EXPECT_EQ(GetReportTestOptions().folder, a2);
  EXPECT_EQ(GetReportTestOptions().scene, "/s.json");
  EXPECT_TRUE(GetReportTestOptions().render);
  PluginMessage(450000215, nullptr);
  EXPECT_EQ(GetLastReportTestRun().folder, a2);
  EXPECT_TRUE(GetReportTestOptions().folder.empty());  // taken: runs once
  // A command line that arrives after the host started runs at once.
  std::string b1 = "-qv_report_test=" + (scratch / "later").string();
  char* argv2[] = {b1.data()};
  C4DPL_CommandLineArgs later{1, argv2};
  PluginMessage(1002, &later);
  EXPECT_EQ(GetLastReportTestRun().folder, (scratch / "later").string());
  std::filesystem::remove_all(scratch);
}
