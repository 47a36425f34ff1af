// A runner on a test's own plugin root: the built module linked in, releases A and B made (which
// points the key setting at their key), the test servers' authority trusted and no bearer token set.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shell_command.h"
#include "update_test_support.h"

namespace integration_test {

class RunnerOnTestRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    update_test::ReleaseA();  // makes the releases and points the key setting at their key
    LinkBuiltModule(root_.PluginRoot());
  }

  // Runs the runner with `arguments` on the test's plugin root, killed by the guard when it does not
  // end within its bound; its exit status, with what it printed in `output`.
  int Run(const std::string& arguments, std::string& output) {
    const std::string command = GuardedCommandPrefix() + KESTROVE_RUNNER + " --plugin-root " +
                                root_.PluginRoot().string() + " " + arguments + " 2>&1";
    return RunShellCommand(command, output);
  }

  update_test::TestRoot root_;
  update_test::TestCertificates certificates_{root_.Path()};
  update_test::ScopedEnv caSetting_{"KESTROVE_UPDATE_CA_FILE", certificates_.CaFile().string()};
  update_test::ScopedEnv tokenSetting_{"KESTROVE_UPDATE_TOKEN", std::nullopt};
};

}  // namespace integration_test
